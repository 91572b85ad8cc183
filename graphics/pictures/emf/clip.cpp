// Clip records: regions of rectangles, clip rectangles and clip paths,
// combined by their modes within the surface's own clip.
#include "graphics/pictures/emf/player.h"

#include "platform/fw/fw_polyfill.h"
#include "platform/fw/fw_regionrows.h"
#include "platform/fw/fw_rowwalk.h"
#include "platform/fw/fw_work.h"

#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>
#include <vector>

namespace emf {

namespace {

// The paths a document's clip path is cut by besides (ClipShape::cuts),
// a polygon kept beside them counted as one: a document writes the paths
// of its clip again with every one added, so that the clip costs it this
// many times their points and a few more.
constexpr std::size_t kMostCuts = 2;

// The pixels inside a ring of device points that runs once round a
// rectangle with sides along the axes (repeated points and a closing point
// left out), within area: the pixels the polygon fill's walk sets for it,
// the columns whose centres lie right of its left side up to its right
// side and the rows below its top up to its bottom (each side first rounded
// to the walk's sixty-fourths of a pixel), by either fill mode. nullopt for
// any other ring, or one beyond the region's reach.
std::optional<QRegion> uprightRectangleRegion(const std::vector<QPointF>& ring, const QRect& area)
{
    QPointF c[5];
    std::size_t n = 0;
    for (const QPointF& p : ring) {
        if (n > 0 && c[n - 1].x() == p.x() && c[n - 1].y() == p.y())
            continue;
        if (n == 5)
            return std::nullopt;
        c[n++] = p;
    }
    if (n == 5 && c[4].x() == c[0].x() && c[4].y() == c[0].y())
        --n;
    if (n != 4)
        return std::nullopt;
    const bool acrossFirst = c[0].y() == c[1].y() && c[1].x() == c[2].x() && c[2].y() == c[3].y() &&
                             c[3].x() == c[0].x();
    const bool downFirst = c[0].x() == c[1].x() && c[1].y() == c[2].y() && c[2].x() == c[3].x() &&
                           c[3].y() == c[0].y();
    if (!acrossFirst && !downFirst)
        return std::nullopt;
    const auto beyondReach = [](double v) { return !(std::abs(v) <= fw::kRegionReach); };
    for (std::size_t i = 0; i < n; ++i)
        if (beyondReach(c[i].x()) || beyondReach(c[i].y()))
            return std::nullopt;
    // The walk names a pixel by its top left corner, half a pixel before
    // its centre.
    const auto walked = [](double v) { return fw::rowwalk::roundHalfAway((v + 0.5) * 64.0); };
    const auto column = [&](double x) { return fw::rowwalk::floorBy64(walked(x) + 32); };
    const double left = std::min(c[0].x(), c[2].x()), right = std::max(c[0].x(), c[2].x());
    const double top = std::min(c[0].y(), c[2].y()), bottom = std::max(c[0].y(), c[2].y());
    const std::int64_t from = column(left), to = column(right);
    const std::int64_t first = fw::rowwalk::firstRow(walked(top));
    const std::int64_t last = fw::rowwalk::lastRow(walked(bottom));
    if (from >= to || first > last)
        return QRegion();
    return QRegion(QRect(QPoint(int(from), int(first)), QPoint(int(to - 1), int(last))) & area);
}

// A region as a path of device points whose inside, by the pixel rule of
// the polygon fill (a pixel right of and below an edge through it), is the
// region: each rectangle from the point above and left of its first pixel
// to its last pixel.
QPainterPath regionPath(const QRegion& region)
{
    fw::drawingWork += region.rectCount();
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    for (const QRect& r : region)
        out.addRect(QRectF(r).translated(-1, -1));
    return out;
}

// The corners of a path that is one convex polygon of straight sides (a
// turned rectangle, a clip path of a few corners), either way round, where
// they fall between the pixels; nullopt for any other path.
std::optional<QPolygonF> convexPolygonOf(const QPainterPath& p)
{
    constexpr int kMostCorners = 8;
    QPolygonF corners;
    for (int i = 0; i < p.elementCount(); ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        if ((i == 0) != e.isMoveTo() || e.isCurveTo() || e.type == QPainterPath::CurveToDataElement)
            return std::nullopt;
        const QPointF c(e.x, e.y);
        if (corners.isEmpty() || corners.back() != c)
            corners.push_back(c);
        if (corners.size() > kMostCorners + 1)
            return std::nullopt;
    }
    if (corners.size() > 1 && corners.front() == corners.back())
        corners.pop_back();
    const qsizetype n = corners.size();
    if (n < 3 || n > kMostCorners)
        return std::nullopt;
    // Every turn the same way, and once round.
    int sign = 0;
    double angle = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF u = corners[(i + 1) % n] - corners[i];
        const QPointF v = corners[(i + 2) % n] - corners[(i + 1) % n];
        const double cross = u.x() * v.y() - u.y() * v.x();
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (s == 0 || (sign != 0 && s != sign))
            return std::nullopt;
        sign = s;
        angle += std::atan2(cross, QPointF::dotProduct(u, v));
    }
    if (std::abs(std::abs(angle) - 2 * std::numbers::pi) > 1e-6)
        return std::nullopt;
    return corners;
}

QPainterPath polygonPath(const QPolygonF& corners)
{
    QPainterPath out;
    out.addPolygon(corners);
    out.closeSubpath();
    return out;
}

// region AND area, counted as the rectangles the cut walks: none where one
// of them is a single rectangle holding the other's box (or their boxes
// miss), which is given as it stands; else those of both and of the
// result.
QRegion cutTo(const QRegion& region, const QRegion& area)
{
    const QRect a = area.boundingRect(), b = region.boundingRect();
    const bool standing = region.isEmpty() || area.isEmpty() || !a.intersects(b) ||
                          (area.rectCount() == 1 && a.contains(b)) ||
                          (region.rectCount() == 1 && b.contains(a));
    QRegion out = region & area;
    if (!standing)
        fw::drawingWork += region.rectCount() + area.rectCount() + out.rectCount();
    return out;
}

// clip combined with r by op (OR, XOR or DIFF) by its chunks of bands: the
// rows r reaches rebuilt, the others shared (a clip of a quarter of a
// million rectangles changed by a small square before each figure). For a
// clip within the work area, of several rectangles; r is cut to the area
// first, so that the result lies within it as the whole cut to it would.
// A clip held as one region is put in chunks once (its rectangles counted).
std::optional<fw::ClipRegion> combinedByRows(const fw::ClipRegion& clip, const QRegion& r, int op,
                                             const QRect& work)
{
    if (clip.rectCount() <= 1 || !work.contains(clip.boundingRect()))
        return std::nullopt;
    std::optional<fw::BandedClip> made;
    const fw::BandedClip* banded = clip.banded();
    if (!banded)
        banded = &made.emplace(clip.whole());
    QRegion within = r;
    if (!work.contains(r.boundingRect())) {
        within = r & work;
        fw::drawingWork += r.rectCount() + within.rectCount();
    }
    return fw::ClipRegion(banded->combined(within, op));
}

// The rings of a path of device points, its Bezier runs cut into lines as
// a figure's are (Figure::flattened()), and the number of points of each.
void pathRings(const QPainterPath& p, std::vector<QPointF>& points, std::vector<int>& counts)
{
    constexpr int kSteps = 16;
    for (int i = 0; i < p.elementCount(); ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        if (e.isMoveTo() || counts.empty()) {
            counts.push_back(0);
        } else if (e.isCurveTo() && i + 2 < p.elementCount()) {
            const QPointF p0 = points.back(), c1(e.x, e.y);
            const QPointF c2(p.elementAt(i + 1).x, p.elementAt(i + 1).y);
            const QPointF p3(p.elementAt(i + 2).x, p.elementAt(i + 2).y);
            for (int k = 1; k <= kSteps; ++k) {
                const double t = double(k) / kSteps, u = 1.0 - t;
                points.push_back(u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 +
                                 t * t * t * p3);
            }
            counts.back() += kSteps;
            i += 2;
            continue;
        }
        points.emplace_back(e.x, e.y);
        ++counts.back();
    }
}

} // namespace

void Player::ClipShape::combine(const QPainterPath& p, std::uint32_t mode)
{
    if (!nests) {
        combineAsSteps(p, mode);
        return;
    }
    // On a document only an AND comes here (another mode makes the clip a
    // region first: combineClipPath()): the path is kept as it stands
    // beside the others, its elements.
    fw::drawingWork += p.elementCount();
    fw::drawingClipRects += p.elementCount();
    cuts.push_back(p);
}

// On a recording: the paths are recorded as they come, each selected by
// its mode after those before it, and the recording's player combines
// them. Working out the combined path here would cost the crossings of
// their outlines, not their points: path is only the rectangle around the
// combination, worked out from the rectangles around the paths by the
// mode (never narrower than the combination), which is all the context
// takes from it.
void Player::ClipShape::combineAsSteps(const QPainterPath& p, std::uint32_t mode)
{
    static_assert(U_RGN_AND == fw::RGN_AND && U_RGN_COPY == fw::RGN_COPY);
    // The path's points, looked at once for the rectangle around them (and
    // to compare them with the step before).
    fw::drawingWork += p.elementCount();
    fw::drawingClipRects += p.elementCount();
    if (steps.empty())
        steps.push_back({path, fw::RGN_COPY});
    // The same path ANDed or ORed again after itself changes nothing: a
    // file that selects its clip path again and again records it once.
    const fw::DC::PathStep& last = steps.back();
    if ((mode == U_RGN_AND || mode == U_RGN_OR) &&
        (last.mode == int(mode) || last.mode == fw::RGN_COPY) && last.path == p)
        return;
    const QRectF before = path.controlPointRect(), added = p.controlPointRect();
    QRectF around;
    switch (mode) {
    case U_RGN_AND: around = before.intersected(added); break;
    case U_RGN_OR:
    case U_RGN_XOR: around = before.united(added); break;
    case U_RGN_DIFF: around = before; break;
    default: around = added; break;
    }
    steps.push_back({p, int(mode)});
    path = QPainterPath();
    path.addRect(around);
}

// The path as device points where they fall between the pixels: each
// figure closed, its Bezier runs kept as curves, inside by the fill mode in
// force.
QPainterPath Player::devicePath() const
{
    QPainterPath out;
    out.setFillRule(dc_.polyFillMode() == fw::WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    const auto at = [&](const QPointF& p) { return dc_.toDevice(p); };
    for (const Figure& f : path_) {
        if (f.points.empty())
            continue;
        out.moveTo(at(f.points[0]));
        for (std::size_t i = 1; i < f.points.size();) {
            if (f.curve[i] && i + 2 < f.points.size() && f.curve[i + 1] && f.curve[i + 2]) {
                out.cubicTo(at(f.points[i]), at(f.points[i + 1]), at(f.points[i + 2]));
                i += 3;
            } else {
                out.lineTo(at(f.points[i]));
                ++i;
            }
        }
        out.closeSubpath();
    }
    return out;
}

// The clip combined with a path on a surface that writes figures. A
// rectangle cutting a path stays a rectangle beside it; other combinations
// a document nests or holds as a region, and a recording records as the
// paths and their modes, at a cost that follows their points.
void Player::combineClipPath(const QPainterPath& p, std::uint32_t mode)
{
    if (mode < U_RGN_AND || mode > U_RGN_COPY)
        return;
    if (nestsClips() && mode != U_RGN_AND && mode != U_RGN_COPY) {
        // On a document, as a region.
        if (const auto area = pathArea(p))
            combineClip(*area, mode);
        else
            skip(U_EMR_SELECTCLIPPATH);
        return;
    }
    const QRect work = workArea();
    const auto shapeOf = [&](const QPainterPath& path, const QRect& within) {
        return ClipShape{path, within, std::nullopt, {{path, fw::RGN_COPY}}, {}, nestsClips()};
    };
    if (mode == U_RGN_COPY) {
        clipShape_ = shapeOf(p, work);
    } else if (clipShape_) {
        ClipShape& shape = *clipShape_;
        if (shape.nests && mode == U_RGN_AND &&
            shape.cuts.size() + (shape.cutBy ? 1 : 0) >= kMostCuts) {
            // A document writes its clip paths again with each one added:
            // past a few, as a region.
            clip_ = clipRegionOf(shape);
            clipShape_.reset();
            if (const auto area = pathArea(p))
                combineClip(*area, mode);
            else
                skip(U_EMR_SELECTCLIPPATH);
            return;
        }
        if (mode == U_RGN_AND && !shape.cutBy) {
            if (auto corners = convexPolygonOf(p)) {
                shape.cutBy = std::move(corners);
                clip_.reset();
                applyClip();
                return;
            }
        }
        settleCut(shape);
        if (mode != U_RGN_AND && !shape.within.contains(work))
            shape.combine(regionPath(QRegion(shape.within)), U_RGN_AND);
        shape.combine(p, mode);
        if (mode != U_RGN_AND)
            shape.within = work;
    } else {
        const QRegion base = clip_ ? clip_->whole() : surface();
        if (mode == U_RGN_AND && base.rectCount() <= 1) {
            clipShape_ = shapeOf(p, base.boundingRect() & work);
        } else if (nestsClips() && mode == U_RGN_AND) {
            // A document's region cut by a path: the path's area ANDed in
            // as a region, which looks at the region's rows the path
            // reaches. As a path the whole region would be written out
            // again, a rectangle at a time, with each path that cuts it.
            if (const auto area = pathArea(p))
                combineClip(*area, mode);
            else
                skip(U_EMR_SELECTCLIPPATH);
            return;
        } else {
            clipShape_ = shapeOf(regionPath(base), work);
            clipShape_->combine(p, mode);
        }
    }
    clip_.reset();
    applyClip();
}

// The area of a path of device points as a clip path's on a surface of
// pixels (Player::pathRegion()), within the work area: counted as the
// points, the walk of the rows (which counts itself) and the runs it makes,
// and held to the rings' outline within the area as a clip path is.
std::optional<QRegion> Player::pathArea(const QPainterPath& p) const
{
    std::vector<QPointF> points;
    std::vector<int> counts;
    pathRings(p, points, counts);
    const QRect area = workArea();
    fw::drawingWork += std::ssize(points);
    const bool winding = p.fillRule() == Qt::WindingFill;
    std::optional<QRegion> region = fineRegion(area, points, counts, winding);
    if (!region && onWholePoints(points)) {
        std::vector<QPoint> whole;
        whole.reserve(points.size());
        for (const QPointF& q : points)
            whole.emplace_back(int(q.x()), int(q.y()));
        region = wholePointRegion(area, std::move(whole), counts, winding);
    }
    if (region)
        fw::drawingWork += region->rectCount();
    return region;
}

QRegion Player::clipRegionOf(const ClipShape& shape) const
{
    QRegion area = pathArea(shape.path).value_or(QRegion());
    area = fw::regionAnd(area, QRegion(shape.within));
    for (const QPainterPath& cut : shape.cuts)
        area = fw::regionAnd(area, pathArea(cut).value_or(QRegion()));
    if (shape.cutBy)
        area = fw::regionAnd(area, pathArea(polygonPath(*shape.cutBy)).value_or(QRegion()));
    // A clip made, as a region given is.
    fw::drawingClipRects += area.rectCount();
    return area;
}

// A polygon kept beside the path made part of it, for a combination that
// needs the path whole (at a cost that follows the path's points).
void Player::settleCut(ClipShape& shape)
{
    if (!shape.cutBy)
        return;
    shape.combine(polygonPath(*shape.cutBy), U_RGN_AND);
    shape.cutBy.reset();
}

// The area of the path as the clip takes it. A path of one rectangle with
// sides along the axes, as a page-sized clip before every figure is, gives
// its region directly rather than through the scan-line walk of every row.
std::optional<QRegion> Player::clipPathRegion()
{
    if (path_.size() == 1 &&
        std::none_of(path_[0].curve.begin(), path_[0].curve.end(), [](bool c) { return c; })) {
        std::vector<QPointF> ring;
        ring.reserve(path_[0].points.size());
        for (const QPointF& p : path_[0].points)
            ring.push_back(dc_.toDevice(p));
        if (auto region = uprightRectangleRegion(ring, workArea()))
            return region;
    }
    return pathRegion();
}

std::optional<bool> Player::playClip(std::uint32_t type, std::string_view rec)
{
    switch (type) {
    case U_EMR_SELECTCLIPPATH: {
        U_EMRSELECTCLIPPATH r;
        if (readRecord(rec, r) && !pathOpen_ && !path_.empty()) {
            // A surface that writes figures gets the path itself: as a
            // region it would be a rectangle for every run of every row.
            // (A document combines it with the clip by another mode than
            // AND as a region: combineClipPath().)
            if (dc_.writesFigures())
                combineClipPath(devicePath(), r.iMode);
            else if (const auto region = clipPathRegion())
                combineClip(*region, r.iMode);
        }
        path_.clear();
        return true;
    }
    case U_EMR_EXTSELECTCLIPRGN: return selectClip(rec);
    case U_EMR_INTERSECTCLIPRECT:
    case U_EMR_EXCLUDECLIPRECT: {
        U_EMRINTERSECTCLIPRECT r;
        if (!readRecord(rec, r))
            return true;
        const std::uint32_t mode = type == U_EMR_INTERSECTCLIPRECT ? U_RGN_AND : U_RGN_DIFF;
        if (turned() && dc_.writesFigures()) {
            // The turned rectangle as a path of its four corners.
            combineClipPath(polygonPath(turnedCorners(r.rclClip)), mode);
            return true;
        }
        if (turned()) {
            // The turned rectangle, not the box around it.
            if (const auto area = turnedClip(r.rclClip))
                combineClip(*area, mode);
            else
                skip(type);
            return true;
        }
        QPoint c, d;
        box(r.rclClip, c, d);
        combineClip(QRegion(dc_.deviceRect(c.x(), c.y(), d.x(), d.y())), mode);
        return true;
    }
    case U_EMR_OFFSETCLIPRGN: {
        U_EMROFFSETCLIPRGN r;
        if (!readRecord(rec, r) || (!clip_ && !clipShape_))
            return true;
        const QPoint o = map(r.ptlOffset.x, r.ptlOffset.y) - map(0, 0);
        if (clipShape_) {
            clipShape_->path.translate(o.x(), -o.y());
            for (fw::DC::PathStep& s : clipShape_->steps)
                s.path.translate(o.x(), -o.y());
            for (QPainterPath& cut : clipShape_->cuts)
                cut.translate(o.x(), -o.y());
            if (clipShape_->cutBy)
                clipShape_->cutBy->translate(o.x(), -o.y());
            clipShape_->within = clipShape_->within.translated(o.x(), -o.y()) & workArea();
            applyClip();
            return true;
        }
        clip_ = clip_->whole().translated(o.x(), -o.y()) & QRegion(workArea());
        // Moving a region changes all its rows.
        fw::drawingWork += 2 * clip_->rectCount();
        fw::drawingClipRects += clip_->rectCount();
        applyClip();
        return true;
    }
    default: return std::nullopt;
    }
}

void Player::carryHandedClip(const fw::ClipRegion& next, const QRegion& r, int op)
{
    if (!handedClip_ || !clip_ || !handedClip_->from.sameAs(*clip_))
        return;
    const QRegion outer = surface();
    if (outer.rectCount() != 1 || handedClip_->within != outer.boundingRect())
        return;
    const QRegion within = r & handedClip_->within;
    fw::drawingWork += r.rectCount() + within.rectCount();
    const fw::ClipRegion& cut = handedClip_->cut;
    const fw::BandedClip base = cut.banded() ? *cut.banded() : fw::BandedClip(cut.whole());
    handedClip_ = HandedClip{next, handedClip_->within, fw::ClipRegion(base.combined(within, op))};
}

void Player::flushClip()
{
    if (!pendingClip_)
        return;
    const PendingClip pending = std::move(*pendingClip_);
    pendingClip_.reset();
    if (!clip_)
        return;
    // The regions' union, combined with the clip once: the rows they
    // reach changed, the others copied. One region is its own union.
    QRegion gathered;
    if (pending.single) {
        gathered = *pending.single & QRegion(workArea());
        fw::drawingWork += pending.single->rectCount();
    } else {
        gathered = unionWithin(pending.rects, workArea());
    }
    const QRect rows = gathered.boundingRect() & workArea();
    const int op = pending.mode == U_RGN_OR ? fw::RGN_OR : fw::RGN_DIFF;
    if (auto byRows = combinedByRows(*clip_, gathered, op, workArea())) {
        carryHandedClip(*byRows, gathered, op);
        clip_ = std::move(*byRows);
    } else
        clip_ = cutTo(fw::regionCombined(clip_->whole(), gathered, op), QRegion(workArea()));
    fw::drawingClipRects += fw::rectsOnRows(*clip_, rows.top(), rows.bottom());
    applyClip();
}

void Player::combineClip(const QRegion& r, std::uint32_t mode)
{
    // A region ORed into a clip of several rectangles, or taken out of it,
    // waits for the records after it that do the same (flushClip()).
    const bool gathers =
        (mode == U_RGN_OR || mode == U_RGN_DIFF) && !clipShape_ && clip_ && clip_->rectCount() > 1;
    if (pendingClip_ && !(gathers && pendingClip_->mode == mode))
        flushClip();
    if (gathers) {
        // Measured as a combination of its own is (below).
        const QRect rows = r.boundingRect() & workArea();
        fw::drawingClipRects +=
            r.rectCount() + rows.height() + fw::rectsOnRows(*clip_, rows.top(), rows.bottom());
        if (!pendingClip_)
            pendingClip_ = PendingClip{mode, {}, r};
        else
            pendingClip_->single.reset();
        for (const QRect& piece : r)
            if (const QRect kept = piece & workArea(); !kept.isEmpty())
                pendingClip_->rects.push_back(kept);
        fw::drawingWork += r.rectCount();
        return;
    }
    if (clipShape_ && clipShape_->nests &&
        (mode == U_RGN_OR || mode == U_RGN_XOR || mode == U_RGN_DIFF)) {
        // A document's clip of paths combined by another mode than AND:
        // as a region from here on, which the document holds once while it
        // is in force.
        clip_ = clipRegionOf(*clipShape_);
        clipShape_.reset();
    }
    if (clipShape_ && mode != U_RGN_COPY) {
        if (mode == U_RGN_AND && r.rectCount() <= 1) {
            clipShape_->within &= r.boundingRect();
            applyClip();
        } else {
            combineClipPath(regionPath(r & QRegion(workArea())), mode);
        }
        return;
    }
    clipShape_.reset();
    const int op = mode == U_RGN_OR     ? fw::RGN_OR
                   : mode == U_RGN_XOR  ? fw::RGN_XOR
                   : mode == U_RGN_DIFF ? fw::RGN_DIFF
                                        : 0;
    if (clip_ && op) {
        // Counted as below.
        if (auto byRows = combinedByRows(*clip_, r, op, workArea())) {
            const QRect rows = r.boundingRect() & workArea();
            fw::drawingClipRects +=
                r.rectCount() + rows.height() + fw::rectsOnRows(*clip_, rows.top(), rows.bottom());
            carryHandedClip(*byRows, r, op);
            clip_ = std::move(*byRows);
            fw::drawingClipRects += fw::rectsOnRows(*clip_, rows.top(), rows.bottom());
            applyClip();
            return;
        }
    }
    // A clip held in chunks is read by the rows the region reaches (AND) or
    // not at all (COPY): never built whole here. (Other modes combined it by
    // its chunks above.)
    const fw::ClipRegion held = clip_ ? *clip_ : fw::ClipRegion(surface());
    // The combination counts the rectangles it walks (those of the clip on
    // the rows the region reaches, and the region's); held against the
    // rectangles given, the rows they cover and the result's rectangles on
    // them, and where the clip keeps its rectangles beside them (OR, XOR,
    // DIFF) its own on those rows.
    const QRect rows = r.boundingRect() & workArea();
    fw::drawingClipRects += r.rectCount() + rows.height();
    if (mode == U_RGN_OR || mode == U_RGN_XOR || mode == U_RGN_DIFF)
        fw::drawingClipRects += fw::rectsOnRows(held, rows.top(), rows.bottom());
    QRegion base;
    switch (mode) {
    // A region ANDed in changes only the rows it reaches: those of the
    // clip are looked at, not the whole clip (a small path cut out of a
    // clip of a million rectangles, record after record).
    case U_RGN_AND: base = fw::regionAnd(held, r); break;
    // Another mode changes the clip's rows the region reaches, the rest
    // copied as they stand.
    case U_RGN_OR: base = fw::regionCombined(held.whole(), r, fw::RGN_OR); break;
    case U_RGN_XOR: base = fw::regionCombined(held.whole(), r, fw::RGN_XOR); break;
    case U_RGN_DIFF: base = fw::regionCombined(held.whole(), r, fw::RGN_DIFF); break;
    case U_RGN_COPY: base = r; break;
    default: return;
    }
    // Kept within the work area: what lies farther never shows, and a clip
    // combined and moved over and over stays as large as the surface.
    clip_ = cutTo(base, QRegion(workArea()));
    fw::drawingClipRects += fw::rectsOnRows(*clip_, rows.top(), rows.bottom());
    applyClip();
}

// Sets the surface's clip from the metafile's, within the surface's own.
void Player::applyClip()
{
    pieces_.clear();
    if (!clip_ || clipShape_)
        handedClip_.reset();
    if (clipShape_) {
        const QRegion outer = surface();
        ClipShape shape = *clipShape_;
        if (outer.rectCount() > 1)
            shape.combine(regionPath(outer), U_RGN_AND);
        const QRect within = shape.within & outer.boundingRect();
        if (within.isEmpty() || !dc_.selectClipPath(shape.path, within, shape.steps, shape.cuts))
            dc_.selectClipRect(within &
                               shape.path.boundingRect().toAlignedRect().adjusted(0, 0, 1, 1));
        else if (clipShape_->cutBy)
            dc_.narrowClipPath(*clipShape_->cutBy);
        return;
    }
    if (!clip_) {
        dc_.selectClip(outerClip_);
        return;
    }
    // A region of several rectangles: cut against once where the surface
    // takes a region, else each figure drawn once per rectangle. Within a
    // surface of one rectangle, the clip's rows on the surface are looked
    // at, not those beyond it (the clip is kept over the work area).
    const QRegion outer = surface();
    fw::ClipRegion r = QRegion();
    if (outer.rectCount() != 1) {
        r = cutTo(clip_->whole(), outer);
    } else if (handedClip_ && handedClip_->from.sameAs(*clip_) &&
               handedClip_->within == outer.boundingRect()) {
        // The very rectangles cut before (held here, so that no other
        // region can have taken their place).
        r = handedClip_->cut;
    } else {
        // A clip in chunks handed on as it stands within the surface (its
        // chunks shared), those reaching beyond it cut.
        if (const fw::BandedClip* banded = clip_->banded())
            r = fw::ClipRegion(banded->cutTo(outer.boundingRect()));
        else
            r = fw::regionWithin(*clip_, outer.boundingRect());
        handedClip_ = HandedClip{*clip_, outer.boundingRect(), r};
    }
    if (!selectRegion(r)) {
        fw::drawingWork += r.rectCount();
        pieces_.assign(r.begin(), r.end());
    }
}

// Makes a region in device pixels the surface's clip. False when it is of
// several rectangles and the surface takes no region: the box around it is
// the clip then.
bool Player::selectRegion(const fw::ClipRegion& r)
{
    // Within a clip path (a text's rectangle cutting it): the path cut to
    // the region. A single rectangle, or none, leaves the path as it is and
    // narrows the rectangle it lies within, which the surface does not
    // write the path again for.
    if (const fw::DC::Clip now = dc_.clip(); clipShape_ && now.path) {
        if (r.rectCount() <= 1) {
            if (dc_.selectClipPath(*now.path, r.boundingRect(), now.steps, now.cuts)) {
                if (now.narrowing)
                    dc_.narrowClipPath(*now.narrowing);
                return true;
            }
        } else {
            ClipShape shape{*now.path, r.boundingRect(), std::nullopt,
                            now.steps, now.cuts,         nestsClips()};
            if (now.narrowing)
                shape.combine(polygonPath(*now.narrowing), U_RGN_AND);
            shape.combine(regionPath(r), U_RGN_AND);
            if (dc_.selectClipPath(shape.path, shape.within, shape.steps, shape.cuts))
                return true;
        }
    }
    if (r.isEmpty()) {
        dc_.selectClipRect(QRect(0, 0, 0, 0));
        return true;
    }
    if (r.rectCount() > 1 && dc_.selectClipRegion(r))
        return true;
    dc_.selectClipRect(r.boundingRect());
    return r.rectCount() <= 1;
}

// A clip region (rectangles in the reference device's pixels) combined by
// its mode; no region with RGN_COPY: no clip.
bool Player::selectClip(std::string_view rec)
{
    U_EMREXTSELECTCLIPRGN r;
    const std::size_t at = offsetof(U_EMREXTSELECTCLIPRGN, RgnData);
    if (rec.size() < at)
        return false;
    std::memcpy(&r, rec.data(), at);
    if (r.cbRgnData == 0) {
        if (r.iMode == U_RGN_COPY) {
            clip_.reset();
            clipShape_.reset();
            applyClip();
        }
        return true;
    }
    U_RGNDATAHEADER rdh;
    if (rec.size() - at < sizeof(rdh))
        return false;
    std::memcpy(&rdh, rec.data() + at, sizeof(rdh));
    const std::size_t rectsAt = at + sizeof(rdh);
    if (rdh.nCount > (rec.size() - rectsAt) / sizeof(U_RECTL))
        return false;
    auto pixels = [&](const U_RECTL& b) {
        const int l = whole(column(b.left)), r2 = whole(column(b.right));
        const int t = whole(row(b.top)), bb = whole(row(b.bottom));
        // The right and bottom edges stay outside.
        return QRect(QPoint(std::min(l, r2), std::min(t, bb)),
                     QPoint(std::max(l, r2) - 1, std::max(t, bb) - 1));
    };
    // The region's rectangles may overlap and be very many: their union
    // within the work area.
    std::vector<QRect> rects;
    rects.reserve(rdh.nCount);
    for (std::uint32_t i = 0; i < rdh.nCount; ++i) {
        U_RECTL b;
        std::memcpy(&b, rec.data() + rectsAt + i * sizeof(U_RECTL), sizeof(b));
        if (const QRect p = pixels(b); p.isValid())
            rects.push_back(p);
    }
    combineClip(unionWithin(rects, workArea()), r.iMode);
    return true;
}

} // namespace emf
