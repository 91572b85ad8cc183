#include "platform/fw/fw_polyfill.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace fw {

namespace {

// One edge while the rows it crosses are walked.
struct Edge {
    std::int64_t x;    // crossing in the current row, 16.16 fixed point
    std::int64_t step; // change of x from row to row
    int top, bottom;   // first and last row crossed
    int winding;       // +1 running down, -1 running up
};

constexpr int kFixedShift = 16;
constexpr double kFixedOne = 65536.0;

// The edge from a to b, cut to the rows top .. bottom; false when it crosses
// none of them.
bool makeEdge(QPoint a, QPoint b, int top, int bottom, Edge& e)
{
    e.winding = 1;
    if (a.y() > b.y()) {
        std::swap(a, b);
        e.winding = -1;
    }
    e.top = std::max(a.y() + 1, top);
    e.bottom = std::min(b.y(), bottom);
    if (e.top > e.bottom)
        return false;
    e.step = 0;
    if (b.x() != a.x()) {
        // The slope as a double first, then scaled and cut toward zero: the
        // rounding that decides the centres an edge passes exactly.
        const double slope = double(b.x() - a.x()) / double(b.y() - a.y());
        e.step = static_cast<std::int32_t>(slope * kFixedOne);
    }
    e.x = (std::int64_t(a.x()) + 1) * (std::int64_t(1) << kFixedShift) + e.step * (e.top - a.y());
    return true;
}

} // namespace

bool fillPolygons(QImage& image, const QRect& clip, std::span<const QPoint> points,
                  std::span<const int> counts, bool winding, QRgb colour)
{
    std::size_t total = 0;
    for (int c : counts) {
        if (c < 0)
            return false;
        total += static_cast<std::size_t>(c);
    }
    if (total > points.size())
        return false;
    points = points.first(total);
    for (const QPoint& p : points)
        if (std::abs(p.x()) > kDirectFillReach || std::abs(p.y()) > kDirectFillReach)
            return false;
    const QRect area = clip & image.rect();
    if (area.isEmpty())
        return true;

    // The edges of all rings, by their first row.
    thread_local std::vector<Edge> edges;
    edges.clear();
    std::size_t at = 0;
    for (int c : counts) {
        const auto ring = points.subspan(at, static_cast<std::size_t>(c));
        at += ring.size();
        if (ring.size() < 3)
            continue;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            Edge e;
            if (makeEdge(ring[i], ring[i + 1 < ring.size() ? i + 1 : 0], area.top(), area.bottom(),
                         e))
                edges.push_back(e);
        }
    }
    if (edges.empty())
        return true;
    std::sort(edges.begin(), edges.end(),
              [](const Edge& l, const Edge& r) { return l.top < r.top; });

    // Row by row: the active edges kept in the order of their crossings
    // (an insertion sort of the edges themselves, as the order changes
    // little from row to row).
    const int mask = winding ? ~0 : 1;
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    thread_local std::vector<Edge> active;
    active.clear();
    std::size_t next = 0;
    int y = edges.front().top;
    while (next < edges.size() || !active.empty()) {
        if (active.empty())
            y = std::max(y, edges[next].top);
        while (next < edges.size() && edges[next].top == y)
            active.push_back(edges[next++]);
        for (std::size_t i = 1; i < active.size(); ++i) {
            if (!(active[i].x < active[i - 1].x))
                continue;
            const Edge e = active[i];
            std::size_t j = i;
            for (; j > 0 && e.x < active[j - 1].x; --j)
                active[j] = active[j - 1];
            active[j] = e;
        }

        auto* const row = reinterpret_cast<QRgb*>(bits + y * stride);
        int sum = 0;
        for (std::size_t i = 0; i + 1 < active.size(); ++i) {
            sum += active[i].winding;
            if ((sum & mask) == 0)
                continue;
            const int from = std::max(int(active[i].x >> kFixedShift), area.left());
            const int to = std::min(int(active[i + 1].x >> kFixedShift), area.right() + 1);
            if (from < to)
                std::fill(row + from, row + to, colour);
        }

        // Edges that end in this row leave; the others move on.
        std::size_t kept = 0;
        for (const Edge& e : active)
            if (e.bottom != y) {
                active[kept] = e;
                active[kept++].x += e.step;
            }
        active.resize(kept);
        ++y;
    }
    return true;
}

} // namespace fw
