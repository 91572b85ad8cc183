// The row walk of a convex piece: the pixels convexRows() (fw_polyfill.h)
// fills, the painter's aliased rule for fractional corners, in one home.
// A piece's points in sixty-fourths of a pixel; for one edge the rows it
// crosses and where (rowwalk); the pixels a box of rounded points may fill
// (rowwalk::cellsWithin()); and walkConvex(), which hands each row's run
// of a convex piece straight on instead of gathering the runs: a piece a
// pixel thick crossing hundreds of rows, as a dash of a wide pen is, costs
// a few additions a row, and a round-ended dash of a thin pen, a few dozen
// points of which most edges cross no row's centre, costs its points and
// rows. A piece the walk cannot take as two sides running down from its
// top point (not convex once its points are rounded, or too large for
// 64-bit sums) is left to convexRows().
#pragma once

#include <QPointF>
#include <QRect>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fw {

// How far from the origin the points of convexRows() may lie.
inline constexpr double kConvexReach = 1 << 24;

// The rule of convexRows(), shared by every walk that must ink the pixels
// it inks: a piece's points in sixty-fourths of a pixel, and for one edge,
// its points (xa, ya) above (xb, yb), the rows it crosses and where.
namespace rowwalk {

// v rounded to the nearest integer, halves away from zero, as std::llround
// takes it, for |v| below 2^62.
inline std::int64_t roundHalfAway(double v)
{
    const auto whole = static_cast<std::int64_t>(v); // toward zero
    const double rest = v - static_cast<double>(whole);
    return whole + (rest >= 0.5) - (rest <= -0.5);
}

// p in sixty-fourths of a pixel, into x and y; false when p is not a
// number or lies beyond kConvexReach.
inline bool sixtyFourths(const QPointF& p, std::int64_t& x, std::int64_t& y)
{
    if (!(std::abs(p.x()) <= kConvexReach && std::abs(p.y()) <= kConvexReach))
        return false;
    x = roundHalfAway(p.x() * 64.0), y = roundHalfAway(p.y() * 64.0);
    return true;
}

// The points of a piece in sixty-fourths of a pixel, into xs and ys, each
// as sixtyFourths() rounds it; false when a point is not a number or lies
// beyond kConvexReach (what is written then is of no use). Two points at
// once where the processor can, their xs together and their ys together:
// within kConvexReach a point in sixty-fourths fits 32 bits.
inline bool sixtyFourths(std::span<const QPointF> points, std::int64_t* xs, std::int64_t* ys)
{
#if defined(__SSE2__)
    static_assert(kConvexReach * 64.0 < 2147483648.0);
    static_assert(sizeof(QPointF) == 2 * sizeof(double));
    const __m128d scale = _mm_set1_pd(64.0), reach = _mm_set1_pd(kConvexReach);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128d half = _mm_set1_pd(0.5), minusHalf = _mm_set1_pd(-0.5);
    // |p| <= reach in both lanes, false for a NaN.
    const auto within = [&](__m128d p) { return _mm_cmple_pd(_mm_and_pd(p, magnitude), reach); };
    // Two values in sixty-fourths, rounded halves away from zero, as two
    // 64-bit integers.
    const auto rounded = [&](__m128d v) {
        const __m128i whole = _mm_cvttpd_epi32(v); // toward zero, in the low two lanes
        const __m128d rest = _mm_sub_pd(v, _mm_cvtepi32_pd(whole));
        // All ones (minus one) where the rest reaches a half either way.
        const __m128i up = _mm_castpd_si128(_mm_cmpge_pd(rest, half));
        const __m128i down = _mm_castpd_si128(_mm_cmple_pd(rest, minusHalf));
        const __m128i wide = _mm_unpacklo_epi32(whole, _mm_srai_epi32(whole, 31));
        return _mm_add_epi64(_mm_sub_epi64(wide, up), down);
    };
    const auto* const at = reinterpret_cast<const double*>(points.data());
    const std::size_t n = points.size();
    std::size_t i = 0;
    for (; i + 1 < n; i += 2) {
        const __m128d p = _mm_loadu_pd(at + 2 * i), q = _mm_loadu_pd(at + 2 * i + 2);
        if (_mm_movemask_pd(_mm_and_pd(within(p), within(q))) != 3)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + i),
                         rounded(_mm_mul_pd(_mm_unpacklo_pd(p, q), scale)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ys + i),
                         rounded(_mm_mul_pd(_mm_unpackhi_pd(p, q), scale)));
    }
    if (i < n) {
        const __m128d p = _mm_loadu_pd(at + 2 * i);
        if (_mm_movemask_pd(within(p)) != 3)
            return false;
        const __m128i both = rounded(_mm_mul_pd(p, scale));
        xs[i] = _mm_cvtsi128_si64(both);
        ys[i] = _mm_cvtsi128_si64(_mm_unpackhi_epi64(both, both));
    }
    return true;
#else
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!sixtyFourths(points[i], xs[i], ys[i]))
            return false;
    return true;
#endif
}

// floor(v / 64) (a signed shift rounds toward minus infinity).
constexpr std::int64_t floorBy64(std::int64_t v)
{
    return v >> 6;
}
static_assert(floorBy64(-1) == -1 && floorBy64(-64) == -1 && floorBy64(-65) == -2 &&
              floorBy64(63) == 0 && floorBy64(64) == 1);

// The centre line of row r, half a row down, in sixty-fourths.
inline constexpr std::int64_t kCentre = 32;
constexpr std::int64_t centreLine(std::int64_t r)
{
    return r * 64 + kCentre;
}

// The first and the last row whose centre line lies below the edge's upper
// end and not below its lower one.
constexpr std::int64_t firstRow(std::int64_t ya)
{
    return floorBy64(ya - kCentre) + 1;
}
constexpr std::int64_t lastRow(std::int64_t yb)
{
    return floorBy64(yb - kCentre);
}

// Where an edge crosses a line, as a crossing: in 16.16 fixed point, half
// a pixel on, so that the column it names is it shifted right by
// kCrossingShift. A fine crossing is a crossing times 64 (a pixel is
// 2^kFineBits sixty-fourths): the slope times a height in sixty-fourths
// taken whole, so that the fine crossings of an edge are a line in the
// height, its intercept (the fine crossing of height 0) plus the slope
// times the height. A crossing is its fine crossing floored to 16.16.
inline constexpr int kCrossingShift = 16;
inline constexpr int kFineBits = 6;
inline constexpr int kFineShift = kCrossingShift + kFineBits;

// The crossing of an edge upright through x (sixty-fourths).
constexpr std::int64_t crossingAt(std::int64_t x)
{
    return (x << (kCrossingShift - kFineBits)) + (std::int64_t{1} << (kCrossingShift - 1));
}

// The column a crossing names, and a fine crossing.
template <class Wide>
constexpr Wide column(Wide crossing)
{
    return crossing >> kCrossingShift;
}
template <class Wide>
constexpr Wide fineColumn(Wide fine)
{
    return fine >> kFineShift;
}

// n columns as a fine crossing: taken off a fine crossing, they take n off
// the column it names.
template <class Wide>
constexpr Wide fineColumns(Wide n)
{
    return n << kFineShift;
}

// The pixels of area a piece may fill whose points, rounded, lie within
// [xMin, xMax] x [yMin, yMax] (sixty-fourths): columns [from, to) and rows
// top to bottom, none when from >= to or top > bottom. Its rows are those
// its points span; its columns those they span, a crossing's rounding
// taking it a 65536th of a pixel left at most.
struct Cells {
    std::int64_t from, to, top, bottom;
    bool empty() const { return from >= to || top > bottom; }
};
inline Cells cellsWithin(const QRect& area, std::int64_t xMin, std::int64_t xMax, std::int64_t yMin,
                         std::int64_t yMax)
{
    return {std::max<std::int64_t>(area.left(), column(crossingAt(xMin) - 1)),
            std::min<std::int64_t>(std::int64_t{area.right()} + 1, column(crossingAt(xMax))),
            std::max<std::int64_t>(area.top(), firstRow(yMin)),
            std::min<std::int64_t>(area.bottom(), lastRow(yMax))};
}

// The edge's change of column from row to row, in 16.16, cut toward zero.
inline constexpr double kSlopeScale = std::int64_t{1} << kCrossingShift;
inline std::int64_t slope(std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb)
{
    return xb == xa ? 0
                    : static_cast<std::int64_t>(double(xb - xa) / double(yb - ya) * kSlopeScale);
}

// The fine crossing height h below a line the edge crosses at the fine
// crossing at. Wide holds the sums: 64 bits for an edge whose points lie
// within 2^24 sixty-fourths of each other, at taken at its upper end and
// h within its height; else 128.
template <class Wide>
constexpr Wide fineCrossing(Wide at, std::int64_t slope, std::int64_t h)
{
    return at + Wide(slope) * h;
}

// The fine crossing of an edge at its point x (sixty-fourths).
template <class Wide>
constexpr Wide fineCrossingAt(std::int64_t x)
{
    return Wide(crossingAt(x)) << kFineBits;
}

// The intercept of the edge from (xa, ya) by slope, its fine crossing of
// height 0: that of height y is fineCrossing(intercept, slope, y).
constexpr __int128 intercept(std::int64_t xa, std::int64_t ya, std::int64_t slope)
{
    return fineCrossing(fineCrossingAt<__int128>(xa), slope, -ya);
}

// A fine crossing's step from row to row.
template <class Wide>
constexpr Wide fineStep(std::int64_t slope)
{
    return Wide(slope) << kFineBits;
}

// Where the edge from (xa, ya) by slope crosses row r's centre line (a
// crossing), Wide as for fineCrossing(). From row to row it steps by the
// slope.
template <class Wide>
constexpr Wide crossing(std::int64_t xa, std::int64_t ya, std::int64_t slope, std::int64_t r)
{
    return fineCrossing(fineCrossingAt<Wide>(xa), slope, centreLine(r) - ya) >> kFineBits;
}

// One side of a piece walked down its rows: its edges taken one after the
// other from the top point, each set up only once a row's centre line
// crosses it (the many short edges of a round end crossing none cost a
// comparison each).
class Chain {
public:
    // The side from point top on, stepping by step (1 or n - 1) round the
    // ring of n points; its points run down (or along a row) from there.
    // The slope of edge i (from point i to the next) is slopes[i] when
    // given, as rowwalk::slope() gives it either way along the edge.
    Chain(const std::int64_t* xs, const std::int64_t* ys, std::size_t n, std::size_t top,
          std::size_t step, const std::int64_t* slopes = nullptr)
        : xs_(xs), ys_(ys), slopes_(slopes), n_(n), at_(top), step_(step)
    {}

    // Moves on to the edge that crosses row y (rows are asked for in order,
    // each below the last, none below the side's lowest point): the column
    // of its crossing, 16.16, half a pixel on.
    std::int64_t at(int y)
    {
        if (y > last_) {
            // The edges ending above row y passed over (an edge along a row
            // among them: it ends where the one before it did).
            std::size_t from;
            do {
                from = at_;
                at_ = at_ + step_ < n_ ? at_ + step_ : at_ + step_ - n_;
                last_ = rowwalk::lastRow(ys_[at_]);
            } while (y > last_);
            // The row above crossed the edge before this one (or lay above
            // the piece): this edge's first row is y or above it.
            const std::int64_t ax = xs_[from], ay = ys_[from];
            slope_ = slopes_ ? slopes_[step_ == 1 ? from : at_]
                             : rowwalk::slope(ax, ay, xs_[at_], ys_[at_]);
            x_ = rowwalk::crossing<std::int64_t>(ax, ay, slope_, y);
        } else {
            x_ += slope_ * (y - y_);
        }
        y_ = y;
        return x_;
    }

    // The last row of the edge at() last moved to, and its step from row
    // to row (16.16): the rows down to it cross the same edge.
    std::int64_t lastRow() const { return last_; }
    std::int64_t slope() const { return slope_; }

private:
    const std::int64_t *xs_, *ys_, *slopes_;
    std::size_t n_, at_, step_;
    std::int64_t x_ = 0, slope_ = 0, last_ = INT64_MIN;
    int y_ = 0;
};

// The slopes of the n edges of a ring of points (edge i from point i to
// the next, the last back to the first) into slopes, each as
// rowwalk::slope() gives it, for points within 2^24 of each other: two
// divisions at once where the processor can, off the walk's way. An edge
// along a row, which crosses none, gets some slope of no use.
inline void slopes(const std::int64_t* xs, const std::int64_t* ys, std::size_t n,
                   std::int64_t* slopes)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128d scale = _mm_set1_pd(kSlopeScale);
    for (; i + 1 < n; i += 2) {
        const std::size_t j = i + 2 < n ? i + 2 : 0;
        const std::int64_t dx0 = xs[i + 1] - xs[i], dx1 = xs[j] - xs[i + 1];
        const std::int64_t dy0 = ys[i + 1] - ys[i], dy1 = ys[j] - ys[i + 1];
        // An edge along a row divided by 1, not 0.
        const __m128d q =
            _mm_mul_pd(_mm_div_pd(_mm_set_pd(double(dx1), double(dx0)),
                                  _mm_set_pd(double(dy1 + (dy1 == 0)), double(dy0 + (dy0 == 0)))),
                       scale);
        slopes[i] = dx0 == 0 ? 0 : _mm_cvttsd_si64(q);
        slopes[i + 1] = dx1 == 0 ? 0 : _mm_cvttsd_si64(_mm_unpackhi_pd(q, q));
    }
#endif
    for (; i < n; ++i) {
        const std::size_t j = i + 1 < n ? i + 1 : 0;
        slopes[i] = ys[j] == ys[i] ? 0 : rowwalk::slope(xs[i], ys[i], xs[j], ys[j]);
    }
}

} // namespace rowwalk

// How many points walkConvex() takes at most.
inline constexpr std::size_t kConvexMarkPoints = 64;

// Pieces of up to this many points (a segment's band, a join) are walked
// by stretches of rows that cross the same two edges.
inline constexpr std::size_t kStretchedPoints = 6;

// The runs convexRows() gives the ring of n points xs, ys (sixty-fourths of
// a pixel, rounded as convexRows() rounds them, all within kConvexReach)
// over area, each handed to run(row, from, to) row by row from the top (a
// run that returns a bool ends the walk at its first false); the rows
// walked (with a run or not) are added to rows. False, with nothing
// handed on, when the piece has more than kConvexMarkPoints points, its
// points lie 2^24 sixty-fourths or more apart, or its ring does not run
// down from its top point to its bottom one and back up (never going up on
// the way down, nor down on the way back): then only convexRows() takes
// it. A ring that does runs down its rows with one edge of each side in
// every row, as convexRows() finds them.
template <class Run>
bool walkConvex(const QRect& area, const std::int64_t* xs, const std::int64_t* ys, std::size_t n,
                long long& rows, Run&& run)
{
    if (n > kConvexMarkPoints)
        return false;
    if (n < 3 || area.isEmpty())
        return true;
    std::size_t topPoint = 0;
    std::int64_t xMin = xs[0], xMax = xs[0], yMin = ys[0], yMax = ys[0];
    for (std::size_t i = 1; i < n; ++i) {
        xMin = std::min(xMin, xs[i]), xMax = std::max(xMax, xs[i]);
        if (ys[i] < yMin)
            yMin = ys[i], topPoint = i;
        yMax = std::max(yMax, ys[i]);
    }
    constexpr std::int64_t kNarrow = std::int64_t{1} << 24;
    if (xMax - xMin >= kNarrow || yMax - yMin >= kNarrow)
        return false;
    const int top = int(std::max<std::int64_t>(area.top(), rowwalk::firstRow(yMin)));
    const int bottom = int(std::min<std::int64_t>(area.bottom(), rowwalk::lastRow(yMax)));
    if (top > bottom)
        return true;
    // Down from the top point, then back up to it: every step down comes
    // before every step up (counted from the top point round, without
    // branching on each).
    std::size_t lastDown = 0, firstUp = n, counted = 0;
    const auto step = [&](std::int64_t from, std::int64_t to) {
        lastDown = to > from ? counted : lastDown;
        firstUp = to < from && counted < firstUp ? counted : firstUp;
        ++counted;
    };
    for (std::size_t i = topPoint; i + 1 < n; ++i)
        step(ys[i], ys[i + 1]);
    step(ys[n - 1], ys[0]);
    for (std::size_t i = 0; i < topPoint; ++i)
        step(ys[i], ys[i + 1]);
    if (lastDown > firstUp)
        return false;
    // A piece of many points (a round end) moves on to another edge every
    // row or two: its slopes worked out at once, off the walk's way. A
    // band's few edges each cross many rows.
    std::int64_t slopes[kConvexMarkPoints];
    const bool many = n > kStretchedPoints;
    if (many)
        rowwalk::slopes(xs, ys, n, slopes);
    rowwalk::Chain down(xs, ys, n, topPoint, 1, many ? slopes : nullptr),
        up(xs, ys, n, topPoint, n - 1, many ? slopes : nullptr);
    const std::int64_t left = area.left(), right = std::int64_t{area.right()} + 1;
    rows += bottom - top + 1;
    // Stretch after stretch of rows in which neither side moves on to its
    // next edge, the crossings stepped by their slopes (as at() steps
    // them), each row's run handed on from one place.
    std::int64_t xd = 0, xu = 0, sd = 0, su = 0;
    int until = top - 1;
    for (int y = top; y <= bottom; ++y) {
        if (y > until) {
            xd = down.at(y), xu = up.at(y);
            until = int(std::min<std::int64_t>(bottom, std::min(down.lastRow(), up.lastRow())));
            sd = down.slope(), su = up.slope();
        } else {
            xd += sd, xu += su;
        }
        const int a = int(std::clamp(rowwalk::column(std::min(xd, xu)), left, right));
        const int b = int(std::clamp(rowwalk::column(std::max(xd, xu)), left, right));
        if (a != b) {
            // A run answering false ends the walk there.
            if constexpr (std::is_same_v<decltype(run(y, a, b)), bool>) {
                if (!run(y, a, b))
                    return true;
            } else {
                run(y, a, b);
            }
        }
    }
    return true;
}

} // namespace fw
