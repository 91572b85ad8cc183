// KOORDBLOCK memory handling.
#include "engine/koordblock.h"

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <new>
#include <ostream>
#include <stdexcept>

bool KOORDBLOCK::resizePoints(uint32_t n) noexcept
{
    try {
        const std::size_t size = std::size_t{3} * n;
        if (size < v_.size() && v_.capacity() - size > size / 8) {
            Doubles smaller(v_.begin(), v_.begin() + static_cast<std::ptrdiff_t>(size));
            v_.swap(smaller);
        } else {
            // Growing, or shrinking by so little that the memory kept is
            // not worth a copy of the block.
            v_.resize(size, 0.0);
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

bool KOORDBLOCK::reservePoints(uint32_t n) noexcept
{
    try {
        v_.reserve(std::size_t{3} * n);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

bool KOORDBLOCK::growPoints(uint32_t n) noexcept
{
    try {
        v_.resize(std::max(v_.size(), std::size_t{3} * n));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

bool MEMREALLOC2(KOORDBLOCK& block, uint32_t bytes) noexcept
{
    if (block.isNull())
        return false;
    if (bytes == 0) {
        block.release();
        return false;
    }
    const uint32_t points = bytes / 24;
    if (points == block.points())
        return true;
    return block.resizePoints(points);
}

void adviseLargePages(void* data, std::size_t bytes) noexcept
{
    constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kLarge - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void PointName::assign(std::string_view s)
{
    char* p = nullptr;
    if (s.size() > kTag) {
        const auto n = static_cast<uint32_t>(s.size());
        p = new char[sizeof n + s.size()];
        std::memcpy(p, &n, sizeof n);
        std::memcpy(p + sizeof n, s.data(), s.size());
    }
    // s may lie within this name: copied before the old memory goes.
    if (p) {
        release();
        std::memcpy(b_, &p, sizeof p);
        b_[kTag] = kHeap;
    } else {
        char in[kTag];
        if (!s.empty())
            std::memcpy(in, s.data(), s.size());
        release();
        if (!s.empty())
            std::memcpy(b_, in, s.size());
        b_[kTag] = static_cast<char>(s.size());
    }
}

PointName PointName::number(uint32_t n) noexcept
{
    // At most 10 digits: always in place.
    PointName name;
    const char* end = std::to_chars(name.b_, name.b_ + kTag, n).ptr;
    name.b_[kTag] = static_cast<char>(end - name.b_);
    return name;
}

std::ostream& operator<<(std::ostream& out, const PointName& n)
{
    return out << n.view();
}

void PointFileRows::nameAll()
{
    if (names_.size() == lines_.size())
        return;
    names_.reserve(lines_.capacity());
    for (std::size_t i = names_.size(); i < lines_.size(); ++i)
        names_.push_back(PointName::number(static_cast<uint32_t>(i + 1)));
}

void PointFileRows::push(PointName name, uint32_t line)
{
    nameAll();
    lines_.push_back(line);
    try {
        names_.push_back(std::move(name));
    } catch (...) {
        lines_.pop_back();
        throw;
    }
}

void PointFileRows::add(std::string_view name, uint32_t line)
{
    push(PointName(name), line);
}

void PointFileRows::addNumbered(uint32_t n, uint32_t line)
{
    if (names_.empty() && n == lines_.size() + 1)
        lines_.push_back(line);
    else
        push(PointName::number(n), line);
}

bool PointFileRows::reserve(std::size_t n) noexcept
{
    try {
        lines_.reserve(n);
        adviseLargePages(lines_.data(), sizeof(uint32_t) * lines_.capacity());
        if (!names_.empty()) {
            names_.reserve(n);
            adviseLargePages(names_.data(), sizeof(PointName) * names_.capacity());
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

void PointFileRows::resize(std::size_t n)
{
    const std::size_t old = lines_.size();
    if (n > old)
        nameAll(); // the new rows have no name
    lines_.resize(n, 0);
    if (n > old || !names_.empty()) {
        try {
            names_.resize(n);
        } catch (...) {
            lines_.resize(old);
            throw;
        }
    }
}

void PointFileRows::moveRow(std::size_t to, std::size_t from)
{
    if (to == from)
        return;
    nameAll();
    names_[to] = std::move(names_[from]);
    lines_[to] = lines_[from];
}
