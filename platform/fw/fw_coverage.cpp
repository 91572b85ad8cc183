#include "platform/fw/fw_coverage.h"

#include <cmath>
#include <cstring>
#include <utility>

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
    strips_.clear();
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
            const QPointF& p = piece[i];
            // Beyond the row walk's reach nothing is marked; within it the
            // points in sixty-fourths fit 32 bits.
            if (!(std::abs(p.x()) <= kConvexReach && std::abs(p.y()) <= kConvexReach))
                return false;
            key.points[i] = {std::int32_t(roundHalfAway(p.x() * 64.0)),
                             std::int32_t(roundHalfAway(p.y() * 64.0))};
            hash = (hash ^ std::uint32_t(key.points[i].first)) * 0x100000001B3ull;
            hash = (hash ^ std::uint32_t(key.points[i].second)) * 0x100000001B3ull;
        }
        // The high bits of a last multiply, which all the points stir.
        auto& slot = remembered()[std::size_t((hash * 0x9E3779B97F4A7C15ull) >> 52)];
        if (slot.first == this && slot.second == key) {
            ++drawingWork;
            return true;
        }
        slot = {this, key};
    }
    // Only a piece reaching over the centre lines of the band's first and
    // last rows can be a strip.
    double yMin = HUGE_VAL, yMax = -HUGE_VAL;
    for (const QPointF& p : piece)
        yMin = std::min(yMin, p.y()), yMax = std::max(yMax, p.y());
    if (yMin <= band_.top() + 0.75 && yMax >= band_.bottom() + 0.25 && gatherStrip(piece, kind)) {
        drawingWork += static_cast<long long>(piece.size());
        if (strips_.size() >= kStrips)
            mergeStrips(false);
        return true;
    }
    thread_local std::vector<RowSpan> spans;
    if (!convexRows(band_, piece, spans))
        return false;
    long long work = static_cast<long long>(piece.size() + spans.size());
    for (const RowSpan& s : spans)
        markSpan(s.row, s.from, s.to, kind, work);
    drawingWork += work;
    return true;
}

void CoverageMask::markSpan(int y, int from, int to, std::uint8_t kind, long long& work)
{
    const int k = kind == kInk ? 0 : 1;
    Row& row = rows_[std::size_t(y - band_.top())];
    int& fullFrom = row.fullFrom[k];
    int& fullTo = row.fullTo[k];
    int& unmarked = row.unmarked[k];
    if (unmarked == 0 || (from >= fullFrom && to <= fullTo))
        return;
    std::uint8_t* const marks = line(y) - band_.left();
    const auto markRun = [&](int a, int b) {
        if (a >= b)
            return;
        work += 1 + (b - a) / 64;
        // Eight pixels at a time: the kind's bit of each byte counted and set.
        const std::uint64_t bits = 0x0101010101010101ull * kind;
        int fresh = 0;
        int x = a;
        for (; x + 8 <= b; x += 8) {
            std::uint64_t word;
            std::memcpy(&word, marks + x, 8);
            // The kind's bits moved to the bytes' lowest bit and summed.
            fresh += 8 - int((((word & bits) >> (kind >> 1)) * 0x0101010101010101ull) >> 56);
            word |= bits;
            std::memcpy(marks + x, &word, 8);
        }
        for (; x < b; ++x) {
            fresh += (marks[x] & kind) == 0;
            marks[x] |= kind;
        }
        unmarked -= fresh;
    };
    if (to <= fullFrom || from >= fullTo) {
        markRun(from, to);
    } else {
        markRun(from, fullFrom);
        markRun(fullTo, to);
    }
    // The run wholly marked with kind: grown by a run it meets, else the
    // longer of the two.
    if (from <= fullTo && to >= fullFrom && fullFrom < fullTo)
        fullFrom = std::min(fullFrom, from), fullTo = std::max(fullTo, to);
    else if (to - from > fullTo - fullFrom)
        fullFrom = from, fullTo = to;
    if (unmarked == 0)
        ++wholeRows_[k];
    row.first = std::min(row.first, from);
    row.last = std::max(row.last, to - 1);
}

bool CoverageMask::gatherStrip(std::span<const QPointF> piece, std::uint8_t kind)
{
    // The points and edges as the row walk takes them: in sixty-fourths of
    // a pixel, an edge crossing the rows whose centres lie below its upper
    // end and not below its lower one.
    constexpr std::size_t kMostPoints = 16;
    if (piece.size() < 3 || piece.size() > kMostPoints)
        return false;
    std::int64_t px[kMostPoints], py[kMostPoints];
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const QPointF& p = piece[i];
        if (!(std::abs(p.x()) <= kConvexReach && std::abs(p.y()) <= kConvexReach))
            return false;
        px[i] = std::llround(p.x() * 64.0), py[i] = std::llround(p.y() * 64.0);
    }
    const auto floorBy64 = [](std::int64_t v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); };
    struct Side {
        std::int64_t slope;
        __int128 at;
    } sides[2];
    int found = 0;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        std::int64_t ax = px[i], ay = py[i];
        std::int64_t bx = px[(i + 1) % piece.size()], by = py[(i + 1) % piece.size()];
        if (ay == by)
            continue;
        if (ay > by)
            std::swap(ax, bx), std::swap(ay, by);
        const std::int64_t r0 = floorBy64(ay - 32) + 1, r1 = floorBy64(by - 32);
        if (r1 < band_.top() || r0 > band_.bottom())
            continue;
        if (r0 > band_.top() || r1 < band_.bottom() || found == 2)
            return false;
        // The walk crosses row y at (ax << 10) + 2^15 + floor(slope * (64 y
        // + 32 - ay) / 64) in 16.16, which is floor((at + slope * (64 y +
        // 32)) / 64): in every row the same order for all sides of a slope.
        const std::int64_t slope =
            bx == ax ? 0 : static_cast<std::int64_t>(double(bx - ax) / double(by - ay) * 65536.0);
        sides[found++] = {slope, ((__int128(ax) << 10) + (1 << 15)) * 64 - __int128(slope) * ay};
    }
    if (found != 2 || sides[0].slope != sides[1].slope)
        return false;
    strips_.push_back({kind, sides[0].slope, std::min(sides[0].at, sides[1].at),
                       std::max(sides[0].at, sides[1].at)});
    return true;
}

void CoverageMask::mergeStrips(bool markAll)
{
    if (strips_.empty())
        return;
    const auto key = [](const Strip& s) { return std::pair(s.kind, s.slope); };
    std::sort(strips_.begin(), strips_.end(), [&](const Strip& a, const Strip& b) {
        return key(a) != key(b) ? key(a) < key(b) : a.lo < b.lo;
    });
    long long work = static_cast<long long>(strips_.size());
    // Strips of one kind and slope that meet in their intercepts
    // meet in every row: their union is the strip from the first one's low
    // side to the highest side.
    std::size_t kept = 0;
    for (const Strip& s : strips_) {
        Strip& last = strips_[kept - (kept > 0)];
        if (kept > 0 && key(last) == key(s) && s.lo <= last.hi)
            last.hi = std::max(last.hi, s.hi);
        else
            strips_[kept++] = s;
    }
    strips_.resize(kept);
    if (markAll || kept > kStrips / 2) {
        for (const Strip& s : strips_) {
            const int top = band_.top();
            // The slope's part of the crossings, in 16.16 times 64.
            __int128 g = __int128(s.slope) * (std::int64_t{top} * 64 + 32);
            const auto column = [&](__int128 x) {
                return static_cast<int>(
                    std::clamp<__int128>(x >> 22, band_.left(), __int128{band_.right()} + 1));
            };
            for (int y = top; y <= band_.bottom(); ++y, g += __int128(s.slope) * 64) {
                const int from = column(s.lo + g), to = column(s.hi + g);
                ++work;
                if (from < to)
                    markSpan(y, from, to, s.kind, work);
            }
        }
        strips_.clear();
    }
    drawingWork += work;
}

std::vector<CoverageMask::Row>& CoverageMask::rowStorage()
{
    thread_local std::vector<Row> rows;
    return rows;
}

} // namespace fw
