// The one-pixel line walk: the pixels of a line from one device point to
// another, and the part of them inside a box worked out directly, so that a
// line costs the pixels it has inside the box, however far it reaches.
// Pure geometry, without a painter.
#pragma once

#include "platform/fw/fw_wide.h"
#include "platform/fw/fw_work.h"

#include <QPainterPath>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <algorithm>
#include <array>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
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

// One-pixel outlines of paths through points anywhere, not only on pixel
// centres (ellipses, arcs and Bezier runs), walked as the painter's aliased
// one-pixel pen walks them, so that a figure drawn here inks the pixels the
// painter inks:
//  - each cubic halved as the painter halves it, its pieces walked as
//    segments;
//  - each point in sixty-fourths of a pixel, cut toward zero;
//  - a segment walks the rows (or, when it runs wider than tall, the
//    columns) whose centres lie from its upper end on and before its lower
//    one, each at the column where it crosses the row's centre (its top
//    edge going left), by a 16.16 slope cut toward zero;
//  - a segment starting on the pixel the last one ended on leaves that
//    pixel out (setting the next one, or that one again, where it has no
//    other); one turning away leaving a gap of a pixel or more starts a
//    pixel early; one going on the same way from beside the last one's end
//    (a column or less from it, more than a row away) moves half a step; a
//    turn back along the same axis, and a square cap at an open line's
//    ends, reach half a pixel beyond the end (starting on the last pixel's
//    row or column where that lies just beyond);
//  - where a segment still starts more than a pixel from the last pixel
//    set (the painter leaves such a gap now and then), and where a closed
//    outline's last pixel lies so from its first, a one-pixel line joins
//    them, so that the outline holds a fill within it (one that spreads to
//    the four pixels beside each).
// A closed subpath starts as if the line from its last element's point
// before the end to its end came before it. The pixels inside box
// (inclusive) go to visit(x, y), each segment walking only its part within
// the box's rows (or columns); the steps of the line outside box go to
// pass(steps), in their place among the pixels, so that a dash pattern
// counted in steps runs on through them.
class PainterLineWalk {
public:
    // Calls f(first, end) for the element ranges of path's subpaths, in order.
    template <class F>
    static void forEachSubpath(const QPainterPath& path, F&& f)
    {
        const int n = path.elementCount();
        for (int first = 0; first < n;) {
            int end = first + 1;
            while (end < n && path.elementAt(end).type != QPainterPath::MoveToElement)
                ++end;
            f(first, end);
            first = end;
        }
    }

    // The subpath of path in elements [first, end) walked as the painter's
    // one-pixel stroke walks it (above): each line a segment, each cubic
    // flattened as the painter flattens it (halved, at most six times,
    // while a control point lies a quarter of the chord's taxicab length or
    // more from the chord, measured as the chord's length times the
    // distance); a subpath that ends where it starts is closed.
    template <class Visit, class Pass>
    static void walkSubpath(const QPainterPath& path, int first, int end, bool squareEnds,
                            const QRect& box, Visit&& visit, Pass&& pass)
    {
        if (end - first < 2)
            return;
        const auto at = [&](int i) {
            const QPainterPath::Element& e = path.elementAt(i);
            return QPointF(e.x, e.y);
        };
        const bool closed = at(first) == at(end - 1);
        PainterLineWalk w;
        if (closed)
            w.segment(at(end - 2), at(end - 1), false, false, nullptr, visit, pass);
        QPointF from = at(first);
        bool capFrom = squareEnds && !closed;
        for (int i = first + 1; i < end;) {
            if (path.elementAt(i).type == QPainterPath::CurveToElement && i + 2 < end) {
                const QPointF to = at(i + 2);
                w.cubic({to, at(i + 1), at(i), from}, kMostHalvings, capFrom,
                        squareEnds && !closed && i + 3 == end, box, visit, pass);
                from = to;
                i += 3;
            } else {
                const QPointF to = at(i);
                w.segment(from, to, capFrom, squareEnds && !closed && i + 1 == end, &box, visit,
                          pass);
                from = to;
                ++i;
            }
            capFrom = false;
        }
        w.close(closed, &box, visit, pass);
    }

private:
    static constexpr int kMostHalvings = 6;

    // A cubic from c[3] to c[0] (c[2], c[1] its control points), halved as
    // the painter halves it, each piece walked as a segment.
    template <class Visit, class Pass>
    void cubic(std::array<QPointF, 4> c, int halvings, bool capFrom, bool capTo, const QRect& box,
               Visit& visit, Pass& pass)
    {
        ++drawingWork;
        if (halvings > 0) {
            const double dx = c[3].x() - c[0].x(), dy = c[3].y() - c[0].y();
            const double len = 0.25 * (std::abs(dx) + std::abs(dy));
            const auto off = [&](QPointF q) {
                return std::abs(dx * (c[0].y() - q.y()) - dy * (c[0].x() - q.x()));
            };
            if (off(c[2]) >= len || off(c[1]) >= len) {
                const QPointF a = (c[0] + c[1]) / 2, b = (c[3] + c[2]) / 2, m = (c[1] + c[2]) / 2,
                              a2 = (a + m) / 2, b2 = (b + m) / 2, mid = (a2 + b2) / 2;
                cubic({mid, b2, b, c[3]}, halvings - 1, capFrom, false, box, visit, pass);
                cubic({c[0], a, a2, mid}, halvings - 1, false, capTo, box, visit, pass);
                return;
            }
        }
        segment(c[3], c[0], capFrom, capTo, &box, visit, pass);
    }

    struct Pixel {
        std::int64_t major, minor;
    };
    // Directions: along y down or up, along x right or left.
    enum : int { kDown = 1, kUp = 2, kAlongY = 3, kRight = 4, kLeft = 8, kAlongX = 12 };

    // Where the walk leaves a gap between the pixel it set last and the
    // next one (more than a pixel apart either way: the painter's own walk
    // leaves a few such gaps between segments), the pixels of a one-pixel
    // line between them, so that a closed outline holds a fill within it.
    template <class Visit, class Pass>
    void bridge(QPoint to, const QRect& box, Visit& visit, Pass& pass)
    {
        if (!walked_)
            return;
        const QPoint from = *walked_;
        if (std::max(std::abs(std::int64_t{to.x()} - from.x()),
                     std::abs(std::int64_t{to.y()} - from.y())) <= 1)
            return;
        const LineWalk gap(from, to);
        const auto [inFrom, inTo] = gap.within(box);
        // The first pixel is the one set last, the end the next one.
        const std::int64_t n = gap.length(), a = std::max<std::int64_t>(inFrom, 1),
                           b = std::max(inTo, a);
        pass(a - 1);
        gap.visit(a, b, visit);
        pass(n - b);
    }

    // A closed subpath's last pixel joined to its first.
    template <class Visit, class Pass>
    void close(bool closed, const QRect* box, Visit& visit, Pass& pass)
    {
        if (closed && firstWalked_)
            bridge(*firstWalked_, *box, visit, pass);
    }

    template <class Visit, class Pass>
    void segment(QPointF from, QPointF to, bool capFrom, bool capTo, const QRect* box, Visit& visit,
                 Pass& pass)
    {
        const auto fixed = [](double v) { return static_cast<std::int64_t>(v * 64.0); };
        std::int64_t x1 = fixed(from.x()), y1 = fixed(from.y()), x2 = fixed(to.x()),
                     y2 = fixed(to.y());
        const bool alongY = std::llabs(x2 - x1) < std::llabs(y2 - y1);
        if (!alongY)
            std::swap(x1, y1), std::swap(x2, y2);
        // From here y is the longer axis, x the shorter.
        const bool swapped = y1 > y2;
        if (swapped)
            std::swap(y1, y2), std::swap(x1, x2), std::swap(capFrom, capTo);
        const int dir = alongY ? (swapped ? kUp : kDown) : (swapped ? kLeft : kRight);
        if ((lastDir_ ^ (alongY ? kAlongY : kAlongX)) == dir)
            (swapped ? capTo : capFrom) = true;
        const std::int64_t inc = y2 == y1 ? 0 : ((x2 - x1) << 16) / (y2 - y1);
        std::int64_t x = x1 << 10;
        if (capFrom)
            y1 -= 32, x -= inc >> 1;
        if (capTo)
            y2 += 32;
        std::int64_t y = (y1 + 32) >> 6, ys = (y2 + 32) >> 6;
        // A cap that moved the start onto the pixel row (column) before the
        // one the last segment ended on starts it on that one again.
        if (capFrom && last_.major != INT64_MIN &&
            (alongY == lastAlongY_ ? last_.major : last_.minor) == y + 1)
            ++y;
        ++drawingWork;
        if (y == ys)
            return;
        x += ((y << 6) + (inc > 0 ? 32 : 0) - y1) * inc >> 6;
        Pixel first{y, x >> 16}, last{ys - 1, (x + (ys - y - 1) * inc) >> 16};
        if (swapped)
            std::swap(first, last);
        const bool axisAligned = std::llabs(inc) < (1 << 14);
        if (last_.major != INT64_MIN && box) {
            const Pixel before = alongY == lastAlongY_ ? last_ : Pixel{last_.minor, last_.major};
            const std::int64_t dMinor = std::llabs(before.minor - first.minor),
                               dMajor = std::llabs(before.major - first.major);
            if (dMinor == 0 && dMajor == 0) {
                if (swapped)
                    --ys;
                else
                    ++y, x += inc;
                // A segment left without a pixel still sets one, the next
                // along (walked forwards) or that one again (backwards).
                ys = std::max(ys, y + 1);
            } else if (lastDir_ != dir &&
                       ((axisAligned && lastAxisAligned_ && dMinor != 0 && dMajor != 0) ||
                        dMinor > 1 || dMajor > 1)) {
                if (swapped)
                    ++ys;
                else
                    --y, x -= inc;
            } else if (lastDir_ == dir &&
                       (alongY ? dMinor <= 1 && dMajor > 1 : dMajor <= 1 && dMinor > 1)) {
                x += inc >> 1;
                last.minor = swapped ? x >> 16 : (x + (ys - y - 1) * inc) >> 16;
            }
        }
        lastDir_ = dir;
        lastAxisAligned_ = axisAligned;
        last_ = last;
        lastAlongY_ = alongY;
        if (!box)
            return;
        {
            // The segment's first and last pixels as walked, joined to the
            // pixels walked before.
            const auto pixel = [&](std::int64_t m) -> std::optional<QPoint> {
                const std::int64_t c = (x + (m - y) * inc) >> 16;
                constexpr std::int64_t kFar = INT_MAX / 2;
                if (std::max(std::llabs(m), std::llabs(c)) > kFar)
                    return std::nullopt;
                return alongY ? QPoint(int(c), int(m)) : QPoint(int(m), int(c));
            };
            const std::optional<QPoint> from = pixel(swapped ? ys - 1 : y),
                                        to = pixel(swapped ? y : ys - 1);
            if (from)
                bridge(*from, *box, visit, pass);
            if (!firstWalked_ && !walked_)
                firstWalked_ = from;
            walked_ = to;
        }
        // The part within the box's rows (columns), its pixels within its
        // columns (rows) visited.
        const int lo = alongY ? box->top() : box->left(),
                  hi = alongY ? box->bottom() : box->right();
        const int minorLo = alongY ? box->left() : box->top(),
                  minorHi = alongY ? box->right() : box->bottom();
        const std::int64_t start = std::max<std::int64_t>(y, lo),
                           end = std::min<std::int64_t>(ys, std::int64_t{hi} + 1);
        if (start >= end || std::max(first.minor, last.minor) < minorLo - 1 ||
            std::min(first.minor, last.minor) > minorHi + 1) {
            pass(ys - y);
            return;
        }
        // The steps of a segment walked backwards come last to first.
        pass(swapped ? ys - end : start - y);
        x += (start - y) * inc;
        drawingWork += end - start;
        const auto step = [&](std::int64_t m, std::int64_t c) {
            if (c >= minorLo && c <= minorHi)
                alongY ? visit(int(c), int(m)) : visit(int(m), int(c));
            else
                pass(1);
        };
        if (swapped) {
            x += (end - 1 - start) * inc;
            for (std::int64_t m = end - 1; m >= start; --m, x -= inc)
                step(m, x >> 16);
        } else {
            for (std::int64_t m = start; m < end; ++m, x += inc)
                step(m, x >> 16);
        }
        pass(swapped ? start - y : ys - end);
    }

    Pixel last_{INT64_MIN, 0}; // the pixel the last segment ended on
    // The first pixel walked, and the last (none where they lie too far
    // out to join).
    std::optional<QPoint> firstWalked_, walked_;
    bool lastAlongY_ = true;
    int lastDir_ = 0;
    bool lastAxisAligned_ = false;
};

} // namespace fw
