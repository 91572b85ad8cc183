#include "platform/fw/fw_coverage.h"

#include <cmath>
#include <cstring>

namespace fw {

namespace {

// A thread's mask storage, clear between masks, and its rows.
std::vector<std::uint8_t>& storage()
{
    thread_local std::vector<std::uint8_t> bytes;
    return bytes;
}

} // namespace

CoverageMask::CoverageMask(const QRect& band)
    : band_(band.isEmpty() ? QRect() : band), rows_(rowStorage())
{
    if (band_.isEmpty())
        return;
    band_.setHeight(std::max(1, std::min(band_.height(), bandRows(band_.width()))));
    stride_ = std::size_t(band_.width());
    auto& bytes = storage();
    const std::size_t size = stride_ * std::size_t(band_.height());
    if (bytes.size() < size)
        bytes.resize(size, 0);
    bits_ = bytes.data();
    rows_.assign(std::size_t(band_.height()), Row{});
    for (Row& row : rows_)
        row.unmarked[0] = row.unmarked[1] = band_.width();
}

CoverageMask::~CoverageMask()
{
    clear();
}

std::vector<std::pair<const CoverageMask*, CoverageMask::Remembered>>& CoverageMask::remembered()
{
    thread_local std::vector<std::pair<const CoverageMask*, Remembered>> kept =
        std::vector<std::pair<const CoverageMask*, Remembered>>(kRememberedPieces);
    return kept;
}

void CoverageMask::clear()
{
    if (!bits_)
        return;
    for (int y = band_.top(); y <= band_.bottom(); ++y) {
        Row& row = rows_[std::size_t(y - band_.top())];
        if (row.first <= row.last)
            std::memset(line(y) + (row.first - band_.left()), 0,
                        std::size_t(row.last - row.first + 1));
        row = Row{};
        row.unmarked[0] = row.unmarked[1] = band_.width();
    }
    wholeRows_[0] = wholeRows_[1] = 0;
    // The pieces remembered belong to this mask alone.
    for (auto& slot : remembered())
        if (slot.first == this)
            slot.first = nullptr;
}

bool CoverageMask::mark(std::span<const QPointF> piece, std::uint8_t kind)
{
    if (!bits_)
        return true;
    const int k = kind == kInk ? 0 : 1;
    if (wholeRows_[k] == band_.height()) {
        ++drawingWork;
        return true;
    }
    // A small piece marked before with the same points, as the row walk
    // rounds them, marks nothing new: figures going back and forth over
    // themselves lay the same pieces again and again.
    if (piece.size() <= kRememberedPoints) {
        Remembered key;
        key.kind = kind;
        key.count = std::uint8_t(piece.size());
        std::uint64_t hash = kind * 0x9E3779B97F4A7C15ull + piece.size();
        for (std::size_t i = 0; i < piece.size(); ++i) {
            const double x = piece[i].x() * 64.0, y = piece[i].y() * 64.0;
            if (!(std::abs(x) < 1e15 && std::abs(y) < 1e15))
                return false;
            key.points[i] = {std::llround(x), std::llround(y)};
            hash = (hash ^ std::uint64_t(key.points[i].first)) * 0x100000001B3ull;
            hash = (hash ^ std::uint64_t(key.points[i].second)) * 0x100000001B3ull;
        }
        // The high bits of a last multiply, which all the points stir.
        auto& slot = remembered()[std::size_t((hash * 0x9E3779B97F4A7C15ull) >> 52)];
        if (slot.first == this && slot.second == key) {
            ++drawingWork;
            return true;
        }
        slot = {this, key};
    }
    thread_local std::vector<RowSpan> spans;
    if (!convexRows(band_, piece, spans))
        return false;
    long long work = static_cast<long long>(piece.size() + spans.size());
    for (const RowSpan& s : spans) {
        Row& row = rows_[std::size_t(s.row - band_.top())];
        int& fullFrom = row.fullFrom[k];
        int& fullTo = row.fullTo[k];
        int& unmarked = row.unmarked[k];
        if (unmarked == 0 || (s.from >= fullFrom && s.to <= fullTo))
            continue;
        std::uint8_t* const marks = line(s.row) - band_.left();
        const auto markRun = [&](int from, int to) {
            for (int x = from; x < to; ++x) {
                unmarked -= (marks[x] & kind) == 0;
                marks[x] |= kind;
            }
            if (from < to)
                work += 1 + (to - from) / 64;
        };
        if (s.to <= fullFrom || s.from >= fullTo) {
            markRun(s.from, s.to);
        } else {
            markRun(s.from, fullFrom);
            markRun(fullTo, s.to);
        }
        // The run wholly marked with kind: grown by a run it meets, else
        // the longer of the two.
        if (s.from <= fullTo && s.to >= fullFrom && fullFrom < fullTo)
            fullFrom = std::min(fullFrom, s.from), fullTo = std::max(fullTo, s.to);
        else if (s.to - s.from > fullTo - fullFrom)
            fullFrom = s.from, fullTo = s.to;
        if (unmarked == 0)
            ++wholeRows_[k];
        row.first = std::min(row.first, s.from);
        row.last = std::max(row.last, s.to - 1);
    }
    drawingWork += work;
    return true;
}

std::vector<CoverageMask::Row>& CoverageMask::rowStorage()
{
    thread_local std::vector<Row> rows;
    return rows;
}

} // namespace fw
