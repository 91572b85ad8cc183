// The one-pixel line walk: the pixels of a line from one device point to
// another, and the part of them inside a box worked out directly, so that a
// line costs the pixels it has inside the box, however far it reaches.
// Pure geometry, without a painter.
#pragma once

#include "platform/fw/fw_wide.h"
#include "platform/fw/fw_work.h"

#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace fw {

// A one-pixel line from a to b, the end pixel left out: the pixels of the
// classic walk, where each step moves one pixel along the longer axis and
// one along the shorter where the error term says so. Pixel k (0 <= k <
// length()) lies k steps along the longer axis from a; where it lies on the
// shorter one is worked out directly (floor((2 d k + D) / 2 D) steps for
// deltas D >= d), so that the part of a line inside a box is walked without
// the pixels before it: a line costs the pixels it has inside the box,
// however far it reaches.
class LineWalk {
public:
    LineWalk(QPoint a, QPoint b)
        : ax_(a.x()), ay_(a.y()), bx_(b.x()), by_(b.y()),
          dx_(std::llabs(std::int64_t{b.x()} - a.x())),
          dy_(std::llabs(std::int64_t{b.y()} - a.y())), sx_(a.x() < b.x() ? 1 : -1),
          sy_(a.y() < b.y() ? 1 : -1), xMajor_(dx_ >= dy_)
    {}

    // The number of pixels the line sets.
    std::int64_t length() const { return std::max(dx_, dy_); }

    // The pixels k, first <= k < last, that lie inside box (inclusive
    // bounds); first >= last when none do.
    std::pair<std::int64_t, std::int64_t> within(const QRect& box) const
    {
        const std::int64_t n = length();
        if (n == 0 || box.isEmpty())
            return {0, 0};
        // A line with both ends in the box lies in it whole: no need to cut
        // it (in wide whole numbers), the usual case of a polyline on a map.
        if (box.contains(QPoint(ax_, ay_)) && box.contains(QPoint(bx_, by_)))
            return {0, n};
        // Steps along an axis from its start o in direction s that stay in lo .. hi.
        const auto steps = [](std::int64_t o, int s, std::int64_t lo, std::int64_t hi) {
            return s > 0 ? std::pair(lo - o, hi - o) : std::pair(o - hi, o - lo);
        };
        const auto [majorLo, majorHi] = xMajor_ ? steps(ax_, sx_, box.left(), box.right())
                                                : steps(ay_, sy_, box.top(), box.bottom());
        const auto [minorLo, minorHi] = xMajor_ ? steps(ay_, sy_, box.top(), box.bottom())
                                                : steps(ax_, sx_, box.left(), box.right());
        const Wide big = std::max(dx_, dy_), small = std::min(dx_, dy_);
        Wide first = std::max<Wide>(0, majorLo), last = std::min<Wide>(n - 1, majorHi);
        if (small == 0) {
            if (minorLo > 0 || minorHi < 0)
                return {0, 0};
        } else {
            // minor(k) >= minorLo and minor(k) <= minorHi.
            first = std::max(first, ceilDiv(2 * big * minorLo - big, 2 * small));
            last = std::min(last, ceilDiv(2 * big * (Wide{minorHi} + 1) - big, 2 * small) - 1);
        }
        if (first > last)
            return {0, 0};
        return {static_cast<std::int64_t>(first), static_cast<std::int64_t>(last) + 1};
    }

    // Calls visit(x, y) for the pixels from .. to - 1, in order.
    template <typename Visit>
    void visit(std::int64_t from, std::int64_t to, Visit&& visit) const
    {
        if (from >= to)
            return;
        drawingWork += to - from;
        const Wide big = std::max(dx_, dy_), small = std::min(dx_, dy_);
        // From the first pixel on (the whole walk) the shorter axis starts at 0.
        const std::int64_t minor =
            from == 0 ? 0 : static_cast<std::int64_t>(floorDiv(2 * small * from + big, 2 * big));
        const std::int64_t nx = xMajor_ ? from : minor, ny = xMajor_ ? minor : from;
        std::int64_t x = ax_ + sx_ * nx, y = ay_ + sy_ * ny;
        // The walk's error term after nx steps along x and ny along y.
        std::int64_t err = static_cast<std::int64_t>(Wide{dx_} * (1 + ny) - Wide{dy_} * (1 + nx));
        for (std::int64_t k = from; k < to; ++k) {
            visit(static_cast<int>(x), static_cast<int>(y));
            const std::int64_t e2 = 2 * err;
            if (e2 >= -dy_) {
                err -= dy_;
                x += sx_;
            }
            if (e2 <= dx_) {
                err += dx_;
                y += sy_;
            }
        }
    }

private:
    int ax_, ay_, bx_, by_;
    std::int64_t dx_, dy_;
    int sx_, sy_;
    bool xMajor_;
};

// Calls visit(x, y) for each pixel of a one-pixel line from a to b inside
// box, in order.
template <typename Visit>
void forEachLinePixelIn(QPoint a, QPoint b, const QRect& box, Visit&& visit)
{
    const LineWalk walk(a, b);
    const auto [first, last] = walk.within(box);
    walk.visit(first, last, visit);
}

} // namespace fw
