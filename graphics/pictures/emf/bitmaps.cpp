// Bitmap records: bitmaps copied, stretched, mixed with the surface or
// blended into it; fills and inversions without a bitmap; the stretch mode.
#include "graphics/pictures/emf/player.h"

#include "graphics/pictures/dibreader.h"

namespace emf {

namespace {

// Raster operations of the bitmap records.
constexpr std::uint32_t kSrcCopy = 0x00CC0020, kPatCopy = 0x00F00021, kBlackness = 0x00000042,
                        kWhiteness = 0x00FF0062;

// How a raster operation with a source bitmap mixes it in (NOTSRCCOPY:
// the inverted source copied); nullopt for the ones not drawn.
std::optional<fw::DC::ImageMix> sourceMix(std::uint32_t rop)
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

// How the play report names a stretch mode that keeps more of a shrinking
// bitmap than its nearest pixel, when the bitmap is turned (nullptr for the
// nearest-pixel modes).
const char* stretchModeName(std::uint32_t mode)
{
    switch (mode) {
    case U_BLACKONWHITE: return "BLACKONWHITE under a turning transform";
    case U_WHITEONBLACK: return "WHITEONBLACK under a turning transform";
    case U_HALFTONE: return "HALFTONE under a turning transform";
    default: return nullptr;
    }
}

// The source rectangle of a picture (cut to it).
QImage sourcePart(const QImage& picture, const U_POINTL& src, const U_POINTL& cSrc, bool fromBottom)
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

// Source rows or columns [from, to) that target pixel i of n stands for
// when size of them shrink onto n: the run the nearest-pixel rule starts
// it at.
std::pair<int, int> sourceRun(int i, int n, int size)
{
    return {int(std::int64_t(i) * size / n), int(std::int64_t(i + 1) * size / n)};
}

// The source column (or row) of n at the picture coordinate v (0 .. 1
// inside), held within the picture while still a floating-point number: v
// may lie anywhere beyond it, or be no number at all.
int sourceIndex(double v, int n)
{
    const double i = std::floor(v * n);
    return i >= 0.0 ? int(std::min(i, double(n - 1))) : 0;
}

} // namespace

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

QImage Player::dibPicture(std::uint32_t type, std::string_view rec, std::uint32_t usage,
                          std::uint32_t offBmi, std::uint32_t cbBmi, std::uint32_t offBits,
                          std::uint32_t cbBits, const U_POINTL& src, const U_POINTL& cSrc,
                          bool fromBottom, bool& broken)
{
    broken = false;
    const DibRead dib = readBitmap(rec, usage, offBmi, cbBmi, offBits, cbBits);
    if (dib.result == DibRead::Result::Broken) {
        broken = true;
        return {};
    }
    if (dib.result != DibRead::Result::Ok) {
        skip(type);
        return {};
    }
    // A top-down bitmap (a negative height) has its origin at the top-left
    // in these records as well. The reader has found the header whole.
    U_BITMAPINFOHEADER h;
    std::memcpy(&h, rec.data() + offBmi, sizeof(h));
    return sourcePart(dib.picture, src, cSrc, fromBottom && h.biHeight > 0);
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

void Player::drawPicture(const QImage& picture, const U_POINTL& dest, const U_POINTL& cDest,
                         std::optional<COLORREF> transparent)
{
    if (turned()) {
        turnedPicture(picture, dest, cDest, fw::DC::ImageMix::AlphaOver, transparent);
        return;
    }
    drawPicture(picture, map(dest.x, dest.y),
                map(double(dest.x) + cDest.x, double(dest.y) + cDest.y), transparent);
}

// A source bitmap drawn by its raster operation: copied (inverted for
// NOTSRCCOPY) or mixed with the surface. Under a turning world transform a
// bitmap that shrinks keeps the nearest pixel whatever the stretch mode:
// the play report names a mode that would have kept more.
void Player::drawSource(std::uint32_t type, QImage& picture, const U_POINTL& dest,
                        const U_POINTL& cDest, std::uint32_t rop, fw::DC::ImageMix mix)
{
    if (const char* mode = stretchModeName(stretchMode_); mode && turned() && !picture.isNull()) {
        // How many target pixels each side of the bitmap spans.
        const QPointF origin = devicePoint(dest.x, dest.y);
        const QPointF across = devicePoint(double(dest.x) + cDest.x, dest.y) - origin;
        const QPointF down = devicePoint(dest.x, double(dest.y) + cDest.y) - origin;
        if (std::hypot(across.x(), across.y()) + 0.5 < picture.width() ||
            std::hypot(down.x(), down.y()) + 0.5 < picture.height())
            skipPart(type, mode);
    }
    if (rop == U_NOTSRCCOPY)
        picture.invertPixels();
    if (rop == kSrcCopy || rop == U_NOTSRCCOPY)
        drawPicture(picture, dest, cDest, std::nullopt);
    else
        mixPicture(picture, dest, cDest, mix);
}

// BLACKONWHITE keeps the AND of the pixels a shrinking bitmap leaves out
// (thin black lines on white survive), WHITEONBLACK their OR, HALFTONE
// their mean (a box filter: each target pixel the average of the source
// pixels it stands for); the other modes keep the nearest pixel. A bitmap
// is shrunk here to the target's size along each side where it is larger,
// so that the drawing layer's nearest-pixel stretch then takes one pixel
// per target pixel there. Each source pixel is read once.
QImage Player::byStretchMode(const QImage& picture, QPoint a, QPoint b) const
{
    if (stretchMode_ != U_BLACKONWHITE && stretchMode_ != U_WHITEONBLACK &&
        stretchMode_ != U_HALFTONE)
        return picture;
    const QRect target = dc_.deviceRect(a.x(), a.y(), b.x(), b.y());
    const int sw = picture.width(), sh = picture.height();
    const int tw = std::min(sw, target.width()), th = std::min(sh, target.height());
    if (tw <= 0 || th <= 0 || (tw == sw && th == sh))
        return picture;
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    QImage out(tw, th, QImage::Format_RGB32);
    for (int y = 0; y < th; ++y) {
        const auto [top, bottom] = sourceRun(y, th, sh);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < tw; ++x) {
            const auto [left, right] = sourceRun(x, tw, sw);
            if (stretchMode_ == U_HALFTONE) {
                std::int64_t red = 0, green = 0, blue = 0;
                for (int sy = top; sy < bottom; ++sy) {
                    const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
                    for (int sx = left; sx < right; ++sx) {
                        red += qRed(src[sx]);
                        green += qGreen(src[sx]);
                        blue += qBlue(src[sx]);
                    }
                }
                const std::int64_t n = std::int64_t(bottom - top) * (right - left);
                const auto mean = [n](std::int64_t sum) { return int((2 * sum + n) / (2 * n)); };
                line[x] = qRgb(mean(red), mean(green), mean(blue));
                continue;
            }
            const bool keepAnd = stretchMode_ == U_BLACKONWHITE;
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
    QImage picture = dibPicture(U_EMR_STRETCHDIBITS, rec, r.iUsageSrc, r.offBmiSrc, r.cbBmiSrc,
                                r.offBitsSrc, r.cbBitsSrc, r.Src, r.cSrc, true, broken);
    drawSource(U_EMR_STRETCHDIBITS, picture, r.Dest, r.cDest, r.dwRop, *mix);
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
        dibPicture(U_EMR_TRANSPARENTBLT, rec, r.iUsageSrc, r.offBmiSrc, r.cbBmiSrc, r.offBitsSrc,
                   r.cbBitsSrc, r.Src, r.cSrc, false, broken);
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
    if (r.cbBmiSrc == 0 && turned()) {
        turnedFill(type, r.Dest, r.cDest, r.dwRop);
        return true;
    }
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
    QImage picture = dibPicture(type, rec, r.iUsageSrc, r.offBmiSrc, r.cbBmiSrc, r.offBitsSrc,
                                r.cbBitsSrc, r.Src, r.cSrc, false, broken);
    drawSource(type, picture, r.Dest, r.cDest, r.dwRop, *mix);
    return !broken;
}

// A transfer without a bitmap under a turning world transform: the turned
// rectangle filled as a figure by the mix mode that does what the raster
// operation does.
void Player::turnedFill(std::uint32_t type, const U_POINTL& dest, const U_POINTL& cDest,
                        std::uint32_t rop)
{
    int mode = 0;
    fw::Brush brush = dc_.brush();
    switch (rop) {
    case kPatCopy: mode = fw::R2_COPYPEN; break;
    case kBlackness: mode = fw::R2_BLACK; break;
    case kWhiteness: mode = fw::R2_WHITE; break;
    case U_DSTINVERT: mode = fw::R2_NOT; break;
    case U_PATINVERT:
        if (brush.kind == fw::Brush::Kind::Solid)
            mode = fw::R2_XORPEN;
        break;
    default: break;
    }
    if (mode == 0) {
        skip(type);
        return;
    }
    if (mode != fw::R2_COPYPEN && mode != fw::R2_XORPEN)
        brush = fw::Brush::solid(0);
    const double x0 = dest.x, y0 = dest.y, x1 = x0 + cDest.x, y1 = y0 + cDest.y;
    const std::vector<QPoint> corners = {map(x0, y0), map(x1, y0), map(x1, y1), map(x0, y1)};
    const fw::Pen pen = dc_.selectPen({fw::PS_NULL, 1, 0});
    const fw::Brush before = dc_.selectBrush(brush);
    const int rop2 = dc_.setROP2(mode);
    dc_.polygon(corners);
    dc_.setROP2(rop2);
    dc_.selectBrush(before);
    dc_.selectPen(pen);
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
    const QImage picture =
        dibPicture(U_EMR_SETDIBITSTODEVICE, rec, r.iUsageSrc, r.offBmiSrc, r.cbBmiSrc, r.offBitsSrc,
                   r.cbBitsSrc, r.Src, r.cSrc, true, broken);
    if (picture.isNull())
        return !broken;
    const QPointF at = toReference(r.Dest.x, r.Dest.y);
    const double l = column(at.x()), t = row(at.y());
    const double rr = column(at.x() + picture.width()), b = row(at.y() + picture.height());
    drawPicture(picture, QPoint(whole(l), whole(held(dc_.yBase() - t))),
                QPoint(whole(rr), whole(held(dc_.yBase() - b))), std::nullopt);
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
    const DibRead dib =
        readBitmap(rec, r.iUsageSrc, r.offBmiSrc, r.cbBmiSrc, r.offBitsSrc, r.cbBitsSrc);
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

// A picture mixed into the destination rectangle (mirrored as in
// drawPicture).
void Player::mixPicture(const QImage& picture, const U_POINTL& dest, const U_POINTL& cDest,
                        fw::DC::ImageMix mix, double opacity)
{
    if (picture.isNull() || pathOpen_)
        return;
    if (turned()) {
        turnedPicture(picture, dest, cDest, mix, std::nullopt, opacity);
        return;
    }
    const QPoint a = map(dest.x, dest.y),
                 b = map(double(dest.x) + cDest.x, double(dest.y) + cDest.y);
    QImage upright = picture.mirrored(a.x() > b.x(), a.y() < b.y());
    // Blending keeps the nearest pixel whatever the stretch mode.
    if (mix != fw::DC::ImageMix::AlphaOver)
        upright = byStretchMode(upright, a, b);
    dc_.mixImage(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                 std::max(a.y(), b.y()), upright, mix, opacity);
}

// A picture drawn through a turning (or shearing) world transform: the
// destination rectangle becomes a parallelogram on the target, and each
// device pixel whose centre lies in it takes the source pixel there (the
// nearest); the others stay as they are. The work follows the part of the
// surface the parallelogram covers.
void Player::turnedPicture(const QImage& picture, const U_POINTL& dest, const U_POINTL& cDest,
                           fw::DC::ImageMix mix, std::optional<COLORREF> transparent,
                           double opacity)
{
    if (picture.isNull() || pathOpen_)
        return;
    const QPointF origin = devicePoint(dest.x, dest.y);
    const QPointF across = devicePoint(double(dest.x) + cDest.x, dest.y) - origin;
    const QPointF down = devicePoint(dest.x, double(dest.y) + cDest.y) - origin;
    const double det = across.x() * down.y() - across.y() * down.x();
    if (!std::isfinite(det) || det == 0.0)
        return;
    // A painter that writes figures gets the picture once, laid on the
    // parallelogram: a picture of each row would cost the document (and
    // the painter, which looks for each among the page's pictures) the
    // rows times over.
    if (dc_.placeTurnedPicture(QTransform(across.x() / picture.width(),
                                          across.y() / picture.width(), down.x() / picture.height(),
                                          down.y() / picture.height(), origin.x(), origin.y()),
                               picture, mix, transparent, opacity))
        return;
    double left = origin.x(), right = left, top = origin.y(), bottom = top;
    for (const QPointF& c : {origin + across, origin + down, origin + across + down}) {
        left = std::min(left, c.x());
        right = std::max(right, c.x());
        top = std::min(top, c.y());
        bottom = std::max(bottom, c.y());
    }
    // Held within the surface before they become whole pixels.
    const QRect visible = visibleArea();
    const auto within = [](double v, int lo, int hi) {
        return int(std::clamp(v, double(lo), double(hi)));
    };
    const QRect area =
        QRect(QPoint(within(std::floor(left), visible.left(), visible.right() + 1),
                     within(std::floor(top), visible.top(), visible.bottom() + 1)),
              QPoint(within(std::ceil(right) - 1, visible.left() - 1, visible.right()),
                     within(std::ceil(bottom) - 1, visible.top() - 1, visible.bottom())));
    if (area.isEmpty())
        return;
    // Row by row, the run of pixels inside (a parallelogram's rows are
    // whole runs), so that no pixel beside the picture is drawn: a
    // recording surface gets each run as a picture of its own.
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = source.width(), h = source.height();
    QImage line(area.width(), 1, QImage::Format_ARGB32_Premultiplied);
    auto* px = reinterpret_cast<QRgb*>(line.scanLine(0));
    // The picture's coordinates (0 .. 1 inside) of a pixel centre.
    const auto across01 = [&](double dx, double dy) {
        return (dx * down.y() - dy * down.x()) / det;
    };
    const auto down01 = [&](double dx, double dy) {
        return (across.x() * dy - across.y() * dx) / det;
    };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Where the row's centre line runs inside (the coordinates change
        // linearly along it), a pixel wider each way; each pixel there is
        // then tested itself.
        const double dy = y + 0.5 - origin.y();
        double from = area.left(), to = area.right();
        for (const auto& [slope, at0] :
             {std::pair{down.y() / det, across01(area.left() + 0.5 - origin.x(), dy)},
              std::pair{-across.y() / det, down01(area.left() + 0.5 - origin.x(), dy)}}) {
            // at0 + slope * (x - area.left()) within [0, 1)
            if (slope == 0.0) {
                // (Not to + 1, which a run reaching far enough left
                // rounds back to to.)
                if (!(at0 >= 0.0 && at0 < 1.0))
                    from = std::numeric_limits<double>::infinity();
                continue;
            }
            const double a = area.left() - at0 / slope, b = area.left() + (1.0 - at0) / slope;
            from = std::max(from, std::floor(std::min(a, b)) - 1);
            to = std::min(to, std::ceil(std::max(a, b)) + 1);
        }
        // A run that misses the area can lie far beyond it (a nearly
        // flat parallelogram): left before either end becomes a column.
        if (!(from <= to))
            continue;
        int first = -1, last = -1;
        for (int x = int(from) - area.left(); x <= int(to) - area.left(); ++x) {
            const double dx = area.left() + x + 0.5 - origin.x();
            const double s = across01(dx, dy), t = down01(dx, dy);
            if (s >= 0.0 && s < 1.0 && t >= 0.0 && t < 1.0) {
                first = first < 0 ? x : first;
                last = x;
            }
            const int sx = sourceIndex(s, w), sy = sourceIndex(t, h);
            px[x] = reinterpret_cast<const QRgb*>(source.constScanLine(sy))[sx];
        }
        if (first < 0)
            continue;
        const QImage run = line.copy(first, 0, last - first + 1, 1);
        const int x1 = area.left() + first, x2 = area.left() + last + 1;
        if (transparent)
            dc_.stretchImage(x1, dc_.yBase() - y, x2, dc_.yBase() - y - 1, run, transparent);
        else
            dc_.mixImage(x1, dc_.yBase() - y, x2, dc_.yBase() - y - 1, run, mix, opacity);
    }
}

} // namespace emf
