// Filled polygons written straight into a 32-bit image (fillFarPolygons()),
// or gathered into a region of the pixels the fill sets (polygonRegion()).
//
// The device context fills a polygon by the pixel centres of its points,
// which lie on pixel centres themselves. Through the painter that costs a
// path, an outline and the painter's span machinery for every figure; a map
// of many filled polygons spends most of its time there. fillFarPolygons()
// sets the same pixels with a scanline walk of its own; polygonRegion()
// takes the same walk for clip areas, which may reach much farther.
//
// The pixel rule, in device coordinates (points on the integer lattice, a
// pixel named by its centre):
//  - an edge from (xa, ya) to (xb, yb), ya < yb, crosses the rows r with
//    ya < r <= yb; horizontal edges cross none;
//  - in row r it crosses at column floor(xa + 1 + s * (r - ya)), where s is
//    (xb - xa) / (yb - ya) in 16.16 fixed point, cut toward zero, and the sum
//    is taken in that fixed point;
//  - a row is filled from one crossing up to, not including, the next one
//    wherever the crossings to the left say "inside" by the fill rule (odd
//    count, or non-zero winding sum).
// Up to the rounding of the slope this fills the pixels whose centres lie
// inside, or on a right or bottom edge; the rounding decides the centres an
// edge passes exactly, just as it does in the painter.
#pragma once

#include "platform/fw/fw_funcref.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <QPointF>

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fw {

// How far from the origin the points of a polygon filled by
// fillFarPolygons() may lie. Up to here the painter, which cuts figures
// reaching farther, sets the same pixels as the rule above.
inline constexpr int kFarFillReach = 1000000;

// Fills the rings of points (counts[i] points each, rings with fewer than
// three points left out) in colour, inside clip and the image. Odd-even
// rule, or non-zero winding when winding is set. The image must be RGB32 or
// ARGB32. Returns false and writes nothing when a point lies beyond
// kFarFillReach, when the counts ask for more points than given or are
// negative, or when the slope of an edge that crosses rows of the clip does
// not fit 16.16 fixed point in 32 bits (an edge running more than 32 767
// columns per row).
bool fillFarPolygons(QImage& image, const QRect& clip, std::span<const QPoint> points,
                     std::span<const int> counts, bool winding, QRgb colour);

// How far from the origin the points of polygonRegion() may lie.
inline constexpr int kRegionReach = 1 << 30;

// The pixels inside clip that fillFarPolygons() sets for the same rings, as a
// region: for points up to kRegionReach and edges of any slope. Its cost
// follows the rows of clip and the number of edges, not how far the rings
// reach (a clip from a figure far larger than the surface costs no more than
// the surface). Where fillFarPolygons() takes the rings it sets exactly
// these pixels. nullopt when a point lies beyond kRegionReach, or when the
// counts ask for more points than given or are negative.
std::optional<QRegion> polygonRegion(const QRect& clip, std::span<const QPoint> points,
                                     std::span<const int> counts, bool winding);

// The runs of pixels inside area that polygonRegion() gives for the same
// rings, to run(row, from, to) (columns [from, to)), row by row from the
// top and left to right (a run may end where the next one starts), without
// a region made of them. False, with nothing handed on, where
// polygonRegion() gives nullopt.
bool polygonRows(const QRect& area, std::span<const QPoint> points, std::span<const int> counts,
                 bool winding, FunctionRef<void(int, int, int)> run);

// The same rule for a convex polygon of any points (pixel (x, y) the square
// from (x, y) to (x + 1, y + 1), its centre half a pixel in), as the
// painter's aliased fill takes it: each point is first rounded to the
// nearest sixty-fourth of a pixel; an edge crosses the rows whose centres
// lie below its upper end and not below its lower one; in a row it crosses
// at the column floor(x + 1/2), x its crossing of the row's centre line
// worked out in 16.16 fixed point from its upper end and a slope cut toward
// zero, as above. A row is filled from the leftmost crossing up to, not
// including, the rightmost (a polygon that is not convex: wherever the
// crossings to the left wind round it). With the points on pixel centres this is the
// rule above, so a convex ring is filled alike by either.
struct RowSpan {
    int row, from, to; // columns [from, to) of row
};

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

// The first and the last row whose centre line, 32 sixty-fourths down,
// lies below the edge's upper end and not below its lower one.
constexpr std::int64_t firstRow(std::int64_t ya)
{
    return floorBy64(ya - 32) + 1;
}
constexpr std::int64_t lastRow(std::int64_t yb)
{
    return floorBy64(yb - 32);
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
    return {
        std::max<std::int64_t>(area.left(), ((xMin << 10) + (1 << 15) - 1) >> 16),
        std::min<std::int64_t>(std::int64_t{area.right()} + 1, ((xMax << 10) + (1 << 15)) >> 16),
        std::max<std::int64_t>(area.top(), firstRow(yMin)),
        std::min<std::int64_t>(area.bottom(), lastRow(yMax))};
}

// The edge's change of column from row to row, in 16.16, cut toward zero.
inline std::int64_t slope(std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb)
{
    return xb == xa ? 0 : static_cast<std::int64_t>(double(xb - xa) / double(yb - ya) * 65536.0);
}

// Where the edge crosses row r's centre line, in 16.16 half a pixel on:
// the pixel it names is the crossing shifted right by 16. Wide holds the
// sums: 64 bits while the piece's points lie within 2^24 sixty-fourths of
// each other, else 128.
template <class Wide>
Wide crossing(std::int64_t xa, std::int64_t ya, std::int64_t slope, std::int64_t r)
{
    const Wide dy = Wide((r * 64 + 32) - ya) << 10;
    return (Wide(xa) << 10) + (1 << 15) + ((Wide(slope) * dy) >> 16);
}

} // namespace rowwalk

// The runs of pixels of area a convex polygon (points in order, either way
// round) fills, into out (row by row from the top, left to right); its work
// follows the rows of area it spans and its points. False, with out empty, when a point is not a number or lies
// beyond kConvexReach.
bool convexRows(const QRect& area, std::span<const QPointF> points, std::vector<RowSpan>& out);

// The pixels of one colour in an image, as a region moved by offset.
QRegion pixelRegion(const QImage& image, QRgb colour, QPoint offset = {});

} // namespace fw
