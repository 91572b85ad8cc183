// The device context's shared inside, private to the files that draw:
//   fw_dc.cpp          construction, settings, clips (a region cut to a
//                      figure, regionWithin()), the work counter, whether a
//                      painter writes figures
//   fw_mix.cpp         colours, mix modes
//   fw_pendashes.cpp   the dash patterns pens draw with
//   fw_qtpen.cpp       hatch cells, Qt pens and brushes
//   fw_fonts.cpp       font mapping, text
//   fw_dc_lines.cpp    lines and polylines: one-pixel lines pixel by pixel,
//                      wide ones stroked
//   fw_dc_strokes.cpp  wide strokes cut to what the pen brings into view;
//                      dashed strokes on pixels marked and mixed once
//                      (MaskMixer: into the context's own image, else
//                      through the painter as runs)
//   fw_dc_dashpicture.cpp  dashed strokes for a painter that writes
//                      figures: a dashed path, or a picture of the dashes
//   fw_dc_figures.cpp  polygons, rectangles, ellipses, arcs, Bezier runs
//   fw_dc_images.cpp   pictures, fills of rectangles, single pixels, copies
//   fw_maskmixer.cpp   a figure's coverage mask mixed into the surface
//                      through the clip region
// this header (a figure's road, roadOf(); the painter a figure is drawn
// with, paintOn(), or its own road cut to a clip region, paintCut();
// whether a figure goes to the painter whole, goesWhole()), and the pure
// geometry beneath them, without a painter: fw_linewalk.h (the one-pixel
// line walk, and the painter's own through points anywhere), fw_gallop.h
// (a partition point looked for from one end), fw_regionrows.h (a walk's
// pixels, a rectangle's rows, asked of a clip region), fw_cut.h
// (segments, stroke runs and rings cut to a box), fw_dashes.h (dash patterns
// laid along a run, the dashes that can show), fw_dashpieces.h (a wide
// pen's stroke as convex pieces, the boxes its dashes lie in),
// fw_polyfill.h (the row walks of filled polygons and convex pieces, and
// their regions), fw_rowwalk.h (the pixel rule of a convex piece, and its
// row walk straight into the mask), fw_coverage.h (the coverage mask the
// pieces mark, mixed once per pixel: a band choosing each piece's road),
// fw_maskrows.h (a band's rows of marks), fw_strips.h (pieces across a
// band, marked as their union), fw_maskmix.h (a band's marks mixed into a
// line of a 32-bit image), fw_wide.h (products wider than 64 bits); fw_work.h holds the work counter,
// fw_shortcuts.h the switch of the dash road's shortcuts (none: the plain
// road), fw_funcref.h the callbacks the geometry calls for each dash and
// piece.
//
// The work rule: a figure's work is bounded by the surface it draws on
// plus its own size (its points, the dashes that can show), whatever its
// coordinates, pen widths or dash styles. A figure reaching far beyond the
// surface is cut to it first (goesWhole() says when); one-pixel lines walk
// only their pixels inside it; dashes are made here where the painter
// would make them all. figureWork() counts the work, so that tests can
// hold it to the rule. Under a clip of many rectangles a figure on the
// context's own image is cut to the clip here, by the region's rows, so
// that it costs its rows, its pixels and the clip's rectangles in its rows
// rather than the clip's area. Which road a figure takes is decided once,
// by DC::Impl::roadOf(), and handed down to each stage.
#pragma once

#include "platform/fw/fw_cut.h"
#include "platform/fw/fw_dashpieces.h"
#include "platform/fw/fw_dc.h"
#include "platform/fw/fw_regionrows.h"
#include "platform/fw/fw_work.h"

#include <QBrush>
#include <QImage>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace fw {

// How far beyond the visible area a figure may reach and still go to the
// painter whole: the painter walks every row an edge spans, so a figure
// reaching farther is cut to the surface first.
constexpr int kPainterReach = 1 << 14;

// The pixels a period of a textured pen's dash pattern must cover (its
// length times the pen's width) for the dashes to go to a painter that
// writes figures as a path: the painter writes each such dash as an outline
// of its own, of a few hundred bytes. Finer dashes go as a picture.
constexpr double kTexturedDashPixels = 32.0;

// The crossings of rows a painter's fill of path walks: each edge once a
// row it crosses, found and filled from. The painter walks a line only
// over the rows of its device within its clip (an edge beyond them costs
// it its ends: a zig-zag of thousands of edges down a page under a clip of
// a few rows is as quick as one of a few rows), and nothing under a clip
// off the device. A curve it first flattens on the device into chords,
// each made and then walked as a line: a curve counts its chords (made
// once by the painter and once here, to count them) and their rows within
// the clip. None on a painter that writes figures (figures: whether it
// does).
long long rowsPainted(const QPainter& p, bool figures, const QPainterPath& path);

// The painter's composition mode for a mix mode.
QPainter::CompositionMode compositionOf(int rop2);

// The 8 x 8 cell of a hatch style, bit set = hatch line; device space,
// phase at device (0, 0).
bool hatchBit(int style, int x, int y);
bool validHatch(int style);

// The mix of a figure's colour p with the destination d (colour bits only).
std::uint32_t mixPixel(int rop2, std::uint32_t p, std::uint32_t d);

// How many rectangles of a clip region near a figure drawn as a copy the
// painter is given with it: it sets aside room for each in each of the
// figure's rows, which for a few costs less than the layer
// drawThroughClip() copies the figure's box through (a label under a clip
// of two rectangles: the text drawn once, straight onto the image).
inline constexpr int kFewClipRects = 8;

inline bool DC::copiesThroughLayer(bool usesRop, const QRect& area) const
{
    if (usesRop || !region_ || !image_ || image_->isNull())
        return false;
    // Counted only as far as one more than a few: the rectangles beyond are
    // the layer's to walk, if it is taken.
    int near = 0;
    forEachRectWithin(*region_, area, [&](const QRect&) { return ++near <= kFewClipRects; });
    drawingWork += near;
    return near > kFewClipRects;
}

// How much of a clip region a painter is given at once, in rectangles
// times the rows the region spans: Qt's raster engine sets aside room for
// every rectangle in every row of its clip (1.2 GB for twenty thousand
// rectangles over a page's rows), and writes past its buffers once that
// count passes 2^31 (262 080 rectangles on a tall page). A larger clip goes
// to it in parts, the figure drawn once within each.
inline constexpr std::int64_t kMostClipSpans = std::int64_t{1} << 21;

// The room the painter sets aside for a clip region, as above.
inline std::int64_t clipSpans(const QRegion& region)
{
    return std::int64_t{region.rectCount()} * region.boundingRect().height();
}

// What a painter given a clip region does with it: it takes each
// rectangle, and a painter of pixels makes a span of it in each of its rows.
long long handedClipWork(const QPainter& p, const QRegion& region);

// region in parts of at most kMostClipSpans each (one band of the region
// at least), in its own order (each part banded as the region is); none
// for an empty region.
std::vector<QRegion> clipParts(const QRegion& region);

// Draws with draw() on p once within each part of the clip region (as
// clipParts() cuts it), the painter's state kept around each.
template <class F>
void drawWithin(QPainter& p, const QRegion& clip, F&& draw)
{
    drawingWork += handedClipWork(p, clip);
    if (clipSpans(clip) <= kMostClipSpans) {
        if (clip.isEmpty())
            return;
        p.setClipRegion(clip, Qt::ReplaceClip);
        draw(p);
        return;
    }
    for (const QRegion& part : clipParts(clip)) {
        p.save();
        p.setClipRegion(part, Qt::ReplaceClip);
        draw(p);
        p.restore();
    }
}

// The dash pattern a pen draws with: on, off, on, off, ... in units of the
// pen width (geometric pens) or pixels (one-pixel cosmetic pens, user
// styles); empty for solid and other styles.
std::span<const double> penDashes(const Pen& pen);

// The same pattern as Qt takes it, in units of the pen's width (width: the
// width Qt draws with).
QList<qreal> qtDashPattern(const Pen& pen, int width);

// The road a figure takes to the surface:
//   Painter      a painter draws it (on the context's own image, given the
//                clip or through a layer; an outside painter; a sink);
//   CutToRegion  on the context's own image under a clip region, each
//                stage cuts what it marks to the region by its rows
//                (paintCut()): a figure costs its rows, its pixels and the
//                region's rectangles in its rows, never the region's area.
enum class DC::Road : unsigned char { Painter, CutToRegion };

struct DC::Impl {
    // The QBrush of a brush for figures and fills; the painter's background
    // is set so that hatch gaps follow the background mode.
    static QBrush qbrush(const Brush& b);

    // The painter's background colour and mode from the context's, the
    // brush's phase at device (0, 0).
    static void setupBackground(const DC& dc, QPainter& p);

    static bool isGeometric(const Pen& pen) { return (pen.style & PS_TYPE_MASK) == PS_GEOMETRIC; }

    // Marks the figure drawn until the guard returned ends as an outline
    // alone of the given length in device pixels (DC::outlineInk_).
    [[nodiscard]] static auto outlineOnly(DC& dc, double length, double laid = 0.0)
    {
        dc.outlineInk_ = length * (widthOf(dc.pen_) + 2);
        dc.outlineLaid_ = laid;
        return qScopeGuard([&dc] {
            dc.outlineInk_.reset();
            dc.outlineLaid_ = 0.0;
        });
    }
    // Marks the filled figure drawn until the guard returned ends as laying
    // `laid` pixels with its pen besides its fill (laidOf()): the pen walks
    // its outline whatever the box (edges crowding over the box lay its
    // pixels many times), as an outline alone does.
    [[nodiscard]] static auto penLaidOverFill(DC& dc, double laid)
    {
        dc.outlineLaid_ = laid;
        return qScopeGuard([&dc] { dc.outlineLaid_ = 0.0; });
    }
    // The pixels a polyline of device points (closed: back to its first)
    // lays within the visible area: each segment's length within a pen's
    // reach of the area times the pen's width and a pixel either side, at
    // most the area's pixels within that reach of the segment (a measure
    // worked out as the length is, its points not counted as drawing work).
    static double laidOf(const DC& dc, std::span<const QPointF> pts, bool closed)
    {
        const double width = widthOf(dc.pen_) + 2;
        const QRectF area(visibleArea(dc));
        const double reach = width / 2.0;
        const QRectF near = area.adjusted(-reach, -reach, reach, reach);
        double laid = 0.0;
        const std::size_t n = pts.size();
        for (std::size_t i = 0; n > 1 && i < (closed ? n : n - 1); ++i) {
            const QPointF a = pts[i], b = pts[(i + 1) % n];
            double t0 = 0.0, t1 = 0.0;
            if (!clipSegment(a.x(), a.y(), b.x(), b.y(), near, t0, t1))
                continue;
            const QRectF box =
                QRectF(a, b).normalized().adjusted(-reach, -reach, reach, reach) & area;
            laid += std::min((t1 - t0) * QLineF(a, b).length() * width, box.width() * box.height());
        }
        return laid;
    }
    static double laidOf(const DC& dc, std::span<const QPoint> pts, bool closed)
    {
        const std::vector<QPointF> points(pts.begin(), pts.end());
        return laidOf(dc, std::span<const QPointF>(points), closed);
    }
    // outlineOnly() for a polyline of device points.
    [[nodiscard]] static auto outlineOnly(DC& dc, std::span<const QPoint> pts, bool closed)
    {
        return outlineOnly(dc, lengthOf(pts, closed), laidOf(dc, pts, closed));
    }
    // The outline of a filled figure as a walk of its rows can meet it:
    // its rings (each closed back to its start) in device pixels, each
    // point held to the visible area and two pixels round it. A walk costs
    // the rows each edge crosses there, which the figure's box does not
    // bound where edges crowd or cancel (a tall narrow zig-zag crosses
    // each row as often as it has edges): the rows of the held outline,
    // each edge's height once held (a point beyond the area is held to its
    // border, where its edges still cross the rows they cross beside it,
    // and not the rows above or below it, which the walk leaves out; an
    // edge's run across the columns crosses no more rows). None where the
    // visible area is empty: no walk takes a row of it.
    class HeldOutline {
    public:
        explicit HeldOutline(const QRect& visible)
            : near_(QRectF(visible).adjusted(-2, -2, 2, 2)), none_(visible.isEmpty())
        {}
        void moveTo(QPointF p)
        {
            close();
            start_ = last_ = held(p);
            open_ = true;
        }
        void lineTo(QPointF p)
        {
            const QPointF to = held(p);
            rows_ += std::abs(to.y() - last_.y());
            last_ = to;
        }
        void close()
        {
            if (open_)
                lineTo(start_);
            open_ = false;
        }
        template <class Point>
        void ring(std::span<const Point> points)
        {
            if (points.size() < 3)
                return;
            moveTo(points.front());
            for (const Point& p : points.subspan(1))
                lineTo(p);
            close();
        }
        double rows() const { return none_ ? 0.0 : rows_; }

    private:
        QPointF held(QPointF p) const
        {
            return QPointF(std::clamp<double>(p.x(), near_.left(), near_.right()),
                           std::clamp<double>(p.y(), near_.top(), near_.bottom()));
        }
        QRectF near_;
        bool none_;
        QPointF start_, last_;
        bool open_ = false;
        double rows_ = 0.0;
    };
    // While a filled figure is drawn (fillsByRows()): twice the rows of its
    // held outline, a pixel either side of each crossing, which
    // measureFigure() adds to the figure's box.
    static inline thread_local std::optional<long long> rowWalkInk;
    // Marks the figure drawn until the guard returned ends as one whose
    // inside is found by walking its rows (a walk of its own or the
    // painter's): measured by its box and by the rows of its held outline
    // (HeldOutline).
    [[nodiscard]] static auto fillsByRows(double heldRows)
    {
        rowWalkInk = static_cast<long long>(std::ceil(2 * std::min(heldRows, 1e15)));
        return qScopeGuard([] { rowWalkInk.reset(); });
    }
    // The length of a polyline (closed: back to its first point).
    static double lengthOf(std::span<const QPoint> pts, bool closed)
    {
        double length = 0.0;
        for (std::size_t i = 1; i < pts.size(); ++i)
            length += std::hypot(double(pts[i].x()) - pts[i - 1].x(),
                                 double(pts[i].y()) - pts[i - 1].y());
        if (closed && pts.size() > 2)
            length += std::hypot(double(pts.front().x()) - pts.back().x(),
                                 double(pts.front().y()) - pts.back().y());
        return length;
    }
    static bool isNull(const Pen& pen) { return (pen.style & PS_STYLE_MASK) == PS_NULL; }
    // Pen widths are held to 2^16 pixels, far beyond any surface, so that
    // the areas formed around a figure cannot overflow.
    static int widthOf(const Pen& pen) { return std::clamp(pen.width, 1, 1 << 16); }
    // A pen whose stroke is filled with a hatch or a pattern.
    static bool isTextured(const Pen& pen)
    {
        return isGeometric(pen) &&
               (pen.brush.kind == Brush::Kind::Hatch || pen.brush.kind == Brush::Kind::Pattern);
    }
    // One-pixel pens are drawn pixel by pixel, with the dash pattern counted
    // in pixels; a cosmetic pen wider than one pixel draws solid.
    static bool isOnePixel(const Pen& pen) { return widthOf(pen) <= 1 && !isTextured(pen); }

    // Qt takes pen widths below 2^15 pixels. A wider pen is drawn at a
    // quarter of its width on a painter that scales by four (strokePath()).
    static constexpr int kMostQtPenWidth = (1 << 15) - 1;
    static constexpr double kWideScale = 4.0;

    // The QPen of a wide or geometric pen, its width held to what Qt takes
    // (strokePath() draws the full width). A mitred join is bevelled where
    // its miter is longer than miterLimit pen widths.
    static QPen qpen(const Pen& pen, double miterLimit);

    // Strokes a device path with a QPen of the context's pen (qpenOn())
    // at the pen's full width.
    static void strokePath(const DC& dc, QPainter& p, QPen q, const QPainterPath& path);

    // The QPen of the context's pen: a hatched pen's gaps take the
    // background colour in opaque background mode, as a hatch brush's do
    // (Qt leaves the gaps of a pen's hatch open).
    static QPen qpenOn(const DC& dc);

    // How far the context's pen can ink beyond a figure's bounds (a mitred
    // join), in whole pixels and held far within what a rectangle takes.
    static int penMargin(const DC& dc)
    {
        return int(std::min(penReach(widthOf(dc.pen_), dc.miterLimit_), 1e6));
    }

    // The area a figure can change: the surface, cut to the clip.
    static QRect visibleArea(const DC& dc)
    {
        QRect visible(QPoint(0, 0), dc.size_);
        if (dc.clip_)
            visible &= *dc.clip_;
        if (dc.drawBand_)
            visible &= *dc.drawBand_;
        return visible;
    }

    // Whether a one-pixel line can be written straight into the context's
    // own image: a solid pen in copy mode sets exactly the pixels the line
    // walks, so no painter is needed (the fast road for long polylines).
    static bool writesPixelsDirectly(const DC& dc)
    {
        return copiesIntoOwnImage(dc) && !isNull(dc.pen_) && isOnePixel(dc.pen_) &&
               penDashes(dc.pen_).empty();
    }

    // The context paints on its own 32-bit image in copy mode.
    static bool copiesIntoOwnImage(const DC& dc)
    {
        return dc.image_ && !dc.image_->isNull() && dc.rop2_ == R2_COPYPEN && !dc.region_ &&
               (dc.image_->format() == QImage::Format_RGB32 ||
                dc.image_->format() == QImage::Format_ARGB32);
    }

    // Whether the figure drawn now fills with a hatch or pattern brush: not
    // an outline alone (outlineOnly()), which takes nothing of the brush
    // whatever brush is selected.
    static bool fillsWithTexture(const DC& dc)
    {
        return !dc.outlineInk_ &&
               (dc.brush_.kind == Brush::Kind::Hatch || dc.brush_.kind == Brush::Kind::Pattern);
    }

    // The one place a figure's road is decided, from the surface, the kind
    // of clip, the pen and the brush. A figure on the context's own image
    // under a clip region is cut to it here (paintCut()): its inside marked
    // in a coverage mask and mixed through the region by its rows, its
    // one-pixel outline (a textured pen's too) walked pixel by pixel and
    // kept to the region's rectangles in their rows, its wide outline as
    // the pen's convex pieces marked and mixed as dashes are. Not a figure
    // drawn into a layer (drawThroughClip() cuts that), nor one filled with
    // a hatch or pattern brush under a mix mode other than copy, which the
    // painter mixes through a layer. A line or another outline alone is
    // cut here whatever brush is selected: through the layer it would cost
    // its whole box (a long diagonal line's length squared).
    static Road roadOf(const DC& dc)
    {
        return dc.image_ && !dc.image_->isNull() && dc.region_ && !dc.drawBand_ &&
                       !(fillsWithTexture(dc) && dc.rop2_ != R2_COPYPEN)
                   ? Road::CutToRegion
                   : Road::Painter;
    }

    // Whether a pen's outline is walked pixel by pixel on a road: a
    // one-pixel pen's on every road, and on the road cut to a clip region
    // also a textured pen one pixel wide, each pixel taking its texture's
    // colour there (textureAt()), as the painter's one-pixel stroke does.
    static bool walksPixels(const DC& dc, Road road)
    {
        return isOnePixel(dc.pen_) ||
               (road == Road::CutToRegion && isTextured(dc.pen_) && widthOf(dc.pen_) <= 1);
    }

    // Whether a dashed textured pen one pixel wide is walked pixel by pixel
    // on the painter's road too: drawn on the context's own image in copy
    // mode with no clip region, each pixel taking its texture's colour, its
    // dashes counted in pixels, so that they ink the pattern's share at
    // every size as a plain one-pixel pen's do (the painter strokes dashes
    // finer than a pixel solid).
    static bool walksTexturedDashes(const DC& dc, const QPainter& p)
    {
        return isTextured(dc.pen_) && widthOf(dc.pen_) <= 1 && !penDashes(dc.pen_).empty() &&
               copiesIntoOwnImage(dc) && p.device() == &*dc.image_ && p.transform().isIdentity();
    }

    // The colour a textured pen inks pixel (x, y) with: its brush's pattern,
    // phase at device (0, 0); a hatch's gap in the background colour when
    // that is opaque, else none.
    static std::optional<QRgb> textureAt(const DC& dc, int x, int y);

    // Whether the inside of a polygon can be written straight into the
    // context's own image: a solid brush (or none) in copy mode.
    static bool fillsPixelsDirectly(const DC& dc)
    {
        return copiesIntoOwnImage(dc) &&
               (dc.brush_.kind == Brush::Kind::Solid || dc.brush_.kind == Brush::Kind::Null);
    }

    // Whether a figure within bounds goes to the painter whole rather than
    // cut to the visible area first: its dashes, if any, the painter's to
    // make (dashedHere() says whether they are made here; asked only
    // then), on a painter that writes figures always, else when it lies
    // within kPainterReach of the visible area.
    template <class DashedHere>
    static bool goesWhole(const QPainter& p, const QRect& visible, const QRect& bounds,
                          DashedHere&& dashedHere)
    {
        return (drawsFigures(p) ||
                visible.adjusted(-kPainterReach, -kPainterReach, kPainterReach, kPainterReach)
                    .contains(bounds)) &&
               !dashedHere();
    }

    // Polygons written straight into the context's own image: the inside
    // by the fill mode, then the outline of every ring. False, with
    // nothing drawn, when the figure must go through the painter.
    static bool writePolygons(DC& dc, std::span<const QPoint> pts, std::span<const int> counts,
                              const QRect& bounds);

    // The pixels of the polyline through pts (device coordinates), each
    // segment without its end pixel, set to the pen's colour inside the
    // visible area; the same pixels thinLine() paints.
    static void writeThinPolyline(DC& dc, std::span<const QPoint> pts, bool closed);

    // A one-pixel outline of a device path (pixel centres half a pixel in)
    // walked as the painter walks it (PainterLineWalk), its curves
    // flattened as the painter flattens them, with the pen's dashes counted
    // in pixels from each subpath's start.
    static void strokeThinCurve(const DC& dc, QPainter& p, Road road, const QPainterPath& path);

    // One-pixel line in device space through the pen's dashes; dash is the
    // running position in the dash pattern, in pixels. A pixel is set when
    // its centre falls in a dash.
    static void thinLine(const DC& dc, QPainter& p, Road road, QPoint a, QPoint b, double& dash);

    // The pixels of a one-pixel line inked with the pen's dashes from dash
    // on (kept from line to line), the gaps in the background colour when
    // it is opaque: walk(visible, visit, pass) hands each pixel of the line
    // inside visible to visit(x, y) and the pixels left out to
    // pass(count), in order. On the context's own image each is mixed into
    // it by the mix mode (within the clip region on the road that cuts a
    // figure to it); else the painter draws them as points.
    template <class Walk>
    static void inkThinLine(const DC& dc, QPainter& p, Road road, double& dash, Walk&& walk);

    // Whether the painter writes figures rather than pixels (a print job, a
    // document): there a one-pixel line is drawn as one line, not as the
    // dots of its pixels.
    static bool drawsFigures(const QPainter& p);
    // Hands a painter a clip region: one that writes figures takes it as
    // the changes between its rows where they are fewer (rowChangesPath();
    // a document writes each rectangle it is given), the others as it is.
    static void handRegion(QPainter& p, const QRegion& region);

    // A one-pixel polyline as one line through the centres of its pixels,
    // one device unit wide, with the pen's dashes counted in pixels along the
    // whole line (the gaps in the background colour when it is opaque).
    static void strokeThinFigure(const DC& dc, QPainter& p, std::span<const QPoint> pts,
                                 bool closed);

    // The inside of the rings (counts[i] points each, rings of fewer than
    // three left out) filled with the brush by the fill mode, over pixel
    // centres. A figure reaching far beyond the surface is filled by its
    // pixels within the visible area (polygonRegion(), which sets the
    // pixels the painter sets): the painter would walk every row its edges
    // span.
    static void fillRings(const DC& dc, QPainter& p, Road road, std::span<const QPoint> pts,
                          std::span<const int> counts, const QRect& bounds);

    // The rings filled by the painter, as a path of the pixel centres.
    static void fillRingsPainted(const DC& dc, QPainter& p, std::span<const QPoint> pts,
                                 std::span<const int> counts);

    // The inside of a figure within area on the road that cuts it to the
    // clip region: its runs of pixels in the rows of a band, handed by
    // runs(band, run) to run(y, from, to) (columns [from, to), apart in a
    // row), mixed with the brush through the region; runs false stops (it
    // drew the figure another way). A solid brush mixes each run's part in
    // each rectangle of the region straight into the image; another marks
    // the runs in a coverage mask a band at a time, mixed through the
    // region as the brush's pattern.
    template <class Runs>
    static void fillCut(const DC& dc, QPainter& p, const QRect& area, Runs&& runs);

    // A rectangle (device pixels) on the road that cuts it to the clip
    // region: its inside by its rows, its outline as a polyline's.
    static void rectangleCut(const DC& dc, QPainter& p, const QRect& r);

    // A rectangle (device pixels) through the painter.
    static void rectanglePainted(const DC& dc, QPainter& p, const QRect& r);

    // fillRings() on the road that cuts a figure to the clip region: the
    // rows of the rings' pixels (polygonRegion()) marked a band at a time
    // and mixed with the brush through the region.
    static void fillRingsCut(const DC& dc, QPainter& p, std::span<const QPoint> pts,
                             std::span<const int> counts, const QRect& bounds);

    // A figure of curves (a device path, its inside filled with the brush
    // when fill is set) on the road that cuts it to the clip region: its
    // inside by the rows of its flattened ring (fillCurveCut()), a
    // one-pixel outline walked through the flattened points as the painter
    // walks them (strokeThinCurve()), a wide one as the pen's pieces along
    // them (strokeCut()). An inside of several rings is the painter's to
    // fill by the fill rule over all of them, given the region's rows they
    // reach.
    static void strokeAndFillCut(const DC& dc, QPainter& p, const QPainterPath& path, bool fill,
                                 const QRect& bounds);

    // A figure of curves through the painter.
    static void strokeAndFillPainted(const DC& dc, QPainter& p, const QPainterPath& path, bool fill,
                                     const QRect& bounds);

    // The inside of one flattened ring (device points) by its rows
    // (ringRows(), the painter's rule for a fill of any points) and the
    // fill rule, on the road that cuts a figure to the clip region.
    static void fillCurveCut(const DC& dc, QPainter& p, const QPolygonF& ring, bool winding);

    // Device polyline with the selected pen; closed adds the closing segment.
    static void strokePolyline(const DC& dc, QPainter& p, Road road, std::span<const QPoint> pts,
                               bool closed);

    // The polyline through pts (closed: back to the first) stroked with q,
    // cut to what of it the pen can bring into the visible area; the dashes
    // of each part keep the phase they have in the whole figure.
    static void strokeCut(const DC& dc, QPainter& p, Road road, QPen q, const QPolygonF& pts,
                          bool closed);

    // The pen's dash pattern in pixels.
    static QList<qreal> dashPixels(const DC& dc, const QPen& q);

    // Whether a stroke with q is dashed here rather than by the painter:
    // every stroke of a dash pattern on a surface of pixels, and on a
    // painter that writes figures one whose dashes go as a picture
    // (dashesGoAsPath()) or whose pen is textured (the painter makes a
    // textured pen's dashes as outlines of their own, written out one by
    // one, so the figure is cut to the visible area first). The painter
    // would make every dash of a figure
    // whatever of it shows, and inks the pixels half a pixel after each flat
    // end, where fills ink those from the end on.
    static bool dashedHere(const DC& dc, const QPen& q);

    // The runs of a dashed stroke (bounds: the whole figure's) made here,
    // on a painter that draws pixels (fw_dc_strokes.cpp): the dashes that
    // can show, and in an opaque background mode the run beneath them, as
    // convex pieces (strokePieces()) marked in a coverage mask a band of
    // rows at a time, cut to the clip, and mixed into the surface once per
    // pixel. The work follows the rows of the pieces and the pixels they
    // mark, plus the points; nothing per dash goes through the painter.
    static void strokeDashes(const DC& dc, QPainter& p, const QPen& q,
                             std::span<const StrokeRun> runs, const QRectF& bounds);

    // Whether a stroke with q goes to a painter that writes figures as a
    // dashed path (fw_dc_dashpicture.cpp). A reader makes every dash, each
    // costing it the rows its outline crosses: a path only while the
    // outlines of a period's dashes (the pen's width across, the dash's
    // length along) are no longer than twice the period, as a solid
    // stroke's two edges are, and a textured pen's only while a period
    // covers kTexturedDashPixels; finer dashes than that go as a picture.
    static bool dashesGoAsPath(const DC& dc, const QPen& q);

    // The dashed runs (bounds: the whole figure's) made here, as on a
    // surface of pixels, into a picture of the part of the figure that can
    // show (at most kMostPictureSamples squared samples), which the
    // painter is handed in their place.
    static void strokeDashesAsPicture(const DC& dc, QPainter& p, const QPen& q,
                                      std::span<const StrokeRun> runs, const QRectF& bounds);
};

template <class F>
void DC::drawThroughClip(const QRegion& clip, const QRect& bounds, bool usesRop, F&& draw)
{
    const QRect area = bounds & clip.boundingRect() & image_->rect();
    if (area.isEmpty())
        return;
    // A band of rows of the figure at a time, in a layer of at most 4 MB
    // kept from figure to figure; the figure cut to the band as to the
    // visible area.
    const int bandRows =
        int(std::clamp<qint64>((qint64{1} << 20) / area.width(), 1, area.height()));
    const std::size_t pixels = std::size_t(area.width()) * std::size_t(bandRows);
    if (layer_.size() < pixels)
        layer_.resize(pixels);
    // A figure drawn as a copy is drawn over the image's own pixels,
    // copied into the layer where the clip lets it through, and put back
    // there: each pixel as the painter draws it on the image, a glyph's
    // edges included. A figure mixed by the mix mode is drawn in copy mode
    // into a transparent layer; each pixel it covers is then mixed with the
    // image.
    const bool copy = !usesRop || mixAsCopy_ || rop2_ == R2_COPYPEN;
    QImage layer(reinterpret_cast<uchar*>(layer_.data()), area.width(), bandRows,
                 area.width() * int(sizeof(QRgb)),
                 copy ? image_->format() : QImage::Format_ARGB32_Premultiplied);
    layer.setDotsPerMeterX(image_->dotsPerMeterX());
    layer.setDotsPerMeterY(image_->dotsPerMeterY());
    uchar* const bits = image_->bits();
    const qsizetype bytesPerLine = image_->bytesPerLine();
    std::vector<QRect> bandRects;
    for (int top = area.top(); top <= area.bottom(); top += bandRows) {
        const QRect band(area.left(), top, area.width(),
                         std::min(bandRows, area.bottom() - top + 1));
        const auto layerAt = [&](int x, int y) {
            return layer_.data() + std::size_t(y - band.top()) * std::size_t(area.width()) +
                   std::size_t(x - band.left());
        };
        const auto imageAt = [&](int x, int y) {
            return reinterpret_cast<QRgb*>(bits + std::ptrdiff_t{y} * bytesPerLine) + x;
        };
        // The clip's rectangles that meet the band, looked for once for both
        // walks over them (into the layer and back).
        bandRects.clear();
        forEachRectWithin(clip, band, [&](const QRect& r) { bandRects.push_back(r); });
        drawingWork += std::ssize(bandRects);
        // Each row of them, as f(rectangle, row).
        const auto eachClipRow = [&](auto&& f) {
            for (const QRect& r : bandRects) {
                for (int y = r.top(); y <= r.bottom(); ++y)
                    f(r, y);
                drawingWork += std::int64_t{r.width()} * r.height();
            }
        };
        if (copy) {
            eachClipRow([&](const QRect& r, int y) {
                std::copy_n(imageAt(r.left(), y), r.width(), layerAt(r.left(), y));
            });
        } else {
            std::fill_n(layerAt(band.left(), band.top()),
                        std::size_t(band.width()) * std::size_t(band.height()), QRgb{0});
            drawingWork += std::int64_t{band.width()} * band.height();
        }
        drawBand_ = band;
        {
            QPainter lp(&layer);
            lp.setRenderHint(QPainter::Antialiasing, false);
            lp.setRenderHint(QPainter::TextAntialiasing, true);
            // Device coordinates, so that the brush keeps its phase at device (0, 0).
            lp.translate(-band.topLeft());
            lp.setClipRect(band);
            Impl::setupBackground(*this, lp);
            draw(lp);
        }
        drawBand_.reset();
        eachClipRow([&](const QRect& r, int y) {
            const QRgb* const src = layerAt(r.left(), y);
            QRgb* const dst = imageAt(r.left(), y);
            if (copy) {
                std::copy_n(src, r.width(), dst);
                return;
            }
            for (int i = 0; i < r.width(); ++i)
                if (qAlpha(src[i]) == 255)
                    dst[i] = 0xFF000000u | mixPixel(rop2_, src[i], dst[i]);
        });
    }
}

inline QRegion DC::clipNear(const QRect& area) const
{
    return region_->banded() ? regionWithin(*region_, area) : region_->whole();
}

class DC::NearClip {
public:
    NearClip(DC& dc, const QRect& area) : dc_(dc)
    {
        if (dc.region_ && dc.region_->banded()) {
            held_ = std::move(dc.region_);
            dc.region_.emplace(regionWithin(*held_, area));
        }
    }
    // The part near the figure, already cut out (paintOn()).
    NearClip(DC& dc, const QRegion& near) : dc_(dc)
    {
        if (dc.region_ && dc.region_->banded()) {
            held_ = std::move(dc.region_);
            dc.region_.emplace(near);
        }
    }
    ~NearClip()
    {
        if (held_)
            dc_.region_ = std::move(held_);
    }
    NearClip(const NearClip&) = delete;
    NearClip& operator=(const NearClip&) = delete;

private:
    DC& dc_;
    std::optional<ClipRegion> held_;
};

// What a figure draws on a painter of its own, as rings of device points
// and the brush that fills each: a fill as its rings, a stroke as the
// outline of its pen (width, joins, ends and dashes; a cosmetic pen's on
// the device), the gaps of a dashed pen in an opaque background besides.
// The painter takes the device's measures. A figure that draws pictures,
// text, under a clip, a mix or an opacity of its own, a brush of a pattern
// under a turn, or more dashes in one stroke than Qt makes (it would draw
// them solid) is not collected (collected() is false).
class CollectedFigure {
public:
    struct Part {
        QList<QPolygonF> rings;
        Qt::FillRule rule = Qt::WindingFill;
        QBrush brush;
        QPointF origin;
        long long elements = 0; // those of the path drawn
    };
    explicit CollectedFigure(const QPaintDevice& like);
    ~CollectedFigure();
    CollectedFigure(const CollectedFigure&) = delete;
    CollectedFigure& operator=(const CollectedFigure&) = delete;
    QPainter& painter();
    // Ends the painting.
    bool collected();
    const std::vector<Part>& parts() const;

private:
    class Device;
    class Engine;
    std::unique_ptr<Device> device_;
    std::unique_ptr<QPainter> painter_;
};

template <class F>
void DC::paintFigure(const QRect& bounds, bool usesRop, F&& draw)
{
    const Road road = Impl::roadOf(*this);
    if (road == Road::CutToRegion) {
        measureFigure(bounds);
        // The figure within its bounds and as far as its pen reaches
        // beyond them (a mitred join), on the visible area.
        const int margin = Impl::penMargin(*this) + 2;
        const NearClip near(*this, bounds.normalized().adjusted(-margin, -margin, margin, margin) &
                                       Impl::visibleArea(*this));
        paintCut(usesRop, [&](QPainter& p) { draw(p, road); });
    } else {
        paintOn(bounds, usesRop, [&](QPainter& p) { draw(p, road); });
    }
}

template <class F>
void DC::paintCut(bool usesRop, F&& draw)
{
    if (usesRop && rop2_ == R2_NOP)
        return;
    QPainter p(&*image_);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(usesRop && !mixAsCopy_ ? compositionOf(rop2_)
                                                : QPainter::CompositionMode_SourceOver);
    Impl::setupBackground(*this, p);
    draw(p);
}

inline bool DC::holdsRegion() const
{
    return region_ && !path_ && external_ && Impl::drawsFigures(*external_);
}

template <class F>
void DC::paintOn(const QRect& bounds, bool usesRop, F&& draw, Reach reach)
{
    if (usesRop && rop2_ == R2_NOP)
        return;
    QRect area = bounds.normalized();
    if (clip_)
        area &= *clip_;
    measureFigure(area);
    if (sink_) {
        if (!area.isEmpty())
            sink_(area);
        return;
    }
    // A figure whose reach misses the visible area changes no pixel: the
    // painter is not given it (it would flatten its curves all the same).
    const int margin = reach == Reach::Pen ? Impl::penMargin(*this) : 0;
    if ((bounds.normalized().adjusted(-margin - 2, -margin - 2, margin + 2, margin + 2) &
         Impl::visibleArea(*this))
            .isEmpty())
        return;
    // Qt carries out the mix modes correctly only for solid colours. A
    // figure that fills with a hatch or pattern brush under another mix
    // mode is first drawn in copy mode into a transparent layer; each pixel
    // it covers is then mixed with the image (an outline alone, which
    // takes nothing of the brush, is drawn as any other).
    // A figure drawn as a copy (text, pictures, fills of rectangles) under
    // a clip of more than a few rectangles near it on the context's own
    // image: through a layer of its box, walked over the clip's rectangles
    // that meet it. The painter, given the clip, would set aside room for
    // each of them in each of its rows.
    if (copiesThroughLayer(usesRop, area)) {
        drawThroughClip(clipNear(area), area, usesRop, draw);
        return;
    }
    // The layer a figure is drawn in through a clip is filled, and read
    // within the clip, over the whole of the figure's box: counted so.
    const auto throughLayer = [&](const QRegion& clip, const QRect& box) {
        if (const QRect layer = box & clip.boundingRect() & image_->rect(); !layer.isEmpty())
            drawingWork += std::int64_t{layer.width()} * layer.height();
        drawThroughClip(clip, box, usesRop, draw);
    };
    if (usesRop && Impl::fillsWithTexture(*this) && rop2_ != R2_COPYPEN && image_) {
        area &= image_->rect();
        if (area.isEmpty())
            return;
        throughLayer(region_ ? clipNear(area) : QRegion(area), area);
        return;
    }
    // A clip of many rectangles costs the painter all of them with every
    // figure: it gets those near the figure, what a mitred join of its pen
    // can bring beyond its bounds included. A painter that writes figures
    // would write them out again with every figure: it is given the region
    // once, while it is in force, as a clip path is (below).
    // A figure without a pen (a text, a picture, a filled rectangle, a
    // pixel) looks at the clip within its bounds only: a picture drawn a
    // row at a time (turned) would otherwise take the clip's rectangles as
    // far as a wide pen reaches, with every row.
    const bool holdsRegion = this->holdsRegion();
    QRegion near;
    std::optional<NearClip> nearClip;
    if (holdsRegion) {
        const QRect around =
            bounds.normalized().adjusted(-margin, -margin, margin, margin) & *clip_;
        if (around.isEmpty())
            return;
        if (std::optional<QRegion> lent = regionLent(around)) {
            if (lent->isEmpty())
                return;
            near = std::move(*lent);
            nearClip.emplace(*this, near);
        }
    } else if (region_ && !path_) {
        // The figure's own box grown by the pen's reach, then cut to the
        // clip: a box that misses the clip is empty, and an empty box grown
        // would stand at the origin, far from the figure.
        const QRect around =
            bounds.normalized().adjusted(-margin, -margin, margin, margin) & *clip_;
        near = regionWithin(*region_, around);
        if (near.isEmpty())
            return;
        // The stages read the clip near the figure alone.
        nearClip.emplace(*this, near);
        if (clipSpans(near) > kMostClipSpans && image_ && !image_->isNull()) {
            // More than the painter takes at once: the figure drawn band
            // by band into a layer, and put into the image through the
            // clip's rectangles.
            throughLayer(near, around);
            return;
        }
    }
    QPainter* p = nullptr;
    std::optional<QPainter> own;
    if (image_) {
        if (image_->isNull())
            return;
        own.emplace(&*image_);
        p = &*own;
    } else if (external_) {
        p = external_;
        if (cutsToNarrowing(bounds)) {
            // Drawn first on a painter of its own, as it would be here, and
            // filled cut to the polygon narrowing the clip path: the path
            // stays held (holdOutsideClip()).
            CollectedFigure figure(*p->device());
            QPainter& c = figure.painter();
            c.setRenderHint(QPainter::Antialiasing, false);
            c.setCompositionMode(usesRop && !mixAsCopy_ ? compositionOf(rop2_)
                                                        : QPainter::CompositionMode_SourceOver);
            Impl::setupBackground(*this, c);
            draw(c);
            if (paintCutToNarrowing(figure, bounds, usesRop))
                return;
        }
        if (!holdOutsideClip(bounds, area, near.isEmpty()))
            return;
        p->save();
        p->resetTransform();
    } else {
        return;
    }
    setPainterClip(*p, bounds, usesRop, near);
    // A print engine carries out no mix modes (setMixModesAsCopy): there they
    // all draw as a copy of the pen and brush.
    p->setCompositionMode(usesRop && !mixAsCopy_ ? compositionOf(rop2_)
                                                 : QPainter::CompositionMode_SourceOver);
    Impl::setupBackground(*this, *p);
    if (clipSpans(near) > kMostClipSpans && !Impl::drawsFigures(*p))
        drawWithin(*p, near, draw);
    else
        draw(*p);
    if (external_)
        p->restore();
}

} // namespace fw
