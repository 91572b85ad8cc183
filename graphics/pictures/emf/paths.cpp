// Path records: the path bracket and its figures, the path filled,
// stroked or both, and the area inside it that a clip path takes.
#include "graphics/pictures/emf/player.h"

#include "platform/fw/fw_polyfill.h"
#include "platform/fw/fw_work.h"

#include <QScopeGuard>

namespace emf {

namespace {

// The rings of device points (counts[i] points each, rings of fewer than
// three left out) as one ring, in the order of their starts down the
// surface: from each ring's start on to the next one's, and at the end back
// up through the starts along the same lines, whose crossings cancel by
// either fill rule and cross the surface's rows twice at most.
std::vector<QPointF> oneRing(const std::vector<QPointF>& points, const std::vector<int>& counts)
{
    struct Ring {
        std::size_t at;
        int count;
    };
    std::vector<Ring> rings;
    std::size_t at = 0;
    for (const int count : counts) {
        if (count >= 3)
            rings.push_back({at, count});
        at += std::size_t(count);
    }
    std::stable_sort(rings.begin(), rings.end(), [&](const Ring& a, const Ring& b) {
        return points[a.at].y() < points[b.at].y();
    });
    std::vector<QPointF> out;
    out.reserve(points.size() + 2 * rings.size());
    for (const Ring& r : rings) {
        out.insert(out.end(), points.begin() + std::ptrdiff_t(r.at),
                   points.begin() + std::ptrdiff_t(r.at) + r.count);
        out.push_back(points[r.at]);
    }
    for (auto r = rings.rbegin() + (rings.empty() ? 0 : 1); r < rings.rend(); ++r)
        out.push_back(points[r->at]);
    return out;
}

// Rings of device points as a path, inside by the fill mode.
QPainterPath ringsPath(const std::vector<QPointF>& points, const std::vector<int>& counts,
                       bool winding)
{
    QPainterPath out;
    out.setFillRule(winding ? Qt::WindingFill : Qt::OddEvenFill);
    std::size_t at = 0;
    for (const int count : counts) {
        out.addPolygon(QPolygonF(QList<QPointF>(points.begin() + std::ptrdiff_t(at),
                                                points.begin() + std::ptrdiff_t(at) + count)));
        out.closeSubpath();
        at += std::size_t(count);
    }
    return out;
}

} // namespace

std::optional<QRegion> fineRegion(const QRect& area, const std::vector<QPointF>& points,
                                  const std::vector<int>& counts, bool winding)
{
    if (onWholePoints(points))
        return std::nullopt;
    // The walk names a pixel by its top left corner.
    std::vector<QPointF> ring = oneRing(points, counts);
    for (QPointF& p : ring)
        p += QPointF(0.5, 0.5);
    std::vector<fw::RowSpan> runs;
    if (!fw::ringRows(area, ring, winding, runs))
        return std::nullopt;
    return fw::regionOfRows(runs);
}

std::optional<bool> Player::playPath(std::uint32_t type, std::string_view)
{
    switch (type) {
    case U_EMR_BEGINPATH:
    case U_EMR_ENDPATH:
    case U_EMR_CLOSEFIGURE:
    case U_EMR_ABORTPATH:
    case U_EMR_FILLPATH:
    case U_EMR_STROKEPATH:
    case U_EMR_STROKEANDFILLPATH: return pathRecord(type);
    default: return std::nullopt;
    }
}

Figure& Player::openFigure()
{
    if (path_.empty() || figureEnded_) {
        // A new figure from the current position (after CLOSEFIGURE: the
        // start of the closed one, where the position went back to).
        Figure f;
        f.points.push_back(fineAt());
        f.curve.push_back(false);
        path_.push_back(std::move(f));
        figureEnded_ = false;
    }
    return path_.back();
}

void Player::pathLine(QPointF p)
{
    Figure& f = openFigure();
    f.points.push_back(p);
    f.curve.push_back(false);
    fineAt_ = p;
}

void Player::pathCurve(QPointF p)
{
    Figure& f = openFigure();
    f.points.push_back(p);
    f.curve.push_back(true);
    fineAt_ = p;
}

void Player::pathFigure(const std::vector<QPointF>& pts, bool closed, bool curves)
{
    if (pts.empty())
        return;
    Figure f;
    f.points = pts;
    f.curve.assign(pts.size(), curves);
    f.curve[0] = false;
    f.closed = closed;
    path_.push_back(std::move(f));
    figureEnded_ = true;
    fineMoveTo(pts.front());
}

void Player::fineMoveTo(QPointF p)
{
    fineAt_ = p;
    dc_.moveTo(whole(p.x()), whole(p.y()));
}

QPointF Player::fineAt() const
{
    const QPoint at = dc_.position();
    return whole(fineAt_.x()) == at.x() && whole(fineAt_.y()) == at.y() ? fineAt_ : QPointF(at);
}

// The path bracket and the records that use it.
bool Player::pathRecord(std::uint32_t type)
{
    switch (type) {
    case U_EMR_BEGINPATH:
        path_.clear();
        pathOpen_ = true;
        figureEnded_ = true;
        return true;
    case U_EMR_ENDPATH: pathOpen_ = false; return true;
    case U_EMR_CLOSEFIGURE:
        if (pathOpen_ && !path_.empty() && !figureEnded_) {
            path_.back().closed = true;
            figureEnded_ = true;
            fineMoveTo(path_.back().points.front());
        }
        return true;
    case U_EMR_ABORTPATH:
        path_.clear();
        pathOpen_ = false;
        return true;
    default: break;
    }
    // Fill, stroke, both, or the clip: only a path whose bracket is closed.
    if (!pathOpen_)
        drawPath(type);
    return true;
}

// Draws the path (fill, stroke or both). A path of one figure of Bezier
// runs is drawn as the curve the drawing layer draws; other paths with
// their curves cut into short lines.
void Player::drawPath(std::uint32_t type)
{
    if (path_.empty())
        return;
    const bool fill = type != U_EMR_STROKEPATH, stroke = type != U_EMR_FILLPATH;
    if (path_.size() == 1 && path_[0].onlyCurves()) {
        const std::vector<QPointF>& points = path_[0].points;
        if (!fill) {
            dc_.polyBezier(points, false);
            if (path_[0].closed) {
                fineMoveTo(points.back());
                dc_.lineTo(whole(points.front().x()), whole(points.front().y()));
            }
        } else if (!stroke) {
            const fw::Pen pen = dc_.selectPen({fw::PS_NULL, 1, 0});
            dc_.polyBezier(points, true);
            dc_.selectPen(pen);
        } else {
            dc_.polyBezier(points, true);
        }
        return;
    }
    std::vector<QPointF> points;
    std::vector<int> counts;
    flatPath(points, counts);
    const std::vector<QPoint> whole = wholePoints(points);
    if (fill) {
        // Between the pixels the inside is the pixels whose centres lie in
        // it, as a clip of the path takes them.
        const fw::Pen pen = dc_.selectPen({fw::PS_NULL, 1, 0});
        if (onWholePoints(points))
            dc_.polyPolygon(whole, counts);
        else
            dc_.fillPath(
                ringsPath(devicePoints(points), counts, dc_.polyFillMode() == fw::WINDING));
        dc_.selectPen(pen);
    }
    if (!stroke)
        return;
    const fw::Brush brush = dc_.selectBrush(fw::Brush::null());
    std::size_t at = 0;
    for (std::size_t i = 0; i < path_.size(); ++i) {
        const std::span<const QPoint> ring(whole.data() + at, std::size_t(counts[i]));
        at += ring.size();
        if (path_[i].closed || fill)
            dc_.polygon(ring);
        else if (path_[i].onlyCurves())
            dc_.polyBezier(path_[i].points, false);
        else
            dc_.polyline(ring);
    }
    dc_.selectBrush(brush);
}

// The figures of the path with their Bezier runs cut into short lines, one
// after another, and the number of points of each.
void Player::flatPath(std::vector<QPointF>& points, std::vector<int>& counts) const
{
    for (const Figure& f : path_) {
        const std::vector<QPointF> flat = f.flattened();
        points.insert(points.end(), flat.begin(), flat.end());
        counts.push_back(static_cast<int>(flat.size()));
    }
}

// DC points -> device points, where they fall between the pixels.
std::vector<QPointF> Player::devicePoints(const std::vector<QPointF>& points) const
{
    std::vector<QPointF> out;
    out.reserve(points.size());
    for (const QPointF& p : points)
        out.push_back(dc_.toDevice(p));
    return out;
}

// The area inside the path, in target device pixels: all figures together
// by the fill mode, the pixels whose centres lie inside it where its
// points fall (the pixels FILLPATH sets where they are whole points),
// within the work area however far the path reaches. nullopt (counted) for
// a path the region cannot take; the player's points are held within its
// reach.
std::optional<QRegion> Player::pathRegion()
{
    if (path_.size() == 1 && path_[0].onlyCurves())
        return curveRegion(path_[0]);
    std::vector<QPointF> points;
    std::vector<int> counts;
    flatPath(points, counts);
    const bool winding = dc_.polyFillMode() == fw::WINDING;
    if (auto region = fineRegion(workArea(), devicePoints(points), counts, winding))
        return region;
    std::vector<QPoint> all;
    all.reserve(points.size());
    for (const QPoint& p : wholePoints(points))
        all.push_back(dc_.toDevice(p.x(), p.y()));
    auto region = fw::polygonRegion(workArea(), all, counts, winding);
    if (!region)
        skip(U_EMR_SELECTCLIPPATH);
    return region;
}

// A path of one figure of Bezier runs is filled as the curve the drawing
// layer draws (drawPath): its area is that fill, drawn into masks of a few
// million pixels at most, band by band down the part of the work area
// around the curve's points.
QRegion Player::curveRegion(const Figure& f) const
{
    QRect bounds;
    for (const QPointF& p : f.points)
        bounds |= QRectF(dc_.toDevice(p), QSizeF(1, 1)).toAlignedRect();
    const QRect area = workArea() & bounds.adjusted(-1, -1, 1, 1);
    QRegion region;
    if (area.isEmpty())
        return region;
    // The masks are no ink of the surface: their pixels count as work.
    const long long ink = fw::drawingInk;
    const auto inkKept = qScopeGuard([ink] {
        fw::drawingWork += fw::drawingInk - ink;
        fw::drawingInk = ink;
    });
    constexpr int kMaskPixels = 1 << 20;
    const int bandRows = std::max(1, std::min(area.height(), kMaskPixels / area.width()));
    // One mask a thread, kept for the next band and the next path (a new
    // one costs the system a fault a page).
    thread_local QImage kept;
    // Logical x lies in the mask's column x - area.left(), logical y in its
    // row yBase - y once the mask's rows start at the band's top.
    std::vector<QPointF> shifted;
    for (const QPointF& p : f.points)
        shifted.emplace_back(p.x() - area.left(), p.y());
    for (int top = area.top(); top <= area.bottom(); top += bandRows) {
        const int rows = std::min(bandRows, area.bottom() + 1 - top);
        const QSize size(area.width(), rows);
        if (kept.size() != size)
            kept = QImage(size, QImage::Format_RGB32);
        kept.fill(Qt::white);
        fw::DC mask(std::move(kept));
        mask.setYBase(dc_.yBase() - top);
        mask.setPolyFillMode(dc_.polyFillMode());
        mask.selectPen({fw::PS_NULL, 1, 0});
        mask.selectBrush(fw::Brush::solid(fw::RGB(0, 0, 0)));
        mask.polyBezier(shifted, true);
        region |= fw::pixelRegion(*mask.image(), qRgb(0, 0, 0), QPoint(area.left(), top));
        kept = std::move(*mask.image());
    }
    return region;
}

} // namespace emf
