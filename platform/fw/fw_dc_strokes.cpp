#include "platform/fw/fw_coverage.h"
#include "platform/fw/fw_dashes.h"
#include "platform/fw/fw_dashpieces.h"
#include "platform/fw/fw_dc_impl.h"
#include "platform/fw/fw_maskmixer.h"

#include <QLineF>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

// Wide strokes: cut to what the pen can bring into the visible area. On a
// surface of pixels a dashed stroke is made here: its dashes (and the
// gaps of an opaque background) as convex pieces marked in a coverage
// mask, band by band, and the mask mixed into the surface once per pixel.

namespace fw {

namespace {

// The box a wide stroke of q is cut to for a visible area: widened by all
// that the pen can bring around the figure, and at least by kPainterReach,
// so that a figure near the surface goes to the painter whole (a cut moves
// the painter's rounding of the edges a little).
QRectF strokeBox(const QRect& visible, const QPen& q, double width)
{
    const double margin = std::max(penReach(width, q.miterLimit()), double(kPainterReach));
    return QRectF(visible).adjusted(-margin, -margin, margin, margin);
}

// The sum of a Qt dash pattern (in units of the pen's width).
double dashPeriod(const QPen& q)
{
    double period = 0.0;
    for (qreal d : q.dashPattern())
        period += d;
    return period > 0.0 ? period : 1.0;
}

} // namespace

void DC::Impl::strokeCut(const DC& dc, QPainter& p, QPen q, const QPolygonF& pts, bool closed)
{
    const bool dashed = q.style() == Qt::CustomDashLine;
    const double width = widthOf(dc.pen_);
    const QRect visible = visibleArea(dc);
    const std::vector<StrokeRun> runs =
        strokeRuns(pts, closed, dashed, strokeBox(visible, q, width));
    // A pen one pixel wide draws a one-pixel line, which the painter walks
    // pixel by pixel inside the surface, counting the dashes in steps along
    // the line; as a band of pieces it would ink other pixels (a band one
    // pixel wide inks two pixels of a column here and one there) and
    // measure its dashes by their length, not their steps.
    // On the road that cuts a figure to the clip region a solid stroke is
    // one long dash.
    if ((dashed || dc.cutToRegion_) && !drawsFigures(p) && width > 1) {
        strokeDashes(dc, p, q, runs, pts.boundingRect());
        return;
    }
    if (dashed && width > 1 && !dashesGoAsPath(dc, q)) {
        strokeDashesAsPicture(dc, p, q, runs, pts.boundingRect());
        return;
    }
    for (const StrokeRun& run : runs) {
        drawingWork += run.points.size();
        if (dashed)
            q.setDashOffset(std::fmod(run.offset / width, dashPeriod(q)));
        strokePath(dc, p, q, pathOf(run));
    }
}

QList<qreal> DC::Impl::dashPixels(const DC& dc, const QPen& q)
{
    QList<qreal> pattern = q.dashPattern();
    for (qreal& d : pattern)
        d *= widthOf(dc.pen_);
    return pattern;
}

bool DC::Impl::dashedHere(const DC& dc, const QPen& q)
{
    return q.style() == Qt::CustomDashLine && DashRuler(dashPixels(dc, q), 0.0).valid() &&
           !(dc.writesFigures() && dashesGoAsPath(dc, q));
}

void DC::Impl::strokeDashes(const DC& dc, QPainter& p, const QPen& q,
                            std::span<const StrokeRun> runs, const QRectF& bounds)
{
    const double width = widthOf(dc.pen_);
    const PenShape shape{width / 2.0, q.capStyle(), q.joinStyle(), q.miterLimit()};
    const double reachBy = penReach(width, q.miterLimit());
    const QRect reach =
        visibleArea(dc) & bounds.adjusted(-reachBy, -reachBy, reachBy, reachBy).toAlignedRect();
    if (reach.isEmpty() || runs.empty())
        return;
    const QList<qreal> pattern = dashPixels(dc, q);
    // A solid stroke has no gaps to take the background.
    const bool opaque = p.backgroundMode() == Qt::OpaqueMode && DashRuler(pattern, 0.0).valid();
    const bool flat = shape.cap == Qt::FlatCap;
    std::vector<RunLayout> layouts(runs.begin(), runs.end());
    // The runs stroked solid in every band (beneath the dashes of an opaque
    // background, or for a pattern of no dashes): the pieces of a figure
    // laid over itself found once, to be marked once.
    std::vector<RepeatedPieces> repeats;
    if (opaque || !DashRuler(pattern, 0.0).valid()) {
        repeats.reserve(runs.size());
        for (const StrokeRun& run : runs)
            repeats.emplace_back(
                std::span<const QPointF>(run.points.constData(), std::size_t(run.points.size())));
    }
    MaskMixer mixer(p, q.brush(), p.background(), dc.image_ ? &*dc.image_ : nullptr,
                    dc.drawBand_.has_value(), dc.mixAsCopy_ ? R2_COPYPEN : dc.rop2_);
    const QRegion* clip = dc.region_ ? &*dc.region_ : nullptr;

    // A flat end inks the pixels whose centres lie from a dash's left
    // (upper) end on and before its right (lower) end. Each end is moved a
    // little up and left, so that a centre on it falls that way whatever the
    // rounding of the fill. An end is held to [lo, hi] along the run: a
    // dash running on through a corner keeps its ends on their side of it,
    // which moved past it would turn the dash back on itself there (the
    // join of that turn inking half a pen's disc).
    // u: the direction of segment k.
    const auto endAt = [&](const RunLayout& layout, std::size_t k, QPointF u, double s, double lo,
                           double hi) {
        const double on = std::clamp(s, layout.along[k], layout.along[k + 1]);
        const double moved = std::clamp(on - (flat ? kFlatEndTie * (u.x() + u.y()) : 0.0), lo, hi);
        return layout.v[qsizetype(k)] + (moved - layout.along[k]) * u;
    };
    std::vector<QPointF> dash;
    // A segment whose ring (segmentRing()) the mask holds has its dashes
    // passed over without a look at each: every dash along that segment
    // alone lies within it. Asked for a thin pen, whose ring crosses few
    // columns and whose dashes are many. A figure whose rings go on not
    // being held (laid over itself along other dashes, not along its own
    // lines) is asked less and less often: after n misses in a row, once in
    // 2^n segments, down to once in 64.
    const double segmentReach = dashReach(shape);
    const bool askSegments = 2.0 * segmentReach <= double(CoverageMask::kNarrowest);
    constexpr int kMostMisses = 6;
    const int bandRows = CoverageMask::bandRows(reach.width());
    for (int top = reach.top(); top <= reach.bottom(); top += bandRows) {
        CoverageMask mask(
            QRect(reach.left(), top, reach.width(), std::min(bandRows, reach.bottom() - top + 1)));
        const QRectF area(mask.band());
        const QRectF near = area.adjusted(-2.0, -2.0, 2.0, 2.0);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const RunLayout& layout = layouts[i];
            if (layout.v.size() < 2)
                continue;
            // The segment asked last, and whether the mask held its ring;
            // the rings not held one after the other, and the segments to
            // pass before asking again.
            std::size_t asked = SIZE_MAX;
            bool segmentHeld = false;
            int misses = 0, pass = 0;
            const std::span<const QPointF> points(runs[i].points.constData(),
                                                  std::size_t(runs[i].points.size()));
            const auto markAs = [&](std::uint8_t kind) {
                return [&mask, kind](std::span<const QPointF> piece) { mask.mark(piece, kind); };
            };
            // The gaps take the background: the run solid beneath the
            // dashes, each pixel mixed once with what covers it.
            if (opaque)
                strokePieces(points, runs[i].closed, shape, layout.direction(0), near,
                             markAs(CoverageMask::kGap), &repeats[i]);
            const DashRuler ruler(pattern, runs[i].offset);
            if (!ruler.valid()) {
                strokePieces(points, runs[i].closed, shape, layout.direction(0), near,
                             markAs(CoverageMask::kInk), &repeats[i]);
                continue;
            }
            dashesNear(
                layout, ruler, area, shape.half + 2.0, penReach(width, q.miterLimit()) / 2.0 + 1.0,
                flat, [&](double a, double b, std::size_t k) {
                    const QPointF along = layout.direction(k);
                    const double far = std::numeric_limits<double>::infinity();
                    if (k + 1 >= layout.segments() || layout.along[k + 1] >= b) {
                        if (askSegments && k != asked) {
                            asked = k;
                            segmentHeld = false;
                            // A segment of no length has no direction to lay
                            // a ring along.
                            if (pass > 0) {
                                --pass;
                            } else if (along != QPointF()) {
                                const auto ring =
                                    segmentRing(layout.v[qsizetype(k)], layout.v[qsizetype(k + 1)],
                                                along, segmentReach);
                                segmentHeld = mask.holdsPiece(ring, CoverageMask::kInk);
                                misses = segmentHeld ? 0 : std::min(misses + 1, kMostMisses);
                                pass = (1 << misses) - 1;
                            }
                        }
                        if (segmentHeld)
                            return;
                        const QPointF from = endAt(layout, k, along, a, -far, far);
                        const QPointF to = endAt(layout, k, along, b, -far, far);
                        if (mask.holdsBox(dashBox(from, to, along, shape), CoverageMask::kInk))
                            return;
                        strokeDash(from, to, along, shape, near,
                                   [&mask](std::span<const QPointF> piece) {
                                       mask.markUnheld(piece, CoverageMask::kInk);
                                   });
                        return;
                    }
                    // A dash through corners: its ends stay on their side of them.
                    dash.assign(1, endAt(layout, k, along, a, -far, layout.along[k + 1]));
                    for (; k + 1 < layout.segments() && layout.along[k + 1] < b; ++k)
                        dash.push_back(layout.v[qsizetype(k + 1)]);
                    dash.push_back(endAt(layout, k, layout.direction(k), b, layout.along[k], far));
                    if (mask.holdsBox(cornerBox(dash, shape), CoverageMask::kInk))
                        return;
                    strokePieces(dash, false, shape, along, near, markAs(CoverageMask::kInk));
                });
        }
        mixer.mix(mask, clip);
    }
}

} // namespace fw
