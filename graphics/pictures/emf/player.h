// The enhanced-metafile player's shared state: one Player per playing,
// filed by record family (emfplayer.h describes what each family draws):
//   player.cpp   the records the player takes, the dispatch of a record to
//                its family (once per rectangle of a clip of several),
//                comments
//   mapping.cpp  mapping modes, window and viewport, the world transform;
//                logical points to device pixels
//   state.cpp    the surface's settings, SAVEDC and RESTOREDC
//   objects.cpp  pens, brushes and fonts made, selected and deleted
//   boxes.cpp    rectangles, ellipses, rounded rectangles, arcs, chords
//                and pies
//   lines.cpp    moves and lines, polylines, polygons, poly-polygons,
//                Bezier runs, point-typed figures, arcs from the current
//                position, single pixels
//   fills.cpp    gradient fills and regions filled with a brush
//   paths.cpp    the path bracket, paths drawn, the area inside a path
//   bitmaps.cpp  the bit-block transfers, stretch modes and blending
//   text.cpp     the text records, read into a TextRecord and then drawn
//   clip.cpp     clip regions, rectangles and paths
//   areas.cpp    the areas drawing and clips are worked out within, and
//                unions of rectangles in them: shared by the families, it
//                calls none of them but mapping.cpp
// Each family file holds its dispatcher (playMapping, playState, ...)
// beside the records it plays. Private to the player: include only from
// these files and emfplayer.cpp.
#pragma once

#include "graphics/pictures/dibreader.h"
#include "graphics/pictures/emfplayer.h"

#include <uemf.h>

#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

class QFontMetrics;

namespace emf {

// A record copied out of the byte stream (records need not be aligned in
// memory for the struct layouts).
template <class T>
bool readRecord(std::string_view rec, T& out)
{
    if (rec.size() < sizeof(T))
        return false;
    std::memcpy(&out, rec.data(), sizeof(T));
    return true;
}

// A colour as a record gives it: a colour, or an entry of the logical
// palette in force when it is used (PALETTEINDEX: kPaletteIndex and the
// entry's number), which Player::resolved() looks up.
inline constexpr COLORREF kPaletteIndex = 0x01000000u;
inline COLORREF colourOf(const U_COLORREF& c)
{
    if (c.Reserved == 1)
        return kPaletteIndex | c.Red | std::uint32_t{c.Green} << 8;
    return fw::RGB(c.Red, c.Green, c.Blue);
}

// A number a surface can take: held within +-2^29, not-a-number as 0.
inline double held(double v)
{
    if (!std::isfinite(v))
        return 0.0;
    return std::clamp(v, -double(1 << 29), double(1 << 29));
}

// The record types the player takes: it draws them, keeps state from them,
// or they have nothing to draw on a true-colour surface (player.cpp).
bool taken(std::uint32_t type);

// The stock fonts, in logical units like the fonts a metafile makes
// (objects.cpp); nullopt for other indices.
std::optional<fw::LogFont> stockFont(std::uint32_t index);

// A monochrome pattern brush: its bitmap's bits (Format_Indexed8, 0 or 1),
// drawn in the text colour (bit 0) and the background colour (bit 1) of the
// moment it draws.
struct MonoBrush {
    QImage bits;
    bool operator==(const MonoBrush&) const = default;
};

// A logical palette: its entries' colours.
struct Palette {
    std::vector<COLORREF> entries;
};

using Object = std::variant<fw::Pen, fw::Brush, fw::LogFont, MonoBrush, Palette>;

// The mapping state: mapping mode, window and viewport, world transform.
struct Mapping {
    std::uint32_t mode = U_MM_TEXT;
    QPointF winOrg, vpOrg;
    QSizeF winExt{1, 1}, vpExt{1, 1};
    QTransform world;
};

// Points at the fractional positions the mapping gives, rounded to the
// whole points a figure is drawn through.
inline std::vector<QPoint> wholePoints(const std::vector<QPointF>& fine)
{
    std::vector<QPoint> out;
    out.reserve(fine.size());
    for (const QPointF& p : fine)
        out.emplace_back(whole(p.x()), whole(p.y()));
    return out;
}

// Whether the points all lie on whole points already.
inline bool onWholePoints(const std::vector<QPointF>& points)
{
    return std::all_of(points.begin(), points.end(), [](const QPointF& p) {
        return p.x() == std::floor(p.x()) && p.y() == std::floor(p.y());
    });
}

// The pixels whose centres lie inside rings of device points that fall
// between the pixels (rows from the top, a pixel named by its centre), by
// the polygon fill's rule, within area (paths.cpp). nullopt for rings of
// whole points only (the fill's own walk takes them) or beyond the walk's
// reach. Given rows (a part of area), only the pixels there, the rings
// cut near area all the same, so that each row's pixels are those of the
// whole walk.
std::optional<QRegion> fineRegion(const QRect& area, const std::vector<QPointF>& points,
                                  const std::vector<int>& counts, bool winding,
                                  std::optional<QRect> rows = std::nullopt);

// The pixels inside rings of whole device points within area, by the
// polygon fill's walk (paths.cpp): each run of points beyond one side of
// the area cut to its ends first, the rings held to their outline within
// the area (the clip's measure), the walk counted. nullopt beyond the
// walk's reach.
std::optional<QRegion> wholePointRegion(const QRect& area, std::vector<QPoint> points,
                                        std::vector<int> counts, bool winding);

// The pixels inside one ring of device points (a pixel the square from its
// top left corner) within area, by the fill rule, as the polygon fill's
// walk of sixty-fourths takes them (paths.cpp); its work, counted, the
// ring's points, the rows its edges cross in area (each row's crossings put
// in order) and the runs it makes, held to the ring's outline within the
// area, counted as the clip's measure. nullopt for a ring beyond the walk's
// reach.
std::optional<QRegion> ringRegion(const QRect& area, std::span<const QPointF> ring, bool winding);

// A figure of a path in the surface's logical coordinates, at the
// fractional positions the mapping gives (a clip takes the path there,
// finer than a pixel): a start point, then line ends and Bezier runs (three
// points each: curve[i] set).
struct Figure {
    std::vector<QPointF> points;
    std::vector<bool> curve;
    bool closed = false;

    bool onlyCurves() const
    {
        return points.size() >= 4 && (points.size() - 1) % 3 == 0 &&
               std::all_of(curve.begin() + 1, curve.end(), [](bool c) { return c; });
    }
    // The figure with its Bezier runs cut into short lines.
    std::vector<QPointF> flattened() const
    {
        std::vector<QPointF> out;
        if (points.empty())
            return out;
        out.push_back(points[0]);
        std::size_t i = 1;
        while (i < points.size()) {
            if (!curve[i] || i + 2 >= points.size() || !curve[i + 1] || !curve[i + 2]) {
                out.push_back(points[i]);
                ++i;
                continue;
            }
            const QPointF p0 = points[i - 1], c1 = points[i], c2 = points[i + 1],
                          p3 = points[i + 2];
            constexpr int kSteps = 16;
            for (int s = 1; s <= kSteps; ++s) {
                const double t = double(s) / kSteps, u = 1.0 - t;
                out.push_back(u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 +
                              t * t * t * p3);
            }
            i += 3;
        }
        return out;
    }
};

// The union of rectangles in device pixels within an area, in any order and
// overlapping or not (areas.cpp); the work follows their count and the
// rectangles of the union, not the area's size, however they overlap.
QRegion unionWithin(const std::vector<QRect>& rects, const QRect& area);

// A text record as read, and a text as it is set character by character
// (text.cpp).
struct TextRecord;
struct TextLine;

class Player {
public:
    // Starts from the reference device's settings; the picture frame of the
    // header is stretched onto target (player.cpp).
    Player(fw::DC& dc, const QRect& target, const U_EMRHEADER& header, MetafilePlayReport& report);

    // Plays one record; false ends the playing (EOF or a broken record).
    bool play(std::uint32_t type, std::string_view rec);

    // Puts back the clip, fill mode and miter limit the surface had before
    // the playing.
    void finish()
    {
        dc_.selectClip(outerClip_);
        dc_.setPolyFillMode(outerFillMode_);
        dc_.setMiterLimit(outerMiterLimit_);
    }

    void skip(std::uint32_t type) { ++report_.skipped[type]; }
    // A record drawn without a part of it (what names the part).
    void skipPart(std::uint32_t type, const char* what) { ++report_.skippedParts[{type, what}]; }

private:
    // ---- Dispatch (player.cpp) -------------------------------------------------
    bool playOne(std::uint32_t type, std::string_view rec);
    bool comment(std::string_view rec);

    // The record families: each plays the records it knows (false ends the
    // playing) and gives nullopt for the others.

    // ---- Mapping (mapping.cpp) -------------------------------------------------
    std::optional<bool> playMapping(std::uint32_t type, std::string_view rec);
    bool setWorld(const U_XFORM& x, std::uint32_t mode);
    void scaleExtent(std::uint32_t type, std::string_view rec);
    void worldTransform(std::uint32_t type, std::string_view rec);
    // Logical units -> reference-device pixels, by the mapping mode.
    void scales(double& sx, double& sy) const;
    // Logical metafile point -> reference-device pixels.
    QPointF toReference(double x, double y) const;
    // Reference-device pixels -> target device column and row.
    double column(double x) const;
    double row(double y) const;
    // Logical metafile point -> target device pixels (rows from the top).
    QPointF devicePoint(double x, double y) const;
    // A logical length and direction -> target device pixels (y down).
    QPointF deviceVector(double dx, double dy) const;
    // Logical metafile point -> DC logical point (y-up), where it falls
    // between the pixels, and rounded to the whole point figures take.
    QPointF fineMap(double x, double y) const;
    QPoint map(double x, double y) const;
    // How much longer a logical length becomes on the target.
    double lengthScale() const;
    int mapWidth(double w) const;
    bool turned() const { return map_.world.m12() != 0.0 || map_.world.m21() != 0.0; }
    // The corners of a box: the mapped corners, or the box around all four
    // when the world transform turns it.
    void box(const U_RECTL& r, QPoint& a, QPoint& b) const;

    // ---- State (state.cpp) -----------------------------------------------------
    std::optional<bool> playState(std::uint32_t type, std::string_view rec);
    void saveState();
    void restoreState(std::string_view rec);

    // ---- Objects (objects.cpp) -------------------------------------------------
    std::optional<bool> playObject(std::uint32_t type, std::string_view rec);
    void select(std::uint32_t index);
    bool createFont(std::string_view rec);
    bool patternBrush(std::string_view rec, bool mono);
    void createBrush(std::string_view rec);
    fw::Pen createdPen(const U_LOGPEN& lp) const;
    bool extCreatePen(std::string_view rec);
    std::optional<fw::Brush> brushOf(std::uint32_t index) const;
    // A monochrome brush in the text and background colours in force; the
    // selected one drawn in new colours once they change.
    fw::Brush monoBrush(const MonoBrush& mono) const;
    void recolourMonoBrush();
    // Palettes: made, changed and selected; the selected one's colours (the
    // default palette's when none is); colours, pens and brushes with
    // palette entries looked up in it.
    bool paletteRecord(std::uint32_t type, std::string_view rec);
    const std::vector<COLORREF>& palette() const;
    std::vector<QRgb> paletteColours() const;
    COLORREF resolved(COLORREF c) const;
    // Looks the selected pen's, brush's, text and background colours up
    // again once the palette they name entries of changes.
    void resolveAgain();
    fw::Pen resolved(fw::Pen pen) const;
    fw::Brush resolved(fw::Brush brush) const;
    fw::Brush atBrushOrigin(const fw::Brush& brush);
    // A bitmap of a record read by its colour usage: a colour table of
    // entries of the selected palette for DIB_PAL_COLORS, else of colours.
    DibRead readBitmap(std::string_view rec, std::uint32_t usage, std::uint32_t offBmi,
                       std::uint32_t cbBmi, std::uint32_t offBits, std::uint32_t cbBits) const;

    // ---- Boxes (boxes.cpp) -----------------------------------------------------
    std::optional<bool> playBox(std::uint32_t type, std::string_view rec);
    // Draws a figure of the box between the DC points a and b: draw(a, b,
    // inset) gets the box as it is, or, under an inside-frame pen wider than
    // a pixel, moved in so that the stroke stays inside it (inset: the pen
    // width the box lost, in device pixels; the pen is narrowed to the box
    // when it is wider).
    template <class Draw>
    void framed(QPoint a, QPoint b, Draw&& draw);
    // The logical units an inside-frame pen moves a box's sides in by (0
    // for other pens).
    double frameInset() const;
    // The corners of a box, or the points round the ellipse in it; inset:
    // logical units the box's sides move in by (at most to its middle).
    std::vector<QPoint> rectanglePoints(const U_RECTL& r, double inset = 0) const;
    std::vector<QPoint> ellipsePoints(const U_RECTL& r, double inset = 0) const;
    // The points round a rounded rectangle (corner: the corners' ellipse
    // size), and along an arc from the radial through start to the one
    // through end in the arc direction; both in logical units, moved in
    // like the others.
    std::vector<QPoint> roundRectPoints(const U_RECTL& r, const U_SIZEL& corner,
                                        double inset = 0) const;
    std::vector<QPoint> arcPoints(const U_RECTL& r, const U_POINTL& start, const U_POINTL& end,
                                  double inset = 0) const;
    // Rectangles, ellipses and rounded rectangles.
    void boxFigure(std::uint32_t type, std::string_view rec);
    // Arcs, chords and pies.
    void arcFigure(std::uint32_t type, std::string_view rec);

    // ---- Lines (lines.cpp) -----------------------------------------------------
    std::optional<bool> playLine(std::uint32_t type, std::string_view rec);
    void moveOrLine(std::uint32_t type, std::string_view rec);
    template <class P>
    std::vector<QPointF> finePoints(const P* pts, std::uint32_t n) const;
    enum class PolyKind { Polygon, Polyline, Bezier, BezierTo, LineTo };
    template <class Rec, class P>
    bool poly(std::string_view rec, PolyKind kind);
    template <class Rec, class P>
    bool polyPoly(std::string_view rec, bool closed);
    void arcTo(QPoint a, QPoint b, QPoint start, QPoint end, bool clockwise);
    void lineAlong(const std::vector<QPoint>& pts);
    bool angleArc(std::string_view rec);
    template <class Rec, class P>
    bool polyDraw(std::uint32_t type, std::string_view rec);

    // ---- Fills (fills.cpp) -----------------------------------------------------
    std::optional<bool> playFill(std::uint32_t type, std::string_view rec);
    bool gradientFill(std::string_view rec);
    // Sets the pixels of row y that a gradient shape covers among the
    // columns [left, right) in line (line[0]: column left).
    using ShadeRow = std::function<void(int y, int left, int right, QRgb* line)>;
    void shadeRows(const QRect& area, bool opaque, const ShadeRow& row);
    bool trianglesAsPicture(const std::vector<U_TRIVERTEX>& v, const char* objects,
                            std::uint32_t count, const QRect& visible);
    bool fillRgn(std::string_view rec);
    // Draws a picture of device pixels at the device rectangle of its size.
    void mixDevicePicture(const QRect& device, const QImage& picture, fw::DC::ImageMix mix);

    // ---- Paths (paths.cpp) -----------------------------------------------------
    std::optional<bool> playPath(std::uint32_t type, std::string_view rec);
    Figure& openFigure();
    void pathLine(QPointF p);
    void pathCurve(QPointF p);
    void pathFigure(const std::vector<QPointF>& pts, bool closed, bool curves = false);
    // Moves the current position to a point where it falls between the
    // pixels (the DC's to its whole point).
    void fineMoveTo(QPointF p);
    // The current position where the last record that moved it left it,
    // while the DC's position is its whole point; else the DC's.
    QPointF fineAt() const;
    bool pathRecord(std::uint32_t type);
    void drawPath(std::uint32_t type);
    void flatPath(std::vector<QPointF>& points, std::vector<int>& counts) const;
    std::vector<QPointF> devicePoints(const std::vector<QPointF>& points) const;
    std::optional<QRegion> pathRegion();
    std::optional<QRegion> curveRegion(const Figure& f) const;

    // ---- Bitmaps (bitmaps.cpp) -------------------------------------------------
    std::optional<bool> playBitmap(std::uint32_t type, std::string_view rec);
    // The source rectangle of a bitmap in a record; null when there is none
    // to draw (then skipped). fromBottom: the source's y counts from the
    // bottom row of a bottom-up bitmap (the DIB records), else from the top.
    // usage: DIB_RGB_COLORS, or DIB_PAL_COLORS for a colour table of
    // entries of the selected palette.
    QImage dibPicture(std::uint32_t type, std::string_view rec, std::uint32_t usage,
                      std::uint32_t offBmi, std::uint32_t cbBmi, std::uint32_t offBits,
                      std::uint32_t cbBits, const U_POINTL& src, const U_POINTL& cSrc,
                      bool fromBottom, bool& broken);
    void drawPicture(const QImage& picture, QPoint a, QPoint b,
                     std::optional<COLORREF> transparent);
    void drawPicture(const QImage& picture, const U_POINTL& dest, const U_POINTL& cDest,
                     std::optional<COLORREF> transparent);
    void drawSource(std::uint32_t type, QImage& picture, const U_POINTL& dest,
                    const U_POINTL& cDest, std::uint32_t rop, fw::DC::ImageMix mix);
    void mixPicture(const QImage& picture, const U_POINTL& dest, const U_POINTL& cDest,
                    fw::DC::ImageMix mix, double opacity = 1.0);
    // A picture drawn into the destination rectangle under a turning world
    // transform (transparent: a colour left out).
    void turnedPicture(const QImage& picture, const U_POINTL& dest, const U_POINTL& cDest,
                       fw::DC::ImageMix mix, std::optional<COLORREF> transparent,
                       double opacity = 1.0);
    void turnedFill(std::uint32_t type, const U_POINTL& dest, const U_POINTL& cDest,
                    std::uint32_t rop);
    // A picture about to be stretched onto the device rectangle between the
    // DC points a and b, shrunk first by the stretch mode in force.
    QImage byStretchMode(const QImage& picture, QPoint a, QPoint b) const;
    bool stretchDIBits(std::string_view rec);
    bool transparentBlt(std::string_view rec);
    bool bitBlt(std::uint32_t type, std::string_view rec);
    bool setDIBitsToDevice(std::string_view rec);
    bool alphaBlend(std::string_view rec);

    // ---- Text (text.cpp) -------------------------------------------------------
    std::optional<bool> playText(std::uint32_t type, std::string_view rec);
    bool readText(std::uint32_t type, std::string_view rec, TextRecord& t);
    bool readSmallText(std::string_view rec, TextRecord& t);
    void drawText(const TextRecord& t);
    void applyTextRect(const TextRecord& t, const fw::DC::Clip& clipBefore);
    void setText(const TextRecord& t);
    std::vector<double> advancesOnTarget(const TextRecord& t, const fw::LogFont& logical,
                                         const QFontMetrics& fm) const;
    void setCharacters(const TextLine& line, const QFontMetrics& fm);
    void clipToText(const TextRecord& t, const fw::DC::Clip& before);
    bool clipToTurnedText(const QPolygonF& corners, const fw::DC::Clip& before);
    void selectTextCut(const QRegion& area, const fw::DC::Clip& before, std::uint32_t type);
    // On a surface of pixels, a turned text's rectangle that fills no
    // background: its clip is worked out once the characters are placed,
    // over the rows they can ink (setText()).
    struct TurnedTextClip {
        U_RECTL rect;
        fw::DC::Clip before;
        std::uint32_t type;
    };
    std::optional<TurnedTextClip> turnedTextClip_;
    fw::LogFont fontOnTarget(const fw::LogFont& logical, bool mirrored, bool* held = nullptr) const;
    void fillQuad(const std::array<QPointF, 4>& corners, COLORREF colour);
    // While a turned text's rectangle cuts a clip path beside it on a
    // surface that writes figures (DC::narrowClipPath): its corners (device
    // points) and the clip the text found, put back for a fill cut to the
    // corners by the player on a document.
    struct TextCut {
        QPolygonF corners;
        fw::DC::Clip found;
    };
    std::optional<TextCut> textCut_;

    // ---- Clip (clip.cpp) -------------------------------------------------------
    std::optional<bool> playClip(std::uint32_t type, std::string_view rec);
    std::optional<QRegion> clipPathRegion();
    void combineClip(const QRegion& r, std::uint32_t mode);
    // The regions a run of clip records ORs into the clip, or takes out of
    // it, gathered (pendingClip_) and combined with it at once when another
    // record comes (flushClip()): each combination copies the clip's
    // rectangles, so a run of them costs the clip once, not once a record.
    void flushClip();
    // On a surface that writes figures: the path as a clip, combined by its
    // mode, kept as a path (clipShape_).
    QPainterPath devicePath() const;
    void combineClipPath(const QPainterPath& p, std::uint32_t mode);
    void applyClip();
    bool selectRegion(const fw::ClipRegion& r);
    bool selectClip(std::string_view rec);

    // ---- Areas (areas.cpp) -----------------------------------------------------
    QRegion surface() const;
    QRect visibleArea() const;
    // The pixels within area of logical rectangles turned by the world
    // transform (each its four corners mapped, as a polygon): their union,
    // as the fill of those polygons sets them. nullopt (for the caller to
    // count) when the rectangles would cross more than a bounded number of
    // rows of the area in all.
    std::optional<QRegion> turnedRects(const std::vector<U_RECTL>& rects, const QRect& area) const;
    // A logical rectangle's corners turned by the world transform (logical
    // points) and where they fall on the device, every ring the same way
    // round, so that by winding several make their union however they
    // overlap.
    struct TurnedRing {
        std::array<QPoint, 4> corners;
        std::array<QPointF, 4> device;
    };
    TurnedRing turnedRing(const U_RECTL& r) const;
    // The same rectangles filled with a brush on a surface that writes
    // figures: handed on as polygons filled by winding (their union), so
    // that a document writes their corners, never the rows they cross.
    void fillTurnedRects(const std::vector<U_RECTL>& rects, const fw::Brush& brush);
    // The corners of a logical rectangle turned by the world transform, in
    // turn round it: device points where they fall between the pixels.
    QPolygonF turnedCorners(const U_RECTL& r) const;
    // A turned rectangle as a clip takes it within the work area: the
    // pixels whose centres it holds, as a clip path's; at whole corners,
    // as turnedRects() sets them. nullopt as there.
    // Given within, only its pixels there (a text's clip where the text
    // can ink), each row as the whole walk sets it.
    std::optional<QRegion> turnedClip(const U_RECTL& r,
                                      std::optional<QRect> within = std::nullopt) const;
    // The device pixels a clip or region is worked out over: the surface and
    // as much again on every side (what a later OFFSETCLIPRGN by up to the
    // surface's size can bring in), so that its cost follows the surface.
    QRect workArea() const;

    fw::DC& dc_;
    QRect target_;
    MetafilePlayReport& report_;
    double pxPerMmX_ = 96.0 / 25.4, pxPerMmY_ = 96.0 / 25.4;
    double frameLeft_ = 0, frameTop_ = 0, scaleX_ = 1, scaleY_ = 1;
    Mapping map_;
    std::map<std::uint32_t, Object> objects_;
    // The logical palette of the handle; null when the handle holds none.
    Palette* paletteObject(std::uint32_t handle);
    const Palette* paletteObject(std::uint32_t handle) const
    {
        return const_cast<Player*>(this)->paletteObject(handle);
    }
    fw::DC::Clip outerClip_;
    int outerFillMode_ = fw::ALTERNATE;
    // Mitred joins of the reference device are bevelled beyond 10 pen
    // widths until a file sets another limit (SETMITERLIMIT).
    static constexpr double kReferenceMiterLimit = 10.0;
    double outerMiterLimit_ = fw::DC::kDrawingMiterLimit;
    // The metafile's clip in target device pixels (nullopt: none), and the
    // rectangles a figure is drawn into when it is more than one.
    std::optional<fw::ClipRegion> clip_;
    struct PendingClip {
        std::uint32_t mode;
        std::vector<QRect> rects;
        // The region gathered, while there is only one: its rectangles
        // are their own union already.
        std::optional<QRegion> single;
    };
    std::optional<PendingClip> pendingClip_;
    std::vector<QRect> pieces_;
    // The clip applyClip() cut to the surface last, the surface's rectangle
    // and what the cut gave: a clip a combination left as it stood (the
    // same rectangles, shared) is handed on again without a new cut.
    struct HandedClip {
        fw::ClipRegion from;
        QRect within;
        fw::ClipRegion cut;
    };
    std::optional<HandedClip> handedClip_;
    // Before clip_ becomes next, combined with r by op (its rows): where
    // the clip handed last was cut from clip_, the same combination of that
    // cut with r within the surface is handed next (cutting commutes with
    // OR, XOR and DIFF), so that a clip reaching beyond the surface in
    // every row is not cut again whole after each change.
    void carryHandedClip(const fw::ClipRegion& next, const QRegion& r, int op);
    // On a surface that writes figures, a clip that a path took part in:
    // the inside of path (device points, as figures' points are) within the
    // rectangle, handed to the surface as it stands (clip_ is then unset).
    // Its size follows the path's points, not the rows it covers.
    // A convex polygon cutting the path besides (a turned rectangle), while
    // nothing but rectangles has been combined with it since, is kept as
    // it stands (cutBy), so that the surface writes the path once.
    // The paths the path combines, each by its mode (the first a copy),
    // are kept beside it (steps) and handed to the surface with it, whose
    // recording keeps their curves as curves; none once they would cost
    // several times what the path does.
    // On a document (a surface that writes figures and records nothing)
    // the paths ANDed in are kept beside path as they stand (cuts), each
    // by its own fill rule, and handed on so: a document cuts its clip
    // paths by one another itself, while working out their intersection
    // here would cost the crossings of their outlines. Another mode
    // combines the clip there as a region of the surface's pixels
    // (clipRegionOf()).
    struct ClipShape {
        QPainterPath path;
        QRect within;
        std::optional<QPolygonF> cutBy;
        std::vector<fw::DC::PathStep> steps;
        std::vector<QPainterPath> cuts;
        bool nests = false;
        // p combined by a region mode: on a recording as a step
        // (combineAsSteps()), on a document (only AND) as a cut.
        void combine(const QPainterPath& p, std::uint32_t mode);
        // On a recording (not nests): p kept as a step, path only the
        // rectangle around the combination.
        void combineAsSteps(const QPainterPath& p, std::uint32_t mode);
    };
    std::optional<ClipShape> clipShape_;
    void settleCut(ClipShape& shape);
    // Whether the surface is a document, whose clip paths nest (above).
    bool nestsClips() const { return dc_.writesFigures() && !dc_.recording(); }
    // A clip shape as a region of device pixels within the work area: the
    // pixels whose centres its paths all hold, by the rule of a clip path
    // on a surface of pixels.
    QRegion clipRegionOf(const ClipShape& shape) const;
    std::optional<QRegion> pathArea(const QPainterPath& p) const;
    // The path: open while its bracket is; kept after ENDPATH until used.
    std::vector<Figure> path_;
    // The last point a record of lines, curves or a path moved the
    // current position to, finer than the DC's (fineAt()).
    QPointF fineAt_;
    bool pathOpen_ = false;
    bool figureEnded_ = true;
    // The file's drawing is in EMF+ records alone (no records of this
    // format stand in for them).
    bool plusOnly_ = false;
    // Arcs run clockwise (SETARCDIRECTION); the brush origin in target
    // device pixels once a file sets one.
    bool clockwise_ = false;
    std::optional<QPoint> brushOrigin_;
    // The selected brush when it is a monochrome one.
    std::optional<MonoBrush> monoSelected_;
    // The selected logical palette (the stock default palette until one is),
    // and the colours in force as the file gave them (a colour or a palette
    // entry): of the selected pen object, of the selected solid or hatched
    // brush object, the text and the background.
    std::uint32_t palette_ = U_DEFAULT_PALETTE;
    struct GivenColours {
        std::optional<fw::Pen> pen;
        std::optional<COLORREF> brush;
        COLORREF text = fw::RGB(0, 0, 0), background = fw::RGB(255, 255, 255);
    };
    GivenColours given_;
    // How bitmaps shrink (SETSTRETCHBLTMODE). Until a file sets a mode its
    // bitmaps keep the nearest pixel, as the drawing layer does and as the
    // recordings of the metafile device expect.
    std::uint32_t stretchMode_ = U_COLORONCOLOR;
    struct Saved {
        fw::DC::State dc;
        Mapping map;
        std::optional<fw::ClipRegion> clip;
        // The clip as last cut to the surface: a level restored hands its
        // clip on as it was cut, not cut again (a clip reaching past the
        // surface, restored record after record).
        std::optional<HandedClip> handedClip;
        bool clockwise = false;
        std::optional<QPoint> brushOrigin;
        std::uint32_t stretchMode = U_COLORONCOLOR;
        std::uint32_t palette = U_DEFAULT_PALETTE;
        GivenColours given;
        std::optional<MonoBrush> monoSelected;
        std::optional<ClipShape> clipShape;
    };
    std::vector<Saved> saved_;
    static constexpr std::size_t kMostSaved = 1024;
    // Levels saved beyond the kept ones, above them.
    std::uint64_t droppedSaves_ = 0;
};

} // namespace emf
