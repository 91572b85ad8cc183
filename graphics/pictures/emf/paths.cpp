// Path records: the path bracket and its figures, the path filled,
// stroked or both, and the area inside it that a clip path takes.
#include "graphics/pictures/emf/player.h"

#include "platform/fw/fw_cut.h"
#include "platform/fw/fw_dashpieces.h"
#include "platform/fw/fw_polyfill.h"
#include "platform/fw/fw_work.h"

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

// The area a ring's pixels are worked out within and a margin round it
// beyond the pixels its points' rounding can reach.
QRectF nearArea(const QRect& area)
{
    return QRectF(area).adjusted(-2, -2, 2, 2);
}

// A ring (device points, a pixel the square from its top left corner)
// reaching beyond the area and its margin, cut to them: inside it winds
// round the same points as the whole ring, and what lies beyond crosses
// the area's rows once along the margin's side at most, not as often as
// the ring runs to and fro out there (nor out of the walk's reach). The
// edges cut at the margin are the same lines, their ends moved.
void cutNear(const QRect& area, std::vector<QPointF>& ring)
{
    const QRectF near = nearArea(area);
    if (std::all_of(ring.begin(), ring.end(), [&](const QPointF& p) { return near.contains(p); }))
        return;
    const QPolygonF cut = fw::cutRing(QPolygonF(QList<QPointF>(ring.begin(), ring.end())), near);
    fw::drawingWork += std::ssize(ring) + cut.size();
    ring.assign(cut.begin(), cut.end());
}

// A clip path's selection is held to its outline as an outline alone is,
// its length times a pixel either side (with no pen between): the length
// in device pixels of the rings the walk takes, each point held to the
// area and its margin (a ring cut to them already lies there; a ring
// reaching beyond them runs along their border instead). A row walk of the
// rings costs at most the rows each edge crosses there, no more than that
// length (and a row for each point), however little of the rows lies
// inside by the fill rule, as where figures cancel.
template <class Point>
void measureOutline(const QRect& area, std::span<const Point> ring)
{
    if (ring.size() < 3)
        return;
    const QRectF near = nearArea(area);
    const auto held = [&](const Point& p) {
        return QPointF(std::clamp<double>(p.x(), near.left(), near.right()),
                       std::clamp<double>(p.y(), near.top(), near.bottom()));
    };
    double length = 0;
    QPointF from = held(ring.back());
    for (const Point& p : ring) {
        const QPointF to = held(p);
        length += std::hypot(to.x() - from.x(), to.y() - from.y());
        from = to;
    }
    fw::drawingClipRects += static_cast<long long>(std::ceil(2 * length));
}

// Rings of whole device points with each run of points lying beyond one
// side of area (left of its first column, right of its last, above its
// first row or on or below its last) cut to the run's ends: the polygon
// fill's walk crosses no row of area beyond its top or bottom, and beyond
// its left or right side it crosses the area's rows at the column just
// left or right of it whichever way the run goes between its ends, so the
// straight line between them sets the same pixels, crossing the rows once
// rather than as often as the ring runs to and fro out there.
void cutBeyond(const QRect& area, std::vector<QPoint>& points, std::vector<int>& counts)
{
    const std::function<bool(const QPoint&)> sides[] = {
        [&](const QPoint& p) { return p.x() < area.left(); },
        [&](const QPoint& p) { return p.x() > area.right(); },
        [&](const QPoint& p) { return p.y() < area.top(); },
        [&](const QPoint& p) { return p.y() >= area.bottom(); },
    };
    fw::drawingWork += 4 * std::ssize(points);
    for (const auto& beyond : sides) {
        std::size_t at = 0, out = 0;
        for (int& count : counts) {
            const std::size_t end = at + std::size_t(count), start = out;
            for (std::size_t i = at; i < end; ++i) {
                // A point between two others beyond the same side is
                // left out.
                const bool inner = i > at && i + 1 < end && beyond(points[i]) &&
                                   beyond(points[out - 1]) && beyond(points[i + 1]);
                if (!inner)
                    points[out++] = points[i];
            }
            at = end;
            count = int(out - start);
        }
        points.resize(out);
    }
}

} // namespace

std::optional<QRegion> ringRegion(const QRect& area, std::span<const QPointF> ring, bool winding)
{
    std::vector<fw::RowSpan> runs;
    long long walked = 0;
    const bool made = fw::ringRows(area, ring, winding, runs, &walked);
    // The walk takes the points, the crossings row by row (put in order in
    // each row), and the runs (gathered into bands).
    fw::drawingWork += walked + 2 * std::ssize(runs);
    if (!made)
        return std::nullopt;
    measureOutline(area, ring);
    return fw::regionOfRows(runs);
}

std::optional<QRegion> wholePointRegion(const QRect& area, std::vector<QPoint> points,
                                        std::vector<int> counts, bool winding)
{
    cutBeyond(area, points, counts);
    std::size_t at = 0;
    for (const int count : counts) {
        measureOutline(area, std::span<const QPoint>(points.data() + at, std::size_t(count)));
        at += std::size_t(count);
    }
    return fw::polygonRegion(area, points, counts, winding);
}

std::optional<QRegion> fineRegion(const QRect& area, const std::vector<QPointF>& points,
                                  const std::vector<int>& counts, bool winding,
                                  std::optional<QRect> rows)
{
    if (onWholePoints(points))
        return std::nullopt;
    // The walk names a pixel by its top left corner.
    std::vector<QPointF> ring = oneRing(points, counts);
    for (QPointF& p : ring)
        p += QPointF(0.5, 0.5);
    cutNear(area, ring);
    return ringRegion(rows.value_or(area), ring, winding);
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
    if (path_.size() == 1 && path_[0].onlyCurves()) {
        auto region = curveRegion(path_[0]);
        if (!region)
            skip(U_EMR_SELECTCLIPPATH);
        return region;
    }
    std::vector<QPointF> points;
    std::vector<int> counts;
    flatPath(points, counts);
    const bool winding = dc_.polyFillMode() == fw::WINDING;
    if (auto region = fineRegion(workArea(), devicePoints(points), counts, winding))
        return region;
    // Whole points: the polygon fill's own walk (which counts its work),
    // the rings cut to the work area first and held to their outline.
    std::vector<QPoint> all;
    all.reserve(points.size());
    for (const QPoint& p : wholePoints(points))
        all.push_back(dc_.toDevice(p.x(), p.y()));
    auto region = wholePointRegion(workArea(), std::move(all), std::move(counts), winding);
    if (!region)
        skip(U_EMR_SELECTCLIPPATH);
    return region;
}

// A path of one figure of Bezier runs is filled as the curve the drawing
// layer draws (drawPath): its area is the pixels the painter fills for it,
// the curve cut into the chords the painter flattens it to and the ring of
// them walked row by row down the work area. Pieces of the curve lying
// wholly beyond the work area are one chord each, and a ring reaching
// beyond it is cut to it first (cutNear). The work follows the chords near
// the work area, the rows their edges cross in it and the runs of the
// region, not the pixels of the curve's box. Where the drawing layer fills
// a curve reaching far beyond the surface cut to the surface and flattened
// a half pixel coarser (or within a region of several rectangles), the
// pixels it passes within half a pixel of may differ.
std::optional<QRegion> Player::curveRegion(const Figure& f) const
{
    const QRect area = workArea();
    // The points where the drawing layer hands them to the painter: a
    // pixel the square from its top left corner.
    std::vector<QPointF> points;
    points.reserve(f.points.size());
    for (const QPointF& p : f.points)
        points.push_back(dc_.toDevice(p) + QPointF(0.5, 0.5));
    std::vector<QPointF> ring;
    fw::flattenCurves(points, nearArea(area), ring);
    // Each chord one piece of the curve looked at, and one halved.
    fw::drawingWork += 2 * std::ssize(ring);
    cutNear(area, ring);
    return ringRegion(area, ring, dc_.polyFillMode() == fw::WINDING);
}

} // namespace emf
