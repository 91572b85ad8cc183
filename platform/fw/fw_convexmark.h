// The row walk of convexRows() (fw_polyfill.h) for a convex piece, handing
// each row's run straight on instead of gathering the runs: a piece a pixel
// thick crossing hundreds of rows, as a dash of a wide pen is, costs a few
// additions a row. The pixels are those convexRows() gives, by the same
// fixed-point crossings (rowwalk, fw_polyfill.h); a piece the walk cannot take as two chains of
// edges (not convex once its points are rounded, or too large for 64-bit
// sums) is left to convexRows().
#pragma once

#include "platform/fw/fw_polyfill.h"

#include <QRect>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace fw {

namespace convexmark {

// An edge while its rows are walked: its crossing of row r0's centre
// line (16.16, half a pixel on), its change from row to row, its rows.
struct ChainEdge {
    std::int64_t x, slope;
    int r0, r1;
};

// Edges of one chain (all running down, or all up) by their first row;
// false when two of them share a row (the piece is not convex).
inline bool orderChain(ChainEdge* edges, std::size_t n)
{
    std::sort(edges, edges + n, [](const ChainEdge& a, const ChainEdge& b) { return a.r0 < b.r0; });
    for (std::size_t i = 1; i < n; ++i)
        if (edges[i].r0 <= edges[i - 1].r1)
            return false;
    return true;
}

} // namespace convexmark

// How many points walkConvex() takes at most.
inline constexpr std::size_t kConvexMarkPoints = 16;

// The runs convexRows() gives the ring of n points xs, ys (sixty-fourths of
// a pixel, rounded as convexRows() rounds them, all within kConvexReach)
// over area, each handed to run(row, from, to) row by row from the top; the
// rows walked (with a run or not) are added to rows. False, with nothing
// handed on, when the piece has more than kConvexMarkPoints points, its
// points lie 2^24 sixty-fourths or more apart, or an edge running down (or
// one running up) shares a row with another: then only convexRows() takes
// it.
template <class Run>
bool walkConvex(const QRect& area, const std::int64_t* xs, const std::int64_t* ys, std::size_t n,
                long long& rows, Run&& run)
{
    using convexmark::ChainEdge;
    if (n > kConvexMarkPoints)
        return false;
    if (n < 3 || area.isEmpty())
        return true;
    const auto [xMin, xMax] = std::minmax_element(xs, xs + n);
    const auto [yMin, yMax] = std::minmax_element(ys, ys + n);
    constexpr std::int64_t kNarrow = std::int64_t{1} << 24;
    if (*xMax - *xMin >= kNarrow || *yMax - *yMin >= kNarrow)
        return false;
    const int top = int(std::max<std::int64_t>(area.top(), rowwalk::firstRow(*yMin)));
    const int bottom = int(std::min<std::int64_t>(area.bottom(), rowwalk::lastRow(*yMax)));
    if (top > bottom)
        return true;
    ChainEdge down[kConvexMarkPoints], up[kConvexMarkPoints];
    std::size_t downs = 0, ups = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t ax = xs[i], ay = ys[i];
        std::int64_t bx = xs[i + 1 < n ? i + 1 : 0], by = ys[i + 1 < n ? i + 1 : 0];
        if (ay == by)
            continue;
        const bool runsDown = ay < by;
        if (!runsDown)
            std::swap(ax, bx), std::swap(ay, by);
        const int r0 = int(std::max<std::int64_t>(top, rowwalk::firstRow(ay)));
        const int r1 = int(std::min<std::int64_t>(bottom, rowwalk::lastRow(by)));
        if (r0 > r1)
            continue;
        const std::int64_t slope = rowwalk::slope(ax, ay, bx, by);
        const std::int64_t x = rowwalk::crossing<std::int64_t>(ax, ay, slope, r0);
        (runsDown ? down[downs++] : up[ups++]) = {x, slope, r0, r1};
    }
    if (!convexmark::orderChain(down, downs) || !convexmark::orderChain(up, ups))
        return false;
    const std::int64_t left = area.left(), right = std::int64_t{area.right()} + 1;
    const auto column = [&](std::int64_t x) { return int(std::clamp(x >> 16, left, right)); };
    // The two chains side by side: in each stretch of rows one edge of each.
    for (std::size_t i = 0, j = 0; i < downs && j < ups;) {
        const ChainEdge& d = down[i];
        const ChainEdge& u = up[j];
        const int from = std::max(d.r0, u.r0), to = std::min(d.r1, u.r1);
        if (from <= to) {
            std::int64_t xd = d.x + d.slope * (from - d.r0), xu = u.x + u.slope * (from - u.r0);
            rows += to - from + 1;
            for (int y = from; y <= to; ++y, xd += d.slope, xu += u.slope) {
                const int a = column(xd), b = column(xu);
                if (a != b)
                    run(y, std::min(a, b), std::max(a, b));
            }
        }
        (d.r1 < u.r1 ? i : j) += 1;
    }
    return true;
}

} // namespace fw
