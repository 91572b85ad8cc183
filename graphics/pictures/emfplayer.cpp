#include "graphics/pictures/emfplayer.h"

#include "graphics/pictures/dibreader.h"
#include "lib/codepage.h"
#include "lib/filedir.h"

#include <uemf.h>
#include <uemf_safe.h>

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <variant>
#include <vector>

namespace {

// The point count of a point record (16-bit records name it cpts, 32-bit
// ones cptl).
template <class Rec>
std::uint32_t pointCount(const Rec& r)
{
    if constexpr (requires { r.cpts; })
        return r.cpts;
    else
        return r.cptl;
}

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

COLORREF colourOf(const U_COLORREF& c)
{
    return fw::RGB(c.Red, c.Green, c.Blue);
}

QRgb rgbOf(COLORREF c)
{
    return qRgb(fw::GetRValue(c), fw::GetGValue(c), fw::GetBValue(c)) & 0x00FFFFFFu;
}

// A number a surface can take: held within +-2^29, not-a-number as 0.
double held(double v)
{
    if (!std::isfinite(v))
        return 0.0;
    return std::clamp(v, -double(1 << 29), double(1 << 29));
}

// Raster operations of the bitmap records.
constexpr std::uint32_t kSrcCopy = 0x00CC0020, kPatCopy = 0x00F00021, kBlackness = 0x00000042,
                        kWhiteness = 0x00FF0062;

// The record types that change pixels (drawn once per rectangle of a clip
// region of several).
bool drawsPixels(std::uint32_t type)
{
    switch (type) {
    case U_EMR_LINETO:
    case U_EMR_RECTANGLE:
    case U_EMR_ELLIPSE:
    case U_EMR_ROUNDRECT:
    case U_EMR_ARC:
    case U_EMR_CHORD:
    case U_EMR_PIE:
    case U_EMR_POLYGON:
    case U_EMR_POLYLINE:
    case U_EMR_POLYLINETO:
    case U_EMR_POLYGON16:
    case U_EMR_POLYLINE16:
    case U_EMR_POLYLINETO16:
    case U_EMR_POLYPOLYGON:
    case U_EMR_POLYPOLYLINE:
    case U_EMR_POLYPOLYGON16:
    case U_EMR_POLYPOLYLINE16:
    case U_EMR_SETPIXELV:
    case U_EMR_BITBLT:
    case U_EMR_STRETCHBLT:
    case U_EMR_SETDIBITSTODEVICE:
    case U_EMR_STRETCHDIBITS:
    case U_EMR_TRANSPARENTBLT:
    case U_EMR_POLYBEZIER:
    case U_EMR_POLYBEZIER16:
    case U_EMR_POLYBEZIERTO:
    case U_EMR_POLYBEZIERTO16:
    case U_EMR_FILLPATH:
    case U_EMR_STROKEPATH:
    case U_EMR_STROKEANDFILLPATH:
    case U_EMR_EXTTEXTOUTA:
    case U_EMR_EXTTEXTOUTW:
    case U_EMR_SMALLTEXTOUT:
    case U_EMR_ARCTO:
    case U_EMR_ANGLEARC:
    case U_EMR_POLYDRAW:
    case U_EMR_POLYDRAW16:
    case U_EMR_GRADIENTFILL:
    case U_EMR_ALPHABLEND:
    case U_EMR_FILLRGN: return true;
    default: return false;
    }
}

// The record types the player keeps state from without drawing: mapping,
// objects, the settings and position of the surface, the path bracket, the
// clip; and the end of the file.
bool keepsState(std::uint32_t type)
{
    switch (type) {
    case U_EMR_EOF:
    case U_EMR_SETWINDOWORGEX:
    case U_EMR_SETVIEWPORTORGEX:
    case U_EMR_SETWINDOWEXTEX:
    case U_EMR_SETVIEWPORTEXTEX:
    case U_EMR_SCALEVIEWPORTEXTEX:
    case U_EMR_SCALEWINDOWEXTEX:
    case U_EMR_SETMAPMODE:
    case U_EMR_SETWORLDTRANSFORM:
    case U_EMR_MODIFYWORLDTRANSFORM:
    case U_EMR_SAVEDC:
    case U_EMR_RESTOREDC:
    case U_EMR_MOVETOEX:
    case U_EMR_CREATEPEN:
    case U_EMR_EXTCREATEPEN:
    case U_EMR_CREATEBRUSHINDIRECT:
    case U_EMR_CREATEDIBPATTERNBRUSHPT:
    case U_EMR_CREATEMONOBRUSH:
    case U_EMR_SELECTOBJECT:
    case U_EMR_DELETEOBJECT:
    case U_EMR_SETBKMODE:
    case U_EMR_SETROP2:
    case U_EMR_SETPOLYFILLMODE:
    case U_EMR_SETBKCOLOR:
    case U_EMR_EXTSELECTCLIPRGN:
    case U_EMR_INTERSECTCLIPRECT:
    case U_EMR_EXCLUDECLIPRECT:
    case U_EMR_OFFSETCLIPRGN:
    case U_EMR_SELECTCLIPPATH:
    case U_EMR_BEGINPATH:
    case U_EMR_ENDPATH:
    case U_EMR_CLOSEFIGURE:
    case U_EMR_ABORTPATH:
    case U_EMR_EXTCREATEFONTINDIRECTW:
    case U_EMR_SETTEXTCOLOR:
    case U_EMR_SETTEXTALIGN:
    case U_EMR_SETARCDIRECTION:
    case U_EMR_SETBRUSHORGEX:
    case U_EMR_SETSTRETCHBLTMODE: return true;
    default: return false;
    }
}

// The record types with nothing to draw: comments, palettes, colour
// matching and settings the drawing layer has no use for.
bool drawsNothing(std::uint32_t type)
{
    switch (type) {
    case U_EMR_COMMENT:
    case U_EMR_SETMITERLIMIT:
    case U_EMR_SETICMMODE:
    case U_EMR_SETMAPPERFLAGS:
    case U_EMR_SETCOLORADJUSTMENT:
    case U_EMR_CREATEPALETTE:
    case U_EMR_SELECTPALETTE:
    case U_EMR_REALIZEPALETTE: return true;
    default: return false;
    }
}

// The record types the player takes: it draws them, keeps state from them,
// or they have nothing to draw on a true-colour surface.
bool taken(std::uint32_t type)
{
    return drawsPixels(type) || keepsState(type) || drawsNothing(type);
}

// A monochrome pattern brush: its cell (laid out as fw::Brush::cell), set
// where the bitmap's bit is 1. Drawn in the text colour (bit 0) and the
// background colour (bit 1) selected when it is chosen.
struct MonoBrush {
    std::array<bool, 64> background{};
};

using Object = std::variant<fw::Pen, fw::Brush, fw::LogFont, MonoBrush>;

// The stock fonts, in logical units like the fonts a metafile makes; all
// but the dialog font are raster fonts, drawn without smoothing.
std::optional<fw::LogFont> stockFont(std::uint32_t index)
{
    fw::LogFont f;
    f.quality = 3;
    switch (index) {
    case U_SYSTEM_FONT:
    case U_DEVICE_DEFAULT_FONT:
        f.height = 16;
        f.weight = 700;
        f.pitchAndFamily = 0x22; // swiss, variable pitch
        return f;
    case U_ANSI_VAR_FONT:
        f.height = 13;
        f.faceName = "MS Sans Serif";
        return f;
    case U_DEFAULT_GUI_FONT:
        f.height = -11;
        f.faceName = "MS Shell Dlg";
        f.quality = 0;
        return f;
    case U_OEM_FIXED_FONT:
    case U_ANSI_FIXED_FONT:
    case U_SYSTEM_FIXED_FONT:
        f.height = 12;
        f.faceName = "Courier";
        f.pitchAndFamily = 0x31; // modern, fixed pitch
        return f;
    default: return std::nullopt;
    }
}

// The 8 x 8 cell of a pattern brush from a picture (top row first): the
// picture's top left 8 x 8 pixels, repeated when it is smaller; the cell's
// top left pixel lies at the brush origin.
template <class Pixel>
void forEachCellPixel(const QImage& img, Pixel&& pixel)
{
    for (int k = 0; k < 64; ++k)
        pixel(k, (k % 8) % img.width(), (7 - k / 8) % img.height());
}

// The 8 x 8 cell of a pattern brush from a picture (see forEachCellPixel).
std::array<std::uint32_t, 64> cellOf(const QImage& picture)
{
    std::array<std::uint32_t, 64> cell{};
    forEachCellPixel(picture,
                     [&](int k, int x, int y) { cell[k] = picture.pixel(x, y) & 0x00FFFFFFu; });
    return cell;
}

// The mapping state: mapping mode, window and viewport, world transform.
struct Mapping {
    std::uint32_t mode = U_MM_TEXT;
    QPointF winOrg, vpOrg;
    QSizeF winExt{1, 1}, vpExt{1, 1};
    QTransform world;
};

// A figure of a path in the surface's logical coordinates: a start point,
// then line ends and Bezier runs (three points each: curve[i] set).
struct Figure {
    std::vector<QPoint> points;
    std::vector<bool> curve;
    bool closed = false;

    bool onlyCurves() const
    {
        return points.size() >= 4 && (points.size() - 1) % 3 == 0 &&
               std::all_of(curve.begin() + 1, curve.end(), [](bool c) { return c; });
    }
    // The figure with its Bezier runs cut into short lines.
    std::vector<QPoint> flattened() const
    {
        std::vector<QPoint> out;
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
                const QPointF q =
                    u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p3;
                out.emplace_back(whole(q.x()), whole(q.y()));
            }
            i += 3;
        }
        return out;
    }
};

// The code page of 8-bit text in a font's character set, as a Western
// system reads it (ANSI and DEFAULT: Windows-1252; OEM: the OEM code page
// beside it); nullopt for the character sets without one (symbol fonts,
// the Macintosh set, the ones no code page names).
std::optional<unsigned> codePageOfCharSet(int charSet)
{
    constexpr int kVietnamese = 163;
    switch (charSet) {
    case U_ANSI_CHARSET:
    case U_DEFAULT_CHARSET: return 1252;
    case U_EASTEUROPE_CHARSET: return 1250;
    case U_RUSSIAN_CHARSET: return 1251;
    case U_GREEK_CHARSET: return 1253;
    case U_TURKISH_CHARSET: return 1254;
    case U_HEBREW_CHARSET: return 1255;
    case U_ARABIC_CHARSET: return 1256;
    case U_BALTIC_CHARSET: return 1257;
    case kVietnamese: return 1258;
    case U_THAI_CHARSET: return 874;
    case U_SHIFTJIS_CHARSET: return 932;
    case U_GB2312_CHARSET: return 936;
    case U_HANGUL_CHARSET: return 949;
    case U_CHINESEBIG5_CHARSET: return 950;
    case U_JOHAB_CHARSET: return 1361;
    case U_OEM_CHARSET: return lsx::oemCodePage();
    default: return std::nullopt;
    }
}

// Bytes in a code page as UTF-16; false when the page cannot be read.
bool wideOf(std::string_view bytes, unsigned codePage, std::u16string& out)
{
    std::string wide;
    std::size_t length = 0;
    if (!CONVMULTIBYTE2UNICODE(std::string(bytes), CodePageArg(codePage), wide, length))
        return false;
    out.resize(length / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(wide[2 * i]) |
                                       (static_cast<unsigned char>(wide[2 * i + 1]) << 8));
    return true;
}

// 8-bit text in a code page: the text, and its advances (given one per
// byte) one per UTF-16 unit: a character of two bytes advances by both
// of theirs, and a second unit of a character by nothing. False when the
// page cannot be read.
bool decodeEightBit(std::string_view bytes, unsigned codePage, QString& text,
                    std::vector<std::int32_t>& dx)
{
    if (!lsx::isValidCodePage(codePage))
        return false;
    std::u16string whole;
    if (!wideOf(bytes, codePage, whole))
        return false;
    if (whole.size() == bytes.size() || dx.empty()) {
        // One unit per byte (every single-byte page), or no advances to share out.
        text = QString::fromStdU16String(whole);
        return true;
    }
    // Character by character: a lead byte alone does not decode (U+FFFD),
    // with the byte after it it makes one character.
    std::u16string out;
    std::vector<std::int32_t> perUnit;
    std::u16string one, two;
    for (std::size_t i = 0; i < bytes.size();) {
        if (!wideOf(bytes.substr(i, 1), codePage, one))
            return false;
        std::size_t used = 1;
        if (i + 1 < bytes.size() && one == u"\xFFFD" && wideOf(bytes.substr(i, 2), codePage, two) &&
            !two.empty() && two.find(u'\xFFFD') == std::u16string::npos &&
            (two.size() == 1 || (two.size() == 2 && QChar::isHighSurrogate(two[0])))) {
            one = two;
            used = 2;
        }
        std::int64_t advance = 0;
        for (std::size_t k = 0; k < used; ++k)
            advance += dx[i + k];
        for (std::size_t k = 0; k < one.size(); ++k) {
            out.push_back(one[k]);
            perUnit.push_back(k == 0 ? static_cast<std::int32_t>(
                                           std::clamp<std::int64_t>(advance, INT32_MIN, INT32_MAX))
                                     : 0);
        }
        i += used;
    }
    text = QString::fromStdU16String(out);
    dx = std::move(perUnit);
    return true;
}

// A text record as read (EXTTEXTOUTW, EXTTEXTOUTA, SMALLTEXTOUT): what the
// drawing of it needs.
struct TextRecord {
    std::uint32_t type = 0;
    std::uint32_t options = 0;
    bool advanced = false; // written in the advanced graphics mode
    U_POINTL reference{};
    std::optional<U_RECTL> rect; // the opaque and clipping rectangle
    std::uint32_t count = 0;     // characters as the record counts them
    QString text;
    // One advance per UTF-16 unit of the text; none: the font's own.
    std::vector<std::int32_t> dx;
    bool dy = false;         // vertical advances given (drawn without)
    bool noCodePage = false; // 8-bit text in a character set without a code page
};

class Player {
public:
    Player(fw::DC& dc, const QRect& target, const U_EMRHEADER& header, MetafilePlayReport& report)
        : dc_(dc), target_(target), report_(report)
    {
        // The picture frame in reference-device pixels.
        pxPerMmX_ = header.szlMillimeters.cx > 0 && header.szlDevice.cx > 0
                        ? double(header.szlDevice.cx) / header.szlMillimeters.cx
                        : 96.0 / 25.4;
        pxPerMmY_ = header.szlMillimeters.cy > 0 && header.szlDevice.cy > 0
                        ? double(header.szlDevice.cy) / header.szlMillimeters.cy
                        : 96.0 / 25.4;
        frameLeft_ = header.rclFrame.left / 100.0 * pxPerMmX_;
        frameTop_ = header.rclFrame.top / 100.0 * pxPerMmY_;
        double fw = (double(header.rclFrame.right) - header.rclFrame.left) / 100.0 * pxPerMmX_;
        double fh = (double(header.rclFrame.bottom) - header.rclFrame.top) / 100.0 * pxPerMmY_;
        if (!(fw > 0.0) || !(fh > 0.0)) {
            frameLeft_ = header.rclBounds.left;
            frameTop_ = header.rclBounds.top;
            fw = double(header.rclBounds.right) - header.rclBounds.left;
            fh = double(header.rclBounds.bottom) - header.rclBounds.top;
        }
        scaleX_ = fw > 0.0 ? target.width() / fw : 1.0;
        scaleY_ = fh > 0.0 ? target.height() / fh : 1.0;
        dc_.selectPen({fw::PS_SOLID, 1, fw::RGB(0, 0, 0)});
        dc_.selectBrush(fw::Brush::solid(fw::RGB(255, 255, 255)));
        dc_.setBkMode(fw::BKMODE_OPAQUE);
        dc_.setBkColor(fw::RGB(255, 255, 255));
        dc_.setROP2(fw::R2_COPYPEN);
        dc_.selectFont(*stockFont(U_SYSTEM_FONT));
        dc_.setTextColor(fw::RGB(0, 0, 0));
        dc_.setTextAlign(fw::TA_LEFT | fw::TA_TOP);
        outerClip_ = dc_.clip();
        outerFillMode_ = dc_.setPolyFillMode(fw::ALTERNATE);
    }

    // Plays one record; false ends the playing (EOF or a broken record).
    bool play(std::uint32_t type, std::string_view rec);

    // Puts back the clip and fill mode the surface had before the playing.
    void finish()
    {
        dc_.selectClip(outerClip_);
        dc_.setPolyFillMode(outerFillMode_);
    }

    void skip(std::uint32_t type) { ++report_.skipped[type]; }
    // A record drawn without a part of it (what names the part).
    void skipPart(std::uint32_t type, const char* what) { ++report_.skippedParts[{type, what}]; }

private:
    bool playOne(std::uint32_t type, std::string_view rec);
    // The record families: each plays the records it knows (false ends the
    // playing) and gives nullopt for the others.
    std::optional<bool> playMapping(std::uint32_t type, std::string_view rec);
    std::optional<bool> playState(std::uint32_t type, std::string_view rec);
    std::optional<bool> playObject(std::uint32_t type, std::string_view rec);
    std::optional<bool> playFigure(std::uint32_t type, std::string_view rec);
    std::optional<bool> playBitmap(std::uint32_t type, std::string_view rec);
    std::optional<bool> playText(std::uint32_t type, std::string_view rec);
    std::optional<bool> playClip(std::uint32_t type, std::string_view rec);

    // ---- Mapping ------------------------------------------------------------
    // Logical units -> reference-device pixels, by the mapping mode.
    void scales(double& sx, double& sy) const
    {
        double mm = 0.0;
        switch (map_.mode) {
        case U_MM_LOMETRIC: mm = 0.1; break;
        case U_MM_HIMETRIC: mm = 0.01; break;
        case U_MM_LOENGLISH: mm = 0.254; break;
        case U_MM_HIENGLISH: mm = 0.0254; break;
        case U_MM_TWIPS: mm = 25.4 / 1440.0; break;
        case U_MM_ISOTROPIC:
        case U_MM_ANISOTROPIC: {
            sx = map_.vpExt.width() / map_.winExt.width();
            sy = map_.vpExt.height() / map_.winExt.height();
            if (map_.mode == U_MM_ISOTROPIC) {
                const double m = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            return;
        }
        default: sx = sy = 1.0; return; // MM_TEXT
        }
        // The fixed modes: y grows upwards.
        sx = mm * pxPerMmX_;
        sy = -mm * pxPerMmY_;
    }
    // Logical metafile point -> reference-device pixels.
    QPointF toReference(double x, double y) const
    {
        const QPointF w = map_.world.map(QPointF(x, y));
        double sx, sy;
        scales(sx, sy);
        return {(w.x() - map_.winOrg.x()) * sx + map_.vpOrg.x(),
                (w.y() - map_.winOrg.y()) * sy + map_.vpOrg.y()};
    }
    // Reference-device pixels -> target device column and row.
    double column(double x) const
    {
        return held(target_.left() + held((x - frameLeft_) * scaleX_));
    }
    double row(double y) const { return held(target_.top() + held((y - frameTop_) * scaleY_)); }
    // Logical metafile point -> target device pixels (rows from the top).
    QPointF devicePoint(double x, double y) const
    {
        const QPointF r = toReference(x, y);
        return {column(r.x()), row(r.y())};
    }
    // A logical length and direction -> target device pixels (y down).
    QPointF deviceVector(double dx, double dy) const
    {
        const QPointF a = toReference(0, 0), b = toReference(dx, dy);
        return {held((b.x() - a.x()) * scaleX_), held((b.y() - a.y()) * scaleY_)};
    }
    // Logical metafile point -> DC logical point (y-up).
    QPoint map(double x, double y) const
    {
        const QPointF r = toReference(x, y);
        return {whole(column(r.x())), whole(held(dc_.yBase() - row(r.y())))};
    }
    // How much longer a logical length becomes on the target.
    double lengthScale() const
    {
        double sx, sy;
        scales(sx, sy);
        const double world = std::sqrt(std::abs(map_.world.determinant()));
        return std::sqrt(std::abs(sx * scaleX_ * sy * scaleY_)) * (world > 0 ? world : 1.0);
    }
    int mapWidth(double w) const
    {
        return w <= 0 ? 1 : std::max(1, whole(held(w * lengthScale())));
    }
    bool turned() const { return map_.world.m12() != 0.0 || map_.world.m21() != 0.0; }
    template <class P>
    std::vector<QPoint> points(const P* pts, std::uint32_t n) const
    {
        std::vector<QPoint> out;
        out.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i)
            out.push_back(map(pts[i].x, pts[i].y));
        return out;
    }
    // The corners of a box: the mapped corners, or the box around all four
    // when the world transform turns it.
    void box(const U_RECTL& r, QPoint& a, QPoint& b) const
    {
        a = map(r.left, r.top);
        b = map(r.right, r.bottom);
        if (!turned())
            return;
        const QPoint c = map(r.right, r.top), d = map(r.left, r.bottom);
        const int l = std::min({a.x(), b.x(), c.x(), d.x()}),
                  rr = std::max({a.x(), b.x(), c.x(), d.x()});
        const int t = std::max({a.y(), b.y(), c.y(), d.y()}),
                  bb = std::min({a.y(), b.y(), c.y(), d.y()});
        a = {l, t};
        b = {rr, bb};
    }
    // Half the signed distance from a to b, inset units shorter (not past 0).
    static double shrunkHalf(double a, double b, double inset)
    {
        const double half = (b - a) / 2;
        return std::copysign(std::max(0.0, std::abs(half) - inset), half);
    }
    // The corners of a box, or the points round the ellipse in it; inset:
    // logical units the box's sides move in by (at most to its middle).
    std::vector<QPoint> rectanglePoints(const U_RECTL& r, double inset = 0) const
    {
        if (!(inset > 0))
            return {map(r.left, r.top), map(r.right, r.top), map(r.right, r.bottom),
                    map(r.left, r.bottom)};
        const double cx = (double(r.left) + r.right) / 2, cy = (double(r.top) + r.bottom) / 2;
        const double rx = shrunkHalf(r.left, r.right, inset),
                     ry = shrunkHalf(r.top, r.bottom, inset);
        return {map(cx - rx, cy - ry), map(cx + rx, cy - ry), map(cx + rx, cy + ry),
                map(cx - rx, cy + ry)};
    }
    std::vector<QPoint> ellipsePoints(const U_RECTL& r, double inset = 0) const
    {
        const double cx = (double(r.left) + r.right) / 2, cy = (double(r.top) + r.bottom) / 2;
        const double rx = shrunkHalf(r.left, r.right, std::max(0.0, inset)),
                     ry = shrunkHalf(r.top, r.bottom, std::max(0.0, inset));
        std::vector<QPoint> out;
        constexpr int kSteps = 64;
        for (int i = 0; i < kSteps; ++i) {
            const double a = 2 * std::numbers::pi * i / kSteps;
            out.push_back(map(cx + rx * std::cos(a), cy + ry * std::sin(a)));
        }
        return out;
    }
    bool setWorld(const U_XFORM& x, std::uint32_t mode);
    void scaleExtent(std::uint32_t type, std::string_view rec);
    void worldTransform(std::uint32_t type, std::string_view rec);

    // ---- State -----------------------------------------------------------------
    void saveState();
    void restoreState(std::string_view rec);

    // ---- Objects ---------------------------------------------------------------
    void select(std::uint32_t index);
    bool createFont(std::string_view rec);
    bool patternBrush(std::string_view rec, bool mono);
    void createBrush(std::string_view rec);

    // ---- Figures ---------------------------------------------------------------
    void moveOrLine(std::uint32_t type, std::string_view rec);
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
    // Rectangles, ellipses and rounded rectangles.
    void boxFigure(std::uint32_t type, std::string_view rec);
    // Arcs, chords and pies.
    void arcFigure(std::uint32_t type, std::string_view rec);
    enum class PolyKind { Polygon, Polyline, Bezier, BezierTo, LineTo };
    template <class Rec, class P>
    bool poly(std::string_view rec, PolyKind kind);
    template <class Rec, class P>
    bool polyPoly(std::string_view rec, bool closed);

    // ---- Bitmaps ---------------------------------------------------------------
    // The source rectangle of a bitmap in a record; null when there is none
    // to draw (then skipped). fromBottom: the source's y counts from the
    // bottom row of a bottom-up bitmap (the DIB records), else from the top.
    QImage dibPicture(std::uint32_t type, std::string_view rec, std::uint32_t offBmi,
                      std::uint32_t cbBmi, std::uint32_t offBits, std::uint32_t cbBits,
                      const U_POINTL& src, const U_POINTL& cSrc, bool fromBottom, bool& broken);
    // The source rectangle of a picture (cut to it).
    static QImage sourcePart(const QImage& picture, const U_POINTL& src, const U_POINTL& cSrc,
                             bool fromBottom);
    void drawPicture(const QImage& picture, QPoint a, QPoint b,
                     std::optional<COLORREF> transparent);
    void drawPicture(const QImage& picture, const U_POINTL& dest, const U_POINTL& cDest,
                     std::optional<COLORREF> transparent)
    {
        drawPicture(picture, map(dest.x, dest.y),
                    map(double(dest.x) + cDest.x, double(dest.y) + cDest.y), transparent);
    }
    // How a raster operation with a source bitmap mixes it in (NOTSRCCOPY:
    // the inverted source copied); nullopt for the ones not drawn.
    static std::optional<fw::DC::ImageMix> sourceMix(std::uint32_t rop)
    {
        switch (rop) {
        case kSrcCopy:
        case U_NOTSRCCOPY: return fw::DC::ImageMix::AlphaOver;
        case U_SRCAND: return fw::DC::ImageMix::And;
        case U_SRCPAINT: return fw::DC::ImageMix::Or;
        case U_SRCINVERT: return fw::DC::ImageMix::Xor;
        case U_MERGEPAINT: return fw::DC::ImageMix::NotSourceOrDestination;
        case U_SRCERASE: return fw::DC::ImageMix::SourceAndNotDestination;
        case U_NOTSRCERASE: return fw::DC::ImageMix::NotSourceAndNotDestination;
        default: return std::nullopt;
        }
    }
    void drawSource(QImage& picture, const U_POINTL& dest, const U_POINTL& cDest, std::uint32_t rop,
                    fw::DC::ImageMix mix)
    {
        if (rop == U_NOTSRCCOPY)
            picture.invertPixels();
        if (rop == kSrcCopy || rop == U_NOTSRCCOPY)
            drawPicture(picture, dest, cDest, std::nullopt);
        else
            mixPicture(picture, dest, cDest, mix);
    }
    // A picture about to be stretched onto the device rectangle between the
    // DC points a and b, shrunk first by the stretch mode in force.
    QImage byStretchMode(const QImage& picture, QPoint a, QPoint b) const;
    bool stretchDIBits(std::string_view rec);
    bool transparentBlt(std::string_view rec);
    bool bitBlt(std::uint32_t type, std::string_view rec);
    bool setDIBitsToDevice(std::string_view rec);

    // ---- Comments ----------------------------------------------------------------
    bool comment(std::string_view rec);

    // ---- Text ------------------------------------------------------------------
    fw::LogFont fontOnTarget(const fw::LogFont& logical, bool mirrored) const;
    void fillQuad(const std::array<QPointF, 4>& corners, COLORREF colour);
    bool readText(std::uint32_t type, std::string_view rec, TextRecord& t);
    bool readSmallText(std::string_view rec, TextRecord& t);
    void clipToText(const TextRecord& t, const fw::DC::Clip& before);
    void drawText(const TextRecord& t);

    // ---- Records other programs write ----------------------------------------
    bool extCreatePen(std::string_view rec);
    std::optional<fw::Brush> brushOf(std::uint32_t index) const;
    fw::Brush atBrushOrigin(const fw::Brush& brush);
    void arcTo(QPoint a, QPoint b, QPoint start, QPoint end, bool clockwise);
    bool angleArc(std::string_view rec);
    template <class Rec, class P>
    bool polyDraw(std::uint32_t type, std::string_view rec);
    bool gradientFill(std::string_view rec);
    bool alphaBlend(std::string_view rec);
    bool fillRgn(std::string_view rec);
    void mixPicture(const QImage& picture, const U_POINTL& dest, const U_POINTL& cDest,
                    fw::DC::ImageMix mix, double opacity = 1.0);
    QRect visibleArea() const
    {
        const QRect all(QPoint(0, 0), dc_.size());
        return dc_.clipRect() ? all & *dc_.clipRect() : all;
    }
    // Draws a picture of device pixels at the device rectangle of its size.
    void mixDevicePicture(const QRect& device, const QImage& picture, fw::DC::ImageMix mix)
    {
        dc_.mixImage(device.left(), dc_.yBase() - device.top(), device.left() + device.width(),
                     dc_.yBase() - device.top() - device.height(), picture, mix);
    }

    // ---- Paths -----------------------------------------------------------------
    Figure& openFigure();
    void pathLine(QPoint p)
    {
        Figure& f = openFigure();
        f.points.push_back(p);
        f.curve.push_back(false);
    }
    void pathCurve(QPoint p)
    {
        Figure& f = openFigure();
        f.points.push_back(p);
        f.curve.push_back(true);
    }
    void pathFigure(const std::vector<QPoint>& pts, bool closed, bool curves = false);
    bool pathRecord(std::uint32_t type);
    void drawPath(std::uint32_t type);
    QRegion pathRegion() const;

    // ---- Clip ------------------------------------------------------------------
    QRegion surface() const
    {
        if (outerClip_.region)
            return *outerClip_.region;
        return QRegion(outerClip_.rect.value_or(QRect(QPoint(0, 0), dc_.size())));
    }
    void combineClip(const QRegion& r, std::uint32_t mode);
    void applyClip();
    bool selectRegion(const QRegion& r);
    bool selectClip(std::string_view rec);

    fw::DC& dc_;
    QRect target_;
    MetafilePlayReport& report_;
    double pxPerMmX_ = 96.0 / 25.4, pxPerMmY_ = 96.0 / 25.4;
    double frameLeft_ = 0, frameTop_ = 0, scaleX_ = 1, scaleY_ = 1;
    Mapping map_;
    std::map<std::uint32_t, Object> objects_;
    fw::DC::Clip outerClip_;
    int outerFillMode_ = fw::ALTERNATE;
    // The metafile's clip in target device pixels (nullopt: none), and the
    // rectangles a figure is drawn into when it is more than one.
    std::optional<QRegion> clip_;
    std::vector<QRect> pieces_;
    // The path: open while its bracket is; kept after ENDPATH until used.
    std::vector<Figure> path_;
    bool pathOpen_ = false;
    bool figureEnded_ = true;
    // The file's drawing is in EMF+ records alone (no records of this
    // format stand in for them).
    bool plusOnly_ = false;
    // Arcs run clockwise (SETARCDIRECTION); the brush origin in target
    // device pixels once a file sets one.
    bool clockwise_ = false;
    std::optional<QPoint> brushOrigin_;
    // How bitmaps shrink (SETSTRETCHBLTMODE). Until a file sets a mode its
    // bitmaps keep the nearest pixel, as the drawing layer does and as the
    // recordings of the metafile device expect.
    std::uint32_t stretchMode_ = U_COLORONCOLOR;
    struct Saved {
        fw::DC::State dc;
        int fillMode;
        Mapping map;
        std::optional<QRegion> clip;
        bool clockwise = false;
        std::optional<QPoint> brushOrigin;
        std::uint32_t stretchMode = U_COLORONCOLOR;
    };
    std::vector<Saved> saved_;
};

void Player::select(std::uint32_t index)
{
    if (const auto brush = brushOf(index)) {
        dc_.selectBrush(atBrushOrigin(*brush));
        return;
    }
    if (index & U_STOCK_OBJECT) {
        switch (index) {
        case U_WHITE_PEN: dc_.selectPen({fw::PS_SOLID, 1, fw::RGB(255, 255, 255)}); break;
        case U_BLACK_PEN: dc_.selectPen({fw::PS_SOLID, 1, fw::RGB(0, 0, 0)}); break;
        case U_NULL_PEN: dc_.selectPen({fw::PS_NULL, 1, 0}); break;
        default:
            if (const std::optional<fw::LogFont> font = stockFont(index))
                dc_.selectFont(*font);
            break;
        }
        return;
    }
    const auto it = objects_.find(index);
    if (it == objects_.end())
        return;
    if (const auto* pen = std::get_if<fw::Pen>(&it->second))
        dc_.selectPen(*pen);
    else if (const auto* font = std::get_if<fw::LogFont>(&it->second))
        dc_.selectFont(*font);
}

// A brush object or stock brush (a monochrome brush in the text and
// background colours in force); nullopt for other objects.
std::optional<fw::Brush> Player::brushOf(std::uint32_t index) const
{
    if (index & U_STOCK_OBJECT) {
        switch (index) {
        case U_WHITE_BRUSH: return fw::Brush::solid(fw::RGB(255, 255, 255));
        case U_LTGRAY_BRUSH: return fw::Brush::solid(fw::RGB(192, 192, 192));
        case U_GRAY_BRUSH: return fw::Brush::solid(fw::RGB(128, 128, 128));
        case U_DKGRAY_BRUSH: return fw::Brush::solid(fw::RGB(64, 64, 64));
        case U_BLACK_BRUSH: return fw::Brush::solid(fw::RGB(0, 0, 0));
        case U_NULL_BRUSH: return fw::Brush::null();
        default: return std::nullopt;
        }
    }
    const auto it = objects_.find(index);
    if (it == objects_.end())
        return std::nullopt;
    if (const auto* brush = std::get_if<fw::Brush>(&it->second))
        return *brush;
    if (const auto* mono = std::get_if<MonoBrush>(&it->second)) {
        std::array<std::uint32_t, 64> cell{};
        for (int k = 0; k < 64; ++k)
            cell[k] = rgbOf(mono->background[k] ? dc_.bkColor() : dc_.textColor());
        return fw::Brush::pattern(cell);
    }
    return std::nullopt;
}

// A pattern brush from a device-independent bitmap (DIB pattern brush) or
// a monochrome bitmap (mono brush).
bool Player::patternBrush(std::string_view rec, bool mono)
{
    U_EMRCREATEDIBPATTERNBRUSHPT r;
    if (!readRecord(rec, r))
        return false;
    if (r.ihBrush & U_STOCK_OBJECT)
        return true;
    const DibRead dib = readDib(rec, r.offBmi, r.cbBmi, r.offBits, r.cbBits);
    if (dib.result == DibRead::Result::Broken)
        return false;
    // A monochrome brush takes its colours from the surface; a pattern
    // brush's colour table must hold colours (not palette indices).
    if (dib.result != DibRead::Result::Ok || (!mono && r.iUsage != U_DIB_RGB_COLORS)) {
        skip(mono ? U_EMR_CREATEMONOBRUSH : U_EMR_CREATEDIBPATTERNBRUSHPT);
        return true;
    }
    if (mono && !dib.indices.isNull()) {
        MonoBrush m;
        forEachCellPixel(dib.indices, [&](int k, int x, int y) {
            m.background[k] = dib.indices.pixelIndex(x, y) != 0;
        });
        objects_[r.ihBrush] = m;
        return true;
    }
    objects_[r.ihBrush] = fw::Brush::pattern(cellOf(dib.picture));
    return true;
}

bool Player::setWorld(const U_XFORM& x, std::uint32_t mode)
{
    const double v[6] = {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
    for (double e : v)
        if (!std::isfinite(e) || std::abs(e) > 1e9)
            return false;
    const QTransform t(v[0], v[1], v[2], v[3], v[4], v[5]);
    switch (mode) {
    case U_MWT_IDENTITY: map_.world.reset(); break;
    case U_MWT_LEFTMULTIPLY: map_.world = t * map_.world; break;
    case U_MWT_RIGHTMULTIPLY: map_.world = map_.world * t; break;
    case 4: map_.world = t; break; // set
    default: return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Figures

// Polygons, polylines and Bezier runs: a header with the bounds and the
// count, then the points (16- or 32-bit).
template <class Rec, class P>
bool Player::poly(std::string_view rec, PolyKind kind)
{
    Rec r;
    if (!readRecord(rec, r))
        return false;
    const std::uint32_t n = pointCount(r);
    const std::size_t at = offsetof(Rec, rclBounds) + sizeof(U_RECTL) + sizeof(std::uint32_t);
    if (n > (rec.size() - at) / sizeof(P))
        return false;
    if (n == 0)
        return true;
    std::vector<P> pts(n);
    std::memcpy(pts.data(), rec.data() + at, n * sizeof(P));
    std::vector<QPoint> mapped = points(pts.data(), n);
    if (pathOpen_) {
        switch (kind) {
        case PolyKind::BezierTo:
            for (const QPoint& p : mapped)
                pathCurve(p);
            break;
        case PolyKind::LineTo:
            for (const QPoint& p : mapped)
                pathLine(p);
            break;
        default: pathFigure(mapped, kind == PolyKind::Polygon, kind == PolyKind::Bezier); break;
        }
        dc_.moveTo(mapped.back().x(), mapped.back().y());
        return true;
    }
    switch (kind) {
    case PolyKind::BezierTo:
    case PolyKind::LineTo:
        // From the current position, which moves to the last point.
        mapped.insert(mapped.begin(), dc_.position());
        if (kind == PolyKind::BezierTo)
            dc_.polyBezier(mapped, false);
        else
            dc_.polyline(mapped);
        dc_.moveTo(mapped.back().x(), mapped.back().y());
        break;
    case PolyKind::Polygon: dc_.polygon(mapped); break;
    case PolyKind::Polyline: dc_.polyline(mapped); break;
    case PolyKind::Bezier: dc_.polyBezier(mapped, false); break;
    }
    return true;
}

template <class Rec, class P>
bool Player::polyPoly(std::string_view rec, bool closed)
{
    Rec r;
    if (!readRecord(rec, r))
        return false;
    const std::size_t countsAt = offsetof(Rec, aPolyCounts);
    if (r.nPolys > (rec.size() - countsAt) / 4)
        return false;
    if (r.nPolys == 0)
        return true;
    std::vector<std::uint32_t> counts(r.nPolys);
    std::memcpy(counts.data(), rec.data() + countsAt, r.nPolys * 4);
    const std::uint32_t n = pointCount(r);
    const std::size_t pointsAt = countsAt + std::size_t(r.nPolys) * 4;
    if (n > (rec.size() - pointsAt) / sizeof(P))
        return false;
    std::uint64_t total = 0;
    for (std::uint32_t c : counts)
        total += c;
    if (total != n)
        return false;
    if (n == 0)
        return true;
    std::vector<P> pts(n);
    std::memcpy(pts.data(), rec.data() + pointsAt, n * sizeof(P));
    const auto mapped = points(pts.data(), n);
    if (pathOpen_) {
        std::size_t at = 0;
        for (std::uint32_t c : counts) {
            if (c > 0)
                pathFigure({mapped.begin() + at, mapped.begin() + at + c}, closed);
            at += c;
        }
        return true;
    }
    if (closed) {
        const std::vector<int> c(counts.begin(), counts.end());
        dc_.polyPolygon(mapped, c);
    } else {
        std::size_t at = 0;
        for (std::uint32_t c : counts) {
            dc_.polyline(std::span<const QPoint>(mapped).subspan(at, c));
            at += c;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Bitmaps

QImage Player::dibPicture(std::uint32_t type, std::string_view rec, std::uint32_t offBmi,
                          std::uint32_t cbBmi, std::uint32_t offBits, std::uint32_t cbBits,
                          const U_POINTL& src, const U_POINTL& cSrc, bool fromBottom, bool& broken)
{
    broken = false;
    const DibRead dib = readDib(rec, offBmi, cbBmi, offBits, cbBits);
    if (dib.result == DibRead::Result::Broken) {
        broken = true;
        return {};
    }
    if (dib.result != DibRead::Result::Ok) {
        skip(type);
        return {};
    }
    return sourcePart(dib.picture, src, cSrc, fromBottom);
}

QImage Player::sourcePart(const QImage& picture, const U_POINTL& src, const U_POINTL& cSrc,
                          bool fromBottom)
{
    const std::int64_t w = picture.width(), h = picture.height();
    auto within = [](std::int64_t v, std::int64_t hi) {
        return std::clamp<std::int64_t>(v, 0, hi);
    };
    const std::int64_t top =
        fromBottom ? h - std::int64_t{src.y} - std::int64_t{cSrc.y} : std::int64_t{src.y};
    const std::int64_t left = within(src.x, w), right = within(std::int64_t{src.x} + cSrc.x, w);
    const std::int64_t upper = within(top, h), lower = within(top + cSrc.y, h);
    if (right <= left || lower <= upper)
        return {};
    return picture.copy(QRect(int(left), int(upper), int(right - left), int(lower - upper)));
}

// The picture's top-left pixel goes to the DC point a, its bottom-right
// corner to b; a mirrored picture when b lies left of or above a.
void Player::drawPicture(const QImage& picture, QPoint a, QPoint b,
                         std::optional<COLORREF> transparent)
{
    if (picture.isNull() || pathOpen_)
        return;
    QImage upright = picture.mirrored(a.x() > b.x(), a.y() < b.y());
    // A colour left out is looked for in the bitmap's own pixels.
    if (!transparent)
        upright = byStretchMode(upright, a, b);
    dc_.stretchImage(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                     std::max(a.y(), b.y()), upright, transparent);
}

namespace {

// Source rows or columns [from, to) that target pixel i of n stands for
// when size of them shrink onto n: the run the nearest-pixel rule starts
// it at.
std::pair<int, int> sourceRun(int i, int n, int size)
{
    return {int(std::int64_t(i) * size / n), int(std::int64_t(i + 1) * size / n)};
}

} // namespace

// BLACKONWHITE keeps the AND of the pixels a shrinking bitmap leaves out
// (thin black lines on white survive), WHITEONBLACK their OR; the other
// modes keep the nearest pixel. A bitmap is shrunk here to the target's
// size along each side where it is larger, so that the drawing layer's
// nearest-pixel stretch then takes one pixel per target pixel there.
QImage Player::byStretchMode(const QImage& picture, QPoint a, QPoint b) const
{
    if (stretchMode_ != U_BLACKONWHITE && stretchMode_ != U_WHITEONBLACK)
        return picture;
    const QRect target = dc_.deviceRect(a.x(), a.y(), b.x(), b.y());
    const int sw = picture.width(), sh = picture.height();
    const int tw = std::min(sw, target.width()), th = std::min(sh, target.height());
    if (tw <= 0 || th <= 0 || (tw == sw && th == sh))
        return picture;
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    const bool keepAnd = stretchMode_ == U_BLACKONWHITE;
    QImage out(tw, th, QImage::Format_RGB32);
    for (int y = 0; y < th; ++y) {
        const auto [top, bottom] = sourceRun(y, th, sh);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < tw; ++x) {
            const auto [left, right] = sourceRun(x, tw, sw);
            QRgb v = keepAnd ? 0xFFFFFFFFu : 0u;
            for (int sy = top; sy < bottom; ++sy) {
                const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
                for (int sx = left; sx < right; ++sx)
                    v = keepAnd ? v & src[sx] : v | src[sx];
            }
            line[x] = v | 0xFF000000u;
        }
    }
    return out;
}

// A bitmap stretched into a rectangle (copied in only).
bool Player::stretchDIBits(std::string_view rec)
{
    U_EMRSTRETCHDIBITS r;
    if (!readRecord(rec, r))
        return false;
    const auto mix = sourceMix(r.dwRop);
    if (!mix) {
        skip(U_EMR_STRETCHDIBITS);
        return true;
    }
    bool broken = false;
    QImage picture = dibPicture(U_EMR_STRETCHDIBITS, rec, r.offBmiSrc, r.cbBmiSrc, r.offBitsSrc,
                                r.cbBitsSrc, r.Src, r.cSrc, true, broken);
    drawSource(picture, r.Dest, r.cDest, r.dwRop, *mix);
    return !broken;
}

// A bitmap copied in with one colour left out (its transform is not used).
bool Player::transparentBlt(std::string_view rec)
{
    U_EMRTRANSPARENTBLT r;
    if (!readRecord(rec, r))
        return false;
    bool broken = false;
    const QImage picture = dibPicture(U_EMR_TRANSPARENTBLT, rec, r.offBmiSrc, r.cbBmiSrc,
                                      r.offBitsSrc, r.cbBitsSrc, r.Src, r.cSrc, false, broken);
    drawPicture(picture, r.Dest, r.cDest, static_cast<COLORREF>(r.TColor & 0x00FFFFFFu));
    return !broken;
}

// A bit-block transfer: a bitmap copied in (stretched for STRETCHBLT), or
// without a bitmap a rectangle filled with the brush, black or white.
bool Player::bitBlt(std::uint32_t type, std::string_view rec)
{
    U_EMRSTRETCHBLT r;
    if (type == U_EMR_STRETCHBLT) {
        if (!readRecord(rec, r))
            return false;
    } else {
        U_EMRBITBLT b;
        if (!readRecord(rec, b))
            return false;
        std::memcpy(&r, &b, sizeof(b));
        r.cSrc = b.cDest;
    }
    if (pathOpen_)
        return true;
    if (r.cbBmiSrc == 0) {
        const QPoint a = map(r.Dest.x, r.Dest.y);
        const QPoint b = map(double(r.Dest.x) + r.cDest.x, double(r.Dest.y) + r.cDest.y);
        switch (r.dwRop) {
        case kPatCopy: dc_.fillRect(a.x(), a.y(), b.x(), b.y(), dc_.brush()); break;
        case kBlackness:
            dc_.fillRect(a.x(), a.y(), b.x(), b.y(), fw::Brush::solid(fw::RGB(0, 0, 0)));
            break;
        case kWhiteness:
            dc_.fillRect(a.x(), a.y(), b.x(), b.y(), fw::Brush::solid(fw::RGB(255, 255, 255)));
            break;
        case U_DSTINVERT:
        case U_PATINVERT: {
            // The destination turned over, or mixed with a solid brush.
            const fw::Brush& brush = dc_.brush();
            if (r.dwRop == U_PATINVERT && brush.kind != fw::Brush::Kind::Solid) {
                skip(type);
                break;
            }
            QImage one(1, 1, QImage::Format_RGB32);
            one.fill(r.dwRop == U_DSTINVERT ? QColor(Qt::white) : fw::toQColor(brush.colour));
            dc_.mixImage(a.x(), a.y(), b.x(), b.y(), one, fw::DC::ImageMix::Xor);
            break;
        }
        default: skip(type); break;
        }
        return true;
    }
    const auto mix = sourceMix(r.dwRop);
    if (!mix) {
        skip(type);
        return true;
    }
    bool broken = false;
    QImage picture = dibPicture(type, rec, r.offBmiSrc, r.cbBmiSrc, r.offBitsSrc, r.cbBitsSrc,
                                r.Src, r.cSrc, false, broken);
    drawSource(picture, r.Dest, r.cDest, r.dwRop, *mix);
    return !broken;
}

// Rows of a bitmap set at a logical point, one reference-device pixel each
// (not stretched by the mapping).
bool Player::setDIBitsToDevice(std::string_view rec)
{
    U_EMRSETDIBITSTODEVICE r;
    if (!readRecord(rec, r))
        return false;
    if (pathOpen_)
        return true;
    bool broken = false;
    const QImage picture = dibPicture(U_EMR_SETDIBITSTODEVICE, rec, r.offBmiSrc, r.cbBmiSrc,
                                      r.offBitsSrc, r.cbBitsSrc, r.Src, r.cSrc, true, broken);
    if (picture.isNull())
        return !broken;
    const QPointF at = toReference(r.Dest.x, r.Dest.y);
    const double l = column(at.x()), t = row(at.y());
    const double rr = column(at.x() + picture.width()), b = row(at.y() + picture.height());
    drawPicture(picture, QPoint(whole(l), whole(held(dc_.yBase() - t))),
                QPoint(whole(rr), whole(held(dc_.yBase() - b))), std::nullopt);
    return true;
}

// ---------------------------------------------------------------------------
// Comments

// Comments draw nothing, and neither do EMF+ records, which travel in
// comments. A file that has its drawing in both formats draws it from the
// records of this one; a file that has it in EMF+ records alone (its EMF+
// header says so) loses that drawing, which the report counts.
bool Player::comment(std::string_view rec)
{
    constexpr std::size_t at = offsetof(U_EMRCOMMENT, Data);
    std::uint32_t cbData = 0, ident = 0;
    std::uint16_t plusType = 0, plusFlags = 0;
    if (rec.size() < at + 8)
        return true;
    std::memcpy(&cbData, rec.data() + offsetof(U_EMRCOMMENT, cbData), 4);
    std::memcpy(&ident, rec.data() + at, 4);
    if (cbData < 8 || ident != U_EMR_COMMENT_EMFPLUSRECORD)
        return true;
    std::memcpy(&plusType, rec.data() + at + 4, 2);
    std::memcpy(&plusFlags, rec.data() + at + 6, 2);
    constexpr std::uint16_t kPlusHeader = 0x4001, kPlusEnd = 0x4002, kDual = 0x0001;
    if (plusType == kPlusHeader)
        plusOnly_ = !(plusFlags & kDual);
    else if (plusOnly_ && plusType != kPlusEnd)
        skipPart(U_EMR_COMMENT, "EMF+ records");
    return true;
}

// ---------------------------------------------------------------------------
// Text

// A logical font, kept in the metafile's logical units and angles: the
// mapping in force when it draws sizes and turns it (fontOnTarget).
bool Player::createFont(std::string_view rec)
{
    constexpr std::size_t at = sizeof(U_EMR) + sizeof(std::uint32_t);
    std::uint32_t ih = 0;
    U_LOGFONT lf;
    if (rec.size() < at + sizeof(lf))
        return false;
    std::memcpy(&ih, rec.data() + sizeof(U_EMR), sizeof(ih));
    std::memcpy(&lf, rec.data() + at, sizeof(lf));
    if (ih & U_STOCK_OBJECT)
        return true;
    fw::LogFont f;
    f.height = lf.lfHeight;
    f.width = lf.lfWidth;
    // Angles in tenths of a degree, taken within one turn.
    f.escapement = lf.lfEscapement % 3600;
    f.orientation = lf.lfOrientation % 3600;
    f.weight = lf.lfWeight;
    f.italic = lf.lfItalic != 0;
    f.underline = lf.lfUnderline != 0;
    f.strikeOut = lf.lfStrikeOut != 0;
    f.charSet = lf.lfCharSet;
    f.outPrecision = lf.lfOutPrecision;
    f.clipPrecision = lf.lfClipPrecision;
    f.quality = lf.lfQuality;
    f.pitchAndFamily = lf.lfPitchAndFamily;
    std::u16string face;
    for (std::uint16_t c : lf.lfFaceName) {
        if (c == 0)
            break;
        face.push_back(static_cast<char16_t>(c));
    }
    f.faceName = QString::fromStdU16String(face).toStdString();
    objects_[ih] = f;
    return true;
}

// A logical font as the target draws it: sizes scaled like the picture; the
// escapement turns counter-clockwise as seen when the metafile's y axis runs
// down the page (as on the reference device) and clockwise when its mapping
// turns y up; a turning world transform turns the text with the figures, and
// so does one that mirrors it (mirrored: the text runs where the mapping
// takes the escapement's direction).
fw::LogFont Player::fontOnTarget(const fw::LogFont& logical, bool mirrored) const
{
    double sx, sy;
    scales(sx, sy);
    const double m22 = map_.world.m22();
    const bool yUp = sy * (m22 == 0.0 ? 1.0 : m22) < 0.0;
    const double world = std::sqrt(std::abs(map_.world.determinant()));
    const double worldScale = world > 0 ? world : 1.0;
    // Held to sizes a surface can show.
    auto size = [](double v) {
        return whole(std::isfinite(v) ? std::clamp(v, -4096.0, 4096.0) : 0);
    };
    fw::LogFont f = logical;
    f.height = size(logical.height * std::abs(sy * scaleY_) * worldScale);
    f.width = size(logical.width * std::abs(sx * scaleX_) * worldScale);
    if (!turned() && !mirrored) {
        f.escapement = yUp ? logical.escapement : -logical.escapement;
        f.orientation = yUp ? logical.orientation : -logical.orientation;
        return f;
    }
    // The direction the angle names on the target (clockwise as seen).
    auto seen = [&](int tenths) {
        const double a = tenths / 10.0 * std::numbers::pi / 180.0;
        const QPointF v = deviceVector(std::cos(a), -std::sin(a));
        if (v.isNull())
            return 0;
        return whole(std::atan2(v.y(), v.x()) * 1800.0 / std::numbers::pi) % 3600;
    };
    f.escapement = seen(logical.escapement);
    f.orientation = seen(logical.orientation);
    return f;
}

// Fills a four-cornered area given in target device pixels with a colour,
// whatever the mix mode: a rectangle when its sides run along the axes.
void Player::fillQuad(const std::array<QPointF, 4>& corners, COLORREF colour)
{
    std::vector<QPoint> pts;
    for (const QPointF& c : corners)
        pts.emplace_back(whole(held(c.x())), whole(held(dc_.yBase() - c.y())));
    const bool upright = pts[0].y() == pts[1].y() && pts[1].x() == pts[2].x() &&
                         pts[2].y() == pts[3].y() && pts[3].x() == pts[0].x();
    if (upright) {
        dc_.fillRect(pts[0].x(), pts[0].y(), pts[2].x(), pts[2].y(), fw::Brush::solid(colour));
        return;
    }
    const fw::Pen pen = dc_.selectPen({fw::PS_NULL, 1, 0});
    const fw::Brush brush = dc_.selectBrush(fw::Brush::solid(colour));
    const int rop = dc_.setROP2(fw::R2_COPYPEN);
    dc_.polygon(pts);
    dc_.setROP2(rop);
    dc_.selectBrush(brush);
    dc_.selectPen(pen);
}

// EXTTEXTOUTW (UTF-16) and EXTTEXTOUTA (8-bit characters in the code page
// of the selected font's character set) read: the text, its reference point,
// options, rectangle and advances. False for a broken record.
bool Player::readText(std::uint32_t type, std::string_view rec, TextRecord& t)
{
    U_EMREXTTEXTOUTW r;
    if (!readRecord(rec, r))
        return false;
    const bool wide = type == U_EMR_EXTTEXTOUTW;
    const std::uint32_t n = r.emrtext.nChars, options = r.emrtext.fOptions;
    const std::uint64_t bytes = std::uint64_t{n} * (wide ? 2 : 1);
    if (r.emrtext.offString > rec.size() || rec.size() - r.emrtext.offString < bytes)
        return false;
    t.type = type;
    t.options = options;
    t.advanced = r.iGraphicsMode == U_GM_ADVANCED;
    t.reference = r.emrtext.ptlReference;
    t.count = n;
    // After the text's fixed part: its rectangle (unless left out), then
    // where the advances are (x, or x and y with ETO_PDY).
    std::size_t at = offsetof(U_EMREXTTEXTOUTW, emrtext) + sizeof(U_EMRTEXT);
    if (!(options & U_ETO_NO_RECT)) {
        U_RECTL rc;
        if (rec.size() < at + sizeof(rc))
            return false;
        std::memcpy(&rc, rec.data() + at, sizeof(rc));
        t.rect = rc;
        at += sizeof(rc);
    }
    std::uint32_t offDx = 0;
    if (rec.size() >= at + sizeof(offDx))
        std::memcpy(&offDx, rec.data() + at, sizeof(offDx));
    const std::size_t step = options & U_ETO_PDY ? 8 : 4;
    if (offDx != 0 && n > 0) {
        if (offDx > rec.size() || (rec.size() - offDx) / step < n)
            return false;
        t.dx.resize(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            std::memcpy(&t.dx[i], rec.data() + offDx + i * step, 4);
            std::int32_t y = 0;
            if (step == 8)
                std::memcpy(&y, rec.data() + offDx + i * step + 4, 4);
            t.dy = t.dy || y != 0;
        }
    }
    if (options & U_ETO_GLYPH_INDEX)
        return true; // glyph numbers, not characters
    const std::string_view chars = rec.substr(r.emrtext.offString, bytes);
    if (wide) {
        std::u16string units(n, u'\0');
        std::memcpy(units.data(), chars.data(), bytes);
        t.text = QString::fromStdU16String(units);
    } else if (const std::optional<unsigned> page = codePageOfCharSet(dc_.font().charSet);
               !page || !decodeEightBit(chars, *page, t.text, t.dx)) {
        t.noCodePage = n > 0;
    }
    return true;
}

// SMALLTEXTOUT read: text without advances, 8-bit (ETO_SMALL_CHARS: the
// UTF-16 units below 256, which the writer stores in one byte each) or
// UTF-16, after the rectangle unless ETO_NO_RECT leaves it out. False for
// a broken record.
bool Player::readSmallText(std::string_view rec, TextRecord& t)
{
    U_EMRSMALLTEXTOUT r;
    if (!readRecord(rec, r))
        return false;
    std::size_t at = sizeof(U_EMRSMALLTEXTOUT);
    t.type = U_EMR_SMALLTEXTOUT;
    t.options = r.fuOptions;
    t.advanced = r.iGraphicsMode == U_GM_ADVANCED;
    t.reference = r.Dest;
    t.count = r.cChars;
    if (!(r.fuOptions & U_ETO_NO_RECT)) {
        U_RECTL rc;
        if (rec.size() < at + sizeof(rc))
            return false;
        std::memcpy(&rc, rec.data() + at, sizeof(rc));
        t.rect = rc;
        at += sizeof(rc);
    }
    const bool small = r.fuOptions & U_ETO_SMALL_CHARS;
    const std::uint64_t bytes = std::uint64_t{r.cChars} * (small ? 1 : 2);
    if (rec.size() - at < bytes)
        return false;
    if (r.fuOptions & U_ETO_GLYPH_INDEX)
        return true;
    if (small) {
        t.text = QString::fromLatin1(rec.data() + at, qsizetype(bytes));
    } else {
        std::u16string units(r.cChars, u'\0');
        std::memcpy(units.data(), rec.data() + at, bytes);
        t.text = QString::fromStdU16String(units);
    }
    return true;
}

// Cuts the clip the text found (before) to the text's rectangle: the
// rectangle on the target, or the four-cornered area a turning world
// transform makes of it.
void Player::clipToText(const TextRecord& t, const fw::DC::Clip& before)
{
    QRegion area;
    if (!turned()) {
        QPoint a, b;
        box(*t.rect, a, b);
        area = dc_.deviceRect(a.x(), a.y(), b.x(), b.y());
    } else {
        QPolygon quad;
        for (const QPointF& c :
             {devicePoint(t.rect->left, t.rect->top), devicePoint(t.rect->right, t.rect->top),
              devicePoint(t.rect->right, t.rect->bottom),
              devicePoint(t.rect->left, t.rect->bottom)})
            quad << QPoint(whole(held(c.x())), whole(held(c.y())));
        area = QRegion(quad, Qt::OddEvenFill);
    }
    const QRegion found = before.region
                              ? *before.region
                              : QRegion(before.rect.value_or(QRect(QPoint(0, 0), dc_.size())));
    // A surface that takes no region (a recording one) gets the box around
    // the cut, which can let the text out of a turned rectangle.
    if (!selectRegion(found & area))
        skipPart(t.type, "clip of turned text");
}

// Text at its reference point, or at the current position (which then
// moves on past it) when the alignment asks for that, with the selected
// font, text colour, alignment and background. The record's rectangle is
// filled with the background colour (opaque) and cuts the text (clipped)
// within the clip in force, which is put back whole afterwards; the
// characters are set apart by the record's advances where these are not
// the font's own. In the advanced graphics mode a world transform that
// mirrors figures mirrors the text too.
void Player::drawText(const TextRecord& t)
{
    const std::uint32_t type = t.type, n = t.count, options = t.options;
    if (pathOpen_) {
        // The characters' outlines do not become figures of the path.
        if (n > 0)
            skipPart(type, "text in a path");
        return;
    }

    const fw::DC::Clip clipBefore = dc_.clip();
    if (t.rect && (options & U_ETO_CLIPPED))
        clipToText(t, clipBefore);
    if (t.rect && (options & U_ETO_OPAQUE)) {
        const U_RECTL& rc = *t.rect;
        const QPointF c[4] = {devicePoint(rc.left, rc.top), devicePoint(rc.right, rc.top),
                              devicePoint(rc.right, rc.bottom), devicePoint(rc.left, rc.bottom)};
        fillQuad({c[0], c[1], c[2], c[3]}, dc_.bkColor());
    }
    if (options & U_ETO_GLYPH_INDEX) {
        // Glyph numbers of the writer's font, which is not the one drawn.
        if (n > 0)
            skipPart(type, "glyph indices");
    } else if (t.noCodePage) {
        skipPart(type, "character set without a code page");
    }
    const QString& text = t.text;
    if (text.isEmpty()) {
        dc_.selectClip(clipBefore);
        return;
    }
    if (t.dy)
        skipPart(type, "vertical advances");

    const int alignment = dc_.textAlign();
    const bool atPosition = alignment & U_TA_UPDATECP;
    const int align = alignment & ~U_TA_UPDATECP;
    const bool mirrored = t.advanced && map_.world.determinant() < 0.0;
    const fw::LogFont logical = dc_.font();
    const fw::LogFont font = fontOnTarget(logical, mirrored);
    dc_.selectFont(font);
    dc_.setTextAlign(align);
    const QPoint p = atPosition ? dc_.position() : map(t.reference.x, t.reference.y);
    const QPointF ref(p.x(), dc_.yBase() - p.y()); // device pixels
    const double angle = font.escapement / 10.0 * std::numbers::pi / 180.0;
    const QPointF along(std::cos(angle), std::sin(angle)); // clockwise as seen
    const QFontMetrics fm(fw::toQFont(font));

    // The advances on the target, along the baseline; none when they are
    // the font's own (the text is then drawn as one piece).
    const std::size_t units = std::size_t(text.size());
    std::vector<double> advances;
    if (!t.dx.empty()) {
        const double e = logical.escapement / 10.0 * std::numbers::pi / 180.0;
        const QPointF unit = deviceVector(std::cos(e), -std::sin(e));
        const double perUnit = std::hypot(unit.x(), unit.y());
        bool own = true;
        for (std::size_t i = 0; i < units; ++i) {
            advances.push_back(held(t.dx[i] * perUnit));
            own = own && whole(advances.back()) == std::max(0, fm.horizontalAdvance(text.at(i)));
        }
        if (own)
            advances.clear();
    }
    double width = 0;
    if (advances.empty()) {
        dc_.textOut(p.x(), p.y(), text.toStdString(), mirrored);
        width = fm.horizontalAdvance(text);
    } else {
        for (double a : advances)
            width += a;
        QPointF start = ref;
        if ((align & fw::TA_CENTER) == fw::TA_CENTER)
            start -= along * (width / 2);
        else if (align & fw::TA_RIGHT)
            start -= along * width;
        if (dc_.bkMode() == fw::BKMODE_OPAQUE) {
            // One background behind all characters, from the top of the
            // cell (by the vertical alignment) down; a mirrored cell lies
            // on the other side of the baseline.
            int top = 0;
            if ((align & fw::TA_BASELINE) == fw::TA_BASELINE)
                top = -fm.ascent();
            else if (align & fw::TA_BOTTOM)
                top = -(fm.ascent() + fm.descent());
            const QPointF down =
                mirrored ? QPointF(along.y(), -along.x()) : QPointF(-along.y(), along.x());
            const QPointF a = start + down * top, b = a + down * (fm.ascent() + fm.descent());
            fillQuad({a, a + along * width, b + along * width, b}, dc_.bkColor());
        }
        const int bkMode = dc_.setBkMode(fw::BKMODE_TRANSPARENT);
        dc_.setTextAlign(align & ~fw::TA_CENTER);
        double from = 0;
        for (std::size_t i = 0; i < units;) {
            // A surrogate pair is one character.
            const std::size_t len =
                text.at(i).isHighSurrogate() && i + 1 < units && text.at(i + 1).isLowSurrogate()
                    ? 2
                    : 1;
            const QPointF q = start + along * from;
            dc_.textOut(whole(held(q.x())), whole(held(dc_.yBase() - q.y())),
                        text.mid(qsizetype(i), qsizetype(len)).toStdString(), mirrored);
            for (std::size_t k = 0; k < len; ++k)
                from += advances[i + k];
            i += len;
        }
        dc_.setBkMode(bkMode);
    }
    if (atPosition) {
        // Past the text, or back before it when it ends at the position;
        // centred text leaves the position where it was.
        QPointF to = ref;
        if ((align & fw::TA_CENTER) != fw::TA_CENTER)
            to += along * (align & fw::TA_RIGHT ? -width : width);
        dc_.moveTo(whole(held(to.x())), whole(held(dc_.yBase() - to.y())));
    }
    dc_.setTextAlign(alignment);
    dc_.selectFont(logical);
    dc_.selectClip(clipBefore);
}

// ---------------------------------------------------------------------------
// Records other programs write

namespace {

// The point where the ray from the centre of an ellipse through p meets it.
QPoint onEllipse(QPoint a, QPoint b, QPoint p)
{
    const double cx = (a.x() + b.x()) / 2.0, cy = (a.y() + b.y()) / 2.0;
    const double rx = std::abs(b.x() - a.x()) / 2.0, ry = std::abs(b.y() - a.y()) / 2.0;
    const double dx = p.x() - cx, dy = p.y() - cy;
    const double n = rx > 0 && ry > 0 ? std::hypot(dx / rx, dy / ry) : 0.0;
    if (!(n > 0.0))
        return {whole(cx + rx), whole(cy)};
    return {whole(held(cx + dx / n)), whole(held(cy + dy / n))};
}

} // namespace

// An extended pen: its style entries (a user style: logical units for a
// geometric pen, pixels for a cosmetic one) and its brush (a hatch or a
// pattern bitmap filling a geometric pen's stroke).
bool Player::extCreatePen(std::string_view rec)
{
    constexpr std::size_t fixed = offsetof(U_EMREXTCREATEPEN, elp) + U_SIZE_EXTLOGPEN;
    U_EMREXTCREATEPEN r{};
    if (rec.size() < fixed)
        return true;
    std::memcpy(&r, rec.data(), fixed);
    if (r.ihPen & U_STOCK_OBJECT)
        return true;
    const U_EXTLOGPEN& e = r.elp;
    const bool geometric = (e.elpPenStyle & U_PS_TYPE_MASK) == U_PS_GEOMETRIC;
    const int style = static_cast<int>(e.elpPenStyle);
    fw::Pen pen{e.elpBrushStyle == U_BS_NULL ? fw::PS_NULL : style,
                mapWidth(std::min<std::uint32_t>(e.elpWidth, 1u << 16)), colourOf(e.elpColor)};
    if ((style & fw::PS_STYLE_MASK) == fw::PS_USERSTYLE) {
        if (e.elpNumEntries > (rec.size() - fixed) / 4)
            return false;
        // At most 16 entries are taken, as the reference device does.
        if (e.elpNumEntries == 0 || e.elpNumEntries > 16) {
            skip(U_EMR_EXTCREATEPEN);
            pen.style = style & ~fw::PS_STYLE_MASK;
        } else {
            const double scale = geometric ? lengthScale() : 1.0;
            for (std::uint32_t i = 0; i < e.elpNumEntries; ++i) {
                std::uint32_t entry = 0;
                std::memcpy(&entry, rec.data() + fixed + 4 * i, 4);
                pen.dashes.push_back(
                    whole(std::clamp(double(entry) * scale, 0.0, double(1 << 16))));
            }
            // An odd count: the second round has on and off swapped.
            if (pen.dashes.size() % 2 != 0)
                pen.dashes.insert(pen.dashes.end(), pen.dashes.begin(), pen.dashes.end());
        }
    }
    switch (e.elpBrushStyle) {
    case U_BS_SOLID:
    case U_BS_NULL: break;
    case U_BS_HATCHED:
        if (e.elpHatch <= U_HS_DIAGCROSS)
            pen.brush = fw::Brush::hatched(static_cast<int>(e.elpHatch), pen.colour);
        break;
    case U_BS_PATTERN:
    case U_BS_DIBPATTERN:
    case U_BS_DIBPATTERNPT: {
        const DibRead dib = readDib(rec, r.offBmi, r.cbBmi, r.offBits, r.cbBits);
        if (dib.result == DibRead::Result::Broken)
            return false;
        // A DIB pattern's colour word names its colour table's kind.
        const bool paletteIndices =
            e.elpBrushStyle != U_BS_PATTERN && (e.elpColor.Red | e.elpColor.Green << 8) != 0;
        if (dib.result != DibRead::Result::Ok || paletteIndices)
            skip(U_EMR_EXTCREATEPEN);
        else
            pen.brush = fw::Brush::pattern(cellOf(dib.picture));
        break;
    }
    default: skip(U_EMR_EXTCREATEPEN); break;
    }
    objects_[r.ihPen] = pen;
    return true;
}

// A brush moved to the brush origin the file set: a pattern's cell turned
// round; a hatch keeps its phase (counted when it differs).
fw::Brush Player::atBrushOrigin(const fw::Brush& brush)
{
    if (!brushOrigin_)
        return brush;
    const int ox = brushOrigin_->x() & 7, oy = brushOrigin_->y() & 7;
    if (ox == 0 && oy == 0)
        return brush;
    if (brush.kind == fw::Brush::Kind::Hatch)
        skip(U_EMR_SETBRUSHORGEX);
    if (brush.kind != fw::Brush::Kind::Pattern)
        return brush;
    // Entry k lies at column k % 8, row 7 - k / 8 counted from the top.
    std::array<std::uint32_t, 64> cell{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            cell[(7 - y) * 8 + x] = brush.cell[(7 - ((y - oy) & 7)) * 8 + ((x - ox) & 7)];
    return fw::Brush::pattern(cell);
}

// A line from the current position to the start of an arc (corners a and
// b, radials through start and end, counter-clockwise as seen unless
// clockwise), the arc, the position moved to its end.
void Player::arcTo(QPoint a, QPoint b, QPoint start, QPoint end, bool clockwise)
{
    const QPoint from = onEllipse(a, b, start), to = onEllipse(a, b, end);
    if (pathOpen_) {
        // The arc cut into short lines.
        pathLine(from);
        const double cx = (a.x() + b.x()) / 2.0, cy = (a.y() + b.y()) / 2.0;
        const double rx = std::abs(b.x() - a.x()) / 2.0, ry = std::abs(b.y() - a.y()) / 2.0;
        if (!(rx > 0) || !(ry > 0)) {
            pathLine(to);
            dc_.moveTo(to.x(), to.y());
            return;
        }
        const auto angle = [&](QPoint p) {
            return std::atan2((p.y() - cy) / ry, (p.x() - cx) / rx);
        };
        // Logical y runs up: counter-clockwise as seen is a growing angle.
        const double a1 = angle(from), a2 = angle(to);
        double sweep = clockwise ? a1 - a2 : a2 - a1;
        sweep = std::fmod(sweep, 2 * std::numbers::pi);
        if (sweep <= 0)
            sweep += 2 * std::numbers::pi;
        constexpr int kSteps = 64;
        for (int i = 1; i <= kSteps; ++i) {
            const double t = a1 + (clockwise ? -sweep : sweep) * i / kSteps;
            pathLine({whole(held(cx + rx * std::cos(t))), whole(held(cy + ry * std::sin(t)))});
        }
        dc_.moveTo(to.x(), to.y());
        return;
    }
    dc_.lineTo(from.x(), from.y());
    if (clockwise)
        dc_.arc(a.x(), a.y(), b.x(), b.y(), end.x(), end.y(), start.x(), start.y());
    else
        dc_.arc(a.x(), a.y(), b.x(), b.y(), start.x(), start.y(), end.x(), end.y());
    dc_.moveTo(to.x(), to.y());
}

// A circular arc by its centre, radius, start and sweep angles (degrees,
// counter-clockwise as seen for a positive sweep), from the current
// position; the direction set for arcs does not apply.
bool Player::angleArc(std::string_view rec)
{
    U_EMRANGLEARC r;
    if (!readRecord(rec, r))
        return false;
    const double start = r.eStartAngle, sweep = r.eSweepAngle;
    if (!std::isfinite(start) || !std::isfinite(sweep)) {
        skip(U_EMR_ANGLEARC);
        return true;
    }
    const double radius = std::min<double>(r.nRadius, 1 << 29);
    const double cx = r.ptlCenter.x, cy = r.ptlCenter.y;
    // Logical y runs down the page as on the reference device.
    const auto at = [&](double degrees, double length) {
        const double t = degrees * std::numbers::pi / 180.0;
        return map(cx + length * std::cos(t), cy - length * std::sin(t));
    };
    const QPoint from = at(start, radius), to = at(start + sweep, radius);
    if (sweep == 0.0 || radius == 0.0) {
        if (pathOpen_)
            pathLine(from);
        else
            dc_.lineTo(from.x(), from.y());
        dc_.moveTo(to.x(), to.y());
        return true;
    }
    const U_RECTL square = rectl_set(pointl_set(int(held(cx - radius)), int(held(cy - radius))),
                                     pointl_set(int(held(cx + radius)), int(held(cy + radius))));
    QPoint a, b;
    box(square, a, b);
    if (std::abs(sweep) >= 360.0) {
        // A whole circle: start and end radial alike.
        arcTo(a, b, from, from, sweep < 0);
    } else {
        // Radials far out, so that a short sweep keeps its ends apart.
        const double far = std::max(radius, 1.0) * 1024.0;
        arcTo(a, b, at(start, far), at(start + sweep, far), sweep < 0);
    }
    dc_.moveTo(to.x(), to.y());
    return true;
}

// Lines and Bezier runs by point types (move, line, Bezier, each may close
// its figure), from the current position. A list the reference device
// would refuse (an unknown type, a Bezier run not of three points) is not
// drawn and is counted.
template <class Rec, class P>
bool Player::polyDraw(std::uint32_t type, std::string_view rec)
{
    Rec r;
    if (!readRecord(rec, r))
        return false;
    const std::uint32_t n = pointCount(r);
    const std::size_t at = offsetof(Rec, rclBounds) + sizeof(U_RECTL) + sizeof(std::uint32_t);
    if (rec.size() < at || n > (rec.size() - at) / (sizeof(P) + 1))
        return false;
    if (n == 0)
        return true;
    std::vector<P> pts(n);
    std::memcpy(pts.data(), rec.data() + at, n * sizeof(P));
    const auto* types = reinterpret_cast<const std::uint8_t*>(rec.data() + at + n * sizeof(P));
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t t = types[i] & ~U_PT_CLOSEFIGURE;
        const bool bezierRun = t == U_PT_BEZIERTO && i + 2 < n &&
                               (types[i + 1] & ~U_PT_CLOSEFIGURE) == U_PT_BEZIERTO &&
                               (types[i + 2] & ~U_PT_CLOSEFIGURE) == U_PT_BEZIERTO;
        if (t == U_PT_BEZIERTO && !bezierRun) {
            skip(type);
            return true;
        }
        if (t != U_PT_MOVETO && t != U_PT_LINETO && t != U_PT_BEZIERTO) {
            skip(type);
            return true;
        }
        if (bezierRun)
            i += 2;
    }
    const std::vector<QPoint> mapped = points(pts.data(), n);
    QPoint figureStart = dc_.position();
    const auto close = [&] {
        if (pathOpen_) {
            pathRecord(U_EMR_CLOSEFIGURE);
            return;
        }
        dc_.lineTo(figureStart.x(), figureStart.y());
    };
    std::uint32_t i = 0;
    while (i < n) {
        const std::uint8_t t = types[i] & ~U_PT_CLOSEFIGURE;
        if (t == U_PT_MOVETO) {
            figureStart = mapped[i];
            if (pathOpen_)
                figureEnded_ = true;
            dc_.moveTo(mapped[i].x(), mapped[i].y());
            if (types[i] & U_PT_CLOSEFIGURE)
                close();
            ++i;
            continue;
        }
        // A run of one kind up to a point that closes its figure.
        std::vector<QPoint> run{dc_.position()};
        bool closes = false;
        while (i < n && (types[i] & ~U_PT_CLOSEFIGURE) == t && !closes) {
            const std::uint32_t step = t == U_PT_BEZIERTO ? 3 : 1;
            for (std::uint32_t k = 0; k < step; ++k) {
                run.push_back(mapped[i + k]);
                closes = closes || (types[i + k] & U_PT_CLOSEFIGURE);
            }
            i += step;
        }
        if (pathOpen_) {
            for (std::size_t k = 1; k < run.size(); ++k)
                t == U_PT_BEZIERTO ? pathCurve(run[k]) : pathLine(run[k]);
        } else if (t == U_PT_BEZIERTO) {
            dc_.polyBezier(run, false);
        } else {
            dc_.polyline(run);
        }
        dc_.moveTo(run.back().x(), run.back().y());
        if (closes)
            close();
    }
    return true;
}

// Rectangles shaded from one corner's colour to the other's, across or
// down, or triangles shaded between their corners' colours.
bool Player::gradientFill(std::string_view rec)
{
    U_EMRGRADIENTFILL r;
    if (!readRecord(rec, r))
        return false;
    const bool triangles = r.ulMode == U_GRADIENT_FILL_TRIANGLE;
    const std::uint64_t objectSize = triangles ? 12 : 8;
    const std::uint64_t need =
        std::uint64_t{r.nTriVert} * sizeof(U_TRIVERTEX) + std::uint64_t{r.nGradObj} * objectSize;
    if (need > rec.size() - sizeof(r))
        return false;
    if (r.ulMode > U_GRADIENT_FILL_TRIANGLE) {
        skip(U_EMR_GRADIENTFILL);
        return true;
    }
    if (pathOpen_ || r.nTriVert == 0)
        return true;
    std::vector<U_TRIVERTEX> v(r.nTriVert);
    std::memcpy(v.data(), rec.data() + sizeof(r), v.size() * sizeof(U_TRIVERTEX));
    const char* objects = rec.data() + sizeof(r) + v.size() * sizeof(U_TRIVERTEX);
    // Device point and colour (0..255 per part) of a corner.
    const auto device = [&](const U_TRIVERTEX& t) {
        const QPoint p = map(t.x, t.y);
        return dc_.toDevice(p.x(), p.y());
    };
    const auto colour = [](const U_TRIVERTEX& t) {
        return std::array<double, 3>{t.Red / 256.0, t.Green / 256.0, t.Blue / 256.0};
    };
    const QRect visible = visibleArea();
    bool refused = false;
    for (std::uint32_t o = 0; o < r.nGradObj; ++o) {
        std::uint32_t idx[3] = {};
        std::memcpy(idx, objects + o * objectSize, objectSize);
        if (idx[0] >= v.size() || idx[1] >= v.size() || (triangles && idx[2] >= v.size())) {
            refused = true;
            continue;
        }
        if (!triangles) {
            const U_TRIVERTEX &t0 = v[idx[0]], &t1 = v[idx[1]];
            const QPoint a = map(t0.x, t0.y), b = map(t1.x, t1.y);
            const QRect area = dc_.deviceRect(a.x(), a.y(), b.x(), b.y()) & visible;
            if (area.isEmpty())
                continue;
            const QPoint d0 = device(t0), d1 = device(t1);
            const auto c0 = colour(t0), c1 = colour(t1);
            const bool across = r.ulMode == U_GRADIENT_FILL_RECT_H;
            const double from = across ? d0.x() : d0.y(), span = (across ? d1.x() : d1.y()) - from;
            QImage part(area.size(), QImage::Format_RGB32);
            for (int y = 0; y < area.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
                for (int x = 0; x < area.width(); ++x) {
                    const double at = across ? area.left() + x : area.top() + y;
                    const double t = span == 0 ? 0.0 : std::clamp((at - from) / span, 0.0, 1.0);
                    line[x] =
                        qRgb(int(c0[0] + (c1[0] - c0[0]) * t), int(c0[1] + (c1[1] - c0[1]) * t),
                             int(c0[2] + (c1[2] - c0[2]) * t));
                }
            }
            mixDevicePicture(area, part, fw::DC::ImageMix::AlphaOver);
            continue;
        }
        const QPoint p[3] = {device(v[idx[0]]), device(v[idx[1]]), device(v[idx[2]])};
        const std::array<double, 3> c[3] = {colour(v[idx[0]]), colour(v[idx[1]]),
                                            colour(v[idx[2]])};
        const QRect area =
            QRect(p[0], p[0]).united(QRect(p[1], p[1])).united(QRect(p[2], p[2])) & visible;
        const auto edge = [](QPointF a, QPointF b, QPointF q) {
            return (b.x() - a.x()) * (q.y() - a.y()) - (b.y() - a.y()) * (q.x() - a.x());
        };
        const double whole2 = edge(p[0], p[1], p[2]);
        if (area.isEmpty() || whole2 == 0.0)
            continue;
        QImage part(area.size(), QImage::Format_ARGB32_Premultiplied);
        part.fill(Qt::transparent);
        for (int y = 0; y < area.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < area.width(); ++x) {
                const QPointF q(area.left() + x, area.top() + y);
                const double w0 = edge(p[1], p[2], q) / whole2, w1 = edge(p[2], p[0], q) / whole2,
                             w2 = edge(p[0], p[1], q) / whole2;
                if (w0 < 0 || w1 < 0 || w2 < 0)
                    continue;
                const auto mix = [&](int k) {
                    return std::clamp(int(w0 * c[0][k] + w1 * c[1][k] + w2 * c[2][k]), 0, 255);
                };
                line[x] = qRgb(mix(0), mix(1), mix(2));
            }
        }
        mixDevicePicture(area, part, fw::DC::ImageMix::AlphaOver);
    }
    if (refused)
        skip(U_EMR_GRADIENTFILL);
    return true;
}

// A bitmap stretched into a rectangle and composed over what is there by a
// constant opacity and, for 32-bit bitmaps that say so, by the alpha of
// each pixel (its colours premultiplied).
bool Player::alphaBlend(std::string_view rec)
{
    U_EMRALPHABLEND r;
    if (!readRecord(rec, r))
        return false;
    if (pathOpen_)
        return true;
    if (r.Blend.Operation != 0 || r.cbBmiSrc == 0) {
        skip(U_EMR_ALPHABLEND);
        return true;
    }
    const DibRead dib = readDib(rec, r.offBmiSrc, r.cbBmiSrc, r.offBitsSrc, r.cbBitsSrc);
    if (dib.result == DibRead::Result::Broken)
        return false;
    if (dib.result != DibRead::Result::Ok) {
        skip(U_EMR_ALPHABLEND);
        return true;
    }
    QImage picture = dib.picture;
    if (r.Blend.Op & U_AC_SRC_ALPHA) {
        // The alpha bytes the reader leaves out: 32-bit rows without
        // compression only.
        U_BITMAPINFOHEADER h;
        if (r.cbBmiSrc < sizeof(h) || r.offBmiSrc > rec.size() - sizeof(h))
            return false;
        std::memcpy(&h, rec.data() + r.offBmiSrc, sizeof(h));
        const std::int64_t w = picture.width(), rows = picture.height();
        if (h.biBitCount != 32 || h.biCompression != U_BI_RGB || w <= 0) {
            skip(U_EMR_ALPHABLEND);
            return true;
        }
        if (r.offBitsSrc > rec.size() || std::int64_t((rec.size() - r.offBitsSrc) / 4) / w < rows)
            return false;
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const auto* bits = reinterpret_cast<const unsigned char*>(rec.data() + r.offBitsSrc);
        for (std::int64_t y = 0; y < rows; ++y) {
            const std::int64_t fileRow = h.biHeight > 0 ? rows - 1 - y : y;
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(int(y)));
            for (std::int64_t x = 0; x < w; ++x) {
                const unsigned char* px = bits + (fileRow * w + x) * 4;
                const int alpha = px[3];
                line[x] = qRgba(std::min<int>(px[2], alpha), std::min<int>(px[1], alpha),
                                std::min<int>(px[0], alpha), alpha);
            }
        }
    }
    mixPicture(sourcePart(picture, r.Src, r.cSrc, false), r.Dest, r.cDest,
               fw::DC::ImageMix::AlphaOver, r.Blend.Global / 255.0);
    return true;
}

// A region (rectangles in logical units) filled with a brush object.
bool Player::fillRgn(std::string_view rec)
{
    constexpr std::size_t at = offsetof(U_EMRFILLRGN, RgnData);
    U_EMRFILLRGN r;
    U_RGNDATAHEADER rdh;
    if (rec.size() < at + sizeof(rdh))
        return false;
    std::memcpy(&r, rec.data(), at);
    std::memcpy(&rdh, rec.data() + at, sizeof(rdh));
    const std::size_t rectsAt = at + sizeof(rdh);
    if (rdh.nCount > (rec.size() - rectsAt) / sizeof(U_RECTL))
        return false;
    if (pathOpen_)
        return true;
    const auto brush = brushOf(r.ihBrush);
    if (!brush) {
        skip(U_EMR_FILLRGN);
        return true;
    }
    const fw::Brush fill = atBrushOrigin(*brush);
    QRegion area;
    constexpr std::uint32_t kMostRectangles = 4096;
    if (rdh.nCount > kMostRectangles) {
        // A region of very many rectangles: its bounding box.
        QPoint a, b;
        box(rdh.rclBounds, a, b);
        area = dc_.deviceRect(a.x(), a.y(), b.x(), b.y());
    } else {
        std::vector<QRect> rects;
        for (std::uint32_t i = 0; i < rdh.nCount; ++i) {
            U_RECTL rc;
            std::memcpy(&rc, rec.data() + rectsAt + i * sizeof(U_RECTL), sizeof(rc));
            QPoint a, b;
            box(rc, a, b);
            const QRect d = dc_.deviceRect(a.x(), a.y(), b.x(), b.y());
            if (!d.isEmpty())
                rects.push_back(d);
        }
        area.setRects(rects.data(), static_cast<int>(rects.size()));
    }
    // Each rectangle of the region once (within the surface).
    for (const QRect& d : area& QRegion(QRect(QPoint(0, 0), dc_.size())))
        dc_.fillRect(d.left(), dc_.yBase() - d.top(), d.left() + d.width(),
                     dc_.yBase() - d.top() - d.height(), fill);
    return true;
}

// A picture mixed into the destination rectangle (mirrored as in
// drawPicture).
void Player::mixPicture(const QImage& picture, const U_POINTL& dest, const U_POINTL& cDest,
                        fw::DC::ImageMix mix, double opacity)
{
    if (picture.isNull() || pathOpen_)
        return;
    const QPoint a = map(dest.x, dest.y),
                 b = map(double(dest.x) + cDest.x, double(dest.y) + cDest.y);
    QImage upright = picture.mirrored(a.x() > b.x(), a.y() < b.y());
    // Blending keeps the nearest pixel whatever the stretch mode.
    if (mix != fw::DC::ImageMix::AlphaOver)
        upright = byStretchMode(upright, a, b);
    dc_.mixImage(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                 std::max(a.y(), b.y()), upright, mix, opacity);
}

// ---------------------------------------------------------------------------
// Paths

Figure& Player::openFigure()
{
    if (path_.empty() || figureEnded_) {
        // A new figure from the current position (after CLOSEFIGURE: the
        // start of the closed one, where the position went back to).
        Figure f;
        f.points.push_back(dc_.position());
        f.curve.push_back(false);
        path_.push_back(std::move(f));
        figureEnded_ = false;
    }
    return path_.back();
}

void Player::pathFigure(const std::vector<QPoint>& pts, bool closed, bool curves)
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
    dc_.moveTo(pts.front().x(), pts.front().y());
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
            const QPoint start = path_.back().points.front();
            dc_.moveTo(start.x(), start.y());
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
        const Figure& f = path_[0];
        if (!fill) {
            dc_.polyBezier(f.points, false);
            if (f.closed) {
                dc_.moveTo(f.points.back().x(), f.points.back().y());
                dc_.lineTo(f.points.front().x(), f.points.front().y());
            }
        } else if (!stroke) {
            const fw::Pen pen = dc_.selectPen({fw::PS_NULL, 1, 0});
            dc_.polyBezier(f.points, true);
            dc_.selectPen(pen);
        } else {
            dc_.polyBezier(f.points, true);
        }
        return;
    }
    std::vector<std::vector<QPoint>> flat;
    for (const Figure& f : path_)
        flat.push_back(f.flattened());
    if (fill) {
        std::vector<QPoint> all;
        std::vector<int> counts;
        for (const auto& f : flat) {
            all.insert(all.end(), f.begin(), f.end());
            counts.push_back(static_cast<int>(f.size()));
        }
        const fw::Pen pen = dc_.selectPen({fw::PS_NULL, 1, 0});
        dc_.polyPolygon(all, counts);
        dc_.selectPen(pen);
    }
    if (!stroke)
        return;
    const fw::Brush brush = dc_.selectBrush(fw::Brush::null());
    for (std::size_t i = 0; i < flat.size(); ++i) {
        if (path_[i].closed || fill)
            dc_.polygon(flat[i]);
        else if (path_[i].onlyCurves())
            dc_.polyBezier(path_[i].points, false);
        else
            dc_.polyline(flat[i]);
    }
    dc_.selectBrush(brush);
}

// The area inside the path, in target device pixels, by the fill mode.
QRegion Player::pathRegion() const
{
    QRegion region;
    for (const Figure& f : path_) {
        QPolygon poly;
        for (const QPoint& p : f.flattened())
            poly << dc_.toDevice(p.x(), p.y());
        if (poly.size() < 3)
            continue;
        const QRegion part(poly, Qt::OddEvenFill);
        region = dc_.polyFillMode() == fw::WINDING ? region.united(part) : region.xored(part);
    }
    return region;
}

// ---------------------------------------------------------------------------
// Clip

void Player::combineClip(const QRegion& r, std::uint32_t mode)
{
    QRegion base = clip_ ? *clip_ : surface();
    switch (mode) {
    case U_RGN_AND: base &= r; break;
    case U_RGN_OR: base |= r; break;
    case U_RGN_XOR: base ^= r; break;
    case U_RGN_DIFF: base -= r; break;
    case U_RGN_COPY: base = r; break;
    default: return;
    }
    clip_ = base;
    applyClip();
}

// Sets the surface's clip from the metafile's, within the surface's own.
void Player::applyClip()
{
    pieces_.clear();
    if (!clip_) {
        dc_.selectClip(outerClip_);
        return;
    }
    // A region of several rectangles: cut against once where the surface
    // takes a region, else each figure drawn once per rectangle.
    const QRegion r = *clip_ & surface();
    if (!selectRegion(r))
        pieces_.assign(r.begin(), r.end());
}

// Makes a region in device pixels the surface's clip. False when it is of
// several rectangles and the surface takes no region: the box around it is
// the clip then.
bool Player::selectRegion(const QRegion& r)
{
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
    QRegion region;
    constexpr std::uint32_t kMostRectangles = 4096;
    if (rdh.nCount > kMostRectangles) {
        // A region of very many rectangles: its bounding box.
        region = pixels(rdh.rclBounds);
    } else {
        std::vector<QRect> rects;
        for (std::uint32_t i = 0; i < rdh.nCount; ++i) {
            U_RECTL b;
            std::memcpy(&b, rec.data() + rectsAt + i * sizeof(U_RECTL), sizeof(b));
            const QRect p = pixels(b);
            if (p.isValid())
                rects.push_back(p);
        }
        region.setRects(rects.data(), static_cast<int>(rects.size()));
    }
    combineClip(region, r.iMode);
    return true;
}

// ---------------------------------------------------------------------------

bool Player::play(std::uint32_t type, std::string_view rec)
{
    bool ok = true;
    if (pieces_.empty() || pathOpen_ || !drawsPixels(type)) {
        ok = playOne(type, rec);
    } else {
        // A clip of several rectangles: the figure once into each, from
        // the same current position.
        const std::vector<QRect> pieces = pieces_;
        const QPoint from = dc_.position();
        QPoint to = from;
        for (const QRect& piece : pieces) {
            dc_.selectClipRect(piece);
            dc_.moveTo(from.x(), from.y());
            ok = playOne(type, rec);
            to = dc_.position();
            if (!ok)
                break;
        }
        applyClip();
        dc_.moveTo(to.x(), to.y());
    }
    // A path is used up by the record that draws it.
    if (type == U_EMR_FILLPATH || type == U_EMR_STROKEPATH || type == U_EMR_STROKEANDFILLPATH) {
        path_.clear();
        pathOpen_ = false;
    }
    return ok;
}

bool Player::playOne(std::uint32_t type, std::string_view rec)
{
    if (type == U_EMR_EOF)
        return false;
    if (type == U_EMR_COMMENT)
        return comment(rec);
    // Each family plays the records it knows and passes over the others.
    using Family = std::optional<bool> (Player::*)(std::uint32_t, std::string_view);
    for (const Family family :
         {&Player::playMapping, &Player::playState, &Player::playObject, &Player::playFigure,
          &Player::playBitmap, &Player::playText, &Player::playClip})
        if (const std::optional<bool> played = (this->*family)(type, rec))
            return *played;
    return true;
}

// ---------------------------------------------------------------------------
// Mapping records

std::optional<bool> Player::playMapping(std::uint32_t type, std::string_view rec)
{
    switch (type) {
    case U_EMR_SETMAPMODE: {
        U_EMRSETMAPMODE r;
        if (readRecord(rec, r) && r.iMode >= U_MM_MIN && r.iMode <= U_MM_MAX)
            map_.mode = r.iMode;
        return true;
    }
    case U_EMR_SETWINDOWORGEX:
    case U_EMR_SETVIEWPORTORGEX: {
        U_EMRSETWINDOWORGEX r;
        if (readRecord(rec, r))
            (type == U_EMR_SETWINDOWORGEX ? map_.winOrg : map_.vpOrg) =
                QPointF(r.ptlOrigin.x, r.ptlOrigin.y);
        return true;
    }
    case U_EMR_SETWINDOWEXTEX:
    case U_EMR_SETVIEWPORTEXTEX: {
        U_EMRSETWINDOWEXTEX r;
        if (readRecord(rec, r) && r.szlExtent.cx != 0 && r.szlExtent.cy != 0)
            (type == U_EMR_SETWINDOWEXTEX ? map_.winExt : map_.vpExt) =
                QSizeF(r.szlExtent.cx, r.szlExtent.cy);
        return true;
    }
    case U_EMR_SCALEVIEWPORTEXTEX:
    case U_EMR_SCALEWINDOWEXTEX: scaleExtent(type, rec); return true;
    case U_EMR_SETWORLDTRANSFORM:
    case U_EMR_MODIFYWORLDTRANSFORM: worldTransform(type, rec); return true;
    default: return std::nullopt;
    }
}

void Player::scaleExtent(std::uint32_t type, std::string_view rec)
{
    U_EMRSCALEVIEWPORTEXTEX r;
    if (!readRecord(rec, r) || r.xNum == 0 || r.xDenom == 0 || r.yNum == 0 || r.yDenom == 0)
        return;
    QSizeF& ext = type == U_EMR_SCALEVIEWPORTEXTEX ? map_.vpExt : map_.winExt;
    const double w = ext.width() * r.xNum / r.xDenom, h = ext.height() * r.yNum / r.yDenom;
    if (std::abs(w) >= 1e-6 && std::abs(h) >= 1e-6 && std::abs(w) < 1e12 && std::abs(h) < 1e12)
        ext = QSizeF(w, h);
}

void Player::worldTransform(std::uint32_t type, std::string_view rec)
{
    U_EMRMODIFYWORLDTRANSFORM r{};
    if (type == U_EMR_SETWORLDTRANSFORM) {
        U_EMRSETWORLDTRANSFORM s;
        if (!readRecord(rec, s))
            return;
        r.xform = s.xform;
        r.iMode = 4;
    } else if (!readRecord(rec, r)) {
        return;
    }
    if (!setWorld(r.xform, r.iMode))
        skip(type);
}

// ---------------------------------------------------------------------------
// State records: the settings of the surface, saved and restored

std::optional<bool> Player::playState(std::uint32_t type, std::string_view rec)
{
    switch (type) {
    case U_EMR_SAVEDC: saveState(); return true;
    case U_EMR_RESTOREDC: restoreState(rec); return true;
    case U_EMR_SETBKMODE:
    case U_EMR_SETROP2:
    case U_EMR_SETPOLYFILLMODE: {
        U_EMRSETBKMODE r;
        if (!readRecord(rec, r))
            return true;
        if (type == U_EMR_SETBKMODE)
            dc_.setBkMode(r.iMode == U_OPAQUE ? fw::BKMODE_OPAQUE : fw::BKMODE_TRANSPARENT);
        else if (type == U_EMR_SETPOLYFILLMODE)
            dc_.setPolyFillMode(r.iMode == U_WINDING ? fw::WINDING : fw::ALTERNATE);
        else if (r.iMode >= 1 && r.iMode <= 16)
            dc_.setROP2(static_cast<int>(r.iMode));
        return true;
    }
    case U_EMR_SETARCDIRECTION: {
        U_EMRSETARCDIRECTION r;
        if (readRecord(rec, r) &&
            (r.iArcDirection == U_AD_CLOCKWISE || r.iArcDirection == U_AD_COUNTERCLOCKWISE))
            clockwise_ = r.iArcDirection == U_AD_CLOCKWISE;
        return true;
    }
    case U_EMR_SETBRUSHORGEX: {
        U_EMRSETBRUSHORGEX r;
        if (readRecord(rec, r))
            brushOrigin_ = QPoint(whole(column(r.ptlOrigin.x)), whole(row(r.ptlOrigin.y)));
        return true;
    }
    case U_EMR_SETTEXTCOLOR: {
        U_EMRSETTEXTCOLOR r;
        if (readRecord(rec, r))
            dc_.setTextColor(colourOf(r.crColor));
        return true;
    }
    case U_EMR_SETTEXTALIGN: {
        U_EMRSETTEXTALIGN r;
        if (readRecord(rec, r))
            dc_.setTextAlign(static_cast<int>(r.iMode & 0x1F));
        return true;
    }
    case U_EMR_SETBKCOLOR: {
        U_EMRSETBKCOLOR r;
        if (readRecord(rec, r))
            dc_.setBkColor(colourOf(r.crColor));
        return true;
    }
    default: return std::nullopt;
    }
}

void Player::saveState()
{
    if (saved_.size() < 1024)
        saved_.push_back(
            {dc_.state(), dc_.polyFillMode(), map_, clip_, clockwise_, brushOrigin_, stretchMode_});
}

void Player::restoreState(std::string_view rec)
{
    U_EMRRESTOREDC r;
    if (!readRecord(rec, r))
        return;
    // Negative: that many levels back; positive: that level.
    const std::int64_t level =
        r.iRelative < 0 ? std::int64_t(saved_.size()) + r.iRelative : std::int64_t{r.iRelative} - 1;
    if (level < 0 || level >= std::int64_t(saved_.size()))
        return;
    const Saved s = saved_[std::size_t(level)];
    saved_.resize(std::size_t(level));
    dc_.selectPen(s.dc.pen);
    dc_.selectBrush(s.dc.brush);
    dc_.selectFont(s.dc.font);
    dc_.setROP2(s.dc.rop2);
    dc_.setBkMode(s.dc.bkMode);
    dc_.setBkColor(s.dc.bkColor);
    dc_.setTextColor(s.dc.textColor);
    dc_.setTextAlign(s.dc.textAlign);
    dc_.moveTo(s.dc.position.x(), s.dc.position.y());
    dc_.setPolyFillMode(s.fillMode);
    map_ = s.map;
    clip_ = s.clip;
    clockwise_ = s.clockwise;
    brushOrigin_ = s.brushOrigin;
    stretchMode_ = s.stretchMode;
    applyClip();
}

// ---------------------------------------------------------------------------
// Object records: pens, brushes and fonts made, selected and deleted

std::optional<bool> Player::playObject(std::uint32_t type, std::string_view rec)
{
    switch (type) {
    case U_EMR_CREATEPEN: {
        U_EMRCREATEPEN r;
        if (readRecord(rec, r) && !(r.ihPen & U_STOCK_OBJECT))
            objects_[r.ihPen] = fw::Pen{static_cast<int>(r.lopn.lopnStyle & 0xF),
                                        mapWidth(r.lopn.lopnWidth.x), colourOf(r.lopn.lopnColor)};
        return true;
    }
    case U_EMR_EXTCREATEPEN: return extCreatePen(rec);
    case U_EMR_CREATEBRUSHINDIRECT: createBrush(rec); return true;
    case U_EMR_CREATEDIBPATTERNBRUSHPT: return patternBrush(rec, false);
    case U_EMR_CREATEMONOBRUSH: return patternBrush(rec, true);
    case U_EMR_EXTCREATEFONTINDIRECTW: return createFont(rec);
    case U_EMR_SELECTOBJECT: {
        U_EMRSELECTOBJECT r;
        if (readRecord(rec, r))
            select(r.ihObject);
        return true;
    }
    case U_EMR_DELETEOBJECT: {
        U_EMRDELETEOBJECT r;
        if (readRecord(rec, r))
            objects_.erase(r.ihObject);
        return true;
    }
    default: return std::nullopt;
    }
}

void Player::createBrush(std::string_view rec)
{
    U_EMRCREATEBRUSHINDIRECT r;
    if (!readRecord(rec, r) || (r.ihBrush & U_STOCK_OBJECT))
        return;
    fw::Brush brush = fw::Brush::null();
    if (r.lb.lbStyle == U_BS_SOLID)
        brush = fw::Brush::solid(colourOf(r.lb.lbColor));
    else if (r.lb.lbStyle == U_BS_HATCHED && r.lb.lbHatch <= U_HS_DIAGCROSS)
        brush = fw::Brush::hatched(static_cast<int>(r.lb.lbHatch), colourOf(r.lb.lbColor));
    else if (r.lb.lbStyle != U_BS_NULL)
        skip(U_EMR_CREATEBRUSHINDIRECT); // a style this record cannot carry: fills nothing
    objects_[r.ihBrush] = brush;
}

// ---------------------------------------------------------------------------
// Figure records: lines, boxes, arcs, polygons, curves, paths and fills

std::optional<bool> Player::playFigure(std::uint32_t type, std::string_view rec)
{
    switch (type) {
    case U_EMR_MOVETOEX:
    case U_EMR_LINETO: moveOrLine(type, rec); return true;
    case U_EMR_RECTANGLE:
    case U_EMR_ELLIPSE:
    case U_EMR_ROUNDRECT: boxFigure(type, rec); return true;
    case U_EMR_ARC:
    case U_EMR_CHORD:
    case U_EMR_PIE: arcFigure(type, rec); return true;
    case U_EMR_ARCTO: {
        U_EMRARCTO r;
        if (!readRecord(rec, r))
            return false;
        QPoint a, b;
        box(r.rclBox, a, b);
        arcTo(a, b, map(r.ptlStart.x, r.ptlStart.y), map(r.ptlEnd.x, r.ptlEnd.y), clockwise_);
        return true;
    }
    case U_EMR_ANGLEARC: return angleArc(rec);
    case U_EMR_POLYGON: return poly<U_EMRPOLYGON, U_POINTL>(rec, PolyKind::Polygon);
    case U_EMR_POLYLINE: return poly<U_EMRPOLYLINE, U_POINTL>(rec, PolyKind::Polyline);
    case U_EMR_POLYLINETO: return poly<U_EMRPOLYLINETO, U_POINTL>(rec, PolyKind::LineTo);
    case U_EMR_POLYGON16: return poly<U_EMRPOLYGON16, U_POINT16>(rec, PolyKind::Polygon);
    case U_EMR_POLYLINE16: return poly<U_EMRPOLYLINE16, U_POINT16>(rec, PolyKind::Polyline);
    case U_EMR_POLYLINETO16: return poly<U_EMRPOLYLINETO16, U_POINT16>(rec, PolyKind::LineTo);
    case U_EMR_POLYBEZIER: return poly<U_EMRPOLYBEZIER, U_POINTL>(rec, PolyKind::Bezier);
    case U_EMR_POLYBEZIER16: return poly<U_EMRPOLYBEZIER16, U_POINT16>(rec, PolyKind::Bezier);
    case U_EMR_POLYBEZIERTO: return poly<U_EMRPOLYBEZIERTO, U_POINTL>(rec, PolyKind::BezierTo);
    case U_EMR_POLYBEZIERTO16: return poly<U_EMRPOLYBEZIERTO16, U_POINT16>(rec, PolyKind::BezierTo);
    case U_EMR_POLYPOLYGON: return polyPoly<U_EMRPOLYPOLYGON, U_POINTL>(rec, true);
    case U_EMR_POLYPOLYLINE: return polyPoly<U_EMRPOLYPOLYLINE, U_POINTL>(rec, false);
    case U_EMR_POLYPOLYGON16: return polyPoly<U_EMRPOLYPOLYGON16, U_POINT16>(rec, true);
    case U_EMR_POLYPOLYLINE16: return polyPoly<U_EMRPOLYPOLYLINE16, U_POINT16>(rec, false);
    case U_EMR_POLYDRAW: return polyDraw<U_EMRPOLYDRAW, U_POINTL>(type, rec);
    case U_EMR_POLYDRAW16: return polyDraw<U_EMRPOLYDRAW16, U_POINT16>(type, rec);
    case U_EMR_BEGINPATH:
    case U_EMR_ENDPATH:
    case U_EMR_CLOSEFIGURE:
    case U_EMR_ABORTPATH:
    case U_EMR_FILLPATH:
    case U_EMR_STROKEPATH:
    case U_EMR_STROKEANDFILLPATH: return pathRecord(type);
    case U_EMR_SETPIXELV: {
        U_EMRSETPIXELV r;
        if (readRecord(rec, r) && !pathOpen_) {
            const QPoint p = map(r.ptlPixel.x, r.ptlPixel.y);
            dc_.setPixelV(p.x(), p.y(), colourOf(r.crColor));
        }
        return true;
    }
    case U_EMR_GRADIENTFILL: return gradientFill(rec);
    case U_EMR_FILLRGN: return fillRgn(rec);
    default: return std::nullopt;
    }
}

void Player::moveOrLine(std::uint32_t type, std::string_view rec)
{
    U_EMRLINETO r;
    if (!readRecord(rec, r))
        return;
    const QPoint p = map(r.ptl.x, r.ptl.y);
    if (pathOpen_) {
        if (type == U_EMR_MOVETOEX)
            figureEnded_ = true;
        else
            pathLine(p);
        dc_.moveTo(p.x(), p.y());
    } else if (type == U_EMR_MOVETOEX) {
        dc_.moveTo(p.x(), p.y());
    } else {
        dc_.lineTo(p.x(), p.y());
    }
}

// The stroke of a pen w pixels wide is centred on the outline of a box's
// pixels, reaching (w - 1) / 2 pixels before its first column or row and
// w / 2 beyond its last: the box moves in by as much.
template <class Draw>
void Player::framed(QPoint a, QPoint b, Draw&& draw)
{
    const fw::Pen pen = dc_.pen();
    const QRect box = dc_.deviceRect(a.x(), a.y(), b.x(), b.y());
    if ((pen.style & fw::PS_STYLE_MASK) != fw::PS_INSIDEFRAME || pen.width <= 1 || box.isEmpty()) {
        draw(a, b, 0);
        return;
    }
    const int w = std::min({pen.width, box.width(), box.height()});
    const QRect in = box.adjusted((w - 1) / 2, (w - 1) / 2, -(w / 2), -(w / 2));
    // Device columns l .. r - 1 and rows t .. b - 1 lie between the DC
    // points (l, yBase - t) and (r, yBase - b).
    const QPoint from(in.left(), dc_.yBase() - in.top());
    const QPoint to(in.left() + in.width(), dc_.yBase() - in.top() - in.height());
    if (w < pen.width) {
        fw::Pen narrow = pen;
        narrow.width = w;
        dc_.selectPen(narrow);
    }
    draw(from, to, w);
    if (w < pen.width)
        dc_.selectPen(pen);
}

double Player::frameInset() const
{
    const fw::Pen& pen = dc_.pen();
    if ((pen.style & fw::PS_STYLE_MASK) != fw::PS_INSIDEFRAME || pen.width <= 1)
        return 0.0;
    const double scale = lengthScale();
    return scale > 0.0 ? pen.width / 2.0 / scale : 0.0;
}

void Player::boxFigure(std::uint32_t type, std::string_view rec)
{
    // A rectangle record is a rounded one without its corner size.
    U_EMRROUNDRECT r{};
    const std::size_t size =
        type == U_EMR_ROUNDRECT ? sizeof(U_EMRROUNDRECT) : sizeof(U_EMRRECTANGLE);
    if (rec.size() < size)
        return;
    std::memcpy(&r, rec.data(), size);
    if (pathOpen_ || turned()) {
        // A path's figures keep their outline; a turned one is moved in
        // by half an inside-frame pen in logical units.
        const double inset = pathOpen_ ? 0.0 : frameInset();
        const auto pts = type == U_EMR_ELLIPSE ? ellipsePoints(r.rclBox, inset)
                                               : rectanglePoints(r.rclBox, inset);
        if (pathOpen_)
            pathFigure(pts, true);
        else
            dc_.polygon(pts);
        return;
    }
    QPoint a, b;
    box(r.rclBox, a, b);
    framed(a, b, [&](QPoint p, QPoint q, int inset) {
        if (type == U_EMR_RECTANGLE) {
            dc_.rectangle(p.x(), p.y(), q.x(), q.y());
        } else if (type == U_EMR_ELLIPSE) {
            dc_.ellipse(p.x(), p.y(), q.x(), q.y());
        } else {
            // The corners keep their outer curve: their stroke's middle
            // runs on ellipses narrower by the inset.
            const double s = lengthScale();
            dc_.roundRect(p.x(), p.y(), q.x(), q.y(),
                          std::max(0, whole(held(r.szlCorner.cx * s)) - inset),
                          std::max(0, whole(held(r.szlCorner.cy * s)) - inset));
        }
    });
}

void Player::arcFigure(std::uint32_t type, std::string_view rec)
{
    U_EMRARC r;
    if (!readRecord(rec, r) || pathOpen_) {
        if (pathOpen_)
            skip(type);
        return;
    }
    QPoint a, b;
    box(r.rclBox, a, b);
    QPoint s = map(r.ptlStart.x, r.ptlStart.y), e = map(r.ptlEnd.x, r.ptlEnd.y);
    // Counter-clockwise as seen from the start radial to the end one:
    // the mapping keeps what is seen, so the ends stay as they are
    // (clockwise: the same arc counter-clockwise from the end).
    if (clockwise_)
        std::swap(s, e);
    framed(a, b, [&](QPoint p, QPoint q, int) {
        if (type == U_EMR_ARC)
            dc_.arc(p.x(), p.y(), q.x(), q.y(), s.x(), s.y(), e.x(), e.y());
        else if (type == U_EMR_CHORD)
            dc_.chord(p.x(), p.y(), q.x(), q.y(), s.x(), s.y(), e.x(), e.y());
        else
            dc_.pie(p.x(), p.y(), q.x(), q.y(), s.x(), s.y(), e.x(), e.y());
    });
}

// ---------------------------------------------------------------------------
// Bitmap records

std::optional<bool> Player::playBitmap(std::uint32_t type, std::string_view rec)
{
    switch (type) {
    case U_EMR_STRETCHDIBITS: return stretchDIBits(rec);
    case U_EMR_TRANSPARENTBLT: return transparentBlt(rec);
    case U_EMR_BITBLT:
    case U_EMR_STRETCHBLT: return bitBlt(type, rec);
    case U_EMR_SETDIBITSTODEVICE: return setDIBitsToDevice(rec);
    case U_EMR_ALPHABLEND: return alphaBlend(rec);
    case U_EMR_SETSTRETCHBLTMODE: {
        U_EMRSETSTRETCHBLTMODE r;
        if (readRecord(rec, r) && r.iMode >= U_BLACKONWHITE && r.iMode <= U_HALFTONE)
            stretchMode_ = r.iMode;
        return true;
    }
    default: return std::nullopt;
    }
}

// ---------------------------------------------------------------------------
// Text records

std::optional<bool> Player::playText(std::uint32_t type, std::string_view rec)
{
    TextRecord t;
    switch (type) {
    case U_EMR_EXTTEXTOUTA:
    case U_EMR_EXTTEXTOUTW:
        if (!readText(type, rec, t))
            return false;
        break;
    case U_EMR_SMALLTEXTOUT:
        if (!readSmallText(rec, t))
            return false;
        break;
    default: return std::nullopt;
    }
    drawText(t);
    return true;
}

// ---------------------------------------------------------------------------
// Clip records

std::optional<bool> Player::playClip(std::uint32_t type, std::string_view rec)
{
    switch (type) {
    case U_EMR_SELECTCLIPPATH: {
        U_EMRSELECTCLIPPATH r;
        if (readRecord(rec, r) && !pathOpen_ && !path_.empty())
            combineClip(pathRegion(), r.iMode);
        path_.clear();
        return true;
    }
    case U_EMR_EXTSELECTCLIPRGN: return selectClip(rec);
    case U_EMR_INTERSECTCLIPRECT:
    case U_EMR_EXCLUDECLIPRECT: {
        U_EMRINTERSECTCLIPRECT r;
        if (!readRecord(rec, r))
            return true;
        QPoint c, d;
        box(r.rclClip, c, d);
        const QRegion area(dc_.deviceRect(c.x(), c.y(), d.x(), d.y()));
        combineClip(area, type == U_EMR_INTERSECTCLIPRECT ? U_RGN_AND : U_RGN_DIFF);
        return true;
    }
    case U_EMR_OFFSETCLIPRGN: {
        U_EMROFFSETCLIPRGN r;
        if (!readRecord(rec, r) || !clip_)
            return true;
        const QPoint o = map(r.ptlOffset.x, r.ptlOffset.y) - map(0, 0);
        clip_->translate(o.x(), -o.y());
        applyClip();
        return true;
    }
    default: return std::nullopt;
    }
}

} // namespace

std::string MetafilePlayReport::skippedText() const
{
    // Whole records (no part named) before the parts of the same type.
    std::map<std::pair<std::uint32_t, std::string>, int> entries(skippedParts.begin(),
                                                                 skippedParts.end());
    for (const auto& [type, count] : skipped)
        entries[{type, std::string()}] += count;
    std::string out;
    for (const auto& [key, count] : entries) {
        if (!out.empty())
            out += ", ";
        const char* name = U_emr_names(key.first);
        out += name && std::strcmp(name, "U_EMR_INVALID") != 0
                   ? std::string(name + 2) // without the library's "U_" prefix
                   : "record type " + std::to_string(key.first);
        if (!key.second.empty())
            out += " " + key.second;
        out += " x " + std::to_string(count);
    }
    return out;
}

bool playEnhancedMetafile(std::string_view bytes, fw::DC& dc, const QRect& target,
                          MetafilePlayReport* report)
{
    MetafilePlayReport local;
    MetafilePlayReport& rep = report ? *report : local;
    rep = {};
    U_EMRHEADER header;
    if (bytes.size() > kMaxMetafileBytes || bytes.size() < 88 ||
        !readRecord(bytes.substr(0, std::min(bytes.size(), sizeof(header))), header)) {
        // A header shorter than the newest layout: copy what there is.
        if (bytes.size() < 88 || bytes.size() > kMaxMetafileBytes)
            return false;
        std::memset(&header, 0, sizeof(header));
        std::memcpy(&header, bytes.data(), std::min(bytes.size(), sizeof(header)));
    }
    if (header.emr.iType != U_EMR_HEADER || header.dSignature != U_ENHMETA_SIGNATURE ||
        header.emr.nSize < 88 || header.emr.nSize > bytes.size() || target.isEmpty())
        return false;
    if (header.emr.nSize < sizeof(header)) // older header: later fields absent
        std::memset(reinterpret_cast<char*>(&header) + header.emr.nSize, 0,
                    sizeof(header) - header.emr.nSize);

    Player player(dc, target, header, rep);
    std::size_t at = header.emr.nSize;
    while (at + 8 <= bytes.size()) {
        U_EMR emr;
        std::memcpy(&emr, bytes.data() + at, sizeof(emr));
        if (emr.nSize < 8 || emr.nSize % 4 != 0 || emr.nSize > bytes.size() - at ||
            emr.iType < U_EMR_MIN || emr.iType > U_EMR_MAX) {
            rep.stoppedAtBrokenRecord = true;
            break;
        }
        if (!taken(emr.iType)) {
            player.skip(emr.iType);
            at += emr.nSize;
            continue;
        }
        // libUEMF checks the record's own counts and offsets against its
        // size; it reads the record in place, so it gets an aligned copy.
        // Its check of SMALLTEXTOUT counts a rectangle that ETO_NO_RECT
        // leaves out: the player checks that record itself.
        std::vector<std::uint32_t> aligned(emr.nSize / 4);
        std::memcpy(aligned.data(), bytes.data() + at, emr.nSize);
        if (emr.iType != U_EMR_SMALLTEXTOUT &&
            !U_emf_record_safe(reinterpret_cast<const char*>(aligned.data()))) {
            rep.stoppedAtBrokenRecord = true;
            break;
        }
        if (!player.play(emr.iType, bytes.substr(at, emr.nSize))) {
            rep.stoppedAtBrokenRecord = emr.iType != U_EMR_EOF;
            break;
        }
        at += emr.nSize;
    }
    player.finish();
    return true;
}

OBJECTENHMETA::OBJECTENHMETA(GRAPHICS& context, double x, double y, double width, double height,
                             std::string fileName, int anchor)
    : OBJECTSHAPE(context), FX_(x), FY_(y), FWIDTH_(width), FHEIGHT_(height),
      CFILENAME_(std::move(fileName)), NANCHOR_(static_cast<std::uint32_t>(anchor))
{}

void OBJECTENHMETA::DRAW()
{
    const GraphicsState& g = state();
    int x, y, w, h;
    if (FWIDTH_ == 0.0 || FHEIGHT_ == 0.0) {
        x = g.NOFFSETX_;
        y = g.NOFFSETY_;
        w = g.ODIM_.width();
        h = g.ODIM_.height();
    } else {
        w = g.deviceW(FWIDTH_);
        h = g.deviceH(FHEIGHT_);
        double px = g.deviceX(FX_), py = g.deviceY(FY_);
        if (NANCHOR_ > 0)
            g.GETORIGINPOINT(px, py, w, h, static_cast<int>(NANCHOR_));
        x = whole(px);
        y = whole(py);
    }
    if (w <= 0 || h <= 0)
        return;
    // The size is checked before anything is read.
    const QFileInfo info(QString::fromUtf8(CFILENAME_.c_str()));
    if (CFILENAME_.empty() || !info.isFile() || info.size() > qint64(kMaxMetafileBytes))
        return;
    std::string bytes;
    if (!lsx::readWholeFile(CFILENAME_, bytes))
        return;
    forEachPass([&](fw::DC& dc) {
        // Device rows from the top: the target's top row is y + h - 1.
        MetafilePlayReport report;
        if (playEnhancedMetafile(bytes, dc, QRect(x, dc.yBase() - (y + h - 1), w, h), &report) &&
            !playReport)
            playReport = std::move(report);
    });
}
