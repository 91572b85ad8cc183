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
#include <optional>
#include <span>
#include <utility>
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

// A dashed wide pen as its runs are marked in coverage masks: its shape
// and pattern (in pixels), and how far its pieces reach.
struct DashedPen {
    PenShape shape;
    QList<qreal> pattern;
    // The gaps take the background: each run stroked solid beneath its
    // dashes.
    bool opaque = false;
    bool flat = false;
    // The pattern is laid in slices of a pixel (DashRuler).
    bool slices = false;
    // How far from an area a corner may lie for the dash holding it (and
    // its join) to show there.
    double cornerReach = 0.0;
    // How far the pieces of a dash along one segment reach from it, and
    // whether the rings of that reach round segments are asked of the mask
    // (for a thin pen, whose ring crosses few columns and whose dashes are
    // many).
    double segmentReach = 0.0;
    bool askSegments = false;

    DashedPen(const QPen& q, double width, QList<qreal> dashes, bool opaqueBackground)
        : shape{width / 2.0, q.capStyle(), q.joinStyle(), q.miterLimit()},
          pattern(dashesLaid(std::move(dashes), shape.cap == Qt::FlatCap)),
          // A solid stroke has no gaps to take the background.
          opaque(opaqueBackground && DashRuler(pattern, 0.0).valid()),
          flat(shape.cap == Qt::FlatCap), slices(laidInSlices(pattern, flat)),
          cornerReach(penReach(width, q.miterLimit()) / 2.0 + 1.0), segmentReach(dashReach(shape)),
          askSegments(2.0 * segmentReach <= double(CoverageMask::kNarrowest))
    {}
};

// The end of a dash s along the run, on segment k (of direction u). A flat
// end inks the pixels whose centres lie from a dash's left (upper) end on
// and before its right (lower) end. Each end is moved a little up and
// left, so that a centre on it falls that way whatever the rounding of the
// fill. An end is held to [lo, hi] along the run: a dash running on through
// a corner keeps its ends on their side of it, which moved past it would
// turn the dash back on itself there (the join of that turn inking half a
// pen's disc).
QPointF dashEnd(const RunLayout& layout, std::size_t k, QPointF u, double s, double lo, double hi,
                bool flat)
{
    const double on = std::clamp(s, layout.along[k], layout.along[k + 1]);
    const double moved = std::clamp(on - (flat ? kFlatEndTie * (u.x() + u.y()) : 0.0), lo, hi);
    return layout.v[qsizetype(k)] + (moved - layout.along[k]) * u;
}

// Where the pieces go: marked in mask as kind.
auto markAs(CoverageMask& mask, std::uint8_t kind)
{
    return [&mask, kind](std::span<const QPointF> piece) { mask.mark(piece, kind); };
}

// The dashes of one run marked in the coverage mask of a band of rows, one
// by one as dashesNear() hands them on; those the mask holds already are
// passed over.
class DashMarker {
public:
    DashMarker(CoverageMask& mask, const QRectF& near, const RunLayout& layout,
               const DashedPen& pen, std::vector<QPointF>& dash)
        : mask_(mask), near_(near), layout_(layout), pen_(pen), dash_(dash)
    {}

    // The dash from a to b along the run, a on segment k.
    void operator()(double a, double b, std::size_t k)
    {
        const QPointF along = layout_.direction(k);
        if (k + 1 >= layout_.segments() || layout_.along[k + 1] >= b)
            markOnSegment(a, b, k, along);
        else
            markThroughCorners(a, b, k, along);
    }

private:
    static constexpr double kFar = std::numeric_limits<double>::infinity();
    static constexpr int kMostMisses = 6;

    bool segmentHeld(std::size_t k, QPointF along);
    void markOnSegment(double a, double b, std::size_t k, QPointF along);
    void markThroughCorners(double a, double b, std::size_t k, QPointF along);

    CoverageMask& mask_;
    const QRectF& near_;
    const RunLayout& layout_;
    const DashedPen& pen_;
    std::vector<QPointF>& dash_;
    // The segment asked last, and whether the mask held its ring; the rings
    // not held one after the other, and the segments to pass before asking
    // again.
    std::size_t asked_ = SIZE_MAX;
    bool held_ = false;
    int misses_ = 0, pass_ = 0;
};

// Whether the mask holds the ring (segmentRing()) of segment k, of
// direction along: then every dash along that segment alone lies within
// it, and is passed over without a look at each. Asked once for the
// dashes of a segment. A figure whose rings go on not being held (laid
// over itself along other dashes, not along its own lines) is asked less
// and less often: after n misses in a row, once in 2^n segments, down to
// once in 64.
bool DashMarker::segmentHeld(std::size_t k, QPointF along)
{
    if (!pen_.askSegments || k == asked_)
        return held_;
    asked_ = k;
    held_ = false;
    // A segment of no length has no direction to lay a ring along.
    if (pass_ > 0) {
        --pass_;
    } else if (along != QPointF()) {
        const auto ring = segmentRing(layout_.v[qsizetype(k)], layout_.v[qsizetype(k + 1)], along,
                                      pen_.segmentReach);
        held_ = mask_.holdsPiece(ring, CoverageMask::kInk);
        misses_ = held_ ? 0 : std::min(misses_ + 1, kMostMisses);
        pass_ = (1 << misses_) - 1;
    }
    return held_;
}

void DashMarker::markOnSegment(double a, double b, std::size_t k, QPointF along)
{
    if (segmentHeld(k, along))
        return;
    const QPointF from = dashEnd(layout_, k, along, a, -kFar, kFar, pen_.flat);
    const QPointF to = dashEnd(layout_, k, along, b, -kFar, kFar, pen_.flat);
    if (mask_.holdsBox(dashBox(from, to, along, pen_.shape), CoverageMask::kInk))
        return;
    strokeDash(from, to, along, pen_.shape, near_, [this](std::span<const QPointF> piece) {
        mask_.markUnheld(piece, CoverageMask::kInk);
    });
}

// A dash through corners: its ends stay on their side of them.
void DashMarker::markThroughCorners(double a, double b, std::size_t k, QPointF along)
{
    dash_.assign(1, dashEnd(layout_, k, along, a, -kFar, layout_.along[k + 1], pen_.flat));
    for (; k + 1 < layout_.segments() && layout_.along[k + 1] < b; ++k)
        dash_.push_back(layout_.v[qsizetype(k + 1)]);
    dash_.push_back(
        dashEnd(layout_, k, layout_.direction(k), b, layout_.along[k], kFar, pen_.flat));
    if (mask_.holdsBox(cornerBox(dash_, pen_.shape), CoverageMask::kInk))
        return;
    strokePieces(dash_, false, pen_.shape, along, near_, markAs(mask_, CoverageMask::kInk));
}

// The stroke of one run marked in the coverage mask of a band of rows: its
// dashes, and beneath them (an opaque background) the gaps; a pattern of no
// dashes, solid. repeats: the pieces of the run laid over itself, for the
// run stroked solid.
void markRun(CoverageMask& mask, const StrokeRun& run, const RunLayout& layout,
             const DashedPen& pen, const RepeatedPieces* repeats, std::vector<QPointF>& dash)
{
    if (layout.v.size() < 2)
        return;
    const QRectF area(mask.band());
    const QRectF near = area.adjusted(-2.0, -2.0, 2.0, 2.0);
    const std::span<const QPointF> points(run.points.constData(), std::size_t(run.points.size()));
    // The gaps take the background: the run solid beneath the dashes, each
    // pixel mixed once with what covers it.
    if (pen.opaque)
        strokePieces(points, run.closed, pen.shape, layout.direction(0), near,
                     markAs(mask, CoverageMask::kGap), repeats);
    const DashRuler ruler(pen.pattern, run.offset, pen.slices);
    if (!ruler.valid()) {
        strokePieces(points, run.closed, pen.shape, layout.direction(0), near,
                     markAs(mask, CoverageMask::kInk), repeats);
        return;
    }
    DashMarker marker(mask, near, layout, pen, dash);
    dashesNear(layout, ruler, area, pen.shape.half + 2.0, pen.cornerReach, pen.flat, marker);
}

// The pixels a dashed stroke of a pen width pixels wide lays within the
// visible area: each segment's length within its reach of the area (half
// the width and a pixel) times the width, at most the pixels of the area
// within that reach of the segment. Its dashes lay each pixel as often as
// the stroke passes over it, so a stroke laid over itself many times lays
// many times the pixels of its box, as the same segments drawn one by one
// would. Each point looked at is counted.
double strokeInk(std::span<const RunLayout> layouts, const QRect& visible, double width)
{
    const double reach = width / 2.0 + 1.0;
    const QRectF area(visible);
    const QRectF near = area.adjusted(-reach, -reach, reach, reach);
    double ink = 0.0;
    for (const RunLayout& run : layouts) {
        drawingWork += run.v.size();
        for (qsizetype i = 0; i + 1 < run.v.size(); ++i) {
            const QPointF a = run.v[i], b = run.v[i + 1];
            double t0 = 0.0, t1 = 0.0;
            if (!clipSegment(a.x(), a.y(), b.x(), b.y(), near, t0, t1))
                continue;
            const QRectF box =
                QRectF(a, b).normalized().adjusted(-reach, -reach, reach, reach) & area;
            const double length = (t1 - t0) * QLineF(a, b).length();
            ink += std::min(length * width, box.width() * box.height());
        }
    }
    return ink;
}

// How many dashes a piece of a dashed run holds at least before it ends,
// on a painter that writes figures (readerPieces()).
constexpr long long kDashesAPiece = 16384;

// An open dashed run as a painter that writes figures gets it: in pieces,
// each ending in the middle of a gap of the pattern (in pixels) away from
// the run's corners once it holds kDashesAPiece dashes, each keeping the
// phase its dashes have in the whole run. A reader makes every dash of a
// stroke and holds all of them at once: in pieces it holds one piece's.
// No dash is cut and no corner a dash turns round is lost, so the pieces ink
// what the whole run inks, a solid stroke beneath them too (they meet along
// a straight line). A run holding more dashes than 4 times its points takes
// longer pieces, so that the pieces follow its points. A closed run, or one
// of a pattern without gaps, stays whole.
std::vector<StrokeRun> readerPieces(const StrokeRun& run, const QList<qreal>& pattern)
{
    // Away from a corner, and from a dash, by more than this, in pixels.
    constexpr double kClear = 1.0 / 64;
    const DashRuler ruler(pattern, run.offset);
    bool gaps = false;
    for (qsizetype i = 1; i < pattern.size(); i += 2)
        gaps = gaps || pattern[i] > 4 * kClear;
    if (run.closed || run.points.size() < 2 || !ruler.valid() || !gaps)
        return {run};
    const RunLayout layout(run);
    const double total = layout.total();
    const long long dashes = ruler.at(total) - ruler.at(0.0);
    const long long most = std::max(kDashesAPiece, dashes / (4 * run.points.size()) + 1);
    if (dashes <= most)
        return {run};
    const auto pointAt = [&](double s, std::size_t k) {
        return layout.v[qsizetype(k)] + (s - layout.along[k]) /
                                            (layout.along[k + 1] - layout.along[k]) *
                                            (layout.v[qsizetype(k + 1)] - layout.v[qsizetype(k)]);
    };
    std::vector<StrokeRun> pieces;
    StrokeRun piece{{run.points.front()}, false, run.offset};
    double from = 0.0;
    std::size_t k = 0; // the segment the piece has reached
    for (long long n = ruler.at(0.0) + most;; ++n) {
        const double gapFrom = ruler.end(n), gapTo = ruler.start(n + 1);
        const double cut = (gapFrom + gapTo) / 2.0;
        if (cut >= total - kClear)
            break;
        if (gapTo - gapFrom <= 2 * kClear || cut <= from)
            continue;
        const std::size_t at = layout.segmentOf(cut, k);
        if (cut - layout.along[at] <= kClear || layout.along[at + 1] - cut <= kClear)
            continue;
        for (; k < at; ++k)
            piece.points << layout.v[qsizetype(k + 1)];
        const QPointF end = pointAt(cut, at);
        piece.points << end;
        pieces.push_back(std::move(piece));
        piece = StrokeRun{{end}, false, run.offset + cut};
        from = cut;
        n += most - 1;
    }
    for (; k < layout.segments(); ++k)
        piece.points << layout.v[qsizetype(k + 1)];
    pieces.push_back(std::move(piece));
    return pieces;
}

} // namespace

void DC::Impl::strokeCut(const DC& dc, QPainter& p, Road road, QPen q, const QPolygonF& pts,
                         bool closed)
{
    const bool dashed = q.style() == Qt::CustomDashLine;
    const double width = widthOf(dc.pen_);
    const QRect visible = visibleArea(dc);
    // A textured pen's dashes the painter writes one by one, those beyond
    // the surface too: cut to what the pen can bring onto it.
    const bool dashesWritten = dashed && drawsFigures(p) && isTextured(dc.pen_);
    const double reach = penReach(width, q.miterLimit()) + 1.0;
    const std::vector<StrokeRun> runs =
        strokeRuns(pts, closed, dashed,
                   dashesWritten ? QRectF(visible).adjusted(-reach, -reach, reach, reach)
                                 : strokeBox(visible, q, width));
    // A pen one pixel wide draws a one-pixel line, which the painter walks
    // pixel by pixel inside the surface, counting the dashes in steps along
    // the line; as a band of pieces it would ink other pixels (a band one
    // pixel wide inks two pixels of a column here and one there) and
    // measure its dashes by their length, not their steps.
    // On the road that cuts a figure to the clip region a solid stroke is
    // one long dash.
    if ((dashed || road == Road::CutToRegion) && !drawsFigures(p) && width > 1) {
        strokeDashes(dc, p, q, runs, pts.boundingRect());
        return;
    }
    if (dashed && (width > 1 || isTextured(dc.pen_)) && !dashesGoAsPath(dc, q)) {
        strokeDashesAsPicture(dc, p, q, runs, pts.boundingRect());
        return;
    }
    const QList<qreal> pattern = dashed ? dashPixels(dc, q) : QList<qreal>();
    // A textured pen's dashes the painter makes itself, each an outline of
    // its own, however far the figure reaches: its runs are cut to the
    // visible area (dashedHere()), the dashes they hold are counted as
    // work and the pixels they lay as ink.
    if (dashesWritten) {
        const std::vector<RunLayout> layouts(runs.begin(), runs.end());
        drawingInk += static_cast<long long>(std::min(strokeInk(layouts, visible, width), 1e15));
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const DashRuler ruler(pattern, runs[i].offset);
            drawingWork += ruler.at(layouts[i].total()) - ruler.at(0.0) + 1;
        }
    }
    for (const StrokeRun& whole : runs) {
        const std::vector<StrokeRun> pieces =
            dashed && drawsFigures(p) ? readerPieces(whole, pattern) : std::vector{whole};
        const bool gapsFirst = pieces.size() > 1 && p.backgroundMode() == Qt::OpaqueMode;
        if (gapsFirst) {
            // The gaps of the whole run beneath all of its dashes, as the
            // painter strokes them beneath a dashed path (a solid pen of
            // the background, its default ends and joins): each piece
            // would lay its gaps over the dashes of those before it.
            const QPen under(p.background(), q.widthF());
            p.setBackgroundMode(Qt::TransparentMode);
            for (const StrokeRun& run : pieces) {
                drawingWork += run.points.size();
                strokePath(dc, p, under, pathOf(run));
            }
        }
        for (const StrokeRun& run : pieces) {
            drawingWork += run.points.size();
            if (dashed)
                q.setDashOffset(std::fmod(run.offset / width, dashPeriod(q)));
            strokePath(dc, p, q, pathOf(run));
        }
        if (gapsFirst)
            setupBackground(dc, p);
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
           !(dc.writesFigures() && !isTextured(dc.pen_) && dashesGoAsPath(dc, q));
}

void DC::Impl::strokeDashes(const DC& dc, QPainter& p, const QPen& q,
                            std::span<const StrokeRun> runs, const QRectF& bounds)
{
    const double width = widthOf(dc.pen_);
    const double reachBy = penReach(width, q.miterLimit());
    const QRect reach =
        visibleArea(dc) & bounds.adjusted(-reachBy, -reachBy, reachBy, reachBy).toAlignedRect();
    if (reach.isEmpty() || runs.empty())
        return;
    const DashedPen pen(q, width, dashPixels(dc, q), p.backgroundMode() == Qt::OpaqueMode);
    std::vector<RunLayout> layouts(runs.begin(), runs.end());
    // The dashes are ink as the stroke lays them, beside the figure's box
    // (a solid stroke, on the road cut to the clip region, has its box).
    if (DashRuler(pen.pattern, 0.0).valid())
        drawingInk +=
            static_cast<long long>(std::min(strokeInk(layouts, visibleArea(dc), width), 1e15));
    // The runs stroked solid in every band (beneath the dashes of an opaque
    // background, or for a pattern of no dashes): the pieces of a figure
    // laid over itself found once, to be marked once.
    std::vector<RepeatedPieces> repeats;
    if (pen.opaque || !DashRuler(pen.pattern, 0.0).valid()) {
        repeats.reserve(runs.size());
        for (const StrokeRun& run : runs)
            repeats.emplace_back(
                std::span<const QPointF>(run.points.constData(), std::size_t(run.points.size())));
    }
    const int rop2 = dc.mixAsCopy_ ? R2_COPYPEN : dc.rop2_;
    MaskMixer mixer(p, q.brush(), p.background(), dc.image_ ? &*dc.image_ : nullptr,
                    dc.drawBand_.has_value(), rop2);
    const QRegion* clip = dc.region_ ? &dc.region_->whole() : nullptr;
    // A textured pen under a mix mode other than copy, on the road that
    // cuts a figure to the clip region: each marked pixel mixed with the
    // texture's colour there (textureAt()), as a one-pixel textured pen's
    // pixels are; the painter's fills would not mix a texture by the mode.
    // The gaps between dashes take the background.
    const bool mixesTexture = isTextured(dc.pen_) && rop2 != R2_COPYPEN &&
                              roadOf(dc) == Road::CutToRegion && p.device() == &*dc.image_ &&
                              p.transform().isIdentity();
    const auto mixTexture = [&](CoverageMask& mask) {
        // The painter's device, which is the context's own image.
        auto* const image = static_cast<QImage*>(p.device());
        uchar* const bits = image->bits();
        const qsizetype stride = image->bytesPerLine();
        const QRgb background = toQColor(dc.bkColor_).rgb();
        mask.drain(
            clip, [&](int y, int from, int to, const std::uint8_t* marks, std::uint8_t with) {
                auto* const line = reinterpret_cast<QRgb*>(bits + y * stride);
                for (int x = from; x < to; ++x) {
                    const std::optional<QRgb> colour =
                        ((marks ? marks[x] : 0) | with) & CoverageMask::kInk ? textureAt(dc, x, y)
                                                                             : background;
                    if (colour)
                        line[x] = 0xFF000000u | mixPixel(rop2, *colour, line[x]);
                }
            });
    };
    std::vector<QPointF> dash;
    const int bandRows = CoverageMask::bandRows(reach.width());
    for (int top = reach.top(); top <= reach.bottom(); top += bandRows) {
        CoverageMask mask(
            QRect(reach.left(), top, reach.width(), std::min(bandRows, reach.bottom() - top + 1)));
        for (std::size_t i = 0; i < runs.size(); ++i)
            markRun(mask, runs[i], layouts[i], pen, repeats.empty() ? nullptr : &repeats[i], dash);
        if (mixesTexture)
            mixTexture(mask);
        else
            mixer.mix(mask, clip);
    }
}

} // namespace fw
