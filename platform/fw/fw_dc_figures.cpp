#include "platform/fw/fw_coverage.h"
#include "platform/fw/fw_dc_impl.h"
#include "platform/fw/fw_maskmix.h"
#include "platform/fw/fw_maskmixer.h"
#include "platform/fw/fw_polyfill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

// Figures: polygons and poly-polygons (filled straight into the context's
// own image where they can be), rectangles, ellipses, rounded rectangles,
// arcs, chords, pies and Bezier runs.

namespace fw {

long long rowsPainted(const QPainter& p, bool figures, const QPainterPath& path)
{
    if (figures || !p.device())
        return 0;
    const QRectF device(0, 0, p.device()->width(), p.device()->height());
    // The rows a line is walked over: those of the clip on the device (an
    // empty clip, none: the painter fills nothing under it).
    const QTransform& toDevice = p.transform();
    const QRectF walked =
        p.hasClipping() ? device & toDevice.mapRect(p.clipBoundingRect()) : device;
    if (walked.isEmpty())
        return 0;
    long long crossed = 0;
    const auto edge = [&](QPointF a, QPointF b) {
        const double from = std::max(std::min(a.y(), b.y()), walked.top());
        const double to = std::min(std::max(a.y(), b.y()), walked.bottom());
        if (to > from)
            crossed += static_cast<long long>(std::min(to - from, 1e15)) + 1;
    };
    bool curved = false;
    for (int i = 0; i < path.elementCount() && !curved; ++i)
        curved = path.elementAt(i).isCurveTo();
    if (curved) {
        // The painter flattens a curve on the device into chords no farther
        // than a quarter of a pixel from it, which the path's own flattening
        // makes of it at twice its size, and walks each chord as a line. The
        // chords are made here as well: made twice, walked once.
        const QList<QPolygonF> rings =
            (toDevice * QTransform::fromScale(2, 2)).map(path).toSubpathPolygons();
        long long chords = 0;
        for (const QPolygonF& ring : rings) {
            chords += ring.size();
            for (qsizetype i = 0; i < ring.size(); ++i)
                edge(ring[i] / 2, ring[(i + 1) % ring.size()] / 2);
        }
        return 2 * chords + 2 * crossed;
    }
    QPointF start, last;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPointF e = toDevice.map(QPointF(path.elementAt(i)));
        if (path.elementAt(i).isMoveTo()) {
            if (i > 0)
                edge(last, start);
            start = e;
        } else {
            edge(last, e);
        }
        last = e;
    }
    if (path.elementCount() > 0)
        edge(last, start);
    return 2 * crossed;
}

bool DC::Impl::writePolygons(DC& dc, std::span<const QPoint> pts, std::span<const int> counts,
                             const QRect& bounds)
{
    if (!fillsPixelsDirectly(dc))
        return false;
    // Measured once written: refused, the figure goes through the painter.
    if (dc.brush_.kind == Brush::Kind::Solid &&
        !fillFarPolygons(*dc.image_, visibleArea(dc), pts, counts, dc.polyFillMode_ == WINDING,
                         toQColor(dc.brush_.colour).rgb()))
        return false;
    dc.measureFigure(bounds.adjusted(0, 0, 1, 1));
    if (isNull(dc.pen_))
        return true;
    const auto eachRing = [&](auto&& f) {
        std::size_t at = 0;
        for (int c : counts) {
            f(pts.subspan(at, static_cast<std::size_t>(c)));
            at += static_cast<std::size_t>(c);
        }
    };
    if (writesPixelsDirectly(dc)) {
        eachRing([&](std::span<const QPoint> ring) { writeThinPolyline(dc, ring, true); });
        return true;
    }
    const int w = widthOf(dc.pen_);
    dc.paintOn(bounds.adjusted(-w, -w, w, w), true, [&](QPainter& p) {
        eachRing([&](std::span<const QPoint> ring) {
            strokePolyline(dc, p, Road::Painter, ring, true);
        });
    });
    return true;
}

void DC::Impl::fillRings(const DC& dc, QPainter& p, Road road, std::span<const QPoint> pts,
                         std::span<const int> counts, const QRect& bounds)
{
    if (road == Road::CutToRegion) {
        fillRingsCut(dc, p, pts, counts, bounds);
        return;
    }
    const bool winding = dc.polyFillMode_ == WINDING;
    const QBrush brush = qbrush(dc.brush_);
    const QRect visible = visibleArea(dc);
    if (!goesWhole(p, visible, bounds, [] { return false; })) {
        if (const auto region = polygonRegion(visible, pts, counts, winding)) {
            for (const QRect& r : *region)
                p.fillRect(r, brush);
            drawingWork += region->rectCount();
            return;
        }
    }
    fillRingsPainted(dc, p, pts, counts);
}

void DC::Impl::fillRingsPainted(const DC& dc, QPainter& p, std::span<const QPoint> pts,
                                std::span<const int> counts)
{
    const bool winding = dc.polyFillMode_ == WINDING;
    QPainterPath fillPath;
    fillPath.setFillRule(winding ? Qt::WindingFill : Qt::OddEvenFill);
    std::size_t at = 0;
    for (int c : counts) {
        const auto ring = pts.subspan(at, static_cast<std::size_t>(c));
        at += ring.size();
        if (ring.size() < 3)
            continue;
        QPolygonF poly;
        for (const QPoint& pt : ring)
            poly << QPointF(pt) + QPointF(0.5, 0.5);
        fillPath.addPolygon(poly);
        fillPath.closeSubpath();
    }
    // The points handed on, and the painter's walk of the rows.
    drawingWork += static_cast<long long>(at) + rowsPainted(p, drawsFigures(p), fillPath);
    p.setPen(Qt::NoPen);
    p.setBrush(qbrush(dc.brush_));
    p.drawPath(fillPath);
}

template <class Runs>
void DC::Impl::fillCut(const DC& dc, QPainter& p, const QRect& area, Runs&& runs)
{
    const QRect reach = visibleArea(dc) & area;
    if (reach.isEmpty())
        return;
    const int rop2 = dc.mixAsCopy_ ? R2_COPYPEN : dc.rop2_;
    // A clip held in chunks is a region of its rectangles near the figure
    // here (paintFigure()).
    const QRegion& within = dc.region_->whole();
    if (dc.brush_.kind == Brush::Kind::Solid) {
        // The painter draws on the context's own image (paintCut()).
        auto* const image = static_cast<QImage*>(p.device());
        uchar* const bits = image->bits();
        const qsizetype stride = image->bytesPerLine();
        const bool large = image->sizeInBytes() >= kStreamedImageBytes;
        const BitMix mix(rop2, toQColor(dc.brush_.colour).rgb());
        RegionRows clip(within);
        // The parts of a run within the clip, mixed a few dozen at a time
        // (and counted once a run).
        constexpr int kParts = 64;
        PixelRun parts[kParts];
        runs(reach, [&](int y, int from, int to) {
            auto* const line = reinterpret_cast<QRgb*>(bits + y * stride);
            const std::span<const QRect> rects = clip.within(y, from, to);
            long long work = 0;
            for (std::size_t i = 0; i < rects.size(); i += kParts) {
                const std::size_t n = std::min(rects.size() - i, std::size_t{kParts});
                for (std::size_t k = 0; k < n; ++k) {
                    const int a = std::max(rects[i + k].left(), from);
                    const int b = std::min(rects[i + k].right() + 1, to);
                    work += 1 + (b - a) / 64;
                    parts[k] = {a, b};
                }
                mixSameRuns(line, std::span(parts, n), mix, large);
            }
            drawingWork += work;
        });
        fenceStreams();
        return;
    }
    MaskMixer mixer(p, qbrush(dc.brush_), p.background(), &*dc.image_, false, rop2);
    const int bandRows = CoverageMask::bandRows(reach.width());
    for (int top = reach.top(); top <= reach.bottom(); top += bandRows) {
        CoverageMask mask(
            QRect(reach.left(), top, reach.width(), std::min(bandRows, reach.bottom() - top + 1)));
        if (!runs(mask.band(), [&](int y, int from, int to) {
                mask.markInside(y, from, to, CoverageMask::kInk);
            }))
            return;
        mixer.mix(mask, &within);
    }
}

void DC::Impl::fillRingsCut(const DC& dc, QPainter& p, std::span<const QPoint> pts,
                            std::span<const int> counts, const QRect& bounds)
{
    const bool winding = dc.polyFillMode_ == WINDING;
    fillCut(dc, p, bounds, [&](const QRect& band, FunctionRef<void(int, int, int)> run) {
        if (polygonRows(band, pts, counts, winding, run))
            return true;
        // Points beyond the reach of the row walk: the painter fills the
        // rings within the region, in parts as it takes them.
        drawWithin(p, *dc.region_, [&](QPainter& q) { fillRingsPainted(dc, q, pts, counts); });
        return false;
    });
}

void DC::rectangle(int x1, int y1, int x2, int y2)
{
    if (recorder_) {
        recorder_->rectangle(*this, x1, y1, x2, y2);
        return;
    }
    const QRect r = deviceRect(x1, y1, x2, y2);
    if (r.isEmpty())
        return;
    const int w = Impl::widthOf(pen_);
    std::optional<decltype(Impl::outlineOnly(*this, 0.0))> outline;
    if (brush_.kind == Brush::Kind::Null)
        outline.emplace(Impl::outlineOnly(*this, 2.0 * (double(r.width()) + r.height())));
    // Without a pen the figure is one pixel smaller to the right and bottom.
    if (Impl::isNull(pen_) && narrowing_ &&
        fillCutToNarrowing({QPolygonF(QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1))},
                           brush_, false, r.adjusted(-w, -w, w, w), true))
        return;
    paintFigure(r.adjusted(-w, -w, w, w), true, [&](QPainter& p, Road road) {
        if (road == Road::CutToRegion)
            Impl::rectangleCut(*this, p, r);
        else
            Impl::rectanglePainted(*this, p, r);
    });
}

void DC::Impl::rectanglePainted(const DC& dc, QPainter& p, const QRect& r)
{
    const Pen& pen = dc.pen_;
    const int w = widthOf(pen);
    const bool nullPen = isNull(pen);
    const QBrush brush = qbrush(dc.brush_);
    if (nullPen) {
        // Without a pen the figure is one pixel smaller to the right and bottom.
        p.fillRect(r.adjusted(0, 0, -1, -1), brush);
        return;
    }
    if (isOnePixel(pen)) {
        if (r.width() > 2 && r.height() > 2)
            p.fillRect(r.adjusted(1, 1, -1, -1), brush);
        const QPoint tl = r.topLeft(), br = r.bottomRight(); // inclusive corners
        std::vector<QPoint> loop{tl, {br.x(), tl.y()}, br, {tl.x(), br.y()}};
        if (r.width() == 1 || r.height() == 1) {
            // Degenerate: a line of pixels, drawn once (only its part
            // on the surface is listed).
            const QRect line = dc.visiblePart(r);
            QPolygon pts;
            for (int yy = line.top(); yy <= line.bottom(); ++yy)
                for (int xx = line.left(); xx <= line.right(); ++xx)
                    pts << QPoint(xx, yy);
            p.setPen(QPen(toQColor(pen.colour), 1));
            p.drawPoints(pts);
            return;
        }
        strokePolyline(dc, p, Road::Painter, loop, true);
        return;
    }
    // A wide pen is centred on the outline of the inclusive rectangle.
    const QRectF outline(r.left() + 0.5, r.top() + 0.5, r.width() - 1, r.height() - 1);
    const int half = w / 2;
    const QRect inner = r.adjusted(half + 1, half + 1, -(half + 1), -(half + 1));
    if (inner.isValid())
        p.fillRect(inner, brush);
    QPen q = qpenOn(dc);
    if (!isGeometric(pen))
        q.setStyle(Qt::SolidLine);
    const QRect visible = visibleArea(dc);
    // A dashed rectangle is dashed by strokeCut().
    const bool near = goesWhole(p, visible, r, [&] { return dashedHere(dc, q); });
    if (near && w > kMostQtPenWidth) {
        QPainterPath path;
        path.addRect(outline);
        strokePath(dc, p, q, path);
        return;
    }
    p.setPen(q);
    p.setBrush(Qt::NoBrush);
    if (near) {
        p.drawRect(outline);
        return;
    }
    // A rectangle reaching far beyond the surface: its outline cut to it.
    const QPolygonF corners{outline.topLeft(), outline.topRight(), outline.bottomRight(),
                            outline.bottomLeft()};
    strokeCut(dc, p, Road::Painter, q, corners, true);
}

void DC::Impl::rectangleCut(const DC& dc, QPainter& p, const QRect& r)
{
    // Without a pen the figure is one pixel smaller to the right and
    // bottom; a one-pixel pen's outline is its outer ring of pixels; a wide
    // pen is centred on the outline of the inclusive rectangle, the inside
    // filled within it.
    const bool nullPen = isNull(dc.pen_);
    const bool thin = walksPixels(dc, Road::CutToRegion);
    const int half = widthOf(dc.pen_) / 2;
    const QRect inside = nullPen ? r.adjusted(0, 0, -1, -1)
                         : thin  ? r.adjusted(1, 1, -1, -1)
                                 : r.adjusted(half + 1, half + 1, -(half + 1), -(half + 1));
    if (dc.brush_.kind != Brush::Kind::Null && inside.isValid())
        fillCut(dc, p, inside, [&](const QRect& band, FunctionRef<void(int, int, int)> run) {
            const QRect rows = band & inside;
            for (int y = rows.top(); y <= rows.bottom(); ++y)
                run(y, rows.left(), rows.right() + 1);
            return true;
        });
    if (nullPen)
        return;
    const QPoint tl = r.topLeft(), br = r.bottomRight(); // inclusive corners
    if (thin && (r.width() == 1 || r.height() == 1)) {
        // Degenerate: a line of pixels, each once, to the pixel after the
        // last.
        const QPoint ends[] = {tl, r.width() == 1 ? br + QPoint(0, 1) : br + QPoint(1, 0)};
        strokePolyline(dc, p, Road::CutToRegion, ends, false);
        return;
    }
    if (thin) {
        const QPoint loop[] = {tl, {br.x(), tl.y()}, br, {tl.x(), br.y()}};
        strokePolyline(dc, p, Road::CutToRegion, loop, true);
        return;
    }
    QPen q = qpenOn(dc);
    if (!isGeometric(dc.pen_))
        q.setStyle(Qt::SolidLine);
    const QRectF outline(r.left() + 0.5, r.top() + 0.5, r.width() - 1, r.height() - 1);
    const QPolygonF corners{outline.topLeft(), outline.topRight(), outline.bottomRight(),
                            outline.bottomLeft()};
    strokeCut(dc, p, Road::CutToRegion, q, corners, true);
}

namespace {

// Path of an ellipse inscribed in a device box (inclusive pixel centres).
QRectF ellipseBox(const QRect& r)
{
    return QRectF(r.left() + 0.5, r.top() + 0.5, std::max(0, r.width() - 1),
                  std::max(0, r.height() - 1));
}

double radialAngle(const QRectF& box, QPoint devicePoint)
{
    const QPointF c = box.center();
    const double dx = devicePoint.x() + 0.5 - c.x();
    const double dy = c.y() - (devicePoint.y() + 0.5);
    if (dx == 0.0 && dy == 0.0)
        return 0.0;
    return std::atan2(dy, dx) * 180.0 / 3.14159265358979323846;
}

// The tightest turn of a path's curves: the smallest radius of curvature in
// device units, |B'|^3 / |B' x B''|, sampled along each cubic piece at its
// ends and evenly between them (the quarters of an ellipse turn tightest at
// their ends). Infinite for a path of straight lines; 0 where a curve stops
// and turns back (a cusp).
double tightestTurn(const QPainterPath& path)
{
    constexpr int kSamples = 8;
    double tightest = std::numeric_limits<double>::infinity();
    for (int i = 1; i + 2 < path.elementCount(); ++i) {
        if (path.elementAt(i).type != QPainterPath::CurveToElement)
            continue;
        const QPointF p0 = path.elementAt(i - 1), p1 = path.elementAt(i),
                      p2 = path.elementAt(i + 1), p3 = path.elementAt(i + 2);
        for (int k = 0; k <= kSamples; ++k) {
            const double t = double(k) / kSamples, u = 1.0 - t;
            const QPointF d1 =
                3.0 * (u * u * (p1 - p0) + 2.0 * u * t * (p2 - p1) + t * t * (p3 - p2));
            const QPointF d2 = 6.0 * (u * (p2 - 2.0 * p1 + p0) + t * (p3 - 2.0 * p2 + p1));
            const double speed = std::hypot(d1.x(), d1.y());
            const double cross = std::abs(d1.x() * d2.y() - d1.y() * d2.x());
            if (speed == 0.0)
                tightest = 0.0;
            else if (cross > 0.0)
                tightest = std::min(tightest, speed * speed * speed / cross);
        }
        i += 2;
    }
    return tightest;
}

} // namespace

void DC::Impl::fillCurveCut(const DC& dc, QPainter& p, const QPolygonF& ring, bool winding)
{
    const std::span<const QPointF> points(ring.constData(), std::size_t(ring.size()));
    std::vector<RowSpan> rows;
    fillCut(dc, p, ring.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1),
            [&](const QRect& band, FunctionRef<void(int, int, int)> run) {
                long long walked = 0;
                const bool made = ringRows(band, points, winding, rows, &walked);
                // The walk (the points, the crossings and their sort in each
                // row) and the runs handed on.
                drawingWork += walked + std::ssize(rows);
                if (!made) {
                    // Points beyond the reach of the row walk: the painter
                    // fills the ring within the region, in parts as it
                    // takes them.
                    drawWithin(p, *dc.region_, [&](QPainter& q) {
                        QPainterPath inside;
                        inside.setFillRule(winding ? Qt::WindingFill : Qt::OddEvenFill);
                        inside.addPolygon(ring);
                        drawingWork += rowsPainted(q, drawsFigures(q), inside);
                        q.setPen(Qt::NoPen);
                        q.setBrush(qbrush(dc.brush_));
                        q.drawPath(inside);
                    });
                    return false;
                }
                for (const RowSpan& r : rows)
                    run(r.row, r.from, r.to);
                return true;
            });
}

void DC::Impl::strokeAndFillCut(const DC& dc, QPainter& p, const QPainterPath& path, bool fill,
                                const QRect& bounds)
{
    const bool inside = fill && dc.brush_.kind != Brush::Kind::Null;
    const QList<QPolygonF> parts = path.toSubpathPolygons();
    drawingWork += std::ssize(parts);
    if (inside && parts.size() == 1) {
        fillCurveCut(dc, p, parts.front(), path.fillRule() == Qt::WindingFill);
    } else if (inside && parts.size() > 1) {
        // An inside of several rings: the painter fills it by the fill rule
        // over all of them, within the region's rows they reach (in parts,
        // as the painter takes them).
        const QRegion near = regionWithin(*dc.region_, bounds & visibleArea(dc));
        drawWithin(p, near, [&](QPainter& q) {
            drawingWork += rowsPainted(q, drawsFigures(q), path);
            q.setPen(Qt::NoPen);
            q.setBrush(qbrush(dc.brush_));
            q.drawPath(path);
        });
        p.setClipping(false);
    }
    if (isNull(dc.pen_))
        return;
    if (walksPixels(dc, Road::CutToRegion)) {
        strokeThinCurve(dc, p, Road::CutToRegion, path);
        return;
    }
    // A wide pen's outline as the pen's pieces along the flattened
    // points, marked and mixed as a wide polyline's are.
    QPen q = qpenOn(dc);
    if (!isGeometric(dc.pen_))
        q.setStyle(Qt::SolidLine);
    for (QPolygonF part : parts) {
        const bool closed = part.size() > 2 && part.isClosed();
        if (closed)
            part.removeLast();
        strokeCut(dc, p, Road::CutToRegion, q, part, closed);
    }
}

void DC::strokeAndFill(const QPainterPath& path, bool fill, const QRect& bounds)
{
    std::optional<decltype(Impl::outlineOnly(*this, 0.0))> outline;
    std::optional<decltype(Impl::penLaidOverFill(*this, 0.0))> pen;
    std::optional<decltype(Impl::fillsByRows(0.0))> byRows;
    const auto laidOfPath = [&] {
        double laid = 0.0;
        for (const QPolygonF& part : path.toSubpathPolygons())
            laid += Impl::laidOf(*this, std::span<const QPointF>(part.constData(), part.size()),
                                 part.isClosed());
        return laid;
    };
    if (!fill || brush_.kind == Brush::Kind::Null) {
        outline.emplace(Impl::outlineOnly(*this, path.length(), laidOfPath()));
    } else if (!writesFigures()) {
        if (!Impl::isNull(pen_))
            pen.emplace(Impl::penLaidOverFill(*this, laidOfPath()));
        // The inside walked by rows: held to its outline (curves by their
        // control points), each point looked at once.
        Impl::HeldOutline held(Impl::visibleArea(*this));
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            if (e.isMoveTo())
                held.moveTo(e);
            else
                held.lineTo(e);
        }
        held.close();
        drawingWork += path.elementCount();
        byRows.emplace(Impl::fillsByRows(held.rows()));
    }
    const int w = Impl::widthOf(pen_);
    paintFigure(bounds.adjusted(-w, -w, w, w), true, [&](QPainter& p, Road road) {
        if (road == Road::CutToRegion)
            Impl::strokeAndFillCut(*this, p, path, fill, bounds.adjusted(-w, -w, w, w));
        else
            Impl::strokeAndFillPainted(*this, p, path, fill, bounds);
    });
}

void DC::Impl::strokeAndFillPainted(const DC& dc, QPainter& p, const QPainterPath& path, bool fill,
                                    const QRect& bounds)
{
    const Pen& pen = dc.pen_;
    const int w = widthOf(pen);
    QPen q = qpenOn(dc);
    if (q.style() != Qt::NoPen && !isGeometric(pen) && w > 1)
        q.setStyle(Qt::SolidLine);
    if (q.style() != Qt::NoPen && !isGeometric(pen) && w <= 1) {
        if (const auto pattern = qtDashPattern(pen, 1); !pattern.isEmpty())
            q.setDashPattern(pattern);
    }
    const QBrush brush = fill ? qbrush(dc.brush_) : QBrush(Qt::NoBrush);
    const QRect visible = visibleArea(dc);
    const bool near = goesWhole(p, visible, bounds, [&] { return dashedHere(dc, q); });
    // A pen wider than a curve's turn folds the curve's inner edge over
    // itself, and the painter's stroke leaves the fold open (a circle
    // under a pen wider than it gets a hole in the middle). Such a
    // figure's outline is stroked as the polygon it flattens to, whose
    // joins close the inside as a polygon's do.
    const bool folds = q.style() != Qt::NoPen && w > 1 && w / 2.0 > tightestTurn(path);
    // A one-pixel outline on a surface of pixels is walked as the
    // painter walks it, its dashes counted in pixels (below).
    const bool walked = q.style() != Qt::NoPen && (isOnePixel(pen) || walksTexturedDashes(dc, p)) &&
                        !drawsFigures(p);
    if (near && !folds && !walked) {
        if (fill)
            drawingWork += rowsPainted(p, drawsFigures(p), path);
        if (w > kMostQtPenWidth) {
            if (fill) {
                p.setPen(Qt::NoPen);
                p.setBrush(brush);
                p.drawPath(path);
            }
            strokePath(dc, p, q, path);
            return;
        }
        p.setPen(q);
        p.setBrush(brush);
        p.drawPath(path);
        return;
    }
    // A figure reaching far beyond the surface (or of many dashes):
    // cut into lines, its inside cut to the surface and its outline to
    // what the pen can bring onto it. A folding figure near the surface
    // is filled whole, its outline stroked the same way.
    const QList<QPolygonF> parts = path.toSubpathPolygons();
    if (fill && near) {
        drawingWork += rowsPainted(p, drawsFigures(p), path);
        p.setPen(Qt::NoPen);
        p.setBrush(brush);
        p.drawPath(path);
    } else if (fill) {
        QPainterPath inside;
        inside.setFillRule(path.fillRule());
        const QRectF box = QRectF(visible).adjusted(-2, -2, 2, 2);
        for (const QPolygonF& part : parts) {
            const QPolygonF cut = cutRing(part, box);
            drawingWork += cut.size();
            if (cut.size() >= 3) {
                inside.addPolygon(cut);
                inside.closeSubpath();
            }
        }
        drawingWork += rowsPainted(p, drawsFigures(p), inside);
        p.setPen(Qt::NoPen);
        p.setBrush(brush);
        p.drawPath(inside);
    }
    if (q.style() == Qt::NoPen)
        return;
    if (walked) {
        strokeThinCurve(dc, p, Road::Painter, path);
        return;
    }
    p.setBrush(Qt::NoBrush);
    for (QPolygonF part : parts) {
        const bool closed = part.size() > 2 && part.isClosed();
        if (closed)
            part.removeLast();
        strokeCut(dc, p, Road::Painter, q, part, closed);
    }
}

void DC::ellipse(int x1, int y1, int x2, int y2)
{
    if (recorder_) {
        recorder_->ellipse(*this, x1, y1, x2, y2);
        return;
    }
    const QRect r = deviceRect(x1, y1, x2, y2);
    if (r.isEmpty())
        return;
    QPainterPath path;
    path.addEllipse(ellipseBox(r));
    strokeAndFill(path, true, r);
}

void DC::roundRect(int x1, int y1, int x2, int y2, int cornerW, int cornerH)
{
    if (recorder_) {
        recorder_->roundRect(*this, x1, y1, x2, y2, cornerW, cornerH);
        return;
    }
    const QRect r = deviceRect(x1, y1, x2, y2);
    if (r.isEmpty())
        return;
    QPainterPath path;
    path.addRoundedRect(ellipseBox(r), std::abs(cornerW) / 2.0, std::abs(cornerH) / 2.0);
    strokeAndFill(path, true, r);
}

namespace {

QPainterPath arcPath(const QRectF& box, double a1, double a2, DCRecorder::ArcKind kind)
{
    double sweep = std::fmod(a2 - a1, 360.0);
    if (sweep <= 0.0)
        sweep += 360.0;
    QPainterPath path;
    if (kind == DCRecorder::ArcKind::Pie) {
        path.moveTo(box.center());
        path.arcTo(box, a1, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(box, a1);
        path.arcTo(box, a1, sweep);
        if (kind == DCRecorder::ArcKind::Chord)
            path.closeSubpath();
    }
    return path;
}

} // namespace

void DC::arcFigure(DCRecorder::ArcKind kind, int x1, int y1, int x2, int y2, int sx, int sy, int ex,
                   int ey)
{
    if (recorder_) {
        recorder_->arc(*this, kind, x1, y1, x2, y2, sx, sy, ex, ey);
        return;
    }
    const QRect r = deviceRect(x1, y1, x2, y2);
    if (r.isEmpty())
        return;
    const QRectF box = ellipseBox(r);
    strokeAndFill(
        arcPath(box, radialAngle(box, toDevice(sx, sy)), radialAngle(box, toDevice(ex, ey)), kind),
        kind != DCRecorder::ArcKind::Arc, r);
}

void DC::arc(int x1, int y1, int x2, int y2, int sx, int sy, int ex, int ey)
{
    arcFigure(DCRecorder::ArcKind::Arc, x1, y1, x2, y2, sx, sy, ex, ey);
}

void DC::chord(int x1, int y1, int x2, int y2, int sx, int sy, int ex, int ey)
{
    arcFigure(DCRecorder::ArcKind::Chord, x1, y1, x2, y2, sx, sy, ex, ey);
}

void DC::pie(int x1, int y1, int x2, int y2, int sx, int sy, int ex, int ey)
{
    arcFigure(DCRecorder::ArcKind::Pie, x1, y1, x2, y2, sx, sy, ex, ey);
}

void DC::polygon(std::span<const QPoint> points)
{
    if (recorder_) {
        recorder_->polygon(*this, points);
        return;
    }
    if (points.empty())
        return;
    QPolygon dev;
    for (const QPoint& pt : points)
        dev << toDevice(pt.x(), pt.y());
    const QRect bounds = dev.boundingRect();
    const int count = static_cast<int>(dev.size());
    std::optional<decltype(Impl::outlineOnly(*this, 0.0))> outline;
    std::optional<decltype(Impl::penLaidOverFill(*this, 0.0))> pen;
    std::optional<decltype(Impl::fillsByRows(0.0))> byRows;
    if (brush_.kind == Brush::Kind::Null) {
        outline.emplace(Impl::outlineOnly(*this, {dev.constData(), std::size_t(dev.size())}, true));
    } else if (!writesFigures()) {
        if (!Impl::isNull(pen_))
            pen.emplace(Impl::penLaidOverFill(
                *this, Impl::laidOf(*this, std::span(dev.constData(), dev.size()), true)));
        // The inside walked by rows: held to its outline too.
        Impl::HeldOutline held(Impl::visibleArea(*this));
        held.ring(std::span<const QPoint>(dev.constData(), dev.size()));
        drawingWork += dev.size();
        byRows.emplace(Impl::fillsByRows(held.rows()));
    }
    if (Impl::writePolygons(*this, std::span(dev.constData(), dev.size()), std::span(&count, 1),
                            bounds))
        return;
    const int w = Impl::widthOf(pen_);
    if (Impl::isNull(pen_) && narrowing_ &&
        fillCutToNarrowing({QPolygonF(dev).translated(0.5, 0.5)}, brush_, polyFillMode_ == WINDING,
                           bounds.adjusted(-w, -w, w, w), true))
        return;
    paintFigure(bounds.adjusted(-w, -w, w, w), true, [&](QPainter& p, Road road) {
        if (brush_.kind != Brush::Kind::Null)
            Impl::fillRings(*this, p, road, std::span(dev.constData(), dev.size()),
                            std::span(&count, 1), bounds);
        Impl::strokePolyline(*this, p, road, std::span(dev.constData(), dev.size()), true);
    });
}

void DC::polyPolygon(std::span<const QPoint> points, std::span<const int> counts)
{
    std::size_t total = 0;
    for (int c : counts) {
        if (c < 0)
            return;
        total += static_cast<std::size_t>(c);
    }
    if (total == 0 || total > points.size())
        return;
    if (recorder_) {
        recorder_->polyPolygon(*this, points.first(total), counts);
        return;
    }
    std::vector<QPoint> dev;
    dev.reserve(total);
    for (const QPoint& pt : points.first(total))
        dev.push_back(toDevice(pt.x(), pt.y()));
    QRect bounds;
    if (!dev.empty()) {
        const auto [left, right] = std::minmax_element(
            dev.begin(), dev.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
        const auto [top, bottom] = std::minmax_element(
            dev.begin(), dev.end(), [](QPoint a, QPoint b) { return a.y() < b.y(); });
        bounds = QRect(QPoint(left->x(), top->y()), QPoint(right->x(), bottom->y()));
    }
    std::vector<std::span<const QPoint>> parts;
    std::size_t at = 0;
    double length = 0.0;
    for (int c : counts) {
        parts.push_back(std::span(dev).subspan(at, static_cast<std::size_t>(c)));
        length += Impl::lengthOf(parts.back(), true);
        at += static_cast<std::size_t>(c);
    }
    std::optional<decltype(Impl::outlineOnly(*this, 0.0))> outline;
    std::optional<decltype(Impl::penLaidOverFill(*this, 0.0))> pen;
    std::optional<decltype(Impl::fillsByRows(0.0))> byRows;
    const auto laidOfParts = [&] {
        double laid = 0.0;
        for (const auto& part : parts)
            laid += Impl::laidOf(*this, part, true);
        return laid;
    };
    if (brush_.kind == Brush::Kind::Null) {
        outline.emplace(Impl::outlineOnly(*this, length, laidOfParts()));
    } else if (!writesFigures()) {
        if (!Impl::isNull(pen_))
            pen.emplace(Impl::penLaidOverFill(*this, laidOfParts()));
        // The inside walked by rows: held to the outline of its rings too.
        Impl::HeldOutline held(Impl::visibleArea(*this));
        for (const auto& part : parts)
            held.ring(part);
        drawingWork += std::ssize(dev);
        byRows.emplace(Impl::fillsByRows(held.rows()));
    }
    if (Impl::writePolygons(*this, dev, counts, bounds))
        return;
    const int w = Impl::widthOf(pen_);
    if (Impl::isNull(pen_) && narrowing_) {
        QList<QPolygonF> rings;
        for (const auto& part : parts)
            rings.push_back(
                QPolygonF(QList<QPoint>(part.begin(), part.end())).translated(0.5, 0.5));
        if (fillCutToNarrowing(rings, brush_, polyFillMode_ == WINDING,
                               bounds.adjusted(-w, -w, w, w), true))
            return;
    }
    paintFigure(bounds.adjusted(-w, -w, w, w), true, [&](QPainter& p, Road road) {
        if (brush_.kind != Brush::Kind::Null)
            Impl::fillRings(*this, p, road, dev, counts, bounds);
        for (const auto& part : parts)
            Impl::strokePolyline(*this, p, road, part, true);
    });
}

void DC::polyBezier(std::span<const QPoint> points, bool closeAndFill)
{
    polyBezier(std::vector<QPointF>(points.begin(), points.end()), closeAndFill);
}

void DC::polyBezier(std::span<const QPointF> points, bool closeAndFill)
{
    if (points.size() < 4)
        return;
    const std::size_t n = points.size() - (points.size() - 1) % 3;
    if (recorder_) {
        recorder_->polyBezier(*this, points.first(n), closeAndFill);
        return;
    }
    QPainterPath path;
    QRect bounds;
    auto dev = [&](std::size_t i) {
        const QPointF d = toDevice(points[i]);
        bounds |= QRectF(d, QSizeF(1, 1)).toAlignedRect();
        return d + QPointF(0.5, 0.5);
    };
    path.moveTo(dev(0));
    for (std::size_t i = 1; i + 2 < n; i += 3) {
        const QPointF c1 = dev(i), c2 = dev(i + 1), end = dev(i + 2);
        path.cubicTo(c1, c2, end);
    }
    if (closeAndFill) {
        path.closeSubpath();
        path.setFillRule(polyFillMode_ == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    }
    strokeAndFill(path, closeAndFill, bounds);
}

} // namespace fw
