// A device context: the drawing surface that shapes paint on.
//
// The drawing layer keeps the rules of the classic raster device context,
// because the pixel numbers of the drawing core depend on them, and carries
// them out with QPainter on a QImage with antialiasing off:
//
//  - Logical coordinates are y-up: logical (x, y) lies in device column x and
//    device row yBase - y (device rows counted from the top). For an image
//    of height H whose logical origin is its bottom-left pixel, yBase = H - 1.
//  - Rectangles between two logical corners are turned into device space and
//    normalised; then they cover [left, right) x [top, bottom) in device
//    pixels: the right and bottom device edges stay outside. So logical
//    corners (a, b) and (c, d) with a < c, b < d cover the columns a .. c-1
//    and the logical rows b+1 .. d. FillRect, Rectangle, Ellipse, BitBlt and
//    the clip share this one rule (deviceRect()).
//  - A line leaves out its end pixel (LineTo).
//  - Pens: a cosmetic pen wider than one pixel draws solid whatever its dash
//    style, with square ends and mitred joins; a geometric pen keeps its
//    dashes, end caps and joins. A mitred join whose miter, measured from
//    the inner to the outer corner, is longer than the miter limit times
//    the pen's width is bevelled (setMiterLimit()). Pens are drawn up to
//    2^16 pixels wide.
//  - Brushes: null, solid, hatch (8 x 8 cell, in device space, phase at
//    device (0, 0)) and pattern (an 8 x 8 cell or a picture of any size,
//    its top left at device (0, 0)); hatch gaps take the background colour
//    in opaque background mode and stay untouched in transparent mode; a
//    pattern brush ignores the background mode.
//  - The mix mode (ROP2, codes 1 to 16) applies to pens and to the interiors
//    of filled figures; FillRect, SetPixelV, text and BitBlt ignore it. On
//    an image every pixel of a hatch or pattern fill is mixed exactly; an
//    external painter is left to Qt's raster operations, which are exact
//    for solid colours only.
//  - The clip is one rectangle in device pixels, or a region of several
//    rectangles inside it (selectClipRegion()), or, on a context that
//    writes figures, the inside of a path within it (selectClipPath()).
//
// A context draws into one of three targets:
//  - an image it owns (refresh bitmaps, memory bitmaps, saved areas);
//  - an external QPainter (a paint event, a printer page, a recording);
//  - a window outside its paint event, where Qt allows no painting: such a
//    context draws nothing and reports the device area each call would have
//    changed, so that the window can schedule a repaint of it from its
//    refresh image (the window's pixels live only there).
#pragma once

#include "platform/fw/fw_bandedclip.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPolygon>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QTransform>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QPainter;

namespace fw {

// A colour value with red in the low byte, then green, then blue (0x00BBGGRR).
using COLORREF = std::uint32_t;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c)
{
    return static_cast<int>(c & 0xFF);
}
constexpr int GetGValue(COLORREF c)
{
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF c)
{
    return static_cast<int>((c >> 16) & 0xFF);
}

// Opaque Qt colour of a COLORREF, and the COLORREF of a Qt colour or pixel.
QColor toQColor(COLORREF c);
COLORREF fromQColor(const QColor& c);
COLORREF fromQRgb(unsigned int argb);

// Pen styles and the geometric pen's cap and join bits.
enum : int {
    PS_SOLID = 0,
    PS_DASH = 1,
    PS_DOT = 2,
    PS_DASHDOT = 3,
    PS_DASHDOTDOT = 4,
    PS_NULL = 5,
    PS_INSIDEFRAME = 6,
    PS_USERSTYLE = 7,
    PS_ALTERNATE = 8,
    PS_STYLE_MASK = 0xF,
    PS_ENDCAP_ROUND = 0x000,
    PS_ENDCAP_SQUARE = 0x100,
    PS_ENDCAP_FLAT = 0x200,
    PS_ENDCAP_MASK = 0xF00,
    PS_JOIN_ROUND = 0x0000,
    PS_JOIN_BEVEL = 0x1000,
    PS_JOIN_MITER = 0x2000,
    PS_JOIN_MASK = 0xF000,
    PS_COSMETIC = 0x00000,
    PS_GEOMETRIC = 0x10000,
    PS_TYPE_MASK = 0xF0000,
};

// Hatch styles.
enum : int {
    HS_HORIZONTAL = 0,
    HS_VERTICAL = 1,
    HS_FDIAGONAL = 2,
    HS_BDIAGONAL = 3,
    HS_CROSS = 4,
    HS_DIAGCROSS = 5,
};

// Background modes.
enum : int { BKMODE_TRANSPARENT = 1, BKMODE_OPAQUE = 2 };

// Polygon fill modes: alternate (even-odd) and winding (non-zero).
enum : int { ALTERNATE = 1, WINDING = 2 };
// How a clip combines with the clip before it.
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

// Mix modes (ROP2).
enum : int {
    R2_BLACK = 1,
    R2_NOTMERGEPEN = 2,
    R2_MASKNOTPEN = 3,
    R2_NOTCOPYPEN = 4,
    R2_MASKPENNOT = 5,
    R2_NOT = 6,
    R2_XORPEN = 7,
    R2_NOTMASKPEN = 8,
    R2_MASKPEN = 9,
    R2_NOTXORPEN = 10,
    R2_NOP = 11,
    R2_MERGENOTPEN = 12,
    R2_COPYPEN = 13,
    R2_MERGEPENNOT = 14,
    R2_MERGEPEN = 15,
    R2_WHITE = 16,
};

// Text alignment flags.
enum : int {
    TA_LEFT = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_TOP = 0,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
};

// A brush.
struct Brush {
    enum class Kind { Null, Solid, Hatch, Pattern };
    Kind kind = Kind::Null;
    COLORREF colour = 0; // solid colour, or the colour of hatch lines
    int hatch = 0;       // hatch style for Kind::Hatch
    // Pattern cell: 64 values with blue in the low byte (0x00RRGGBB), entry k
    // (0-based) at column k % 8 and row k / 8 counted from the cell's bottom.
    std::array<std::uint32_t, 64> cell{};
    // A pattern of another size (Kind::Pattern): its picture, top row first,
    // repeated from device (0, 0) across the surface; null: the cell.
    QImage picture;

    static Brush null() { return {}; }
    static Brush solid(COLORREF c)
    {
        Brush b;
        b.kind = Kind::Solid;
        b.colour = c;
        return b;
    }
    static Brush hatched(int style, COLORREF c)
    {
        Brush b;
        b.kind = Kind::Hatch;
        b.hatch = style;
        b.colour = c;
        return b;
    }
    static Brush pattern(const std::array<std::uint32_t, 64>& bgrCell)
    {
        Brush b;
        b.kind = Kind::Pattern;
        b.cell = bgrCell;
        return b;
    }
    // A pattern of any size (Format_RGB32).
    static Brush pattern(const QImage& picture)
    {
        Brush b;
        b.kind = Kind::Pattern;
        b.picture = picture.convertToFormat(QImage::Format_RGB32);
        return b;
    }
    bool operator==(const Brush&) const = default;
};

// A pen. style carries the dash style and, for geometric pens, PS_GEOMETRIC
// with the end-cap and join bits. width in device pixels. A user style
// (PS_USERSTYLE) dashes by dashes: on, off, on, off, ... in device pixels,
// fractions kept (an even count; all 0: solid). PS_ALTERNATE sets every other pixel. A geometric pen whose brush is a hatch or a pattern fills its
// stroke with that brush instead of the colour.
struct Pen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
    std::vector<double> dashes = {};
    Brush brush = {};
    bool operator==(const Pen&) const = default;
};

// A logical font: what the drawing core asks the font mapper for.
struct LogFont {
    int height = 0;     // negative: character height in pixels; positive: cell height
    int width = 0;      // average character width, 0: the face's own proportions
    int escapement = 0; // tenths of a degree; positive turns the text clockwise as seen
    int orientation = 0;
    int weight = 400; // 300 light, 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = 1;
    int outPrecision = 0;
    int clipPrecision = 0;
    int quality = 0;        // 1 draft, 2 proof, 3 no antialiasing, 4 antialiased
    int pitchAndFamily = 0; // family in the high nibble: 0x10 roman, 0x20 swiss, 0x30 modern, ...
    std::string faceName;   // UTF-8; empty: chosen by pitchAndFamily
    bool operator==(const LogFont&) const = default;
};

// The installed family that stands for a requested face name or family
// (explicit table: "Arial" -> "Liberation Sans", ...).
QString mapFontFamily(const std::string& faceName, int pitchAndFamily);
// The Qt font of a logical font (no rotation: escapement is applied when
// text is drawn).
QFont toQFont(const LogFont& lf);

class DC;
class CollectedFigure;

// The most samples along either side of a picture a surface that writes
// figures is handed in place of figures that would cost a reader more (a
// gradient; a stroke of dashes finer than the pen is wide takes its square
// in all, a page pixel a sample where that holds them): its size follows
// the figure, not the resolution of the page.
inline constexpr int kMostPictureSamples = 1024;

// What the figures drawn on this thread have cost since the last
// resetFigureWork(): the pixels walked for one-pixel lines and the points of
// strokes and fills handed to the painter. It follows the surface and the
// number of points, never how far beyond the surface a figure reaches.
long long figureWork();
void resetFigureWork();

// The work of the figures drawn on this thread since the last
// resetDrawingTally(), and what it is held against: the pixels they can
// write (ink) and the clip rectangles on their rows (fw_work.h).
struct DrawingTally {
    long long work = 0;
    long long ink = 0;
    long long clipRects = 0;
};
DrawingTally drawingTally();
void resetDrawingTally();

// The rectangles of a banded region in the rows top to bottom, found by
// halving (the rectangles themselves are not visited).
long long rectsOnRows(const QRegion& region, int top, int bottom);

// A banded region as a path filled even-odd: a rectangle for each span by
// which a band differs from the row above it, reaching from there to the
// region's last row (a pixel is within the region when an odd number of
// them cover it). A checkerboard takes its first band's cells and then a
// rectangle a band this way. None when that takes as many rectangles as
// the region's own.
std::optional<QPainterPath> rowChangesPath(const QRegion& region);

// How DC::mixImage() puts a picture's pixels onto the surface: composed by
// their alpha (premultiplied ARGB) over what is there, or combined bit by
// bit with it (source S, destination D): S & D, S | D, S ^ D, ~S | D,
// S & ~D, ~S & ~D.
enum class ImageMix {
    AlphaOver,
    And,
    Or,
    Xor,
    NotSourceOrDestination,
    SourceAndNotDestination,
    NotSourceAndNotDestination
};

// Receives every figure of a recording DC (a metafile being recorded) in
// logical coordinates, as the DC's methods were called; the DC's selected
// objects and settings are read from it. A recording DC draws nothing.
class DCRecorder {
public:
    virtual ~DCRecorder() = default;
    enum class ArcKind { Arc, Chord, Pie };
    virtual void lineTo(const DC& dc, QPoint from, QPoint to) = 0;
    virtual void polyline(const DC& dc, std::span<const QPoint> points) = 0;
    virtual void polygon(const DC& dc, std::span<const QPoint> points) = 0;
    virtual void polyPolygon(const DC& dc, std::span<const QPoint> points,
                             std::span<const int> counts) = 0;
    // points: 3m + 1 points (extra points already left out).
    virtual void polyBezier(const DC& dc, std::span<const QPoint> points, bool closeAndFill) = 0;
    // The same through points that may fall between the pixels. The
    // default hands on the nearest whole points.
    virtual void polyBezier(const DC& dc, std::span<const QPointF> points, bool closeAndFill);
    // The inside of a path of device points that may fall between the
    // pixels, by the path's fill rule, filled with the brush under the null
    // pen (DC::fillPath). The default hands on the poly-polygon of its
    // points rounded to whole points.
    virtual void fillPath(const DC& dc, const QPainterPath& devicePath);
    virtual void stretchImage(const DC& dc, int x1, int y1, int x2, int y2, const QImage& picture,
                              std::optional<COLORREF> transparent) = 0;
    // A picture mixed with the surface (DC::mixImage). A recorder that has
    // no record for the mix records the picture as a plain copy.
    virtual void mixImage(const DC& dc, int x1, int y1, int x2, int y2, const QImage& picture,
                          ImageMix mix, double opacity);
    virtual void rectangle(const DC& dc, int x1, int y1, int x2, int y2) = 0;
    virtual void ellipse(const DC& dc, int x1, int y1, int x2, int y2) = 0;
    virtual void roundRect(const DC& dc, int x1, int y1, int x2, int y2, int cornerW,
                           int cornerH) = 0;
    virtual void arc(const DC& dc, ArcKind kind, int x1, int y1, int x2, int y2, int sx, int sy,
                     int ex, int ey) = 0;
    virtual void fillRect(const DC& dc, int x1, int y1, int x2, int y2, const Brush& brush) = 0;
    virtual void setPixel(const DC& dc, int x, int y, COLORREF c) = 0;
    // picture: the copied pixels, top row first; (x, y) the logical corner
    // that deviceRect() makes the top-left one.
    virtual void bitBlt(const DC& dc, int x, int y, int w, int h, const QImage& picture) = 0;
    virtual void textOut(const DC& dc, int x, int y, const std::string& text) = 0;
    // The clip rectangle in device pixels; nullopt: no clip.
    virtual void clip(const DC& dc, std::optional<QRect> deviceRect) = 0;
    // A clip of several rectangles in device pixels (DC::selectClipRegion).
    // False when the recorder takes no region: the DC then keeps none.
    virtual bool clipRegion(const DC& dc, const QRegion& deviceRegion);
    // The inside of a path of device points within a rectangle of device
    // pixels (DC::selectClipPath). One that takes no path records the
    // rectangle around it.
    virtual void clipPath(const DC& dc, const QPainterPath& devicePath, const QRect& within);
    // The clip path last handed on (clipPath()) again, within another
    // rectangle (dc.clipRect() the part of it around the path): a text's
    // rectangle cutting it, or the rectangle it had before. The default
    // hands the path on anew.
    virtual void clipPathWithin(const DC& dc, const QPainterPath& devicePath, const QRect& within);
    // The clip path in force cut also by a convex polygon of device points
    // (DC::narrowClipPath), dc.clipRect() the part of the clip around it,
    // until the clip is selected again. The default records that rectangle.
    virtual void clipPathNarrowed(const DC& dc, const QPolygonF& devicePolygon);
};

class DC {
public:
    using DirtySink = std::function<void(const QRect& deviceRect)>;

    // A context that owns an image of the given size (Format_RGB32), filled
    // white, with yBase = height - 1 and 96 dpi.
    explicit DC(QSize size);
    // A context that owns the given image (converted to Format_RGB32).
    explicit DC(QImage image);
    // A context drawing through an external painter whose device measures
    // size; the painter must outlive the context.
    DC(QPainter* painter, QSize size, int dpiX = 96, int dpiY = 96);
    // A window context outside its paint event: draws nothing, reports areas.
    DC(DirtySink sink, QSize size, int dpiX = 96, int dpiY = 96);
    // A recording context: hands every figure to the recorder, which must
    // outlive the context.
    DC(DCRecorder* recorder, QSize size, int dpiX = 96, int dpiY = 96);
    ~DC();
    DC(const DC&) = delete;
    DC& operator=(const DC&) = delete;

    // Whether the context records (hands its figures to a recorder).
    bool recording() const { return recorder_ != nullptr; }
    // Whether its figures go on as figures rather than as pixels: a
    // recording context, or a painter that writes figures (a print job, a
    // document). Their size there follows the figures, not the resolution.
    bool writesFigures() const;
    // The image drawn into, or nullptr for painter and window contexts.
    QImage* image() { return image_ ? &*image_ : nullptr; }
    const QImage* image() const { return image_ ? &*image_ : nullptr; }
    QSize size() const { return size_; }
    int dpiX() const { return dpiX_; }
    int dpiY() const { return dpiY_; }
    void setDpi(int x, int y)
    {
        dpiX_ = x;
        dpiY_ = y;
    }

    // Print engines know no mix modes: on a printer's context every mix mode
    // other than R2_NOP draws as R2_COPYPEN (R2_NOP still draws nothing).
    void setMixModesAsCopy(bool on) { mixAsCopy_ = on; }

    // Mapping: logical (x, y) is device (x, yBase - y).
    void setYBase(int yBase) { yBase_ = yBase; }
    int yBase() const { return yBase_; }
    QPoint toDevice(int x, int y) const { return {x, yBase_ - y}; }
    // The same for a point that may fall between the pixels.
    QPointF toDevice(QPointF p) const { return {p.x(), yBase_ - p.y()}; }
    // The device pixels a rectangle between two logical corners covers.
    QRect deviceRect(int x1, int y1, int x2, int y2) const;

    // Selected objects and settings; each returns the previous one.
    Pen selectPen(const Pen& pen);
    Brush selectBrush(const Brush& brush);
    LogFont selectFont(const LogFont& font);
    int setROP2(int mode);
    int setBkMode(int mode);
    COLORREF setBkColor(COLORREF c);
    COLORREF setTextColor(COLORREF c);
    int setTextAlign(int flags);
    // How polygon and poly-polygon interiors are filled (ALTERNATE or
    // WINDING; other values count as ALTERNATE).
    int setPolyFillMode(int mode);
    // The longest miter a mitred join keeps, in pen widths (at least 1;
    // smaller values leave it unchanged); a longer one is bevelled. It
    // starts at kDrawingMiterLimit, the limit the drawing core's figures
    // are drawn with.
    static constexpr double kDrawingMiterLimit = 4.0;
    double setMiterLimit(double limit);
    double miterLimit() const { return miterLimit_; }
    int polyFillMode() const { return polyFillMode_; }
    const Pen& pen() const { return pen_; }
    const Brush& brush() const { return brush_; }
    const LogFont& font() const { return font_; }
    int rop2() const { return rop2_; }
    int bkMode() const { return bkMode_; }
    COLORREF bkColor() const { return bkColor_; }
    COLORREF textColor() const { return textColor_; }
    int textAlign() const { return textAlign_; }

    // Every setting a drawing may change and must leave as it found it, in
    // one value: state() takes it, setState() puts it back as it was.
    struct State {
        Pen pen;
        Brush brush;
        LogFont font;
        int rop2;
        int bkMode;
        COLORREF bkColor;
        COLORREF textColor;
        int textAlign;
        QPoint position;
        double miterLimit;
        int polyFillMode;
        bool operator==(const State&) const = default;
    };
    State state() const;
    void setState(const State& s);

    // Clip rectangle in device pixels; nullopt: no clip.
    void selectClipRect(std::optional<QRect> deviceRect);
    std::optional<QRect> clipRect() const { return clip_; }
    // A clip of several rectangles in device pixels, cut against once by
    // every figure; clipRect() is then its bounding rectangle, and
    // selectClipRect() ends it. A recording context whose recorder takes no
    // region: false, nothing changed.
    bool selectClipRegion(const ClipRegion& deviceRegion);
    // A clip given as the inside of a path of device points (on the pixel
    // lattice, as figures' points are: a point names a pixel's centre), by
    // the path's fill rule, within the rectangle within: clipRect() is then
    // the part of within around the path. Taken only by a context that
    // writes figures (writesFigures()), which hands the path on whole: a
    // recorder records it, a document writes it with the figures it cuts,
    // so that its size follows the path's points rather than the rows it
    // covers. Other contexts: false, nothing changed. The path in force
    // selected again within another rectangle (a text's rectangle cutting
    // it, and the rectangle it had put back) is not handed on again: the
    // figures drawn meanwhile are cut to the narrower rectangle beside it.
    // steps, when given: the paths whose combination devicePath is, each
    // combined by its mode with the clip before it (the first by RGN_COPY),
    // the whole then cut to within. A recorder records them in place of
    // devicePath, so that their curves, which the combination cuts into
    // lines, stay curves.
    struct PathStep {
        QPainterPath path;
        int mode;
        bool operator==(const PathStep&) const = default;
    };
    // cuts, when given: more paths of device points, each inside by its own
    // fill rule, cutting devicePath: the clip is the inside of them all.
    // A painter that writes figures hands them on one after another, each
    // cutting the clip before it (a document cuts its clip paths by one
    // another itself), so that the clip costs their points rather than
    // the crossings of their outlines. A recording context: false, nothing
    // changed.
    bool selectClipPath(const QPainterPath& devicePath, const QRect& within,
                        std::vector<PathStep> steps = {}, std::vector<QPainterPath> cuts = {});
    // While a clip path is in force: the clip cut also by a convex polygon
    // of device points (a turned text's rectangle), kept where they fall
    // between the pixels as the path's are, until the clip is selected
    // again, the path not handed on again for it. clipRect() is then the
    // part of the clip around the polygon: the pixels whose centres it can
    // hold. A text cuts itself to it (its outlines, where its ink reaches
    // beyond); a recorder records the polygon beside the path; a document
    // takes any other figure that reaches beyond the polygon with the path
    // cut by it, written anew. False, nothing changed, without a clip path.
    bool narrowClipPath(const QPolygonF& devicePolygon);
    // On a painter that writes figures, while a clip of several rectangles
    // is in force: the clip cut also by a rectangle (a text's), until the
    // region is selected again. A figure within the rectangle is drawn
    // under the region the painter holds; one reaching beyond it gets the
    // region within the rectangle instead, and the whole region is written
    // again after it. A document rewrites its whole clip with any change,
    // so a text that keeps within its rectangle costs no rewriting. False,
    // nothing changed, on another surface or clip.
    bool narrowClipRegion(const QRect& deviceRect);
    // The whole clip as a value: its rectangle and, for a clip of several
    // rectangles, its region. clip() takes it, selectClip() puts it back as
    // it was (a recording context, which takes no region, gets the region's
    // bounding rectangle).
    struct Clip {
        std::optional<QRect> rect;
        std::optional<ClipRegion> region;
        std::optional<QPainterPath> path;   // a path clip within rect
        std::optional<QPolygonF> narrowing; // a polygon cutting path besides (narrowClipPath())
        std::vector<PathStep> steps;        // the paths path combines (selectClipPath())
        std::vector<QPainterPath> cuts;     // paths cutting path besides (selectClipPath())
        bool operator==(const Clip&) const = default;
    };
    Clip clip() const { return {clip_, region_, path_, narrowing_, pathSteps_, pathCuts_}; }
    void selectClip(const Clip& clip);

    // Figures, in logical coordinates.
    void moveTo(int x, int y) { position_ = {x, y}; }
    QPoint position() const { return position_; }
    void lineTo(int x, int y);
    void polyline(std::span<const QPoint> points);
    void rectangle(int x1, int y1, int x2, int y2);
    void ellipse(int x1, int y1, int x2, int y2);
    void roundRect(int x1, int y1, int x2, int y2, int cornerW, int cornerH);
    // Arcs of the ellipse in the box, counter-clockwise from the radial
    // through (sx, sy) to the radial through (ex, ey): arc (pen only), chord
    // and pie (closed and filled).
    void arc(int x1, int y1, int x2, int y2, int sx, int sy, int ex, int ey);
    void chord(int x1, int y1, int x2, int y2, int sx, int sy, int ex, int ey);
    void pie(int x1, int y1, int x2, int y2, int sx, int sy, int ex, int ey);
    // Filled by the polygon fill mode (alternate unless set otherwise).
    void polygon(std::span<const QPoint> points);
    // Several polygons in one figure: part k is the next counts[k] points;
    // the interiors of all parts are filled together by the polygon fill mode,
    // each part is outlined as a closed figure. The counts must not ask for
    // more points than given (the call draws nothing then).
    void polyPolygon(std::span<const QPoint> points, std::span<const int> counts);
    // The inside of a path of device points that may fall between the
    // pixels (a point names a pixel's centre, as selectClipPath()'s), by the
    // path's fill rule, filled with the brush and not outlined: the pixels
    // whose centres lie inside it, as a clip of the path takes them. A
    // recording context hands the path to its recorder.
    void fillPath(const QPainterPath& devicePath);
    // Cubic Bezier segments through points 0, 3, 6, ... with the two points
    // between as control points (3m + 1 points; extra points are ignored).
    // closeAndFill: the figure is closed back to the first point, filled
    // with the brush by the polygon fill mode and outlined; otherwise only
    // the curve is drawn.
    void polyBezier(std::span<const QPoint> points, bool closeAndFill);
    // The same through points that may fall between the pixels (a
    // recording context hands its recorder them as they fall).
    void polyBezier(std::span<const QPointF> points, bool closeAndFill);
    // Draws a picture stretched (nearest pixel, no smoothing) into the
    // rectangle between two logical corners (deviceRect()); the picture's
    // top row lands on the rectangle's top row. Pixels of the transparent
    // colour, when one is given, leave the destination as it was. The mix
    // mode does not apply.
    void stretchImage(int x1, int y1, int x2, int y2, const QImage& picture,
                      std::optional<COLORREF> transparent = std::nullopt);
    // How mixImage() puts a picture's pixels onto the surface (fw::ImageMix).
    using ImageMix = fw::ImageMix;
    // Draws a picture stretched (nearest pixel) into the rectangle between
    // two logical corners, as stretchImage(), mixed with the surface; opacity
    // (0 to 1) scales the alpha of AlphaOver. The mix mode does not apply. A
    // recording context hands it to its recorder's mixImage().
    void mixImage(int x1, int y1, int x2, int y2, const QImage& picture, ImageMix mix,
                  double opacity = 1.0);
    // On a painter that writes figures (not a recorder): the picture laid
    // whole where toDevice takes it (its pixel (x, y) to device point
    // toDevice.map(x, y): a turned or sheared parallelogram), cut to the
    // clip, mixed as mixImage() mixes it, or with transparent as
    // stretchImage() keys it; each point takes the nearest of its pixels. A
    // reader samples it, so that the document holds its pixels once, not a
    // picture of each row. False, with nothing drawn, on any other surface.
    bool placeTurnedPicture(const QTransform& toDevice, const QImage& picture, ImageMix mix,
                            std::optional<COLORREF> transparent, double opacity);
    void fillRect(int x1, int y1, int x2, int y2, const Brush& brush);
    void setPixelV(int x, int y, COLORREF c);
    COLORREF getPixel(int x, int y) const;
    // Copies w x h from src at logical (sx, sy) to logical (x, y) (SRCCOPY);
    // both rectangles follow deviceRect().
    void bitBlt(int x, int y, int w, int h, const DC& src, int sx, int sy);
    // Text in the selected font and text colour at the reference point of the
    // text alignment, turned by the font's escapement about that point.
    // mirrored: the whole text (cell and characters) reflected across its
    // baseline through the reference point, as a transform of negative
    // determinant draws it; turned by the escapement after the reflection.
    // A recording context records the text unmirrored.
    void textOut(int x, int y, const std::string& text, bool mirrored = false);
    // Width and height of the text's cell in the selected font (unrotated).
    QSize textExtent(const std::string& text) const;

private:
    struct Impl;
    // What of the clip near a figure paintOn() looks at: as far as the
    // selected pen can reach beyond its bounds (a mitred join), or its
    // bounds alone for a figure that takes no pen and lies within them (a
    // picture, a rectangle's fill, a pixel).
    enum class Reach : unsigned char { Pen, Bounds };
    template <class F>
    void paintOn(const QRect& bounds, bool usesRop, F&& draw, Reach reach = Reach::Pen);
    // paintOn() on an outside painter: the clip path (or region, see
    // holdsRegion()) held by it while in force (set anew for a figure reaching beyond the rectangle or
    // polygon that narrows it); false when nothing of the figure (area:
    // its bounds within the clip) can show.
    // holdRegion false: a region is not held, the figure takes the
    // rectangles lent to it (regionLent()).
    bool holdOutsideClip(const QRect& bounds, const QRect& area, bool holdRegion = true);
    // A clip region an outside painter that writes figures holds while it
    // is in force, as it holds a clip path (a document would write the
    // region out again with every figure).
    bool holdsRegion() const;
    // Before such a painter holds the region: the region's rectangles
    // within around, which a figure is drawn within alone while all lent
    // so since the region was selected stay fewer than the region's own
    // (regionLent_); past that, none (nullopt), and the painter holds the
    // whole region from then on. So a document writes a region that
    // changes between small figures by the rows each figure touches, and
    // one that page-wide figures share once: never more than twice the
    // better of the two. An empty region: nothing of the figure shows.
    // Counts the region's rectangles on the figure's rows as what the
    // document is held against.
    std::optional<QRegion> regionLent(const QRect& around);
    // The clip paintOn() gives the painter for a figure: the region's
    // rectangles near it, the clip rectangle where it cuts the figure, or
    // none; the path is held already.
    void setPainterClip(QPainter& p, const QRect& bounds, bool usesRop, const QRegion& near);
    // paintOn() on the context's own image under a clip of more rectangles
    // than the painter takes at once, or of several for a figure drawn as
    // a copy: band by band through a layer of the figure's box, walked over
    // the clip's rectangles that meet it.
    template <class F>
    void drawThroughClip(const QRegion& clip, const QRect& bounds, bool usesRop, F&& draw);
    // The clip's rectangles a figure within area can meet: of a clip held
    // in chunks those alone (read by the area's rows, counted), never the
    // whole clip built; a region as it stands.
    QRegion clipNear(const QRect& area) const;
    // While a figure is drawn under a clip held in chunks: region_ is the
    // part of it within the figure's reach, a region of those rectangles
    // alone, so that every stage reading it costs the figure's rows; the
    // clip is put back after the figure.
    class NearClip;
    // Whether paintOn() takes a figure within area through that layer
    // whatever the clip's size: one drawn as a copy (not usesRop) on the
    // context's own image under a clip of more than a few rectangles near
    // it. Under a few the painter takes them (fw_dc_impl.h).
    bool copiesThroughLayer(bool usesRop, const QRect& area) const;
    // The road a figure takes to the surface (fw_dc_impl.h; decided once a
    // figure by DC::Impl::roadOf()).
    enum class Road : unsigned char;
    // A figure on the road roadOf() decides: cut to the clip region here by
    // paintCut(), else through a painter by paintOn(); draw(painter, road)
    // draws it, and hands the road on to the stages it calls.
    template <class F>
    void paintFigure(const QRect& bounds, bool usesRop, F&& draw);
    // Adds what a figure within bounds (device pixels) is held against to
    // the tally: its box within the visible area, and under a clip region
    // the region's rectangles on its rows. Nothing on a painter that writes
    // figures (its clips are counted once a selection, its pictures by
    // their samples).
    void measureFigure(const QRect& bounds) const;
    // While a figure that is an outline alone is drawn: the pixels it can
    // ink, its length times the pen's width and a pixel either side
    // (DC::Impl::outlineOnly()); measureFigure() takes that where the box
    // holds more.
    std::optional<double> outlineInk_;
    // And the pixels it lays within the visible area, each as often as the
    // outline passes over it (a polyline drawn back and forth along one
    // column lays its length, not the column): measureFigure() takes that
    // where it is more than the above.
    double outlineLaid_ = 0.0;
    // paintOn() for such a figure: drawn on the context's own image without
    // a clip, its roads cutting what they mark to region_ by its rows.
    template <class F>
    void paintCut(bool usesRop, F&& draw);
    void strokeAndFill(const QPainterPath& path, bool fill, const QRect& bounds);
    template <class Mode>
    void placePicture(const QRect& r, const QRect& visible, const QImage& picture, Mode&& mode);
    // The part of a device rectangle on the surface and inside the clip.
    QRect visiblePart(const QRect& device) const;
    // The one body of arc, chord and pie: the arc is stroked only, the others
    // closed and filled.
    void arcFigure(DCRecorder::ArcKind kind, int x1, int y1, int x2, int y2, int sx, int sy, int ex,
                   int ey);

    std::optional<QImage> image_;
    QPainter* external_ = nullptr;
    DirtySink sink_;
    DCRecorder* recorder_ = nullptr;
    bool mixAsCopy_ = false;
    QSize size_;
    int dpiX_ = 96, dpiY_ = 96;
    int yBase_ = 0;

    Pen pen_;
    Brush brush_ = Brush::solid(RGB(255, 255, 255));
    LogFont font_;
    int rop2_ = R2_COPYPEN;
    int bkMode_ = BKMODE_OPAQUE;
    COLORREF bkColor_ = RGB(255, 255, 255);
    COLORREF textColor_ = RGB(0, 0, 0);
    int textAlign_ = TA_LEFT | TA_TOP;
    int polyFillMode_ = ALTERNATE;
    double miterLimit_ = kDrawingMiterLimit;
    QPoint position_;
    std::optional<QRect> clip_;
    std::optional<ClipRegion> region_; // a clip of several rectangles, inside clip_
    std::optional<QRect> drawBand_;    // the rows a figure is drawn in now (drawThroughClip())
    std::vector<QRgb> layer_;          // the pixels of drawThroughClip()'s layer, kept
    std::optional<QPainterPath> path_; // a clip path (device points), inside clip_
    std::vector<PathStep> pathSteps_;  // the paths path_ combines, when known
    // Paths cutting path_ besides (selectClipPath()).
    std::vector<QPainterPath> pathCuts_;
    // The rectangle path_ is handed on within (recorded, or held by the
    // painter): clip_ or, while a text's rectangle narrows the clip, one
    // around it.
    std::optional<QRect> pathWithin_;
    // The external painter holds a level of its state with path_ within
    // pathWithin_, or a painter that writes figures with region_, as its
    // clip (paintOn()); releasePathClip() gives it up.
    bool pathClipHeld_ = false;
    long long regionLent_ = 0; // the rectangles lent since region_ was selected
    void releasePathClip();
    // The rectangle cutting a region such a painter holds
    // (narrowClipRegion()), and whether the painter holds the region within
    // it in place of the whole.
    std::optional<QRect> regionNarrowing_;
    bool regionCutHeld_ = false;
    // Whether clip_ is narrower than the rectangle the clip path is handed
    // on within, so that a figure reaching beyond clip_ is not cut by it.
    bool pathClipNarrowed() const
    {
        return path_ && clip_ && pathWithin_ && (*clip_ != *pathWithin_ || narrowing_);
    }
    // The polygon that cuts the clip path besides clip_ (narrowClipPath()),
    // whether the painter's level holds it too, and whether the figure
    // drawn now cuts itself to it (a text).
    std::optional<QPolygonF> narrowing_;
    bool narrowingHeld_ = false;
    bool figureCutsItself_ = false;
    // Whether a rectangle of device pixels lies inside the narrowed clip
    // (clip_ and the polygon), and that area as a path of device pixels,
    // and as the convex polygon it is (its work counted).
    bool narrowedHolds(const QRect& r) const;
    QPainterPath narrowedArea() const;
    QPolygonF narrowedPolygon() const;
    // A fill without a pen (rings of painter points) on a painter that
    // writes figures, reaching beyond the polygon that narrows the clip
    // path: its rings cut together to the narrowed clip here
    // (cutRingsByConvex()) and filled within the path alone.
    // False when it takes the common road (nothing narrows the path by a
    // polygon, the painter's level holds the polygon already, or the fill
    // lies inside it). Callers ask narrowing_ first, so that a fill with
    // nothing narrowing its path makes no rings for it.
    bool fillCutToNarrowing(const QList<QPolygonF>& rings, const Brush& brush, bool winding,
                            const QRect& bounds, bool usesRop);
    // A figure (a stroke among what it draws) on a painter that writes
    // figures, reaching beyond the polygon that narrows the clip path, where
    // fillCutToNarrowing() does not take it: paintOn() collects what it
    // draws (CollectedFigure) and paintCutToNarrowing() fills each part of it
    // cut to the narrowed clip (its rings together, as a fill's), within the
    // path alone, so that the painter's
    // level keeps the path. False when the figure drew what is not a fill or
    // a stroke (it takes the common road).
    bool cutsToNarrowing(const QRect& bounds) const;
    bool paintCutToNarrowing(CollectedFigure& figure, const QRect& bounds, bool usesRop);
};

} // namespace fw
