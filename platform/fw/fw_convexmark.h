// The row walk of convexRows() (fw_polyfill.h) for a convex piece, handing
// each row's run straight on instead of gathering the runs: a piece a pixel
// thick crossing hundreds of rows, as a dash of a wide pen is, costs a few
// additions a row, and a round-ended dash of a thin pen, a few dozen points
// of which most edges cross no row's centre, costs its points and rows. The
// pixels are those convexRows() gives, by the same fixed-point crossings
// (rowwalk, fw_polyfill.h); a piece the walk cannot take as two sides
// running down from its top point (not convex once its points are rounded,
// or too large for 64-bit sums) is left to convexRows().
#pragma once

#include "platform/fw/fw_polyfill.h"

#include <QRect>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace fw {

namespace convexmark {

// One side of a piece walked down its rows: its edges taken one after the
// other from the top point, each set up only once a row's centre line
// crosses it (the many short edges of a round end crossing none cost a
// comparison each).
class Chain {
public:
    // The side from point top on, stepping by step (1 or n - 1) round the
    // ring of n points; its points run down (or along a row) from there.
    Chain(const std::int64_t* xs, const std::int64_t* ys, std::size_t n, std::size_t top,
          std::size_t step)
        : xs_(xs), ys_(ys), n_(n), at_(top), step_(step)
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
            slope_ = rowwalk::slope(ax, ay, xs_[at_], ys_[at_]);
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
    const std::int64_t *xs_, *ys_;
    std::size_t n_, at_, step_;
    std::int64_t x_ = 0, slope_ = 0, last_ = INT64_MIN;
    int y_ = 0;
};

} // namespace convexmark

// How many points walkConvex() takes at most.
inline constexpr std::size_t kConvexMarkPoints = 64;

// Pieces of up to this many points (a segment's band, a join) are walked
// by stretches of rows that cross the same two edges.
inline constexpr std::size_t kStretchedPoints = 6;

// The runs convexRows() gives the ring of n points xs, ys (sixty-fourths of
// a pixel, rounded as convexRows() rounds them, all within kConvexReach)
// over area, each handed to run(row, from, to) row by row from the top; the
// rows walked (with a run or not) are added to rows. False, with nothing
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
    convexmark::Chain down(xs, ys, n, topPoint, 1), up(xs, ys, n, topPoint, n - 1);
    const std::int64_t left = area.left(), right = std::int64_t{area.right()} + 1;
    const auto column = [&](std::int64_t x) { return int(std::clamp(x >> 16, left, right)); };
    rows += bottom - top + 1;
    const auto hand = [&](int y, std::int64_t xd, std::int64_t xu) {
        const int a = column(xd), b = column(xu);
        if (a != b)
            run(y, std::min(a, b), std::max(a, b));
    };
    // A piece of many points (a round end) moves on to another edge every
    // row or two: row by row.
    if (n > kStretchedPoints) {
        for (int y = top; y <= bottom; ++y)
            hand(y, down.at(y), up.at(y));
        return true;
    }
    // A band's few edges each cross many rows: stretch after stretch of
    // rows in which neither side moves on to its next edge, the crossings
    // stepped by their slopes.
    for (int y = top; y <= bottom; ++y) {
        std::int64_t xd = down.at(y), xu = up.at(y);
        const int until =
            int(std::min<std::int64_t>(bottom, std::min(down.lastRow(), up.lastRow())));
        const std::int64_t sd = down.slope(), su = up.slope();
        for (;; ++y, xd += sd, xu += su) {
            hand(y, xd, xu);
            if (y >= until)
                break;
        }
    }
    return true;
}

} // namespace fw
