#include "platform/fw/fw_dc_impl.h"

#include <QPaintEngine>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>
#include <utility>

namespace fw {

namespace {

// The engine of a CollectedFigure's painter: one that writes figures.
constexpr QPaintEngine::Type kCollectingEngine = QPaintEngine::Type(QPaintEngine::User + 1);

} // namespace

constinit thread_local long long drawingWork = 0;
constinit thread_local long long drawingInk = 0;
constinit thread_local long long drawingClipRects = 0;

long long figureWork()
{
    return drawingWork;
}

void resetFigureWork()
{
    drawingWork = 0;
}

DrawingTally drawingTally()
{
    return {drawingWork, drawingInk, drawingClipRects};
}

void resetDrawingTally()
{
    drawingWork = 0;
    drawingInk = 0;
    drawingClipRects = 0;
}

long long rectsOnRows(const QRegion& region, int top, int bottom)
{
    if (top > bottom)
        return 0;
    const QRect* const first = std::partition_point(
        region.begin(), region.end(), [&](const QRect& q) { return q.bottom() < top; });
    const QRect* const last = std::partition_point(
        first, region.end(), [&](const QRect& q) { return q.top() <= bottom; });
    return last - first;
}

std::optional<QPainterPath> rowChangesPath(const QRegion& region)
{
    const int most = region.rectCount();
    if (most < 2)
        return std::nullopt;
    const int bottom = region.boundingRect().bottom() + 1;
    // The spans of the row above as the x at which they begin and end, in
    // order; the spans by which a band differs from it are the edges of
    // the two that do not coincide.
    std::vector<int> above;
    std::vector<int> band;
    std::vector<int> changes;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    int rects = 0;
    const auto changeTo = [&](int y) {
        changes.clear();
        std::set_symmetric_difference(above.begin(), above.end(), band.begin(), band.end(),
                                      std::back_inserter(changes));
        rects += int(changes.size() / 2);
        if (rects >= most)
            return false;
        for (std::size_t i = 0; i + 1 < changes.size(); i += 2)
            path.addRect(QRectF(changes[i], y, changes[i + 1] - changes[i], bottom - y));
        above.swap(band);
        return true;
    };
    int below = region.begin()->top();
    for (const QRect* r = region.begin(); r != region.end();) {
        const int top = r->top();
        if (top > below) {
            // Rows between two bands: none of them in the region.
            band.clear();
            if (!changeTo(below))
                return std::nullopt;
        }
        band.clear();
        for (; r != region.end() && r->top() == top; ++r) {
            band.push_back(r->left());
            band.push_back(r->right() + 1);
        }
        below = (r - 1)->bottom() + 1;
        if (!changeTo(top))
            return std::nullopt;
    }
    return path;
}

long long handedClipWork(const QPainter& p, const QRegion& region)
{
    long long work = region.rectCount();
    const QPaintEngine* engine = p.paintEngine();
    if (engine && engine->type() == QPaintEngine::Raster)
        for (const QRect& r : region)
            work += r.height();
    return work;
}

void DC::measureFigure(const QRect& bounds) const
{
    if (sink_ || recorder_ || (external_ && Impl::drawsFigures(*external_)))
        return;
    // A figure filled by walking its rows is held to its outline there
    // besides its box (DC::Impl::fillsByRows()), even when its box misses
    // the visible area: its rows are walked all the same.
    drawingInk += Impl::rowWalkInk.value_or(0);
    const QRect box = bounds.normalized() & Impl::visibleArea(*this);
    if (box.isEmpty())
        return;
    long long ink = std::int64_t{box.width()} * box.height();
    const auto laid = static_cast<long long>(std::min(outlineLaid_, 1e15));
    if (outlineInk_)
        ink =
            std::max(std::min(ink, static_cast<long long>(std::min(*outlineInk_, 1e15)) + 1), laid);
    else
        ink = std::max(ink, laid); // a filled figure's pen over its fill
    drawingInk += ink;
    // The rectangles the figure's pixels can meet: those on its rows, and
    // no more than its pixels.
    if (region_)
        drawingClipRects += std::min(rectsOnRows(*region_, box.top(), box.bottom()), ink);
}

// ---------------------------------------------------------------------------
// Construction

DC::DC(QSize size)
    : image_(QImage(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32)),
      size_(size.expandedTo(QSize(0, 0))), yBase_(size.height() - 1)
{
    if (!image_->isNull())
        image_->fill(Qt::white);
}

DC::DC(QImage image)
    : image_(image.convertToFormat(QImage::Format_RGB32)), size_(image.size()),
      yBase_(image.height() - 1)
{}

DC::DC(QPainter* painter, QSize size, int dpiX, int dpiY)
    : external_(painter), size_(size), dpiX_(dpiX), dpiY_(dpiY), yBase_(size.height() - 1)
{}

DC::DC(DirtySink sink, QSize size, int dpiX, int dpiY)
    : sink_(std::move(sink)), size_(size), dpiX_(dpiX), dpiY_(dpiY), yBase_(size.height() - 1)
{}

DC::DC(DCRecorder* recorder, QSize size, int dpiX, int dpiY)
    : recorder_(recorder), size_(size), dpiX_(dpiX), dpiY_(dpiY), yBase_(size.height() - 1)
{}

DC::~DC()
{
    releasePathClip();
}

void DC::releasePathClip()
{
    if (pathClipHeld_ && external_ && external_->isActive())
        external_->restore();
    pathClipHeld_ = false;
    narrowingHeld_ = false;
    regionNarrowing_.reset();
    regionCutHeld_ = false;
}

bool DC::narrowClipRegion(const QRect& deviceRect)
{
    if (!holdsRegion() || !clip_)
        return false;
    // A figure within the rectangle needs no cut, whatever of it lies
    // beyond the region.
    regionNarrowing_ =
        regionNarrowing_ ? *regionNarrowing_ & deviceRect.normalized() : deviceRect.normalized();
    clip_ = *clip_ & *regionNarrowing_;
    return true;
}

QRect DC::deviceRect(int x1, int y1, int x2, int y2) const
{
    // In 64 bits and clamped to half the int range: a damaged picture file
    // may give corners whose distance does not fit an int.
    const auto clamped = [](long long v) {
        constexpr long long kLimit = 1LL << 30;
        return static_cast<int>(std::clamp(v, -kLimit, kLimit));
    };
    const int c1 = clamped(x1), c2 = clamped(x2);
    const int r1 = clamped(static_cast<long long>(yBase_) - y1);
    const int r2 = clamped(static_cast<long long>(yBase_) - y2);
    const int left = std::min(c1, c2), right = std::max(c1, c2);
    const int top = std::min(r1, r2), bottom = std::max(r1, r2);
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

// ---------------------------------------------------------------------------
// Settings

Pen DC::selectPen(const Pen& pen)
{
    return std::exchange(pen_, pen);
}
Brush DC::selectBrush(const Brush& brush)
{
    return std::exchange(brush_, brush);
}
LogFont DC::selectFont(const LogFont& font)
{
    return std::exchange(font_, font);
}
int DC::setROP2(int mode)
{
    return std::exchange(rop2_, mode);
}
int DC::setBkMode(int mode)
{
    return std::exchange(bkMode_, mode);
}
COLORREF DC::setBkColor(COLORREF c)
{
    return std::exchange(bkColor_, c);
}
COLORREF DC::setTextColor(COLORREF c)
{
    return std::exchange(textColor_, c);
}
int DC::setTextAlign(int flags)
{
    return std::exchange(textAlign_, flags);
}
int DC::setPolyFillMode(int mode)
{
    return std::exchange(polyFillMode_, mode);
}
double DC::setMiterLimit(double limit)
{
    if (!(limit >= 1.0) || !std::isfinite(limit))
        return miterLimit_;
    return std::exchange(miterLimit_, limit);
}

DC::State DC::state() const
{
    return {pen_,       brush_,     font_,     rop2_,       bkMode_,      bkColor_,
            textColor_, textAlign_, position_, miterLimit_, polyFillMode_};
}

void DC::setState(const State& s)
{
    selectPen(s.pen);
    selectBrush(s.brush);
    selectFont(s.font);
    setROP2(s.rop2);
    setBkMode(s.bkMode);
    setBkColor(s.bkColor);
    setTextColor(s.textColor);
    setTextAlign(s.textAlign);
    moveTo(s.position.x(), s.position.y());
    setMiterLimit(s.miterLimit);
    setPolyFillMode(s.polyFillMode);
}

QRegion regionWithin(const QRegion& region, const QRect& area)
{
    if (area.isEmpty())
        return {};
    if (area.contains(region.boundingRect()))
        return region;
    if (region.rectCount() <= 1)
        return region & area;
    std::vector<QRect> kept;
    forEachRectWithin(region, area, [&](const QRect& r) { kept.push_back(r); });
    drawingWork += std::ssize(kept);
    QRegion within;
    if (!kept.empty())
        within.setRects(kept.data(), int(kept.size()));
    return within;
}

QRegion regionAnd(const QRegion& region, const QRegion& other)
{
    const QRegion near = regionWithin(region, other.boundingRect());
    drawingWork += other.rectCount() + near.rectCount();
    return near & other;
}

QRegion regionCombined(const QRegion& region, const QRegion& other, int op)
{
    const QRect box = other.boundingRect();
    const QRect all = region.boundingRect() | box;
    if (other.isEmpty() || region.rectCount() <= 1 || all.isEmpty()) {
        drawingWork += 1 + region.rectCount() + other.rectCount();
        switch (op) {
        case RGN_OR: return region | other;
        case RGN_XOR: return region ^ other;
        default: return region - other;
        }
    }
    // The rows of region above other's box, those it reaches combined with
    // it, and those below, one after the other: each part banded, the
    // parts in order of their rows. The bands wholly above and below are
    // runs of the region's rectangles, found by halving and copied as they
    // stand; a band reaching into the box's rows from above or below is
    // cut at them.
    const QRect* const begin = region.begin();
    const QRect* const end = region.end();
    const QRect* const firstNear =
        std::partition_point(begin, end, [&](const QRect& q) { return q.bottom() < box.top(); });
    const QRect* const pastNear = std::partition_point(
        firstNear, end, [&](const QRect& q) { return q.top() <= box.bottom(); });
    drawingWork += 2 * std::bit_width(std::size_t(end - begin));
    const QRect rows(QPoint(all.left(), box.top()), QPoint(all.right(), box.bottom()));
    const QRegion near = regionWithin(region, rows);
    const QRegion changed = op == RGN_OR    ? near | other
                            : op == RGN_XOR ? near ^ other
                                            : near - other;
    // Rows the combination leaves as they were (an area ORed in that the
    // region holds, or taken out where it holds nothing): the region as it
    // stands, shared rather than copied, at the cost of the comparison.
    drawingWork += near.rectCount() + changed.rectCount();
    if ((changed ^ near).isEmpty())
        return region;
    std::vector<QRect> rects;
    rects.reserve(std::size_t(region.rectCount()) + std::size_t(other.rectCount()));
    rects.insert(rects.end(), begin, firstNear);
    for (const QRect* q = firstNear; q != pastNear && q->top() < box.top(); ++q)
        rects.emplace_back(QPoint(q->left(), q->top()), QPoint(q->right(), box.top() - 1));
    rects.insert(rects.end(), changed.begin(), changed.end());
    const QRect* below = pastNear;
    while (below != firstNear && below[-1].bottom() > box.bottom())
        --below;
    for (const QRect* q = below; q != pastNear; ++q)
        rects.emplace_back(QPoint(q->left(), box.bottom() + 1), QPoint(q->right(), q->bottom()));
    rects.insert(rects.end(), pastNear, end);
    drawingWork += std::ssize(rects) + other.rectCount();
    QRegion combined;
    if (!rects.empty())
        combined.setRects(rects.data(), int(rects.size()));
    return combined;
}

bool regionHolds(const QRegion& region, QPoint p)
{
    bool held = false;
    forEachRectWithin(region, QRect(p, QSize(1, 1)), [&](const QRect&) { held = true; });
    return held;
}

std::vector<QRegion> clipParts(const QRegion& region)
{
    std::vector<QRegion> parts;
    // A run of rectangles of a banded region is banded as well: a part
    // takes whole bands while its rectangles times its rows stay within
    // the painter's room, and one band at least.
    const QRect* const end = region.end();
    for (const QRect* from = region.begin(); from != end;) {
        const QRect* to = from;
        while (to != end) {
            const int top = to->top();
            const QRect* bandEnd = to;
            while (bandEnd != end && bandEnd->top() == top)
                ++bandEnd;
            const std::int64_t spans = std::int64_t(bandEnd - from) *
                                       (std::int64_t{(bandEnd - 1)->bottom()} - from->top() + 1);
            if (to != from && spans > kMostClipSpans)
                break;
            to = bandEnd;
        }
        parts.emplace_back().setRects(from, int(to - from));
        from = to;
    }
    return parts;
}

void DC::Impl::handRegion(QPainter& p, const QRegion& region)
{
    if (drawsFigures(p))
        if (std::optional<QPainterPath> path = rowChangesPath(region)) {
            p.setClipPath(*path, Qt::ReplaceClip);
            return;
        }
    p.setClipRegion(region, Qt::ReplaceClip);
}

std::optional<QRegion> DC::regionLent(const QRect& around)
{
    // Held already, or cut by a text's rectangle (holdOutsideClip()).
    if (pathClipHeld_ || regionNarrowing_)
        return std::nullopt;
    // The region's rectangles on the figure's rows, and no more than its
    // box's pixels (as a figure's on a surface of pixels, by its ink).
    drawingClipRects += std::min(rectsOnRows(*region_, around.top(), around.bottom()),
                                 static_cast<long long>(around.width()) * around.height());
    QRegion near = regionWithin(*region_, around);
    if (near.isEmpty())
        return near;
    if (regionLent_ + near.rectCount() >= region_->rectCount())
        return std::nullopt;
    regionLent_ += near.rectCount();
    return near;
}

bool DC::holdOutsideClip(const QRect& bounds, const QRect& area, bool holdRegion)
{
    QPainter* const p = external_;
    // Nothing of it inside the rectangle that narrows the clip path.
    if (pathClipNarrowed() && area.isEmpty())
        return false;
    if (pathClipNarrowed() && !narrowingHeld_ && !bounds.normalized().isEmpty() &&
        !(narrowing_ ? figureCutsItself_ || narrowedHolds(bounds)
                     : clip_->contains(bounds.normalized()))) {
        // A figure reaching beyond the rectangle or polygon that narrows
        // the clip path (text and fills cut themselves to a rectangle,
        // text to a polygon): the path within the narrower rectangle, and
        // cut by the polygon, set anew.
        releasePathClip();
        pathWithin_ = clip_;
        narrowingHeld_ = narrowing_.has_value();
    }
    if (regionNarrowing_ && !regionCutHeld_ && !figureCutsItself_ &&
        !bounds.normalized().isEmpty() && !regionNarrowing_->contains(bounds.normalized())) {
        // A figure reaching beyond the rectangle that narrows the region:
        // the region within the rectangle held in place of the whole.
        if (pathClipHeld_ && p->isActive())
            p->restore();
        pathClipHeld_ = false;
        regionCutHeld_ = true;
    }
    if ((path_ || (holdsRegion() && holdRegion)) && !pathClipHeld_) {
        // A document writes its clip out again whenever the clip changes:
        // a clip path or region is set once, on a level of the painter's
        // state held while it is in force, and the figures within it leave
        // the clip alone. A path's points name pixel centres, as a figure's
        // do.
        p->save();
        p->resetTransform();
        if (path_) {
            // A document writes its clip anew with each path that cuts it
            // (a rectangle's four sides first): each costs those before it
            // besides its own. So the fewest points go first, the polygon
            // narrowing the clip before the paths, and the longest path
            // last: the clip is the same whatever the order.
            long long handed = 4;
            const auto cutBy = [&](const QPainterPath& cut) {
                p->setClipPath(cut, Qt::IntersectClip);
                handed += cut.elementCount();
                drawingWork += handed;
            };
            p->setClipRect(pathWithin_.value_or(*clip_), Qt::ReplaceClip);
            if (narrowingHeld_)
                cutBy(narrowedArea());
            std::vector<const QPainterPath*> paths{&*path_};
            for (const QPainterPath& cut : pathCuts_)
                paths.push_back(&cut);
            std::stable_sort(paths.begin(), paths.end(),
                             [](const QPainterPath* a, const QPainterPath* b) {
                                 return a->elementCount() < b->elementCount();
                             });
            for (const QPainterPath* path : paths)
                cutBy(path->translated(0.5, 0.5));
        } else {
            // Within the surface: a figure or picture it holds is not cut
            // to the surface besides.
            const QRegion held =
                regionCutHeld_
                    ? regionAnd(*region_, QRegion(*regionNarrowing_ & QRect(QPoint(0, 0), size_)))
                    : region_->whole() & QRect(QPoint(0, 0), size_);
            Impl::handRegion(*p, held);
            drawingWork += held.rectCount();
        }
        pathClipHeld_ = true;
    }
    return true;
}

void DC::setPainterClip(QPainter& p, const QRect& bounds, bool usesRop, const QRegion& near)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // A painter that writes figures writes the clip out again with every
    // figure; a figure drawn with the mix mode lies within its bounds (its
    // pen included), so there the clip is set only where it cuts them.
    const bool clipCuts = clip_ && !(usesRop && external_ && Impl::drawsFigures(p) &&
                                     clip_->contains(bounds.normalized()));
    if (path_ || (holdsRegion() && near.isEmpty())) {
        // Held by the painter (holdOutsideClip()).
    } else if (region_) {
        // Those near the figure; more than the painter takes at once, in
        // parts, the figure drawn within each (paintOn()). A painter that
        // writes figures takes a region as a path, of any size.
        if (clipSpans(near) <= kMostClipSpans || Impl::drawsFigures(p)) {
            drawingWork += handedClipWork(p, near);
            Impl::handRegion(p, near);
        }
    } else if (clipCuts)
        p.setClipRect(*clip_, Qt::ReplaceClip);
    else
        p.setClipping(false);
}

void DC::selectClipRect(std::optional<QRect> deviceRect)
{
    releasePathClip();
    clip_ = deviceRect;
    region_.reset();
    path_.reset();
    pathSteps_.clear();
    pathCuts_.clear();
    pathWithin_.reset();
    narrowing_.reset();
    if (recorder_)
        recorder_->clip(*this, deviceRect);
}

bool DC::selectClipRegion(const ClipRegion& deviceRegion)
{
    if (deviceRegion.rectCount() <= 1) {
        selectClipRect(deviceRegion.boundingRect());
        return true;
    }
    if (recorder_ && !recorder_->clipRegion(*this, deviceRegion))
        return false;
    // The region in force selected again, as some files select their clip
    // before every figure: a painter holding it keeps it, rather than write
    // it out again. The comparison costs the region's rectangles at most,
    // as handing it on would.
    if (pathClipHeld_ && region_ && !path_ && *region_ == deviceRegion) {
        clip_ = deviceRegion.boundingRect();
        if (regionCutHeld_) {
            // Held within a rectangle: the whole written again with the
            // next figure, as a region selected anew is.
            releasePathClip();
            drawingClipRects += deviceRegion.rectCount();
        }
        regionNarrowing_.reset();
        return true;
    }
    releasePathClip();
    // A recording writes each region selected; a document writes a region
    // by the figures drawn within it (regionLent()).
    if (recorder_)
        drawingClipRects += deviceRegion.rectCount();
    clip_ = deviceRegion.boundingRect();
    region_ = deviceRegion;
    regionLent_ = 0;
    path_.reset();
    pathSteps_.clear();
    pathCuts_.clear();
    pathWithin_.reset();
    narrowing_.reset();
    return true;
}

namespace {

// Whether two paths hold the same data, shared (copies of one path that
// neither has changed since): told at once, without a look at their points.
bool sharesData(const QPainterPath& a, const QPainterPath& b)
{
    // A path is a handle to its shared data and no more.
    static_assert(sizeof(QPainterPath) == sizeof(void*));
    const void* da = nullptr;
    const void* db = nullptr;
    std::memcpy(&da, static_cast<const void*>(&a), sizeof da);
    std::memcpy(&db, static_cast<const void*>(&b), sizeof db);
    return da == db;
}

// Whether two paths are equal, and what telling costs: nothing for a
// path shared, else the points compared.
bool samePath(const QPainterPath& a, const QPainterPath& b, long long& work)
{
    if (sharesData(a, b))
        return true;
    work += std::min(a.elementCount(), b.elementCount());
    return a == b;
}

} // namespace

bool DC::selectClipPath(const QPainterPath& devicePath, const QRect& within,
                        std::vector<PathStep> steps, std::vector<QPainterPath> cuts)
{
    if (!writesFigures() || (recorder_ && !cuts.empty()))
        return false;
    // The pixels whose centres the paths can hold: a point names a centre.
    const auto around = [](const QPainterPath& p) {
        return p.boundingRect().toAlignedRect().adjusted(0, 0, 1, 1);
    };
    QRect inside = within & around(devicePath);
    long long points = devicePath.elementCount();
    for (const QPainterPath& cut : cuts) {
        inside &= around(cut);
        points += cut.elementCount();
    }
    // A recorder records the paths the clip combines in place of the path:
    // handed on, they cost their points.
    if (recorder_)
        for (const PathStep& step : steps)
            points += step.path.elementCount();
    // The path in force again (a text's rectangle cutting it, or the
    // rectangle it had put back, a level restored): only the rectangle
    // changes. The comparison costs the points of the paths it looks at:
    // none of a path handed on again as it was (its data shared), a step
    // or cut or two besides.
    long long compared = 1;
    const auto sameSteps = [&] {
        if (pathSteps_.size() != steps.size())
            return false;
        for (std::size_t i = 0; i < steps.size(); ++i)
            if (pathSteps_[i].mode != steps[i].mode ||
                !samePath(pathSteps_[i].path, steps[i].path, compared))
                return false;
        return true;
    };
    const auto sameCuts = [&] {
        if (pathCuts_.size() != cuts.size())
            return false;
        for (std::size_t i = 0; i < cuts.size(); ++i)
            if (!samePath(pathCuts_[i], cuts[i], compared))
                return false;
        return true;
    };
    const bool same = path_ && samePath(*path_, devicePath, compared) && sameSteps() && sameCuts();
    drawingWork += compared;
    if (same) {
        clip_ = inside;
        narrowing_.reset();
        if (narrowingHeld_ || !pathWithin_ ||
            !(inside.isEmpty() || pathWithin_->contains(inside))) {
            // Wider than the path is handed on within: the painter takes it
            // anew with the next figure.
            releasePathClip();
            pathWithin_ = inside;
        }
        if (recorder_) {
            // Handed on again within the rectangle: the paths' points.
            drawingWork += points;
            recorder_->clipPathWithin(*this, *path_, within);
        }
        return true;
    }
    // Handed on anew: the paths' points.
    drawingWork += points;
    releasePathClip();
    drawingClipRects += points;
    clip_ = inside;
    pathWithin_ = inside;
    narrowing_.reset();
    region_.reset();
    path_ = devicePath;
    pathSteps_ = std::move(steps);
    pathCuts_ = std::move(cuts);
    if (recorder_)
        recorder_->clipPath(*this, devicePath, within);
    return true;
}

bool DC::narrowClipPath(const QPolygonF& devicePolygon)
{
    if (!path_ || !clip_ || devicePolygon.size() < 3)
        return false;
    // A painter's level that holds an earlier polygon is given up.
    if (narrowingHeld_)
        releasePathClip();
    // The pixels whose centres the polygon can hold: a point names a centre.
    clip_ = *clip_ & devicePolygon.boundingRect().toAlignedRect().adjusted(0, 0, 1, 1);
    narrowing_ = devicePolygon;
    if (recorder_)
        recorder_->clipPathNarrowed(*this, devicePolygon);
    return true;
}

bool DC::narrowedHolds(const QRect& r) const
{
    const QRect n = r.normalized();
    if (!clip_ || !clip_->contains(n))
        return false;
    if (!narrowing_)
        return true;
    // A convex polygon holds the rectangle when it holds its corners.
    for (const QPoint& c : {n.topLeft(), n.topRight(), n.bottomLeft(), n.bottomRight()})
        if (!narrowing_->containsPoint(c, Qt::OddEvenFill))
            return false;
    return true;
}

QPolygonF DC::narrowedPolygon() const
{
    if (!clip_)
        return {};
    const QPolygonF box = QPolygonF(QRectF(*clip_));
    if (!narrowing_)
        return box;
    // Its points name pixel centres, as a figure's do: the rectangle cut by
    // it side by side.
    drawingWork += box.size() * (narrowing_->size() + 1);
    return cutRingByConvex(box, narrowing_->translated(0.5, 0.5));
}

QPainterPath DC::narrowedArea() const
{
    QPainterPath area;
    if (!clip_)
        return area;
    area.addRect(QRectF(*clip_));
    if (!narrowing_)
        return area;
    // Its points name pixel centres, as a figure's do.
    QPainterPath polygon;
    polygon.addPolygon(narrowing_->translated(0.5, 0.5));
    polygon.closeSubpath();
    return area.intersected(polygon);
}

bool DC::fillCutToNarrowing(const QList<QPolygonF>& rings, const Brush& brush, bool winding,
                            const QRect& bounds, bool usesRop)
{
    if (!external_ || recorder_ || !narrowing_ || narrowingHeld_ || !pathClipNarrowed() ||
        brush.kind == Brush::Kind::Null || narrowedHolds(bounds))
        return false;
    // Written as a document's own fill, the path cut by the polygon would be
    // written out again for every such figure. Cut here, side by side, the
    // fill costs what its own rings cost, and the rings are cut together:
    // where they run beyond the narrowed clip (a hole reaching beyond it,
    // say) the edges they leave along its sides, running both ways, give
    // way to what they come to, rather than stay as seams a reader inks.
    const QPainterPath area =
        cutRingsByConvex(rings, winding ? Qt::WindingFill : Qt::OddEvenFill, narrowedPolygon());
    if (area.isEmpty())
        return true;
    figureCutsItself_ = true;
    paintOn(bounds, usesRop, [&](QPainter& p) {
        drawingWork += rowsPainted(p, Impl::drawsFigures(p), area);
        p.setPen(Qt::NoPen);
        p.setBrush(Impl::qbrush(brush));
        p.drawPath(area);
    });
    figureCutsItself_ = false;
    return true;
}

bool DC::cutsToNarrowing(const QRect& bounds) const
{
    const QRect n = bounds.normalized();
    return external_ && !recorder_ && narrowing_ && !narrowingHeld_ && !figureCutsItself_ &&
           pathClipNarrowed() && Impl::drawsFigures(*external_) && !n.isEmpty() &&
           !(n & *clip_).isEmpty() && !narrowedHolds(n);
}

bool DC::paintCutToNarrowing(CollectedFigure& figure, const QRect& bounds, bool usesRop)
{
    if (!figure.collected())
        return false;
    // The rings of a pen's outline wind round one another (a hole, a join
    // folded back, a figure crossing itself): cut ring by ring, the parts
    // beyond the narrowed clip would leave edges along its sides that cancel
    // out, which a reader inks all the same. Each part's rings are cut
    // together (cutRingsByConvex()), those edges giving way to what they
    // come to: the part costs its rings' points against the sides of the
    // narrowed clip, and the sort of their ends along the sides, however
    // often its outline crosses itself.
    const QPolygonF within = narrowedPolygon();
    std::vector<std::pair<QPainterPath, const CollectedFigure::Part*>> cuts;
    for (const CollectedFigure::Part& part : figure.parts()) {
        drawingWork += part.elements;
        QPainterPath area = cutRingsByConvex(part.rings, part.rule, within);
        if (!area.isEmpty())
            cuts.emplace_back(std::move(area), &part);
    }
    if (cuts.empty())
        return true;
    figureCutsItself_ = true;
    paintOn(bounds, usesRop, [&](QPainter& p) {
        for (const auto& [area, part] : cuts) {
            drawingWork += area.elementCount() + rowsPainted(p, Impl::drawsFigures(p), area);
            p.setPen(Qt::NoPen);
            p.setBrush(part->brush);
            p.setBrushOrigin(part->origin);
            p.drawPath(area);
        }
    });
    figureCutsItself_ = false;
    return true;
}

class CollectedFigure::Engine final : public QPaintEngine {
public:
    Engine() : QPaintEngine(AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return kCollectingEngine; }

    void drawPath(const QPainterPath& path) override { take(path, true); }
    void drawPolygon(const QPointF* points, int pointCount, PolygonDrawMode mode) override
    {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points, points + pointCount)));
        if (mode != PolylineMode) {
            path.closeSubpath();
            path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        }
        take(path, mode != PolylineMode);
    }
    void drawPolygon(const QPoint* points, int pointCount, PolygonDrawMode mode) override
    {
        QList<QPointF> pts;
        pts.reserve(pointCount);
        for (int i = 0; i < pointCount; ++i)
            pts << QPointF(points[i]);
        drawPolygon(pts.constData(), pointCount, mode);
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { refused = true; }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override { refused = true; }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        refused = true;
    }
    void drawTextItem(const QPointF&, const QTextItem&) override { refused = true; }

    std::vector<CollectedFigure::Part> parts;
    bool refused = false;

private:
    // Past some ten thousand dashes in one stroke Qt strokes the path
    // solid: a stroke of more than these is left to the common road.
    static constexpr double kMostDashes = 5000;

    void add(const QList<QPolygonF>& rings, Qt::FillRule rule, const QBrush& brush,
             long long elements)
    {
        parts.push_back({rings, rule, brush, painter()->brushOrigin(), elements});
    }

    void take(const QPainterPath& path, bool filled)
    {
        QPainter* const p = painter();
        if (refused || !p)
            return;
        if (p->hasClipping() || p->opacity() != 1.0 ||
            p->compositionMode() != QPainter::CompositionMode_SourceOver) {
            refused = true;
            return;
        }
        // A brush of a pattern or gradient is laid on the device as it
        // stands: under a transform the rings would take it otherwise.
        const QTransform t = p->combinedTransform();
        const auto laid = [&](const QBrush& b) {
            return b.style() == Qt::SolidPattern || b.style() == Qt::NoBrush || t.isIdentity();
        };
        const QBrush brush = p->brush();
        const QPen pen = p->pen();
        if (!laid(brush) || !laid(pen.brush())) {
            refused = true;
            return;
        }
        if (filled && brush.style() != Qt::NoBrush)
            add(path.toSubpathPolygons(t), path.fillRule(), brush, path.elementCount());
        if (pen.style() == Qt::NoPen)
            return;
        // A cosmetic pen is as wide on the device whatever the transform.
        const bool cosmetic = pen.isCosmetic();
        const QPainterPath line = cosmetic ? t.map(path) : path;
        const QTransform onDevice = cosmetic ? QTransform() : t;
        QPainterPathStroker stroker(pen);
        const double width = cosmetic ? std::max(1.0, pen.widthF()) : stroker.width();
        stroker.setWidth(width);
        const bool dashed = pen.style() != Qt::SolidLine;
        if (dashed) {
            double period = 0.0;
            for (const qreal d : stroker.dashPattern())
                period += d;
            if (!(period * width > 0.0) || line.length() / (period * width) > kMostDashes) {
                refused = true;
                return;
            }
        }
        if (dashed && p->backgroundMode() == Qt::OpaqueMode) {
            // The gaps in the background: beneath the dashes, the line solid.
            QPainterPathStroker solid(pen);
            solid.setWidth(width);
            solid.setDashPattern(Qt::SolidLine);
            add(solid.createStroke(line).toSubpathPolygons(onDevice), Qt::WindingFill,
                p->background(), path.elementCount());
        }
        add(stroker.createStroke(line).toSubpathPolygons(onDevice), Qt::WindingFill, pen.brush(),
            path.elementCount());
    }
};

class CollectedFigure::Device final : public QPaintDevice {
public:
    explicit Device(const QPaintDevice& like) : like_(like) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    mutable Engine engine_;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return like_.width();
        case PdmHeight: return like_.height();
        case PdmWidthMM: return like_.widthMM();
        case PdmHeightMM: return like_.heightMM();
        case PdmNumColors: return like_.colorCount();
        case PdmDepth: return like_.depth();
        case PdmDpiX: return like_.logicalDpiX();
        case PdmDpiY: return like_.logicalDpiY();
        case PdmPhysicalDpiX: return like_.physicalDpiX();
        case PdmPhysicalDpiY: return like_.physicalDpiY();
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return QPaintDevice::metric(m);
        }
    }

private:
    const QPaintDevice& like_;
};

CollectedFigure::CollectedFigure(const QPaintDevice& like)
    : device_(std::make_unique<Device>(like)), painter_(std::make_unique<QPainter>(&*device_))
{}

CollectedFigure::~CollectedFigure() = default;

QPainter& CollectedFigure::painter()
{
    return *painter_;
}

bool CollectedFigure::collected()
{
    if (painter_->isActive())
        painter_->end();
    return !device_->engine_.refused;
}

const std::vector<CollectedFigure::Part>& CollectedFigure::parts() const
{
    return device_->engine_.parts;
}

void DC::selectClip(const Clip& clip)
{
    if (clip.path && clip.rect && selectClipPath(*clip.path, *clip.rect, clip.steps, clip.cuts)) {
        if (clip.narrowing)
            narrowClipPath(*clip.narrowing);
        return;
    }
    if (clip.region && selectClipRegion(*clip.region))
        return;
    selectClipRect(clip.region ? std::optional<QRect>(clip.region->boundingRect()) : clip.rect);
}

void DC::fillPath(const QPainterPath& devicePath)
{
    const Pen pen = selectPen({PS_NULL, 1, 0});
    if (recorder_) {
        recorder_->fillPath(*this, devicePath);
    } else {
        // The painter's aliased fill takes the pixels whose centres lie
        // inside, a pixel's centre half a pixel in from its corner.
        const QPainterPath path = devicePath.translated(0.5, 0.5);
        strokeAndFill(path, true, path.boundingRect().toAlignedRect());
    }
    selectPen(pen);
}

bool DC::writesFigures() const
{
    return recorder_ || (external_ && Impl::drawsFigures(*external_));
}

void DCRecorder::polyBezier(const DC& dc, std::span<const QPointF> points, bool closeAndFill)
{
    std::vector<QPoint> whole;
    whole.reserve(points.size());
    for (const QPointF& p : points)
        whole.emplace_back(int(std::lround(p.x())), int(std::lround(p.y())));
    polyBezier(dc, whole, closeAndFill);
}

void DCRecorder::fillPath(const DC& dc, const QPainterPath& devicePath)
{
    std::vector<QPoint> points;
    std::vector<int> counts;
    for (QPolygonF ring : devicePath.toSubpathPolygons()) {
        // A closed ring's closing point is the recorded polygon's own.
        if (ring.size() > 1 && ring.isClosed())
            ring.removeLast();
        for (const QPointF& p : ring)
            points.emplace_back(int(std::lround(p.x())), int(std::lround(dc.yBase() - p.y())));
        counts.push_back(int(ring.size()));
    }
    if (!points.empty())
        polyPolygon(dc, points, counts);
}

bool DCRecorder::clipRegion(const DC&, const QRegion&)
{
    return false;
}

void DCRecorder::clipPath(const DC& dc, const QPainterPath& devicePath, const QRect& within)
{
    clip(dc, within & devicePath.boundingRect().toAlignedRect().adjusted(0, 0, 1, 1));
}

void DCRecorder::clipPathNarrowed(const DC& dc, const QPolygonF&)
{
    clip(dc, dc.clipRect());
}

void DCRecorder::clipPathWithin(const DC& dc, const QPainterPath& devicePath, const QRect& within)
{
    clipPath(dc, devicePath, within);
}

std::optional<QRgb> DC::Impl::textureAt(const DC& dc, int x, int y)
{
    const Brush& b = dc.pen_.brush;
    const auto background = [&]() -> std::optional<QRgb> {
        if (dc.bkMode_ == BKMODE_OPAQUE)
            return toQColor(dc.bkColor_).rgb();
        return std::nullopt;
    };
    switch (b.kind) {
    case Brush::Kind::Hatch:
        if (!validHatch(b.hatch))
            return std::nullopt;
        return hatchBit(b.hatch, x, y) ? std::optional(toQColor(b.colour).rgb()) : background();
    case Brush::Kind::Pattern: {
        if (!b.picture.isNull()) {
            const int w = b.picture.width(), h = b.picture.height();
            return 0xFF000000u | b.picture.pixel(((x % w) + w) % w, ((y % h) + h) % h);
        }
        return 0xFF000000u | (b.cell[std::size_t((7 - (y & 7)) * 8 + (x & 7))] & 0x00FFFFFFu);
    }
    case Brush::Kind::Solid: return toQColor(b.colour).rgb();
    case Brush::Kind::Null: return std::nullopt;
    }
    return std::nullopt;
}

bool DC::Impl::drawsFigures(const QPainter& p)
{
    const QPaintEngine* engine = p.paintEngine();
    if (!engine)
        return false;
    if (engine->type() == kCollectingEngine)
        return true;
    switch (engine->type()) {
    case QPaintEngine::Pdf:
    case QPaintEngine::Picture:
    case QPaintEngine::SVG: return true;
    default: return false;
    }
}

} // namespace fw
