// The areas the records draw and clip within: the surface's own clip, the
// part of it that can change, the area clips and regions are worked out
// over, and unions of rectangles, straight or turned, within an area.
#include "graphics/pictures/emf/player.h"

#include "platform/fw/fw_polyfill.h"
#include "platform/fw/fw_work.h"

namespace emf {

// The surface's own clip: the metafile's clip never reaches beyond it.
QRegion Player::surface() const
{
    if (outerClip_.region)
        return *outerClip_.region;
    return QRegion(outerClip_.rect.value_or(QRect(QPoint(0, 0), dc_.size())));
}

// The part of the surface that can change: inside its clip.
QRect Player::visibleArea() const
{
    const QRect all(QPoint(0, 0), dc_.size());
    return dc_.clipRect() ? all & *dc_.clipRect() : all;
}

QRect Player::workArea() const
{
    const QRect s = surface().boundingRect();
    return s.adjusted(-s.width(), -s.height(), s.width(), s.height());
}

std::optional<QRegion> Player::turnedRects(const std::vector<U_RECTL>& rects,
                                           const QRect& area) const
{
    // The rows each rectangle's edges cross within the area: the work of
    // the fill, held to a few hundred milliseconds at most.
    constexpr std::int64_t kMostRows = std::int64_t{1} << 22;
    std::int64_t rows = 0;
    std::vector<QPoint> points;
    std::vector<int> counts;
    for (const U_RECTL& r : rects) {
        // Every ring runs the same way round, so that by winding they
        // make the union however they overlap.
        const double l = std::min(r.left, r.right), rr = std::max(r.left, r.right);
        const double t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
        const QPoint corners[4] = {map(l, t), map(rr, t), map(rr, b), map(l, b)};
        QRect around;
        for (const QPoint& c : corners)
            around |= QRect(dc_.toDevice(c.x(), c.y()), QSize(1, 1));
        const QRect within = around & area;
        if (within.isEmpty())
            continue;
        rows += within.height();
        if (rows > kMostRows)
            return std::nullopt;
        for (const QPoint& c : corners)
            points.push_back(dc_.toDevice(c.x(), c.y()));
        counts.push_back(4);
    }
    return fw::polygonRegion(area, points, counts, true);
}

QPolygonF Player::turnedCorners(const U_RECTL& r) const
{
    QPolygonF corners;
    for (const QPointF& c : {devicePoint(r.left, r.top), devicePoint(r.right, r.top),
                             devicePoint(r.right, r.bottom), devicePoint(r.left, r.bottom)})
        corners.emplace_back(held(c.x()), held(c.y()));
    return corners;
}

std::optional<QRegion> Player::turnedClip(const U_RECTL& r) const
{
    const QPolygonF corners = turnedCorners(r);
    if (auto area = fineRegion(workArea(), {corners.begin(), corners.end()}, {4}, false))
        return area;
    return turnedRects({r}, workArea());
}

// A file may list a region's rectangles in any order and overlapping, which
// the region's own operations do not take; and a few thousand crossing
// strips make millions of rectangles. Their union is worked out instead as
// bands: the rectangles sorted by their top and bottom rows, and each run of
// rows between two of them gone through across the area once; a band that
// covers the same columns as the one just above it joins it. The work
// follows the count of rectangles and the area's size, however the
// rectangles overlap.
QRegion unionWithin(const std::vector<QRect>& rects, const QRect& area)
{
    if (area.isEmpty())
        return {};
    struct Edge {
        int row, left, right, step; // step +1: the rectangle starts; -1: ends
    };
    std::vector<Edge> edges;
    for (const QRect& r : rects) {
        const QRect cut = r.isValid() ? r & area : QRect();
        if (cut.isEmpty())
            continue;
        const int l = cut.left() - area.left(), rr = l + cut.width();
        edges.push_back({cut.top(), l, rr, 1});
        edges.push_back({cut.top() + cut.height(), l, rr, -1});
    }
    std::sort(edges.begin(), edges.end(),
              [](const Edge& a, const Edge& b) { return a.row < b.row; });
    fw::drawingWork += std::ssize(rects) + std::ssize(edges);
    const int w = area.width();
    std::vector<int> change(std::size_t(w) + 1, 0); // covering count steps across a row
    std::vector<QRect> rectsOut;
    std::vector<std::pair<int, int>> band, runs; // columns from .. to (exclusive)
    int bandTop = 0, bandBottom = 0;
    const auto endBand = [&] {
        for (const auto& [from, to] : band)
            rectsOut.emplace_back(area.left() + from, bandTop, to - from, bandBottom - bandTop);
        band.clear();
    };
    for (std::size_t i = 0; i < edges.size();) {
        const int row = edges[i].row;
        for (; i < edges.size() && edges[i].row == row; ++i) {
            change[std::size_t(edges[i].left)] += edges[i].step;
            change[std::size_t(edges[i].right)] -= edges[i].step;
        }
        if (i == edges.size())
            break;
        runs.clear();
        // Each row where a rectangle starts or ends is gone through across the area.
        fw::drawingWork += w + 1;
        int covering = 0, start = -1;
        for (int x = 0; x <= w; ++x) {
            covering += x < w ? change[std::size_t(x)] : 0;
            const bool inside = x < w && covering > 0;
            if (inside && start < 0)
                start = x;
            else if (!inside && start >= 0) {
                runs.emplace_back(start, x);
                start = -1;
            }
        }
        if (runs.empty())
            continue;
        if (runs != band || row != bandBottom) {
            endBand();
            band.swap(runs);
            bandTop = row;
        }
        bandBottom = edges[i].row;
    }
    endBand();
    QRegion region;
    region.setRects(rectsOut.data(), static_cast<int>(rectsOut.size()));
    return region;
}

} // namespace emf
