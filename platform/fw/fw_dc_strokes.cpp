#include "platform/fw/fw_coverage.h"
#include "platform/fw/fw_dashes.h"
#include "platform/fw/fw_dashpieces.h"
#include "platform/fw/fw_dc_impl.h"
#include "platform/fw/fw_maskmix.h"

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

// Where a figure's marked pixels go: mixed straight into the context's own
// 32-bit image, each with one operation, when the painter draws on it as
// the context has it and pen and background are plain colours; else
// through the painter as fills of the runs of marked pixels.
class MaskMixer {
public:
    // own: the context's own image; inBand: p draws a band's layer of it.
    MaskMixer(QPainter& p, const QBrush& ink, const QBrush& gap, const QImage* own, bool inBand,
              int rop2)
        : p_(p), ink_(ink), gap_(gap), rop2_(rop2)
    {
        if (!own || ink.style() != Qt::SolidPattern || ink.color().alpha() != 255 ||
            gap.style() != Qt::SolidPattern || p.device()->devType() != QInternal::Image)
            return;
        auto* const image = static_cast<QImage*>(p.device());
        const QTransform& t = p.transform();
        if (image == own && t.isIdentity()) {
            image_ = image;
        } else if (inBand && t.type() == QTransform::TxTranslate && t.dx() == std::round(t.dx()) &&
                   t.dy() == std::round(t.dy())) {
            // A band's layer, moved to the band: copied into it, mixed with
            // the image afterwards.
            image_ = image;
            dx_ = int(t.dx()), dy_ = int(t.dy());
            rop2_ = R2_COPYPEN;
        }
        const QImage::Format f = image->format();
        if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 &&
            f != QImage::Format_ARGB32_Premultiplied)
            image_ = nullptr;
    }

    // Mixes the marks of mask inside clip (none: all of them) and clears it.
    void mix(CoverageMask& mask, const QRegion* clip)
    {
        if (image_) {
            const BitMix ink(rop2_, ink_.color().rgb()), gap(rop2_, gap_.color().rgb());
            if (takesPlainRoad()) {
                mixEach(mask, clip, ink, gap);
                return;
            }
            uchar* const bits = image_->bits();
            const qsizetype stride = image_->bytesPerLine();
            const bool large = image_->sizeInBytes() >= kStreamedImageBytes;
            mask.drain(
                clip,
                [&](int y, int from, int to, const std::uint8_t* marks, std::uint8_t with) {
                    auto* const line = reinterpret_cast<QRgb*>(bits + (y + dy_) * stride) + dx_;
                    // A marked pixel without ink takes the background; a
                    // stretch of marks among which some pixels have none
                    // keeps those.
                    if (!marks || (with & CoverageMask::kInk))
                        mixSame(line + from, to - from, with & CoverageMask::kInk ? ink : gap,
                                large);
                    else if (with)
                        mixRun(line + from, marks + from, to - from, ink, gap, large);
                    else
                        mixMarked(line + from, marks + from, to - from, ink, gap);
                },
                CoverageMask::Stretches::WithUnmarked);
            // The band's streamed lines ordered before whatever is drawn next.
            fenceStreams();
            return;
        }
        // Runs of one kind, a band of rows at a time, as the clip of a fill
        // (the runs of each row in order, as a region holds them).
        std::vector<QRect> runs[2];
        const auto fill = [&](int k) {
            if (runs[k].empty())
                return;
            QRegion region;
            region.setRects(runs[k].data(), static_cast<int>(runs[k].size()));
            drawingWork += static_cast<long long>(runs[k].size());
            p_.save();
            p_.setClipRegion(region, Qt::ReplaceClip);
            p_.fillRect(region.boundingRect(), k == 0 ? ink_ : gap_);
            p_.restore();
            runs[k].clear();
        };
        int lastRow = INT_MIN;
        mask.drain(clip,
                   [&](int y, int from, int to, const std::uint8_t* marks, std::uint8_t with) {
                       if (y != lastRow) {
                           for (int k = 0; k < 2; ++k)
                               if (runs[k].size() >= 4096)
                                   fill(k);
                           lastRow = y;
                       }
                       for (int x = from; x < to;) {
                           const auto kindAt = [&](int at) {
                               return ((marks ? marks[at] : 0) | with) & CoverageMask::kInk ? 0 : 1;
                           };
                           const int k = kindAt(x);
                           int end = x + 1;
                           while (end < to && kindAt(end) == k)
                               ++end;
                           // A run of the row going on where the last of its kind ended
                           // joins it.
                           if (!runs[k].empty() && runs[k].back().top() == y &&
                               runs[k].back().right() + 1 == x)
                               runs[k].back().setRight(end - 1);
                           else
                               runs[k].emplace_back(x, y, end - x, 1);
                           x = end;
                       }
                   });
        fill(0);
        fill(1);
    }

private:
    // The plain road: each marked pixel mixed on its own.
    void mixEach(CoverageMask& mask, const QRegion* clip, BitMix ink, BitMix gap)
    {
        mask.drain(
            clip, [&](int y, int from, int to, const std::uint8_t* marks, std::uint8_t with) {
                auto* const line = reinterpret_cast<QRgb*>(image_->scanLine(y + dy_)) + dx_;
                for (int x = from; x < to; ++x)
                    line[x] = ((marks ? marks[x] : 0) | with) & CoverageMask::kInk ? ink(line[x])
                                                                                   : gap(line[x]);
            });
    }

    QPainter& p_;
    QBrush ink_, gap_;
    int rop2_;
    QImage* image_ = nullptr;
    int dx_ = 0, dy_ = 0; // from device pixels to image_'s
};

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
    if (dashed && !drawsFigures(p) && width > 1) {
        strokeDashes(dc, p, q, runs, pts.boundingRect());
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
    return q.style() == Qt::CustomDashLine && DashRuler(dashPixels(dc, q), 0.0).valid();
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
    const bool opaque = p.backgroundMode() == Qt::OpaqueMode;
    const bool flat = shape.cap == Qt::FlatCap;
    const QList<qreal> pattern = dashPixels(dc, q);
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
    // The boxes a dash's pieces lie in, asked of the mask before they are
    // built: a flattened arc reaches kArcBulge of the pen's half width, and
    // the rounding of a point to 64ths takes it less than kHair more.
    // A dash from p to q along one segment (along its direction), as
    // strokeDash() builds it: both ends round (round caps), or the band's
    // corners (held out by square caps).
    const auto dashBox = [&](QPointF p, QPointF q, QPointF along) {
        double rx = kArcBulge * shape.half + kHair, ry = rx;
        if (shape.cap != Qt::RoundCap) {
            if (shape.cap == Qt::SquareCap)
                p -= shape.half * along, q += shape.half * along;
            rx = shape.half * std::abs(along.y()) + kHair;
            ry = shape.half * std::abs(along.x()) + kHair;
        }
        return QRectF(QPointF(std::min(p.x(), q.x()) - rx, std::min(p.y(), q.y()) - ry),
                      QPointF(std::max(p.x(), q.x()) + rx, std::max(p.y(), q.y()) + ry));
    };
    // A dash through corners, by its points: its caps and joins reach a
    // square cap's corner, or a mitred join's tip, from them at most.
    const bool mitred = shape.join == Qt::MiterJoin || shape.join == Qt::SvgMiterJoin;
    const double cornerReach =
        shape.half *
            std::max(shape.cap == Qt::SquareCap ? std::numbers::sqrt2 : kArcBulge,
                     mitred ? std::clamp(shape.miterLimit, 1.0, kMostMiterLimit) : kArcBulge) +
        kHair;
    const auto cornerBox = [&](std::span<const QPointF> points) {
        double x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
        for (const QPointF& v : points)
            x0 = std::min(x0, v.x()), x1 = std::max(x1, v.x()), y0 = std::min(y0, v.y()),
            y1 = std::max(y1, v.y());
        return QRectF(QPointF(x0 - cornerReach, y0 - cornerReach),
                      QPointF(x1 + cornerReach, y1 + cornerReach));
    };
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
                        if (mask.holdsBox(dashBox(from, to, along), CoverageMask::kInk))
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
                    if (mask.holdsBox(cornerBox(dash), CoverageMask::kInk))
                        return;
                    strokePieces(dash, false, shape, along, near, markAs(CoverageMask::kInk));
                });
        }
        mixer.mix(mask, clip);
    }
}

} // namespace fw
