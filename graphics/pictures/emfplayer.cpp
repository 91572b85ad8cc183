#include "graphics/pictures/emfplayer.h"

#include "lib/filedir.h"

#include <uemf.h>
#include <uemf_safe.h>

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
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

// The record types the player draws or keeps state from.
bool played(std::uint32_t type)
{
    switch (type) {
    case U_EMR_SETWINDOWORGEX:
    case U_EMR_SETVIEWPORTORGEX:
    case U_EMR_SETWINDOWEXTEX:
    case U_EMR_SETVIEWPORTEXTEX:
    case U_EMR_MOVETOEX:
    case U_EMR_LINETO:
    case U_EMR_RECTANGLE:
    case U_EMR_ELLIPSE:
    case U_EMR_ROUNDRECT:
    case U_EMR_ARC:
    case U_EMR_CHORD:
    case U_EMR_PIE:
    case U_EMR_POLYGON:
    case U_EMR_POLYLINE:
    case U_EMR_POLYGON16:
    case U_EMR_POLYLINE16:
    case U_EMR_POLYPOLYGON:
    case U_EMR_POLYPOLYLINE:
    case U_EMR_POLYPOLYGON16:
    case U_EMR_POLYPOLYLINE16:
    case U_EMR_SETPIXELV:
    case U_EMR_CREATEPEN:
    case U_EMR_EXTCREATEPEN:
    case U_EMR_CREATEBRUSHINDIRECT:
    case U_EMR_SELECTOBJECT:
    case U_EMR_DELETEOBJECT:
    case U_EMR_SETBKMODE:
    case U_EMR_SETROP2:
    case U_EMR_SETBKCOLOR:
    case U_EMR_STRETCHDIBITS:
    case U_EMR_TRANSPARENTBLT:
    case U_EMR_EXTSELECTCLIPRGN:
    case U_EMR_POLYBEZIER:
    case U_EMR_POLYBEZIER16:
    case U_EMR_POLYBEZIERTO:
    case U_EMR_POLYBEZIERTO16:
    case U_EMR_BEGINPATH:
    case U_EMR_ENDPATH:
    case U_EMR_CLOSEFIGURE:
    case U_EMR_ABORTPATH:
    case U_EMR_FILLPATH:
    case U_EMR_STROKEPATH:
    case U_EMR_STROKEANDFILLPATH:
    case U_EMR_EXTCREATEFONTINDIRECTW:
    case U_EMR_EXTTEXTOUTW:
    case U_EMR_SETTEXTCOLOR:
    case U_EMR_SETTEXTALIGN: return true;
    default: return false;
    }
}

class Player {
public:
    Player(fw::DC& dc, const QRect& target, const U_EMRHEADER& header) : dc_(dc), target_(target)
    {
        // The picture frame in reference-device pixels.
        const double pxPerMmX = header.szlMillimeters.cx > 0
                                    ? double(header.szlDevice.cx) / header.szlMillimeters.cx
                                    : 96.0 / 25.4;
        const double pxPerMmY = header.szlMillimeters.cy > 0
                                    ? double(header.szlDevice.cy) / header.szlMillimeters.cy
                                    : 96.0 / 25.4;
        frameLeft_ = header.rclFrame.left / 100.0 * pxPerMmX;
        frameTop_ = header.rclFrame.top / 100.0 * pxPerMmY;
        double fw = (double(header.rclFrame.right) - header.rclFrame.left) / 100.0 * pxPerMmX;
        double fh = (double(header.rclFrame.bottom) - header.rclFrame.top) / 100.0 * pxPerMmY;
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
        outerClip_ = dc_.clipRect();
    }

    // Plays one record; false ends the playing (EOF).
    bool play(std::uint32_t type, std::string_view rec);

private:
    // Logical metafile point -> DC logical point (y-up).
    QPoint map(double x, double y) const
    {
        const double rx = (x - winOrg_.x()) * vpExt_.width() / winExt_.width() + vpOrg_.x();
        const double ry = (y - winOrg_.y()) * vpExt_.height() / winExt_.height() + vpOrg_.y();
        // Held within +-2^29 pixels, so that the DC's sums cannot overflow.
        auto held = [](double v) { return std::clamp(v, -double(1 << 29), double(1 << 29)); };
        const double col = held(target_.left() + held((rx - frameLeft_) * scaleX_));
        const double row = held(target_.top() + held((ry - frameTop_) * scaleY_));
        return {whole(col), whole(dc_.yBase() - row)};
    }
    int mapWidth(int w) const
    {
        const double s = std::abs(double(vpExt_.width()) / winExt_.width() * scaleX_);
        return w <= 0 ? 1 : std::max(1, whole(w * s));
    }
    template <class P>
    std::vector<QPoint> points(const P* pts, std::uint32_t n) const
    {
        std::vector<QPoint> out;
        out.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i)
            out.push_back(map(pts[i].x, pts[i].y));
        return out;
    }
    void box(const U_RECTL& r, QPoint& a, QPoint& b) const
    {
        a = map(r.left, r.top);
        b = map(r.right, r.bottom);
    }
    void select(std::uint32_t index);
    enum class PolyKind { Polygon, Polyline, Bezier, BezierTo };
    template <class Rec, class P>
    bool poly(std::string_view rec, PolyKind kind);
    template <class Rec, class P>
    bool polyPoly(std::string_view rec, bool closed);
    // The source rectangle of a device-independent bitmap in a record, or
    // a null picture for kinds the player does not read.
    QImage dibPicture(std::string_view rec, std::uint32_t offBmi, std::uint32_t offBits,
                      std::uint32_t cbBits, const U_POINTL& src, const U_POINTL& cSrc,
                      bool& broken) const;
    void drawPicture(const QImage& picture, const U_POINTL& dest, const U_POINTL& cDest,
                     std::optional<COLORREF> transparent);
    bool stretchDIBits(std::string_view rec);
    bool transparentBlt(std::string_view rec);
    bool pathRecord(std::uint32_t type);
    bool selectClip(std::string_view rec);

public:
    // Puts back the clip the surface had before the playing.
    void restoreClip() { dc_.selectClipRect(outerClip_); }

private:
    std::optional<QRect> outerClip_;
    bool createFont(std::string_view rec);
    bool textOut(std::string_view rec);

    fw::DC& dc_;
    QRect target_;
    double frameLeft_ = 0, frameTop_ = 0, scaleX_ = 1, scaleY_ = 1;
    QPoint winOrg_, vpOrg_;
    QSize winExt_{1, 1}, vpExt_{1, 1};
    std::map<std::uint32_t, std::variant<fw::Pen, fw::Brush, fw::LogFont>> objects_;
    // A path bracket in progress (or ended, not yet drawn): the points of
    // one figure made of Bezier runs; other contents make it unusable.
    std::optional<std::vector<QPoint>> path_;
    bool pathOpen_ = false;
    bool pathUsable_ = false;
};

void Player::select(std::uint32_t index)
{
    if (index & U_STOCK_OBJECT) {
        switch (index) {
        case U_WHITE_BRUSH: dc_.selectBrush(fw::Brush::solid(fw::RGB(255, 255, 255))); break;
        case U_LTGRAY_BRUSH: dc_.selectBrush(fw::Brush::solid(fw::RGB(192, 192, 192))); break;
        case U_GRAY_BRUSH: dc_.selectBrush(fw::Brush::solid(fw::RGB(128, 128, 128))); break;
        case U_DKGRAY_BRUSH: dc_.selectBrush(fw::Brush::solid(fw::RGB(64, 64, 64))); break;
        case U_BLACK_BRUSH: dc_.selectBrush(fw::Brush::solid(fw::RGB(0, 0, 0))); break;
        case U_NULL_BRUSH: dc_.selectBrush(fw::Brush::null()); break;
        case U_WHITE_PEN: dc_.selectPen({fw::PS_SOLID, 1, fw::RGB(255, 255, 255)}); break;
        case U_BLACK_PEN: dc_.selectPen({fw::PS_SOLID, 1, fw::RGB(0, 0, 0)}); break;
        case U_NULL_PEN: dc_.selectPen({fw::PS_NULL, 1, 0}); break;
        default: break;
        }
        return;
    }
    const auto it = objects_.find(index);
    if (it == objects_.end())
        return;
    if (const auto* pen = std::get_if<fw::Pen>(&it->second))
        dc_.selectPen(*pen);
    else if (const auto* brush = std::get_if<fw::Brush>(&it->second))
        dc_.selectBrush(*brush);
    else
        dc_.selectFont(std::get<fw::LogFont>(it->second));
}

// Polygons and polylines: a header with the bounds and the count, then the
// points (16- or 32-bit).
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
    if (kind == PolyKind::BezierTo) {
        // From the current position (the start of the figure in a path).
        if (pathOpen_) {
            if (path_->empty())
                pathUsable_ = false;
            path_->insert(path_->end(), mapped.begin(), mapped.end());
            return true;
        }
        mapped.insert(mapped.begin(), dc_.position());
        dc_.polyBezier(mapped, false);
        dc_.moveTo(mapped.back().x(), mapped.back().y());
        return true;
    }
    if (pathOpen_) {
        pathUsable_ = false; // figures other than Bezier runs in a path
        return true;
    }
    switch (kind) {
    case PolyKind::Polygon: dc_.polygon(mapped); break;
    case PolyKind::Polyline: dc_.polyline(mapped); break;
    default: dc_.polyBezier(mapped, false); break;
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

// The source rectangle of a device-independent bitmap of 24 or 32 bits
// per pixel, uncompressed, either row order; other kinds give a null
// picture. broken: the record's offsets or sizes do not hold the bitmap.
QImage Player::dibPicture(std::string_view rec, std::uint32_t offBmi, std::uint32_t offBits,
                          std::uint32_t cbBits, const U_POINTL& src, const U_POINTL& cSrc,
                          bool& broken) const
{
    broken = false;
    U_BITMAPINFOHEADER bih;
    if (offBmi > rec.size() || rec.size() - offBmi < sizeof(bih)) {
        broken = true;
        return {};
    }
    std::memcpy(&bih, rec.data() + offBmi, sizeof(bih));
    if (bih.biCompression != U_BI_RGB || (bih.biBitCount != 24 && bih.biBitCount != 32) ||
        bih.biWidth <= 0 || bih.biHeight == 0 || bih.biWidth > 65535 || bih.biHeight > 65535 ||
        bih.biHeight < -65535)
        return {};
    const std::int64_t w = bih.biWidth,
                       h = bih.biHeight < 0 ? -std::int64_t{bih.biHeight} : bih.biHeight;
    const std::int64_t stride = ((w * bih.biBitCount + 31) / 32) * 4;
    if (offBits > rec.size() || std::int64_t(rec.size() - offBits) < stride * h ||
        std::int64_t(cbBits) < stride * h) {
        broken = true;
        return {};
    }
    QImage dib(int(w), int(h), QImage::Format_RGB32);
    const int bytesPerPixel = bih.biBitCount / 8;
    for (std::int64_t row = 0; row < h; ++row) {
        // Bottom-up rows unless the height is negative.
        const std::int64_t fileRow = bih.biHeight > 0 ? h - 1 - row : row;
        const auto* from =
            reinterpret_cast<const unsigned char*>(rec.data() + offBits + fileRow * stride);
        auto* dst = reinterpret_cast<QRgb*>(dib.scanLine(int(row)));
        for (std::int64_t x = 0; x < w; ++x) {
            const unsigned char* px = from + x * bytesPerPixel;
            dst[x] = qRgb(px[2], px[1], px[0]);
        }
    }
    // The source rectangle; its y counts from the bottom of a bottom-up
    // bitmap.
    auto within = [](std::int64_t v, std::int64_t hi) {
        return std::clamp<std::int64_t>(v, 0, hi);
    };
    const std::int64_t top =
        bih.biHeight > 0 ? std::int64_t{h} - src.y - cSrc.y : std::int64_t{src.y};
    const std::int64_t left = within(src.x, w), right = within(std::int64_t{src.x} + cSrc.x, w);
    const std::int64_t upper = within(top, h), lower = within(top + cSrc.y, h);
    if (right <= left || lower <= upper)
        return {};
    return dib.copy(QRect(int(left), int(upper), int(right - left), int(lower - upper)));
}

// The picture's top-left pixel goes to the logical corner dest; the
// extents may be negative (mirrored).
void Player::drawPicture(const QImage& picture, const U_POINTL& dest, const U_POINTL& cDest,
                         std::optional<COLORREF> transparent)
{
    if (picture.isNull() || pathOpen_)
        return;
    const QPoint a = map(dest.x, dest.y);
    const QPoint b = map(double(dest.x) + cDest.x, double(dest.y) + cDest.y);
    dc_.stretchImage(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                     std::max(a.y(), b.y()), picture.mirrored(a.x() > b.x(), a.y() < b.y()),
                     transparent);
}

// A bitmap copied in (SRCCOPY only).
bool Player::stretchDIBits(std::string_view rec)
{
    U_EMRSTRETCHDIBITS r;
    if (!readRecord(rec, r))
        return false;
    if (r.dwRop != U_SRCCOPY)
        return true;
    bool broken = false;
    const QImage picture =
        dibPicture(rec, r.offBmiSrc, r.offBitsSrc, r.cbBitsSrc, r.Src, r.cSrc, broken);
    drawPicture(picture, r.Dest, r.cDest, std::nullopt);
    return !broken;
}

// A bitmap copied in with one colour left out (its transform is not used).
bool Player::transparentBlt(std::string_view rec)
{
    U_EMRTRANSPARENTBLT r;
    if (!readRecord(rec, r))
        return false;
    bool broken = false;
    const QImage picture =
        dibPicture(rec, r.offBmiSrc, r.offBitsSrc, r.cbBitsSrc, r.Src, r.cSrc, broken);
    drawPicture(picture, r.Dest, r.cDest, static_cast<COLORREF>(r.TColor & 0x00FFFFFFu));
    return !broken;
}

// A clip region (in the reference device's pixels) replaces or narrows the
// clip, as the bounding box of its rectangles; it never reaches beyond the
// clip the surface had before the playing. No region: that clip again.
bool Player::selectClip(std::string_view rec)
{
    U_EMREXTSELECTCLIPRGN r;
    if (rec.size() < offsetof(U_EMREXTSELECTCLIPRGN, RgnData))
        return false;
    std::memcpy(&r, rec.data(), offsetof(U_EMREXTSELECTCLIPRGN, RgnData));
    if (r.iMode != U_RGN_COPY && r.iMode != U_RGN_AND)
        return true;
    if (r.cbRgnData == 0) {
        if (r.iMode == U_RGN_COPY)
            dc_.selectClipRect(outerClip_);
        return true;
    }
    U_RGNDATAHEADER rdh;
    const std::size_t at = offsetof(U_EMREXTSELECTCLIPRGN, RgnData);
    if (rec.size() - at < sizeof(rdh))
        return false;
    std::memcpy(&rdh, rec.data() + at, sizeof(rdh));
    auto column = [&](double x) {
        return whole(std::clamp(target_.left() + (x - frameLeft_) * scaleX_, -1e9, 1e9));
    };
    auto row = [&](double y) {
        return whole(std::clamp(target_.top() + (y - frameTop_) * scaleY_, -1e9, 1e9));
    };
    const int l = column(rdh.rclBounds.left), r2 = column(rdh.rclBounds.right);
    const int t = row(rdh.rclBounds.top), b = row(rdh.rclBounds.bottom);
    QRect clip(QPoint(std::min(l, r2), std::min(t, b)), QPoint(std::max(l, r2), std::max(t, b)));
    clip.setSize(clip.size() - QSize(1, 1)); // right and bottom edges stay outside
    if (r.iMode == U_RGN_AND && dc_.clipRect())
        clip &= *dc_.clipRect();
    if (outerClip_)
        clip &= *outerClip_;
    dc_.selectClipRect(clip);
    return true;
}

// The path bracket: one figure of Bezier runs from a move, closed or not,
// is stroked, filled or both; other paths are passed over.
bool Player::pathRecord(std::uint32_t type)
{
    switch (type) {
    case U_EMR_BEGINPATH:
        path_.emplace();
        pathOpen_ = true;
        pathUsable_ = true;
        return true;
    case U_EMR_ENDPATH: pathOpen_ = false; return true;
    case U_EMR_CLOSEFIGURE: return true;
    case U_EMR_ABORTPATH:
        path_.reset();
        pathOpen_ = false;
        return true;
    default: break;
    }
    // Stroke, fill, or both.
    if (!path_ || pathOpen_) {
        path_.reset();
        pathOpen_ = false;
        return true;
    }
    std::vector<QPoint> figure = std::move(*path_);
    path_.reset();
    if (!pathUsable_ || figure.size() < 4)
        return true;
    if (type == U_EMR_STROKEPATH) {
        dc_.polyBezier(figure, false);
    } else if (type == U_EMR_FILLPATH) {
        const fw::Pen pen = dc_.selectPen({fw::PS_NULL, 1, 0});
        dc_.polyBezier(figure, true);
        dc_.selectPen(pen);
    } else {
        dc_.polyBezier(figure, true);
    }
    return true;
}

// A logical font: sizes scaled like the picture; the escapement turns
// counter-clockwise as seen when the metafile's y axis runs down the page
// (as on the reference device) and clockwise when its mapping turns y up.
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
    const double ry = double(vpExt_.height()) / winExt_.height();
    const double rx = double(vpExt_.width()) / winExt_.width();
    const bool yUp = ry < 0.0;
    fw::LogFont f;
    // Held to sizes a surface can show.
    auto held = [](double v) { return whole(std::clamp(v, -4096.0, 4096.0)); };
    f.height = held(lf.lfHeight * std::abs(ry * scaleY_));
    f.width = held(lf.lfWidth * std::abs(rx * scaleX_));
    // Angles in tenths of a degree, taken within one turn.
    const int escapement = lf.lfEscapement % 3600, orientation = lf.lfOrientation % 3600;
    f.escapement = yUp ? escapement : -escapement;
    f.orientation = yUp ? orientation : -orientation;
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

// Text in UTF-16 at its reference point, with the selected font, text
// colour, alignment and background.
bool Player::textOut(std::string_view rec)
{
    U_EMREXTTEXTOUTW r;
    if (!readRecord(rec, r))
        return false;
    const std::uint64_t bytes = std::uint64_t{r.emrtext.nChars} * 2;
    if (r.emrtext.offString > rec.size() || rec.size() - r.emrtext.offString < bytes)
        return false;
    std::u16string text(r.emrtext.nChars, u'\0');
    std::memcpy(text.data(), rec.data() + r.emrtext.offString, bytes);
    const QPoint p = map(r.emrtext.ptlReference.x, r.emrtext.ptlReference.y);
    dc_.textOut(p.x(), p.y(), QString::fromStdU16String(text).toStdString());
    return true;
}

bool Player::play(std::uint32_t type, std::string_view rec)
{
    // Inside a path bracket figures define the path and draw nothing; the
    // player keeps only figures of Bezier runs.
    if (pathOpen_) {
        switch (type) {
        case U_EMR_RECTANGLE:
        case U_EMR_ELLIPSE:
        case U_EMR_ROUNDRECT:
        case U_EMR_ARC:
        case U_EMR_CHORD:
        case U_EMR_PIE:
        case U_EMR_POLYPOLYGON:
        case U_EMR_POLYPOLYLINE:
        case U_EMR_POLYPOLYGON16:
        case U_EMR_POLYPOLYLINE16:
        case U_EMR_SETPIXELV:
        case U_EMR_EXTTEXTOUTW: pathUsable_ = false; return true;
        default: break;
        }
    }
    QPoint a, b;
    switch (type) {
    case U_EMR_EOF: return false;
    case U_EMR_SETWINDOWORGEX:
    case U_EMR_SETVIEWPORTORGEX: {
        U_EMRSETWINDOWORGEX r;
        if (readRecord(rec, r))
            (type == U_EMR_SETWINDOWORGEX ? winOrg_ : vpOrg_) =
                QPoint(r.ptlOrigin.x, r.ptlOrigin.y);
        return true;
    }
    case U_EMR_SETWINDOWEXTEX:
    case U_EMR_SETVIEWPORTEXTEX: {
        U_EMRSETWINDOWEXTEX r;
        if (readRecord(rec, r) && r.szlExtent.cx != 0 && r.szlExtent.cy != 0)
            (type == U_EMR_SETWINDOWEXTEX ? winExt_ : vpExt_) =
                QSize(r.szlExtent.cx, r.szlExtent.cy);
        return true;
    }
    case U_EMR_MOVETOEX:
    case U_EMR_LINETO: {
        U_EMRLINETO r;
        if (!readRecord(rec, r))
            return true;
        const QPoint p = map(r.ptl.x, r.ptl.y);
        if (pathOpen_) {
            // A path takes one figure that starts with a move.
            if (type == U_EMR_MOVETOEX && path_->empty())
                path_->push_back(p);
            else
                pathUsable_ = false;
            dc_.moveTo(p.x(), p.y());
        } else if (type == U_EMR_MOVETOEX) {
            dc_.moveTo(p.x(), p.y());
        } else {
            dc_.lineTo(p.x(), p.y());
        }
        return true;
    }
    case U_EMR_RECTANGLE:
    case U_EMR_ELLIPSE: {
        U_EMRRECTANGLE r;
        if (!readRecord(rec, r))
            return true;
        box(r.rclBox, a, b);
        if (type == U_EMR_RECTANGLE)
            dc_.rectangle(a.x(), a.y(), b.x(), b.y());
        else
            dc_.ellipse(a.x(), a.y(), b.x(), b.y());
        return true;
    }
    case U_EMR_ROUNDRECT: {
        U_EMRROUNDRECT r;
        if (!readRecord(rec, r))
            return true;
        box(r.rclBox, a, b);
        dc_.roundRect(a.x(), a.y(), b.x(), b.y(), whole(r.szlCorner.cx * std::abs(scaleX_)),
                      whole(r.szlCorner.cy * std::abs(scaleY_)));
        return true;
    }
    case U_EMR_ARC:
    case U_EMR_CHORD:
    case U_EMR_PIE: {
        U_EMRARC r;
        if (!readRecord(rec, r))
            return true;
        box(r.rclBox, a, b);
        const QPoint s = map(r.ptlStart.x, r.ptlStart.y), e = map(r.ptlEnd.x, r.ptlEnd.y);
        // Counter-clockwise as seen from the start radial to the end one:
        // the mapping keeps what is seen, so the ends stay as they are.
        if (type == U_EMR_ARC)
            dc_.arc(a.x(), a.y(), b.x(), b.y(), s.x(), s.y(), e.x(), e.y());
        else if (type == U_EMR_CHORD)
            dc_.chord(a.x(), a.y(), b.x(), b.y(), s.x(), s.y(), e.x(), e.y());
        else
            dc_.pie(a.x(), a.y(), b.x(), b.y(), s.x(), s.y(), e.x(), e.y());
        return true;
    }
    case U_EMR_POLYGON: return poly<U_EMRPOLYGON, U_POINTL>(rec, PolyKind::Polygon);
    case U_EMR_POLYLINE: return poly<U_EMRPOLYLINE, U_POINTL>(rec, PolyKind::Polyline);
    case U_EMR_POLYGON16: return poly<U_EMRPOLYGON16, U_POINT16>(rec, PolyKind::Polygon);
    case U_EMR_POLYLINE16: return poly<U_EMRPOLYLINE16, U_POINT16>(rec, PolyKind::Polyline);
    case U_EMR_POLYBEZIER: return poly<U_EMRPOLYBEZIER, U_POINTL>(rec, PolyKind::Bezier);
    case U_EMR_POLYBEZIER16: return poly<U_EMRPOLYBEZIER16, U_POINT16>(rec, PolyKind::Bezier);
    case U_EMR_POLYBEZIERTO: return poly<U_EMRPOLYBEZIERTO, U_POINTL>(rec, PolyKind::BezierTo);
    case U_EMR_POLYBEZIERTO16: return poly<U_EMRPOLYBEZIERTO16, U_POINT16>(rec, PolyKind::BezierTo);
    case U_EMR_BEGINPATH:
    case U_EMR_ENDPATH:
    case U_EMR_CLOSEFIGURE:
    case U_EMR_ABORTPATH:
    case U_EMR_FILLPATH:
    case U_EMR_STROKEPATH:
    case U_EMR_STROKEANDFILLPATH: return pathRecord(type);
    case U_EMR_TRANSPARENTBLT: return transparentBlt(rec);
    case U_EMR_EXTSELECTCLIPRGN: return selectClip(rec);
    case U_EMR_POLYPOLYGON: return polyPoly<U_EMRPOLYPOLYGON, U_POINTL>(rec, true);
    case U_EMR_POLYPOLYLINE: return polyPoly<U_EMRPOLYPOLYLINE, U_POINTL>(rec, false);
    case U_EMR_POLYPOLYGON16: return polyPoly<U_EMRPOLYPOLYGON16, U_POINT16>(rec, true);
    case U_EMR_POLYPOLYLINE16: return polyPoly<U_EMRPOLYPOLYLINE16, U_POINT16>(rec, false);
    case U_EMR_SETPIXELV: {
        U_EMRSETPIXELV r;
        if (readRecord(rec, r)) {
            const QPoint p = map(r.ptlPixel.x, r.ptlPixel.y);
            dc_.setPixelV(p.x(), p.y(), colourOf(r.crColor));
        }
        return true;
    }
    case U_EMR_CREATEPEN: {
        U_EMRCREATEPEN r;
        if (readRecord(rec, r) && !(r.ihPen & U_STOCK_OBJECT))
            objects_[r.ihPen] = fw::Pen{static_cast<int>(r.lopn.lopnStyle & 0xF),
                                        mapWidth(r.lopn.lopnWidth.x), colourOf(r.lopn.lopnColor)};
        return true;
    }
    case U_EMR_EXTCREATEPEN: {
        // The pen's fixed part (style with its cap and join bits, width,
        // brush style, colour); style entries and pattern bitmaps are
        // passed over.
        struct {
            U_EMR emr;
            std::uint32_t ihPen, offBmi, cbBmi, offBits, cbBits;
            std::uint32_t style, width, brushStyle;
            U_COLORREF colour;
        } r;
        if (!readRecord(rec, r) || (r.ihPen & U_STOCK_OBJECT))
            return true;
        const int style = r.brushStyle == U_BS_NULL ? fw::PS_NULL : static_cast<int>(r.style);
        objects_[r.ihPen] =
            fw::Pen{style, mapWidth(static_cast<int>(std::min<std::uint32_t>(r.width, 1u << 16))),
                    colourOf(r.colour)};
        return true;
    }
    case U_EMR_CREATEBRUSHINDIRECT: {
        U_EMRCREATEBRUSHINDIRECT r;
        if (!readRecord(rec, r) || (r.ihBrush & U_STOCK_OBJECT))
            return true;
        fw::Brush brush = fw::Brush::null();
        if (r.lb.lbStyle == U_BS_SOLID)
            brush = fw::Brush::solid(colourOf(r.lb.lbColor));
        else if (r.lb.lbStyle == U_BS_HATCHED)
            brush = fw::Brush::hatched(static_cast<int>(r.lb.lbHatch), colourOf(r.lb.lbColor));
        objects_[r.ihBrush] = brush;
        return true;
    }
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
    case U_EMR_SETBKMODE:
    case U_EMR_SETROP2: {
        U_EMRSETBKMODE r;
        if (readRecord(rec, r)) {
            if (type == U_EMR_SETBKMODE)
                dc_.setBkMode(r.iMode == U_OPAQUE ? fw::BKMODE_OPAQUE : fw::BKMODE_TRANSPARENT);
            else if (r.iMode >= 1 && r.iMode <= 16)
                dc_.setROP2(static_cast<int>(r.iMode));
        }
        return true;
    }
    case U_EMR_STRETCHDIBITS: return stretchDIBits(rec);
    case U_EMR_EXTCREATEFONTINDIRECTW: return createFont(rec);
    case U_EMR_EXTTEXTOUTW: return textOut(rec);
    case U_EMR_SETTEXTCOLOR: {
        U_EMRSETTEXTCOLOR r;
        if (readRecord(rec, r))
            dc_.setTextColor(colourOf(r.crColor));
        return true;
    }
    case U_EMR_SETTEXTALIGN: {
        U_EMRSETTEXTALIGN r;
        if (readRecord(rec, r))
            dc_.setTextAlign(static_cast<int>(r.iMode & 0x1E));
        return true;
    }
    case U_EMR_SETBKCOLOR: {
        U_EMRSETBKCOLOR r;
        if (readRecord(rec, r))
            dc_.setBkColor(colourOf(r.crColor));
        return true;
    }
    default: return true;
    }
}

} // namespace

bool playEnhancedMetafile(std::string_view bytes, fw::DC& dc, const QRect& target)
{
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

    Player player(dc, target, header);
    std::size_t at = header.emr.nSize;
    while (at + 8 <= bytes.size()) {
        U_EMR emr;
        std::memcpy(&emr, bytes.data() + at, sizeof(emr));
        if (emr.nSize < 8 || emr.nSize % 4 != 0 || emr.nSize > bytes.size() - at)
            break;
        if (emr.iType < U_EMR_MIN || emr.iType > U_EMR_MAX)
            break;
        if (played(emr.iType)) {
            // libUEMF checks the record's own counts and offsets against
            // its size; it reads the record in place, so it gets an
            // aligned copy.
            std::vector<std::uint32_t> aligned(emr.nSize / 4);
            std::memcpy(aligned.data(), bytes.data() + at, emr.nSize);
            if (!U_emf_record_safe(reinterpret_cast<const char*>(aligned.data())))
                break;
        }
        if (!player.play(emr.iType, bytes.substr(at, emr.nSize)))
            break;
        at += emr.nSize;
    }
    player.restoreClip();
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
        playEnhancedMetafile(bytes, dc, QRect(x, dc.yBase() - (y + h - 1), w, h));
    });
}
