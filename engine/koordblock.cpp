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
        // Shrinks by copying only when the spare capacity would exceed an eighth of the new size.
        // With capacity 300 (100 points), n = 90 gives 30 > 33, which is false, so it resizes in
        // place; n = 80 gives 60 > 30, so it copies.
        if (size < v_.size() && v_.capacity() - size > size / 8) {
            Doubles smaller(v_.begin(), v_.begin() + static_cast<std::ptrdiff_t>(size));
            // The swap happens only after the copy succeeded, so a failed allocation leaves v_
            // untouched; the old memory goes with `smaller`.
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
        // Resizing without a value makes UnsetAllocator default-initialise the new doubles,
        // leaving them unwritten. std::max keeps an n below points() from cutting the block.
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
    // Size 0 releases the block but still reports false.
    if (bytes == 0) {
        block.release();
        return false;
    }
    // A point is three doubles, 24 bytes, and any remainder is dropped: 100 bytes gives 4 points.
    const uint32_t points = bytes / 24;
    if (points == block.points())
        return true;
    return block.resizePoints(points);
}

void adviseLargePages(void* data, std::size_t bytes) noexcept
{
    constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
    // start rounds data up and end rounds data + bytes down to 2 MiB boundaries. Data at 0x1F0000
    // with 0x500000 bytes gives 0x200000 to 0x600000, which is two large pages.
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kLarge - 1);
    // A block that covers no whole large page is skipped, and the madvise result is ignored.
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void PointName::assign(std::string_view s)
{
    char* p = nullptr;
    if (s.size() > kTag) {
        const auto n = static_cast<uint32_t>(s.size());
        // A heap name is a 4-byte length followed by the bytes, with no terminator.
        p = new char[sizeof n + s.size()];
        std::memcpy(p, &n, sizeof n);
        std::memcpy(p + sizeof n, s.data(), s.size());
    }
    // s may lie within this name: copied before the old memory goes.
    if (p) {
        release();
        // The heap pointer sits in the first bytes of b_, and the tag byte marks it.
        std::memcpy(b_, &p, sizeof p);
        b_[kTag] = kHeap;
    } else {
        char in[kTag];
        if (!s.empty())
            std::memcpy(in, s.data(), s.size());
        release();
        if (!s.empty())
            std::memcpy(b_, in, s.size());
        // The tag holds the in-place length 0..11, which never equals kHeap.
        b_[kTag] = static_cast<char>(s.size());
    }
}

PointName PointName::number(uint32_t n) noexcept
{
    // At most 10 digits: always in place.
    PointName name;
    const char* end = std::to_chars(name.b_, name.b_ + kTag, n).ptr;
    // The length comes from to_chars' end pointer, so n = 42 gives 2.
    name.b_[kTag] = static_cast<char>(end - name.b_);
    return name;
}

std::ostream& operator<<(std::ostream& out, const PointName& n)
{
    return out << n.view();
}

void PointFileRows::clear() noexcept
{
    count_ = 0;
    runs_.clear();
    allLines_ = false;
    lines_.clear();
    names_.clear();
}

uint32_t PointFileRows::line(std::size_t i) const
{
    if (allLines_)
        return lines_[i];
    // The last run starting at or before row i.
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), i,
                                        [](std::size_t row, const Run& r) { return row < r.row; });
    const Run& r = *(after - 1);
    return r.line + static_cast<uint32_t>(i - r.row);
}

void PointFileRows::addLineSlowly(uint32_t line)
{
    if (allLines_)
        lines_.push_back(line);
    else
        runs_.push_back({static_cast<uint32_t>(count_), line});
}

void PointFileRows::nameAll()
{
    if (names_.size() == count_)
        return;
    // Reserving up to hint_ keeps later pushes within the reserved rows from reallocating.
    names_.reserve(std::max(count_, hint_));
    for (std::size_t i = names_.size(); i < count_; ++i)
        names_.push_back(PointName::number(static_cast<uint32_t>(i + 1)));
}

void PointFileRows::lineAll()
{
    if (allLines_)
        return;
    std::vector<uint32_t> lines;
    lines.reserve(std::max(count_, hint_));
    // line(i) still reads runs_ here, so runs_ may be cleared and allLines_ set only after the
    // loop.
    for (std::size_t i = 0; i < count_; ++i)
        lines.push_back(line(i));
    lines_.swap(lines);
    runs_.clear();
    allLines_ = true;
}

void PointFileRows::push(PointName name, uint32_t line)
{
    // Names must be explicit before an arbitrary name is appended, so that names_[i] stays row i.
    nameAll();
    names_.push_back(std::move(name));
    try {
        addLine(line);
    } catch (...) {
        // Keeps names_ one per row when the line cannot be stored; count_ rises only after both
        // succeed.
        names_.pop_back();
        throw;
    }
    ++count_;
}

void PointFileRows::add(std::string_view name, uint32_t line)
{
    push(PointName(name), line);
}

bool PointFileRows::reserve(std::size_t n) noexcept
{
    // hint_ is remembered for nameAll() and lineAll(); only the vectors already in use are
    // reserved now.
    hint_ = n;
    try {
        if (allLines_) {
            lines_.reserve(n);
            adviseLargePages(lines_.data(), sizeof(uint32_t) * lines_.capacity());
        }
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
    if (n <= count_) {
        if (!names_.empty())
            names_.resize(n);
        if (allLines_)
            lines_.resize(n);
        // Runs starting at or after the cut are dropped; an earlier run still serves the rows
        // below n.
        while (!runs_.empty() && runs_.back().row >= n)
            runs_.pop_back();
        count_ = n;
        return;
    }
    // The new rows have no name and line 0.
    nameAll();
    lineAll();
    lines_.resize(n, 0);
    try {
        names_.resize(n);
    } catch (...) {
        // Undoes the line growth so lines_ and names_ stay count_ long.
        lines_.resize(count_);
        throw;
    }
    count_ = n;
}

void PointFileRows::moveRow(std::size_t to, std::size_t from)
{
    if (to == from)
        return;
    // Copying an arbitrary row breaks both running numbers and runs, so both are made explicit
    // first.
    nameAll();
    lineAll();
    names_[to] = std::move(names_[from]);
    lines_[to] = lines_[from];
}
