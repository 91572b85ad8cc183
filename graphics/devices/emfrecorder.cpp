#include "graphics/devices/emfrecorder.h"

extern "C" {
#include <uemf.h>
}

#include "lib/replacement.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

U_POINTL pt(int x, int y)
{
    return point32_set(x, y);
}

U_COLORREF cref(fw::COLORREF c)
{
    return colorref3_set(static_cast<uint8_t>(fw::GetRValue(c)),
                         static_cast<uint8_t>(fw::GetGValue(c)),
                         static_cast<uint8_t>(fw::GetBValue(c)));
}

U_RECTL rect(int x1, int y1, int x2, int y2)
{
    return rectl_set(pt(x1, y1), pt(x2, y2));
}

// The library's record buffer without the file it would open: the
// recorder writes the bytes itself. Freed with emf_free.
EMFTRACK* startTrack(uint32_t initialSize, uint32_t chunkSize)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                  "metafile records are little-endian as built");
    auto* track = static_cast<EMFTRACK*>(std::calloc(1, sizeof(EMFTRACK)));
    if (!track)
        return nullptr;
    track->buf = static_cast<char*>(std::malloc(initialSize));
    if (!track->buf) {
        std::free(track);
        return nullptr;
    }
    track->allocated = initialSize;
    track->chunk = chunkSize;
    return track;
}

// The most logical units a pixel in which what is finer than a pixel is
// written: clip paths, fills and curves between the pixels, and the pens
// whose dashes are lengths. The sixty-fourths a player's fill takes points
// in: a finer step would be rounded to them again (a point half a step
// from their own rounding crosses over), and a coarser canvas takes fewer.
constexpr int kFinestUnits = 64;
// Every number a record holds (a coordinate, an extent, a pen's width or
// dash), times the largest extent the file sets, stays within 32 bits, as a
// player multiplies them so; and each within the 27 bits a coordinate of
// the reference device keeps.
constexpr double kMostProduct = double(INT32_MAX);
constexpr double kMostNumber = double(1 << 27);

// The units a pixel the recording of a canvas whose longer side is side
// pixels writes its finest figures in: the window's extent in them, times
// itself, within kMostProduct.
int finestUnitsOf(int side)
{
    const double s = std::max(1, side);
    int units = kFinestUnits;
    while (units > 1 && (units * s) * (units * s) > kMostProduct)
        units /= 2;
    return units;
}

// The farthest a point within box lies from the origin along either axis.
double reachOf(const QRectF& box)
{
    return std::max(
        {std::abs(box.left()), std::abs(box.right()), std::abs(box.top()), std::abs(box.bottom())});
}

// The box mirrored about yBase: device points (y down) to logical ones
// (y up), and back.
QRectF flipped(const QRectF& box, int yBase)
{
    return {box.left(), yBase - box.bottom(), box.width(), box.height()};
}

// The longest length a pen's record holds: its width or a dash.
double longestPenLength(const fw::Pen& p)
{
    double far = p.width;
    for (double d : p.dashes)
        far = std::max(far, d);
    return far;
}

double shortestDash(const fw::Pen& p)
{
    double least = 0;
    for (double d : p.dashes)
        if (d > 0 && (least == 0 || d < least))
            least = d;
    return least;
}

double longestDash(const fw::Pen& p)
{
    double far = 0;
    for (double d : p.dashes)
        far = std::max(far, d);
    return far;
}

// A user style's entries (dashes and gaps, in pixels) in units logical
// units a pixel, rounded to them.
std::vector<U_STYLEENTRY> roundedEntries(const std::vector<double>& dashes, double units)
{
    std::vector<U_STYLEENTRY> entries;
    entries.reserve(dashes.size());
    for (const double d : dashes)
        entries.push_back(static_cast<U_STYLEENTRY>(std::lround(units * std::max(d, 0.0))));
    return entries;
}

// How far the share of a pattern's period its dashes take (entries: dashes
// and gaps alternately) lies from share; infinite for a pattern of no
// length, which a player strokes solid.
double shareError(const std::vector<U_STYLEENTRY>& entries, double share)
{
    double ink = 0, period = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        period += entries[i];
        if (i % 2 == 0)
            ink += entries[i];
    }
    return period > 0 ? std::abs(ink / period - share) : INFINITY;
}

// A user style's entries (dashes and gaps, in pixels) written in units
// logical units a pixel. A pattern whose period is under a pixel inks the
// pixels of its share along the stroke (its ink up to each pixel, rounded),
// whatever the sizes of its dashes and gaps; rounded to the step as it
// stands, its share may change (dashes of a ten-thousandth of a pixel round
// to nothing). Such a pattern is written scaled in proportion to the period
// of the fewest steps (under a pixel, or up to 8 where a step is half a
// pixel or coarser) whose rounding holds its share best, where that holds
// it better than the pattern as it stands. Its phase stays where it was
// (at the stroke's start), and a period of fewer steps strays the least
// from its share between its ends. A pattern of an odd number of entries
// is stroked solid by a player whatever its lengths.
std::vector<U_STYLEENTRY> styleEntries(const std::vector<double>& dashes, int units)
{
    std::vector<U_STYLEENTRY> entries = roundedEntries(dashes, units);
    double ink = 0, period = 0;
    for (std::size_t i = 0; i < dashes.size(); ++i) {
        period += std::max(dashes[i], 0.0);
        if (i % 2 == 0)
            ink += std::max(dashes[i], 0.0);
    }
    if (dashes.size() % 2 != 0 || !(period > 0) || period >= 1)
        return entries;
    const double share = ink / period;
    double best = shareError(entries, share);
    const int most = units > 2 ? units - 1 : 8;
    for (int steps = 1; steps <= most && best > 0; ++steps) {
        std::vector<U_STYLEENTRY> scaled = roundedEntries(dashes, steps / period);
        const double error = shareError(scaled, share);
        if (error < best - 1e-12) {
            best = error;
            entries = std::move(scaled);
        }
    }
    return entries;
}

// The device pixels (for a record's bounds) about box (device points, y
// down), widened by pad.
U_RECTL pixelBounds(const QRectF& box, int pad)
{
    return rect(int(std::floor(box.left())) - pad, int(std::floor(box.top())) - pad,
                int(std::ceil(box.right())) + pad, int(std::ceil(box.bottom())) + pad);
}

bool isWhole(const QPointF& p)
{
    return p.x() == std::round(p.x()) && p.y() == std::round(p.y());
}

// Whether every point is a whole point (the figure recorded as it is).
bool onWholePoints(std::span<const QPointF> points)
{
    return std::all_of(points.begin(), points.end(), isWhole);
}

// Whether a path is of straight sides between whole points.
bool onWholePoints(const QPainterPath& path)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isCurveTo() || !isWhole(e))
            return false;
    }
    return true;
}

// Logical points as a record's, in units a pixel.
std::vector<U_POINTL> points32(std::span<const QPoint> points, int units = 1)
{
    std::vector<U_POINTL> v;
    v.reserve(points.size());
    for (const QPoint& p : points)
        v.push_back(pt(units * p.x(), units * p.y()));
    return v;
}

U_RECTL scaled(int units, int x1, int y1, int x2, int y2)
{
    return rect(units * x1, units * y1, units * x2, units * y2);
}

// The box about logical points.
QRectF boxOf(std::span<const QPoint> points)
{
    if (points.empty())
        return {};
    int l = points[0].x(), r = l, b = points[0].y(), t = b;
    for (const QPoint& p : points) {
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        b = std::min(b, p.y());
        t = std::max(t, p.y());
    }
    return QRectF(QPointF(l, b), QPointF(r, t));
}

QRectF boxOf(int x1, int y1, int x2, int y2)
{
    return QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
}

int fillModeOf(const QPainterPath& path)
{
    return path.fillRule() == Qt::WindingFill ? fw::WINDING : fw::ALTERNATE;
}

// Objects the recording has selected, compared with the DC's before each figure.
struct Selected {
    std::optional<fw::Pen> pen;
    std::optional<fw::Brush> brush;
    std::optional<fw::LogFont> font;
    bool nullPen = false; // the stock null pen (fillRect)
    // The window's logical units a pixel the pen was created in.
    int penUnits = 1;
    std::optional<int> rop2, bkMode, textAlign;
    std::optional<fw::COLORREF> bkColor, textColor;
    // A playing starts with ALTERNATE: the mode is written only once a
    // figure whose fill it decides is drawn under another.
    int polyFillMode = fw::ALTERNATE;
    // A playing bevels miters longer than 10 pen widths: the limit is
    // written once a pen that mitres draws under another.
    uint32_t miterLimit = 10;
};

// A picture placed on the device rectangle r: its top row on r's top row,
// from the logical corner of the top device row downwards (a negative
// logical height).
struct PicturePlacement {
    U_RECTL bounds;
    U_POINTL dest, extent;
};

PicturePlacement placedOn(const fw::DC& dc, const QRect& r)
{
    return {rect(r.left(), r.top(), r.left() + r.width() - 1, r.top() + r.height() - 1),
            pt(r.left(), dc.yBase() - r.top()), pt(r.width(), -r.height())};
}

// A picture as a bottom-up 32-bit bitmap: its colours, or with alpha: its
// colours premultiplied and the alpha in the fourth byte.
struct Dib {
    explicit Dib(const QImage& picture, bool alpha = false)
    {
        const QImage img = picture.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
        width = img.width();
        height = img.height();
        pixels.resize(static_cast<std::size_t>(width) * height * 4);
        for (int row = 0; row < height; ++row)
            std::memcpy(pixels.data() + static_cast<std::size_t>(height - 1 - row) * width * 4,
                        img.constScanLine(row), static_cast<std::size_t>(width) * 4);
        info = bitmapinfo_set(
            bitmapinfoheader_set(width, height, 1, 32, U_BI_RGB, size(), 0, 0, 0, 0), nullptr);
    }
    ~Dib() { std::free(info); }
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;

    uint32_t size() const { return static_cast<uint32_t>(pixels.size()); }

    int width = 0;
    int height = 0;
    std::vector<char> pixels;
    PU_BITMAPINFO info = nullptr;
};

// A pattern brush's picture, top row first: its own picture, or its 8 x 8
// cell (entry k at column k % 8, row 7 - k / 8).
QImage patternPicture(const fw::Brush& b)
{
    if (!b.picture.isNull())
        return b.picture;
    QImage cell(8, 8, QImage::Format_RGB32);
    for (int k = 0; k < 64; ++k)
        cell.setPixel(k % 8, 7 - k / 8, 0xFF000000u | (b.cell[k] & 0x00FFFFFFu));
    return cell;
}

} // namespace

struct EmfRecorder::Impl {
    EMFTRACK* et = nullptr;
    EMFHANDLES* eht = nullptr;
    std::optional<lsx::ReplacementFile> file;
    QSize canvas;
    // The most logical units a pixel a figure is written in, and the
    // largest extent the file sets (the window's in them).
    int finestUnits = 1;
    double largestExtent = 1;
    Selected sel;
    uint32_t penHandle = 0, brushHandle = 0, fontHandle = 0;
    std::optional<QPoint> position;
    bool finished = false;
    // A clip path recorded: the part of its rectangle around the path, and
    // the narrower rectangle (a text's) the DC has cut the clip to since,
    // not recorded: a text carries it as its own clipping rectangle, a fill
    // is cut to it, and any other figure records the path within it first.
    std::optional<QRect> pathWithin;
    std::optional<QRect> narrowed;
    // A convex polygon (a turned text's rectangle, device points) the DC
    // has cut the clip path by since, not recorded as such: the figures
    // drawn meanwhile are recorded within a saved level that selects the
    // polygon as a clip path beside the path (its points as fine as the
    // path's), so that the path is not recorded again. The level is put
    // back before any other record (a selection, a mode, a clip), so that
    // what it puts back is only the polygon and the position.
    QPolygonF narrowedTo;
    QPolygonF levelCutBy; // the polygon of the level open, if any
    // The paths the clip recorded last combines, and the rectangle that
    // cuts them, while the file's clip is still that one.
    std::vector<fw::DC::PathStep> recordedSteps;
    QRect recordedWithin;
    bool inFigure = false;

    void closeLevel()
    {
        if (levelCutBy.isEmpty())
            return;
        levelCutBy.clear();
        append(U_EMRRESTOREDC_set(-1));
        position.reset();
    }

    // The figure recorded while it lives cut by narrowedTo, if any.
    class Narrowed {
    public:
        Narrowed(Impl& impl, const fw::DC& dc) : d_(impl)
        {
            const QPolygonF& q = d_.narrowedTo;
            if (d_.levelCutBy != q)
                d_.closeLevel();
            if (!q.isEmpty() && d_.levelCutBy.isEmpty()) {
                d_.append(U_EMRSAVEDC_set());
                // Either fill mode takes a convex polygon alike: the one in
                // force, so that the level puts back nothing but the clip.
                QPainterPath polygon;
                polygon.setFillRule(d_.sel.polyFillMode == fw::WINDING ? Qt::WindingFill
                                                                       : Qt::OddEvenFill);
                polygon.addPolygon(q);
                polygon.closeSubpath();
                d_.selectPathAbout(dc, polygon, U_RGN_AND);
                d_.levelCutBy = q;
                d_.position.reset();
            }
            d_.inFigure = true;
        }
        ~Narrowed() { d_.inFigure = false; }
        Narrowed(const Narrowed&) = delete;
        Narrowed& operator=(const Narrowed&) = delete;

    private:
        Impl& d_;
    };

    void append(char* record)
    {
        // Any record but a figure's: the level put back before it.
        if (record && !inFigure)
            closeLevel();
        if (record && et)
            emf_append(reinterpret_cast<U_ENHMETARECORD*>(record), et, 1);
    }

    // Device pixels (for the records' bounds) of logical points.
    U_RECTL bounds(const fw::DC& dc, std::span<const QPoint> points, int pad = 0) const
    {
        if (points.empty())
            return rect(0, 0, -1, -1);
        int l = points[0].x(), r = l, t = dc.yBase() - points[0].y(), b = t;
        for (const QPoint& p : points) {
            l = std::min(l, p.x());
            r = std::max(r, p.x());
            t = std::min(t, dc.yBase() - p.y());
            b = std::max(b, dc.yBase() - p.y());
        }
        return rect(l - pad, t - pad, r + pad, b + pad);
    }

    void replace(uint32_t& handle, char* createRecord, uint32_t newHandle)
    {
        append(createRecord);
        append(selectobject_set(newHandle, eht));
        if (handle)
            append(deleteobject_set(&handle, eht));
        handle = newHandle;
    }

    // The pen as the player draws it back. A one-pixel pen goes in the
    // plain pen record; an extended pen carries what that record cannot:
    // a geometric pen's ends, joins, dashes and brush, a user style's
    // dashes, and a cosmetic pen wider than a pixel, which is drawn solid
    // with square ends and mitred joins (the plain record's wide pens are
    // played with round ones). A pen whose width is a length (a geometric
    // one) is created in the units the figure is written in, so that a
    // player that takes its width when it is created and one that takes it
    // when it draws draw it alike; a plain or cosmetic pen is the same
    // pixels whatever the units.
    void syncPen(const fw::DC& dc, const fw::Pen& p, int units)
    {
        if (mitres(p))
            syncMiterLimit(dc);
        const int dash = p.style & fw::PS_STYLE_MASK;
        const bool geometric = (p.style & fw::PS_TYPE_MASK) == fw::PS_GEOMETRIC;
        const bool plain =
            dash == fw::PS_NULL || (!geometric && p.width <= 1 && dash != fw::PS_USERSTYLE);
        const int style = recordedStyle(p);
        const bool userStyle = (style & fw::PS_STYLE_MASK) == fw::PS_USERSTYLE;
        if (plain || (style & fw::PS_TYPE_MASK) != fw::PS_GEOMETRIC)
            units = 1;
        if (sel.pen == p && !sel.nullPen && sel.penUnits == units)
            return;
        uint32_t ih = 0;
        char* rec = nullptr;
        if (plain) {
            rec = createpen_set(
                &ih, eht, logpen_set(static_cast<uint32_t>(dash), pt(p.width, 0), cref(p.colour)));
        } else {
            std::vector<U_STYLEENTRY> entries;
            if (userStyle)
                entries = styleEntries(p.dashes, units);
            rec = extPenRecord(style, p, entries, geometric, units, ih);
        }
        inUnits(units, [&] { replace(penHandle, rec, ih); });
        sel.pen = p;
        sel.nullPen = false;
        sel.penUnits = units;
    }

    // The style a pen is recorded with: a cosmetic pen wider than a pixel
    // as a geometric one of square ends and mitred joins.
    static int recordedStyle(const fw::Pen& p)
    {
        const int dash = p.style & fw::PS_STYLE_MASK;
        const bool geometric = (p.style & fw::PS_TYPE_MASK) == fw::PS_GEOMETRIC;
        if (dash != fw::PS_NULL && !geometric && p.width > 1)
            return fw::PS_GEOMETRIC | fw::PS_ENDCAP_SQUARE | fw::PS_JOIN_MITER |
                   (dash == fw::PS_INSIDEFRAME ? fw::PS_INSIDEFRAME : fw::PS_SOLID);
        return p.style;
    }

    // Whether the pen's dashes are lengths that may fall between the
    // pixels: a geometric pen of a user style.
    static bool dashesAreLengths(const fw::Pen& p)
    {
        const int style = recordedStyle(p);
        return (p.style & fw::PS_STYLE_MASK) != fw::PS_NULL &&
               (style & fw::PS_TYPE_MASK) == fw::PS_GEOMETRIC &&
               (style & fw::PS_STYLE_MASK) == fw::PS_USERSTYLE;
    }

    // Whether the pen joins lines with miters: a geometric pen with mitred
    // joins, or a cosmetic one wider than a pixel.
    static bool mitres(const fw::Pen& p)
    {
        if ((p.style & fw::PS_STYLE_MASK) == fw::PS_NULL)
            return false;
        if ((p.style & fw::PS_TYPE_MASK) == fw::PS_GEOMETRIC)
            return (p.style & fw::PS_JOIN_MASK) == fw::PS_JOIN_MITER;
        return p.width > 1;
    }

    // The record holds a whole number of pen widths.
    void syncMiterLimit(const fw::DC& dc)
    {
        const auto limit = static_cast<uint32_t>(std::lround(std::max(dc.miterLimit(), 1.0)));
        if (sel.miterLimit == limit)
            return;
        append(U_EMRSETMITERLIMIT_set(limit));
        sel.miterLimit = limit;
    }

    // An extended pen of the style, its width in units logical units a
    // pixel; a geometric pen's hatch or pattern fills its stroke.
    char* extPenRecord(int style, const fw::Pen& p, std::vector<U_STYLEENTRY>& entries,
                       bool geometric, int units, uint32_t& ih)
    {
        uint32_t brushStyle = U_BS_SOLID;
        U_COLORREF colour = cref(p.colour);
        int32_t hatch = 0;
        std::optional<Dib> dib;
        if (geometric && p.brush.kind == fw::Brush::Kind::Hatch) {
            brushStyle = U_BS_HATCHED;
            colour = cref(p.brush.colour);
            hatch = p.brush.hatch;
        } else if (geometric && p.brush.kind == fw::Brush::Kind::Pattern) {
            // The colour word of a pattern names its colour table's kind.
            brushStyle = U_BS_DIBPATTERNPT;
            colour = colorref3_set(U_DIB_RGB_COLORS, 0, 0);
            dib.emplace(patternPicture(p.brush));
        }
        // A width held within what a coordinate holds: a pen wider than
        // that covers the canvas from anywhere a figure can reach.
        const double width = std::min(double(units) * std::max(p.width, 1), kMostNumber - 1);
        PU_EXTLOGPEN elp =
            extlogpen_set(static_cast<uint32_t>(style), static_cast<uint32_t>(width), brushStyle,
                          colour, hatch, static_cast<U_NUM_STYLEENTRY>(entries.size()),
                          entries.empty() ? nullptr : entries.data());
        char* rec =
            dib ? extcreatepen_set(&ih, eht, dib->info, dib->size(), dib->pixels.data(), elp)
                : extcreatepen_set(&ih, eht, nullptr, 0, nullptr, elp);
        std::free(elp);
        return rec;
    }

    // A pattern of any size: a bottom-up 32-bit picture, blue in the low byte.
    char* pictureBrushRecord(const QImage& picture, uint32_t& ih)
    {
        Dib dib(picture);
        return createdibpatternbrushpt_set(&ih, eht, U_DIB_RGB_COLORS, dib.info, dib.size(),
                                           dib.pixels.data());
    }

    char* brushRecord(const fw::Brush& b, uint32_t& ih)
    {
        switch (b.kind) {
        case fw::Brush::Kind::Null:
            return createbrushindirect_set(&ih, eht, logbrush_set(U_BS_NULL, cref(0), 0));
        case fw::Brush::Kind::Solid:
            return createbrushindirect_set(&ih, eht, logbrush_set(U_BS_SOLID, cref(b.colour), 0));
        case fw::Brush::Kind::Hatch:
            return createbrushindirect_set(&ih, eht,
                                           logbrush_set(U_BS_HATCHED, cref(b.colour), b.hatch));
        case fw::Brush::Kind::Pattern: {
            if (!b.picture.isNull())
                return pictureBrushRecord(b.picture, ih);
            // An 8 x 8 bottom-up 32-bit picture: the cell's rows are stored
            // from its bottom, blue in the low byte, as the cell itself.
            PU_BITMAPINFO bmi = bitmapinfo_set(
                bitmapinfoheader_set(8, 8, 1, 32, U_BI_RGB, 256, 0, 0, 0, 0), nullptr);
            std::vector<char> px(256);
            std::memcpy(px.data(), b.cell.data(), 256);
            char* rec =
                createdibpatternbrushpt_set(&ih, eht, U_DIB_RGB_COLORS, bmi, 256, px.data());
            std::free(bmi);
            return rec;
        }
        }
        return nullptr;
    }

    void selectBrush(const fw::Brush& b)
    {
        uint32_t ih = 0;
        char* rec = brushRecord(b, ih);
        replace(brushHandle, rec, ih);
        sel.brush = b;
    }

    void syncBrush(const fw::DC& dc)
    {
        if (sel.brush != dc.brush())
            selectBrush(dc.brush());
    }

    void syncFont(const fw::DC& dc)
    {
        const fw::LogFont& f = dc.font();
        if (sel.font == f)
            return;
        uint16_t face[U_LF_FACESIZE] = {};
        const QString name = QString::fromUtf8(f.faceName.c_str());
        for (int i = 0; i < name.size() && i < U_LF_FACESIZE - 1; ++i)
            face[i] = name.at(i).unicode();
        // The drawing layer turns text clockwise as seen for a positive
        // escapement. A metafile's escapement turns counter-clockwise in a
        // y-down mapping and so clockwise as seen in the y-up mapping
        // recorded here: the angle is written as it stands.
        U_LOGFONT lf = logfont_set(
            f.height, f.width, f.escapement, f.orientation, f.weight, f.italic, f.underline,
            f.strikeOut, static_cast<uint8_t>(f.charSet), static_cast<uint8_t>(f.outPrecision),
            static_cast<uint8_t>(f.clipPrecision), static_cast<uint8_t>(f.quality),
            static_cast<uint8_t>(f.pitchAndFamily), face);
        uint32_t ih = 0;
        char* rec =
            extcreatefontindirectw_set(&ih, eht, reinterpret_cast<const char*>(&lf), nullptr);
        replace(fontHandle, rec, ih);
        sel.font = f;
    }

    void syncModes(const fw::DC& dc, bool text)
    {
        if (sel.rop2 != dc.rop2()) {
            append(U_EMRSETROP2_set(static_cast<uint32_t>(dc.rop2())));
            sel.rop2 = dc.rop2();
        }
        if (sel.bkMode != dc.bkMode()) {
            append(U_EMRSETBKMODE_set(static_cast<uint32_t>(dc.bkMode())));
            sel.bkMode = dc.bkMode();
        }
        if (sel.bkColor != dc.bkColor()) {
            append(U_EMRSETBKCOLOR_set(cref(dc.bkColor())));
            sel.bkColor = dc.bkColor();
        }
        if (!text)
            return;
        if (sel.textColor != dc.textColor()) {
            append(U_EMRSETTEXTCOLOR_set(cref(dc.textColor())));
            sel.textColor = dc.textColor();
        }
        if (sel.textAlign != dc.textAlign()) {
            append(U_EMRSETTEXTALIGN_set(static_cast<uint32_t>(dc.textAlign())));
            sel.textAlign = dc.textAlign();
        }
    }

    // Before a polygon, poly-polygon or filled path: the fill mode
    // decides which parts of a figure that crosses itself are inside.
    void syncFillMode(const fw::DC& dc)
    {
        syncFillMode(dc.polyFillMode() == fw::WINDING ? fw::WINDING : fw::ALTERNATE);
    }

    void syncFillMode(int mode)
    {
        if (sel.polyFillMode == mode)
            return;
        append(U_EMRSETPOLYFILLMODE_set(mode == fw::WINDING ? U_WINDING : U_ALTERNATE));
        sel.polyFillMode = mode;
    }

    // The clip as the DC has it, for a figure that does not cut itself to
    // a narrowed clip path's rectangle.
    void syncClip(const fw::DC& dc)
    {
        if (!narrowed)
            return;
        // A turned rectangle cutting it besides stays in force.
        const QPolygonF cutBy = narrowedTo;
        if (const std::optional<QPainterPath> path = dc.clip().path)
            recordClipPath(dc, *path, *narrowed);
        narrowedTo = cutBy;
    }

    // The DC's clip, modes, pen and (filled) brush in force for a figure
    // within box (logical units); the units a pixel the figure is written
    // in: whole pixels, or (between: its points fall between the pixels;
    // or its pen's dashes are lengths) the finest its reach takes.
    int syncFigure(const fw::DC& dc, bool filled, const QRectF& box, bool between = false)
    {
        syncClip(dc);
        syncModes(dc, false);
        const fw::Pen& pen = dc.pen();
        int units = 1;
        if (between || dashesAreLengths(pen)) {
            units = unitsFor(std::max(reachOf(box), longestPenLength(pen)));
            // A width past what a record holds even in whole pixels (a pen
            // of millions of pixels) is held in the record instead (it
            // covers the canvas either way), not the dashes' fractions.
            if (units == 1)
                units = unitsFor(std::max(reachOf(box), longestDash(pen)));
            // Nor are dashes rounded away: a figure so far beyond the
            // canvas that whole pixels are all the bound leaves has its
            // dashes in a step that holds them, its numbers within 27 bits.
            const double dash = dashesAreLengths(pen) ? shortestDash(pen) : 0;
            if (dash > 0 && units * dash < 1)
                units = std::max(units,
                                 unitsWithin(std::max(reachOf(box), longestDash(pen)), 1 / dash));
        }
        syncPen(dc, pen, units);
        if (filled)
            syncBrush(dc);
        return units;
    }

    PU_RGNDATA region(const QRect& r) const
    {
        U_RECTL box = rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
        return rgndata_set(rgndataheader_set(1, box), &box);
    }

    // The logical units a pixel lengths up to far pixels are written in:
    // the finest the canvas takes, or fewer where the lengths in them, times
    // the largest extent, would not fit the numbers a player multiplies.
    // Lengths past that in whole pixels already (a figure the file itself
    // draws far beyond the canvas) are kept within 27 bits, leaving their
    // fractions a step as fine as that allows.
    int unitsFor(double far) const
    {
        far = std::max({far, double(canvas.width()), double(canvas.height())});
        const bool bounded = far * largestExtent <= kMostProduct;
        int units = finestUnits;
        while (units > 1 && ((bounded && units * far * largestExtent > kMostProduct) ||
                             units * far >= kMostNumber))
            units /= 2;
        return units;
    }

    // The fewest units a pixel, a power of two, of at least least, in
    // which lengths up to far pixels stay within 27 bits (1 if none).
    int unitsWithin(double far, double least) const
    {
        int units = 1;
        while (units < least && units < finestUnits && 2 * units * far < kMostNumber)
            units *= 2;
        return units;
    }

    // The logical units a pixel a path whose points lie within box (device
    // pixels, y down from yBase) is written in.
    int unitsAPixel(const QRectF& box, int yBase) const
    {
        return unitsFor(reachOf(flipped(box, yBase)));
    }

    // The window's logical units a pixel: perPixel of them (1: the
    // recording's own mapping).
    void windowUnits(int perPixel)
    {
        append(U_EMRSETWINDOWEXTEX_set(sizel_set(perPixel * std::max(1, canvas.width()),
                                                 -perPixel * std::max(1, canvas.height()))));
    }

    // What write appends, written in units logical units a pixel: the
    // window's extent widened around it and put back after it.
    template <class Write>
    void inUnits(int units, const Write& write)
    {
        if (units > 1)
            windowUnits(units);
        write();
        if (units > 1)
            windowUnits(1);
    }

    // A path (its figures closed) selected into the clip by a region mode.
    // Its points are written in a finer unit than a pixel, so that its
    // edges cross the pixels where the path's own do.
    void selectPath(const fw::DC& dc, const QPainterPath& devicePath, uint32_t mode)
    {
        const int units = unitsAPixel(devicePath.controlPointRect(), dc.yBase());
        // The fill mode set before the path: a player may take it as the
        // path is made rather than as it is selected.
        syncFillMode(fillModeOf(devicePath));
        inUnits(units, [&] {
            writePath(dc, devicePath, units);
            append(U_EMRSELECTCLIPPATH_set(mode));
        });
    }

    // A path reaching a small way about its own centre (a turned
    // rectangle cutting the clip path) selected into the clip by a region
    // mode, its points in the sixty-fourths a player fills in: a side that
    // passes a few thousandths of a pixel from a pixel's centre keeps that
    // centre on its side, where a coarser step (16ths on a canvas of 2 000
    // pixels) may move the side across it. Logical (0, 0) is put on the
    // pixel at the path's centre for it (the viewport's origin there, its
    // extent one pixel, the window's the units), so that its numbers are
    // its own reach in the units, not the canvas's; the mapping is put back
    // after it. The origin stays on the canvas: a path too wide or too far
    // off it for that is written as any clip path is.
    void selectPathAbout(const fw::DC& dc, const QPainterPath& devicePath, uint32_t mode)
    {
        const int w = std::max(1, canvas.width()), h = std::max(1, canvas.height());
        const QRectF box = devicePath.controlPointRect();
        const auto onCanvas = [](double v, int size) {
            return std::isfinite(v) ? int(std::clamp(std::floor(v), 0.0, double(size - 1))) : 0;
        };
        const QPoint origin(onCanvas(box.center().x(), w), onCanvas(box.center().y(), h));
        const double reach = 1 + reachOf(box.translated(-origin.x(), -origin.y()));
        int units = kFinestUnits;
        while (units > finestUnits && units * reach * largestExtent > kMostProduct)
            units /= 2;
        if (units <= finestUnits || !(reach < kMostNumber)) {
            selectPath(dc, devicePath, mode);
            return;
        }
        syncFillMode(fillModeOf(devicePath));
        append(U_EMRSETVIEWPORTORGEX_set(pt(origin.x(), origin.y())));
        append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(1, 1)));
        append(U_EMRSETWINDOWEXTEX_set(sizel_set(units, -units)));
        writePath(dc, devicePath, units, origin);
        append(U_EMRSELECTCLIPPATH_set(mode));
        append(U_EMRSETWINDOWEXTEX_set(sizel_set(w, -h)));
        append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(w, h)));
        append(U_EMRSETVIEWPORTORGEX_set(pt(0, h - 1)));
    }

    // The path's figures in units logical units a pixel (y up), each
    // closed, between BEGINPATH and ENDPATH: a straight run as one
    // POLYLINETO, a curve run as one POLYBEZIERTO. Logical (0, 0) is the
    // device point at (0, yBase), or at origin where one is given.
    void writePath(const fw::DC& dc, const QPainterPath& devicePath, int units,
                   std::optional<QPoint> origin = std::nullopt)
    {
        const QPoint at = origin.value_or(QPoint(0, dc.yBase()));
        const auto logical = [&](const QPointF& p) {
            return pt(static_cast<int>(std::lround(units * (p.x() - at.x()))),
                      static_cast<int>(std::lround(units * (at.y() - p.y()))));
        };
        const U_RECTL bounds = rect(0, 0, -1, -1);
        std::vector<U_POINTL> run;
        bool curves = false, open = false;
        const auto flush = [&] {
            if (run.empty())
                return;
            const auto n = static_cast<uint32_t>(run.size());
            append(curves ? U_EMRPOLYBEZIERTO_set(bounds, n, run.data())
                          : U_EMRPOLYLINETO_set(bounds, n, run.data()));
            run.clear();
        };
        append(U_EMRBEGINPATH_set());
        for (int i = 0; i < devicePath.elementCount(); ++i) {
            const QPainterPath::Element e = devicePath.elementAt(i);
            switch (e.type) {
            case QPainterPath::MoveToElement:
                flush();
                if (open)
                    append(U_EMRCLOSEFIGURE_set());
                append(U_EMRMOVETOEX_set(logical(e)));
                open = true;
                break;
            case QPainterPath::LineToElement:
                if (curves)
                    flush();
                curves = false;
                run.push_back(logical(e));
                break;
            case QPainterPath::CurveToElement:
                if (!curves)
                    flush();
                curves = true;
                run.push_back(logical(e));
                break;
            case QPainterPath::CurveToDataElement: run.push_back(logical(e)); break;
            }
        }
        flush();
        if (open)
            append(U_EMRCLOSEFIGURE_set());
        append(U_EMRENDPATH_set());
        position.reset();
    }

    // A curve through points (3m + 1, logical units): as such, or closed
    // into a path, then outlined and filled.
    void writeCurve(const U_RECTL& bounds, const std::vector<U_POINTL>& v, bool closeAndFill)
    {
        if (!closeAndFill) {
            append(U_EMRPOLYBEZIER_set(bounds, static_cast<uint32_t>(v.size()), v.data()));
            return;
        }
        append(U_EMRBEGINPATH_set());
        append(U_EMRMOVETOEX_set(v.front()));
        append(U_EMRPOLYBEZIERTO_set(bounds, static_cast<uint32_t>(v.size() - 1), v.data() + 1));
        append(U_EMRCLOSEFIGURE_set());
        append(U_EMRENDPATH_set());
        append(U_EMRSTROKEANDFILLPATH_set(bounds));
        position.reset();
    }

    // Whether steps are those recorded last and more, within the same
    // rectangle (the combination stays within it: cutting it again by a
    // narrower one would put a rectangle right after a path).
    bool extendsRecorded(const std::vector<fw::DC::PathStep>& steps, const QRect& within) const
    {
        return !recordedSteps.empty() && steps.size() > recordedSteps.size() &&
               recordedWithin == within &&
               std::equal(recordedSteps.begin(), recordedSteps.end(), steps.begin());
    }

    // The clip path within a rectangle: the rectangle, then the path (its
    // figures closed) cutting it; or, where the DC knows the paths the clip
    // path combines, each of them by its mode (their curves kept as
    // curves), cut to the rectangle. A path is never selected by itself
    // (RGN_COPY), nor the rectangle cut from a path just selected: some
    // players take such a path, or what it leaves, by its figures' turning
    // rather than by its fill mode (a winding path whose figures turn
    // opposite ways loses those of the other turn, or the clip comes out
    // inverted). So the rectangle is selected first and a path that starts
    // the combination cuts it (the same within the rectangle); the
    // rectangle cuts the whole again only after the last path that may
    // reach beyond it (or, xor), the paths cutting after that (and, diff)
    // keeping the clip within it.
    void recordClipPath(const fw::DC& dc, const QPainterPath& devicePath, const QRect& within)
    {
        const fw::DC::Clip clip = dc.clip();
        PU_RGNDATA rd = region(within);
        if (!clip.steps.empty() && clip.path == devicePath) {
            // The clip recorded last combining the first of these paths
            // within the same rectangle: the paths after them alone, each
            // combining with it by its mode (a mode takes each pixel by
            // itself).
            const std::size_t from = extendsRecorded(clip.steps, within) ? recordedSteps.size() : 0;
            std::size_t lastReaching = clip.steps.size();
            for (std::size_t i = from; i < clip.steps.size(); ++i)
                if (clip.steps[i].mode == fw::RGN_OR || clip.steps[i].mode == fw::RGN_XOR)
                    lastReaching = i;
            for (std::size_t i = from; i < clip.steps.size(); ++i) {
                const fw::DC::PathStep& step = clip.steps[i];
                if (step.mode == fw::RGN_COPY) {
                    // Cut to the rectangle once more: a player that lets a
                    // path cut a region selected by itself ignores the region.
                    append(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, rd));
                    append(U_EMREXTSELECTCLIPRGN_set(U_RGN_AND, rd));
                    selectPath(dc, step.path, U_RGN_AND);
                } else {
                    selectPath(dc, step.path, static_cast<uint32_t>(step.mode));
                }
                if (i == lastReaching)
                    append(U_EMREXTSELECTCLIPRGN_set(U_RGN_AND, rd));
            }
            recordedSteps = clip.steps;
            recordedWithin = within;
        } else {
            append(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, rd));
            selectPath(dc, devicePath, U_RGN_AND);
            recordedSteps.clear();
        }
        std::free(rd);
        position.reset();
        pathWithin = dc.clipRect().value_or(within);
        narrowed.reset();
        narrowedTo.clear();
    }
};

EmfRecorder::EmfRecorder(std::string fileName, QSize canvas, std::optional<QSize> frame,
                         std::u16string description, EmfScreen screen)
    : d_(std::make_unique<Impl>()), fileName_(std::move(fileName))
{
    d_->canvas = canvas;
    const int side = std::max({1, canvas.width(), canvas.height()});
    d_->finestUnits = finestUnitsOf(side);
    d_->largestExtent = double(d_->finestUnits) * side;
    // The recording goes to a temporary file in the target's folder, opened
    // now so that a folder that takes no file is known at once; only a
    // complete file takes the name.
    d_->file.emplace(fileName_);
    if (!d_->file->ok()) {
        error_ =
            "cannot create a file beside " + fileName_ + ": " + std::strerror(d_->file->error());
        d_->file.reset();
        return;
    }
    d_->et = startTrack(1u << 16, 1u << 16);
    if (!d_->et || emf_htable_create(128, 128, &d_->eht) != 0) {
        error_ = "cannot start recording " + fileName_;
        if (d_->et)
            emf_free(&d_->et);
        d_->file.reset();
        return;
    }
    const int w = std::max(1, canvas.width()), h = std::max(1, canvas.height());
    QSize mm = screen.millimetres, px = screen.pixels;
    if (mm.width() <= 0 || mm.height() <= 0 || px.width() <= 0 || px.height() <= 0) {
        px = QSize(1024, 768);
        mm = QSize(271, 203); // 96 pixels per inch
    }
    U_RECTL frameRect;
    if (frame) {
        frameRect = rect(0, 0, frame->width(), frame->height());
    } else {
        // The canvas at the screen's resolution.
        frameRect = rect(0, 0, static_cast<int>(w * 100.0 * mm.width() / px.width()),
                         static_cast<int>(h * 100.0 * mm.height() / px.height()));
    }
    std::u16string desc = description;
    char* header =
        U_EMRHEADER_set(rect(0, 0, w - 1, h - 1), frameRect, nullptr,
                        static_cast<U_CBSTR>(desc.size()), reinterpret_cast<uint16_t*>(desc.data()),
                        sizel_set(px.width(), px.height()), sizel_set(mm.width(), mm.height()), 0);
    d_->append(header);
    // Logical (0, 0) is the lower left pixel, y grows upwards.
    d_->append(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
    d_->append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(w, h)));
    d_->append(U_EMRSETWINDOWEXTEX_set(sizel_set(w, -h)));
    d_->append(U_EMRSETVIEWPORTORGEX_set(pt(0, h - 1)));
}

EmfRecorder::~EmfRecorder()
{
    if (d_->et)
        emf_free(&d_->et);
    if (d_->eht)
        emf_htable_free(&d_->eht);
}

bool EmfRecorder::ok() const
{
    return d_->et != nullptr && !d_->finished;
}

bool EmfRecorder::finish()
{
    if (!ok())
        return false;
    d_->finished = true;
    d_->append(U_EMREOF_set(0, nullptr, d_->et));
    // The header's counts are known only now (the library's own finish
    // does the same, but writes through a stream whose failures it does not
    // see).
    EMFTRACK* et = d_->et;
    auto* header = reinterpret_cast<U_EMRHEADER*>(et->buf);
    header->nBytes = static_cast<uint32_t>(et->used);
    header->nRecords = et->records;
    header->nHandles = static_cast<uint16_t>(d_->eht->peak + 1);
    header->nPalEntries = et->PalEntries;
    d_->file->write(std::string_view(et->buf, et->used));
    const int err = d_->file->commit();
    d_->file.reset();
    emf_free(&d_->et);
    if (err != 0) {
        error_ = "cannot write " + fileName_ + ": " + std::strerror(err);
        return false;
    }
    return true;
}

void EmfRecorder::lineTo(const fw::DC& dc, QPoint from, QPoint to)
{
    if (!ok())
        return;
    const QPoint ends[] = {from, to};
    const int units = d_->syncFigure(dc, false, boxOf(ends));
    const Impl::Narrowed cutByPolygon(*d_, dc);
    if (units > 1) {
        // In the pen's units, from its own start.
        d_->inUnits(units, [&] {
            d_->append(U_EMRMOVETOEX_set(pt(units * from.x(), units * from.y())));
            d_->append(U_EMRLINETO_set(pt(units * to.x(), units * to.y())));
        });
        d_->position.reset();
        return;
    }
    if (d_->position != from)
        d_->append(U_EMRMOVETOEX_set(pt(from.x(), from.y())));
    d_->append(U_EMRLINETO_set(pt(to.x(), to.y())));
    d_->position = to;
}

void EmfRecorder::polyline(const fw::DC& dc, std::span<const QPoint> points)
{
    if (!ok() || points.empty())
        return;
    const int units = d_->syncFigure(dc, false, boxOf(points));
    const auto v = points32(points, units);
    const Impl::Narrowed cutByPolygon(*d_, dc);
    d_->inUnits(units, [&] {
        d_->append(U_EMRPOLYLINE_set(d_->bounds(dc, points, dc.pen().width),
                                     static_cast<uint32_t>(v.size()), v.data()));
    });
}

void EmfRecorder::polygon(const fw::DC& dc, std::span<const QPoint> points)
{
    if (!ok() || points.empty())
        return;
    const int units = d_->syncFigure(dc, true, boxOf(points));
    d_->syncFillMode(dc);
    const auto v = points32(points, units);
    const Impl::Narrowed cutByPolygon(*d_, dc);
    d_->inUnits(units, [&] {
        d_->append(U_EMRPOLYGON_set(d_->bounds(dc, points, dc.pen().width),
                                    static_cast<uint32_t>(v.size()), v.data()));
    });
}

void EmfRecorder::polyPolygon(const fw::DC& dc, std::span<const QPoint> points,
                              std::span<const int> counts)
{
    if (!ok() || points.empty())
        return;
    const int units = d_->syncFigure(dc, true, boxOf(points));
    d_->syncFillMode(dc);
    const auto v = points32(points, units);
    std::vector<uint32_t> n(counts.begin(), counts.end());
    const Impl::Narrowed cutByPolygon(*d_, dc);
    d_->inUnits(units, [&] {
        d_->append(U_EMRPOLYPOLYGON_set(d_->bounds(dc, points, dc.pen().width),
                                        static_cast<uint32_t>(n.size()), n.data(),
                                        static_cast<uint32_t>(v.size()), v.data()));
    });
}

void EmfRecorder::polyBezier(const fw::DC& dc, std::span<const QPoint> points, bool closeAndFill)
{
    if (!ok() || points.size() < 4)
        return;
    const int units = d_->syncFigure(dc, closeAndFill, boxOf(points));
    if (closeAndFill)
        d_->syncFillMode(dc);
    const Impl::Narrowed cutByPolygon(*d_, dc);
    d_->inUnits(units, [&] {
        d_->writeCurve(d_->bounds(dc, points, dc.pen().width), points32(points, units),
                       closeAndFill);
    });
}

// Between the pixels: the points in a finer unit, as a clip path's, and the
// pen created in it where its width is a length.
void EmfRecorder::polyBezier(const fw::DC& dc, std::span<const QPointF> points, bool closeAndFill)
{
    if (!ok() || points.size() < 4)
        return;
    if (onWholePoints(points)) {
        DCRecorder::polyBezier(dc, points, closeAndFill);
        return;
    }
    const QRectF box = QPolygonF(QList<QPointF>(points.begin(), points.end())).boundingRect();
    const int units = d_->syncFigure(dc, closeAndFill, box, true);
    if (closeAndFill)
        d_->syncFillMode(dc);
    std::vector<U_POINTL> v;
    v.reserve(points.size());
    for (const QPointF& p : points)
        v.push_back(pt(int(std::lround(units * p.x())), int(std::lround(units * p.y()))));
    const U_RECTL bounds = pixelBounds(flipped(box, dc.yBase()), dc.pen().width);
    const Impl::Narrowed cutByPolygon(*d_, dc);
    d_->inUnits(units, [&] { d_->writeCurve(bounds, v, closeAndFill); });
}

// Between the pixels: the path's figures in a finer unit, as a clip path's,
// filled by its fill rule.
void EmfRecorder::fillPath(const fw::DC& dc, const QPainterPath& devicePath)
{
    if (!ok() || devicePath.isEmpty())
        return;
    if (onWholePoints(devicePath)) {
        DCRecorder::fillPath(dc, devicePath);
        return;
    }
    // Its points, the curves' control points among them.
    const QRectF points = devicePath.controlPointRect();
    const int units = d_->unitsAPixel(points, dc.yBase());
    d_->syncFigure(dc, true, flipped(points, dc.yBase()));
    d_->syncFillMode(fillModeOf(devicePath));
    const Impl::Narrowed cutByPolygon(*d_, dc);
    d_->inUnits(units, [&] {
        d_->writePath(dc, devicePath, units);
        d_->append(U_EMRFILLPATH_set(pixelBounds(devicePath.boundingRect(), 0)));
    });
}

void EmfRecorder::rectangle(const fw::DC& dc, int x1, int y1, int x2, int y2)
{
    if (!ok())
        return;
    const int units = d_->syncFigure(dc, true, boxOf(x1, y1, x2, y2));
    const Impl::Narrowed cutByPolygon(*d_, dc);
    d_->inUnits(units, [&] { d_->append(U_EMRRECTANGLE_set(scaled(units, x1, y1, x2, y2))); });
}

void EmfRecorder::ellipse(const fw::DC& dc, int x1, int y1, int x2, int y2)
{
    if (!ok())
        return;
    const int units = d_->syncFigure(dc, true, boxOf(x1, y1, x2, y2));
    const Impl::Narrowed cutByPolygon(*d_, dc);
    d_->inUnits(units, [&] { d_->append(U_EMRELLIPSE_set(scaled(units, x1, y1, x2, y2))); });
}

void EmfRecorder::roundRect(const fw::DC& dc, int x1, int y1, int x2, int y2, int cornerW,
                            int cornerH)
{
    if (!ok())
        return;
    const int units = d_->syncFigure(dc, true, boxOf(x1, y1, x2, y2));
    const Impl::Narrowed cutByPolygon(*d_, dc);
    d_->inUnits(units, [&] {
        d_->append(U_EMRROUNDRECT_set(scaled(units, x1, y1, x2, y2),
                                      sizel_set(units * cornerW, units * cornerH)));
    });
}

void EmfRecorder::arc(const fw::DC& dc, ArcKind kind, int x1, int y1, int x2, int y2, int sx,
                      int sy, int ex, int ey)
{
    if (!ok())
        return;
    // The start and end points (directions from the middle) written in the
    // same units.
    const QPoint corners[] = {{x1, y1}, {x2, y2}, {sx, sy}, {ex, ey}};
    const int units = d_->syncFigure(dc, kind != ArcKind::Arc, boxOf(corners));
    const Impl::Narrowed cutByPolygon(*d_, dc);
    const U_RECTL box = scaled(units, x1, y1, x2, y2);
    const U_POINTL start = pt(units * sx, units * sy), end = pt(units * ex, units * ey);
    d_->inUnits(units, [&] {
        switch (kind) {
        case ArcKind::Arc: d_->append(U_EMRARC_set(box, start, end)); break;
        case ArcKind::Chord: d_->append(U_EMRCHORD_set(box, start, end)); break;
        case ArcKind::Pie: d_->append(U_EMRPIE_set(box, start, end)); break;
        }
    });
}

void EmfRecorder::fillRect(const fw::DC& dc, int x1, int y1, int x2, int y2, const fw::Brush& brush)
{
    if (!ok() || brush.kind == fw::Brush::Kind::Null)
        return;
    const QRect r = dc.deviceRect(x1, y1, x2, y2);
    if (r.isEmpty())
        return;
    // A rectangle without a pen leaves out its right column and bottom row:
    // it is recorded one pixel larger there, so that it covers exactly the
    // pixels of the fill.
    d_->syncModes(dc, false);
    if (!d_->sel.nullPen) {
        d_->append(selectobject_set(U_NULL_PEN, d_->eht));
        d_->sel.nullPen = true;
    }
    if (d_->sel.brush != brush)
        d_->selectBrush(brush);
    const Impl::Narrowed cutByPolygon(*d_, dc);
    const int top = dc.yBase() - r.top();
    const int bottom = dc.yBase() - (r.top() + r.height() + 1);
    d_->append(U_EMRRECTANGLE_set(rect(r.left(), top, r.left() + r.width() + 1, bottom)));
}

void EmfRecorder::setPixel(const fw::DC& dc, int x, int y, fw::COLORREF c)
{
    if (!ok())
        return;
    d_->syncClip(dc);
    const Impl::Narrowed cutByPolygon(*d_, dc);
    d_->append(U_EMRSETPIXELV_set(pt(x, y), cref(c)));
}

void EmfRecorder::bitBlt(const fw::DC& dc, int x, int y, int w, int h, const QImage& picture)
{
    if (!ok() || picture.isNull())
        return;
    d_->syncClip(dc);
    Dib dib(picture);
    const QRect r = dc.deviceRect(x, y, x + w, y + h);
    // The picture's top-left corner is the logical corner (x, y + h); the
    // negative height runs down the logical y axis, so it stands upright.
    const Impl::Narrowed cutByPolygon(*d_, dc);
    d_->append(U_EMRSTRETCHDIBITS_set(rect(r.left(), r.top(), r.right(), r.bottom()), pt(x, y + h),
                                      pt(w, -h), pt(0, 0), pt(dib.width, dib.height),
                                      U_DIB_RGB_COLORS, U_SRCCOPY, dib.info, dib.size(),
                                      dib.pixels.data()));
}

void EmfRecorder::stretchImage(const fw::DC& dc, int x1, int y1, int x2, int y2,
                               const QImage& picture, std::optional<fw::COLORREF> transparent)
{
    if (!ok() || picture.isNull())
        return;
    d_->syncClip(dc);
    const QRect r = dc.deviceRect(x1, y1, x2, y2);
    if (r.isEmpty())
        return;
    Dib dib(picture);
    const auto [bounds, dest, extent] = placedOn(dc, r);
    char* rec = nullptr;
    if (transparent) {
        rec = U_EMRTRANSPARENTBLT_set(bounds, dest, extent, pt(0, 0), pt(dib.width, dib.height),
                                      xform_set(1, 0, 0, 1, 0, 0), cref(0), U_DIB_RGB_COLORS,
                                      *transparent, dib.info, dib.size(), dib.pixels.data());
    } else {
        rec = U_EMRSTRETCHDIBITS_set(bounds, dest, extent, pt(0, 0), pt(dib.width, dib.height),
                                     U_DIB_RGB_COLORS, U_SRCCOPY, dib.info, dib.size(),
                                     dib.pixels.data());
    }
    const Impl::Narrowed cutByPolygon(*d_, dc);
    d_->append(rec);
}

namespace {

// The raster operation that mixes a source bitmap in bit by bit as mix does.
uint32_t ropOf(fw::ImageMix mix)
{
    switch (mix) {
    case fw::ImageMix::And: return U_SRCAND;
    case fw::ImageMix::Or: return U_SRCPAINT;
    case fw::ImageMix::Xor: return U_SRCINVERT;
    case fw::ImageMix::NotSourceOrDestination: return U_MERGEPAINT;
    case fw::ImageMix::SourceAndNotDestination: return U_SRCERASE;
    case fw::ImageMix::NotSourceAndNotDestination: return U_NOTSRCERASE;
    case fw::ImageMix::AlphaOver: break;
    }
    return U_SRCCOPY;
}

bool opaque(const QImage& picture)
{
    if (!picture.hasAlphaChannel())
        return true;
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

} // namespace

// A bit-by-bit mix becomes a bitmap record with its raster operation; a
// blend that lets anything through becomes an alpha blend (constant opacity
// in 1/255, and the pixels' own alpha when they have any); an opaque blend
// is a plain copy.
void EmfRecorder::mixImage(const fw::DC& dc, int x1, int y1, int x2, int y2, const QImage& picture,
                           fw::ImageMix mix, double opacity)
{
    if (!ok() || picture.isNull())
        return;
    d_->syncClip(dc);
    const QRect r = dc.deviceRect(x1, y1, x2, y2);
    if (r.isEmpty())
        return;
    const int global = static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    const bool solid = mix == fw::ImageMix::AlphaOver && opaque(picture);
    if (mix == fw::ImageMix::AlphaOver && solid && global == 255) {
        stretchImage(dc, x1, y1, x2, y2, picture.convertToFormat(QImage::Format_RGB32),
                     std::nullopt);
        return;
    }
    const bool blend = mix == fw::ImageMix::AlphaOver;
    Dib dib(picture, blend && !solid);
    const auto [bounds, dest, extent] = placedOn(dc, r);
    char* rec = nullptr;
    if (blend) {
        U_BLEND how{};
        how.Global = static_cast<uint8_t>(global);
        how.Op = solid ? 0 : U_AC_SRC_ALPHA;
        rec = U_EMRALPHABLEND_set(bounds, dest, extent, pt(0, 0), pt(dib.width, dib.height),
                                  xform_set(1, 0, 0, 1, 0, 0), cref(0), U_DIB_RGB_COLORS, how,
                                  dib.info, dib.size(), dib.pixels.data());
    } else {
        rec = U_EMRSTRETCHDIBITS_set(bounds, dest, extent, pt(0, 0), pt(dib.width, dib.height),
                                     U_DIB_RGB_COLORS, ropOf(mix), dib.info, dib.size(),
                                     dib.pixels.data());
    }
    const Impl::Narrowed cutByPolygon(*d_, dc);
    d_->append(rec);
}

void EmfRecorder::textOut(const fw::DC& dc, int x, int y, const std::string& text)
{
    if (!ok() || text.empty() || (d_->narrowed && d_->narrowed->isEmpty()))
        return;
    d_->syncModes(dc, true);
    d_->syncFont(dc);
    const QString s = QString::fromUtf8(text.c_str());
    std::vector<uint16_t> chars(s.utf16(), s.utf16() + s.size());
    chars.push_back(0);
    const QFontMetrics fm(fw::toQFont(dc.font()));
    std::vector<uint32_t> dx;
    for (QChar c : s)
        dx.push_back(static_cast<uint32_t>(std::max(0, fm.horizontalAdvance(c))));
    const int width = fm.horizontalAdvance(s);
    // Under a clip path narrowed to a rectangle, the text cut by the
    // rectangle as its own (device pixels [l, r) x [t, b), logical y up).
    std::uint32_t options = U_ETO_NONE;
    U_RECTL clipped = rect(0, 0, -1, -1);
    if (const std::optional<QRect>& n = d_->narrowed) {
        options = U_ETO_CLIPPED;
        clipped = rect(n->left(), dc.yBase() - n->top(), n->left() + n->width(),
                       dc.yBase() - (n->top() + n->height()));
    }
    char* emrtext = emrtext_set(pt(x, y), static_cast<U_NUM_STR>(s.size()), 2, chars.data(),
                                options, clipped, dx.data());
    const int dy = dc.yBase() - y;
    char* rec =
        U_EMREXTTEXTOUTW_set(rect(x - width, dy - fm.height(), x + width, dy + fm.height()),
                             U_GM_COMPATIBLE, 1.0f, 1.0f, reinterpret_cast<PU_EMRTEXT>(emrtext));
    std::free(emrtext);
    const Impl::Narrowed cutByPolygon(*d_, dc);
    d_->append(rec);
}

void EmfRecorder::clip(const fw::DC& dc, std::optional<QRect> deviceRect)
{
    (void)dc;
    if (!ok())
        return;
    d_->pathWithin.reset();
    d_->narrowed.reset();
    d_->narrowedTo.clear();
    d_->recordedSteps.clear();
    const QRect r = deviceRect.value_or(QRect(QPoint(0, 0), d_->canvas));
    PU_RGNDATA rd = d_->region(r);
    d_->append(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, rd));
    std::free(rd);
}

bool EmfRecorder::clipRegion(const fw::DC& dc, const QRegion& deviceRegion)
{
    (void)dc;
    if (!ok())
        return true;
    d_->pathWithin.reset();
    d_->narrowed.reset();
    d_->narrowedTo.clear();
    d_->recordedSteps.clear();
    // The right and bottom edges of each rectangle stay outside.
    std::vector<U_RECTL> rects;
    rects.reserve(static_cast<std::size_t>(deviceRegion.rectCount()));
    for (const QRect& r : deviceRegion)
        rects.push_back(rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()));
    const QRect b = deviceRegion.boundingRect();
    PU_RGNDATA rd = rgndata_set(
        rgndataheader_set(static_cast<U_NUM_RECTL>(rects.size()),
                          rect(b.left(), b.top(), b.left() + b.width(), b.top() + b.height())),
        rects.data());
    d_->append(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, rd));
    std::free(rd);
    return true;
}

void EmfRecorder::clipPath(const fw::DC& dc, const QPainterPath& devicePath, const QRect& within)
{
    if (ok())
        d_->recordClipPath(dc, devicePath, within);
}

// The path recorded last within a narrower rectangle: not recorded again
// until a figure that cannot cut itself to the rectangle comes; within the
// rectangle it was recorded with again: as recorded.
void EmfRecorder::clipPathWithin(const fw::DC& dc, const QPainterPath& devicePath,
                                 const QRect& within)
{
    if (!ok())
        return;
    d_->narrowedTo.clear();
    const QRect inside = dc.clipRect().value_or(within);
    if (d_->pathWithin && (inside.isEmpty() || d_->pathWithin->contains(inside))) {
        d_->narrowed = inside == *d_->pathWithin ? std::nullopt : std::optional<QRect>(inside);
        return;
    }
    d_->recordClipPath(dc, devicePath, within);
}

void EmfRecorder::clipPathNarrowed(const fw::DC&, const QPolygonF& devicePolygon)
{
    if (ok())
        d_->narrowedTo = devicePolygon;
}
