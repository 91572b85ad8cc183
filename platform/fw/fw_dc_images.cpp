#include "platform/fw/fw_dc_impl.h"

// Pictures stretched and mixed onto the surface, rectangles filled with a
// brush, single pixels, copies between contexts.

namespace fw {

namespace {

// The visible part of a picture stretched (nearest pixel) over the device
// rectangle target, each source pixel passed through pixel(). Only that part
// is scaled, so that a huge target costs no more than the surface.
template <class Pixel>
QImage stretchedPart(const QImage& source, const QRect& target, const QRect& visible,
                     QImage::Format format, Pixel&& pixel)
{
    QImage part(visible.size(), format);
    const long long sw = source.width(), sh = source.height();
    for (int y = 0; y < visible.height(); ++y) {
        const long long dy = visible.top() + y - target.top();
        const auto* src = reinterpret_cast<const QRgb*>(
            source.constScanLine(static_cast<int>(dy * sh / target.height())));
        auto* dst = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < visible.width(); ++x) {
            const long long dx = visible.left() + x - target.left();
            dst[x] = pixel(src[dx * sw / target.width()]);
        }
    }
    return part;
}

// A picture stretched (nearest pixel, as stretchedPart() takes it) over the
// device rectangle target and mixed into the 32-bit image row by row,
// within visible or, given a region, within its rectangles inside visible:
// each pixel becomes mix(the source pixel landing on it, what it holds).
// No picture of the stretched part is made: the work follows the rows and
// pixels mixed and the clip's rectangles on them.
template <class Mix>
void mixStretched(QImage& image, const QRegion* region, const QRect& visible, const QImage& source,
                  const QRect& target, Mix&& mix)
{
    // The source column of each column of visible, the source row of each
    // of its rows.
    const auto landing = [](int from, int count, int origin, long long sourceSize, int size) {
        std::vector<int> at(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            at[i] =
                static_cast<int>((static_cast<long long>(from) + i - origin) * sourceSize / size);
        return at;
    };
    const std::vector<int> columns =
        landing(visible.left(), visible.width(), target.left(), source.width(), target.width());
    const std::vector<int> rows =
        landing(visible.top(), visible.height(), target.top(), source.height(), target.height());
    uchar* const bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    // The stretched source row under a rectangle, gathered again only where
    // the next row takes another.
    std::vector<QRgb> line(static_cast<std::size_t>(visible.width()));
    const auto mixRect = [&](const QRect& r) {
        const int* const column = columns.data() + (r.left() - visible.left());
        QRgb* const stretched = line.data() + (r.left() - visible.left());
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const int row = rows[y - visible.top()];
            if (y == r.top() || row != rows[y - 1 - visible.top()]) {
                const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(row));
                for (int i = 0; i < r.width(); ++i)
                    stretched[i] = src[column[i]];
            }
            auto* dst = reinterpret_cast<QRgb*>(bits + std::ptrdiff_t{y} * bytesPerLine) + r.left();
            for (int i = 0; i < r.width(); ++i)
                dst[i] = mix(stretched[i], dst[i]);
        }
        drawingWork += r.height() + static_cast<long long>(r.width()) * r.height();
    };
    if (region)
        forEachRectWithin(*region, visible, mixRect);
    else
        mixRect(visible);
}

// Whether pictures are mixed into the context's image row by row: its own
// image, of 32 bits a pixel without alpha (a picture's pixels are laid on it
// opaque).
bool mixesRowByRow(const QImage* image)
{
    return image && image->format() == QImage::Format_RGB32;
}

// Calls f with the mix of an opaque picture's pixel s with the
// destination's d: the colour bits written.
template <class F>
void withOpaqueMix(ImageMix mix, F&& f)
{
    switch (mix) {
    case ImageMix::AlphaOver: f([](QRgb s, QRgb) { return s; }); break;
    case ImageMix::And: f([](QRgb s, QRgb d) { return s & d; }); break;
    case ImageMix::Or: f([](QRgb s, QRgb d) { return s | d; }); break;
    case ImageMix::Xor: f([](QRgb s, QRgb d) { return s ^ d; }); break;
    case ImageMix::NotSourceOrDestination: f([](QRgb s, QRgb d) { return ~s | d; }); break;
    case ImageMix::SourceAndNotDestination: f([](QRgb s, QRgb d) { return s & ~d; }); break;
    case ImageMix::NotSourceAndNotDestination: f([](QRgb s, QRgb d) { return ~s & ~d; }); break;
    }
}

// The painter's composition for a picture mixed by mix (opacity scaling
// the alpha of AlphaOver).
void setImageMix(QPainter& p, ImageMix mix, double opacity)
{
    switch (mix) {
    case ImageMix::AlphaOver:
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setOpacity(std::clamp(opacity, 0.0, 1.0));
        break;
    case ImageMix::And: p.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case ImageMix::Or: p.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case ImageMix::Xor: p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case ImageMix::NotSourceOrDestination:
        p.setCompositionMode(QPainter::RasterOp_NotSourceOrDestination);
        break;
    case ImageMix::SourceAndNotDestination:
        p.setCompositionMode(QPainter::RasterOp_SourceAndNotDestination);
        break;
    case ImageMix::NotSourceAndNotDestination:
        p.setCompositionMode(QPainter::RasterOp_NotSourceAndNotDestination);
        break;
    }
}

// The picture with each pixel passed through pixel() (ARGB32).
template <class Pixel>
QImage keyedPicture(const QImage& source, Pixel&& pixel)
{
    QImage out(source.size(), QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < source.width(); ++x)
            dst[x] = pixel(src[x]);
    }
    return out;
}

} // namespace

QRect DC::visiblePart(const QRect& device) const
{
    QRect visible = device & QRect(QPoint(0, 0), size_);
    if (clip_)
        visible &= *clip_;
    return visible;
}

void DC::stretchImage(int x1, int y1, int x2, int y2, const QImage& picture,
                      std::optional<COLORREF> transparent)
{
    const QRect r = deviceRect(x1, y1, x2, y2);
    if (r.isEmpty() || picture.isNull())
        return;
    if (recorder_) {
        recorder_->stretchImage(*this, x1, y1, x2, y2, picture, transparent);
        return;
    }
    const QRect visible = visiblePart(r);
    if (visible.isEmpty())
        return;
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb key =
        transparent
            ? (qRgb(GetRValue(*transparent), GetGValue(*transparent), GetBValue(*transparent)) &
               0x00FFFFFFu)
            : 0u;
    const auto keyed = [&](QRgb pixel) {
        const QRgb c = pixel & 0x00FFFFFFu;
        return transparent && c == key ? 0u : (c | 0xFF000000u);
    };
    if (external_ && Impl::drawsFigures(*external_)) {
        placePicture(
            r, visible, transparent ? keyedPicture(source, keyed) : source,
            [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_SourceOver); });
        return;
    }
    if (mixesRowByRow(image())) {
        measureFigure(visible);
        const QRegion near = region_ ? clipNear(visible) : QRegion();
        mixStretched(*image_, region_ ? &near : nullptr, visible, source, r, [&](QRgb s, QRgb d) {
            const QRgb k = keyed(s);
            return k ? k : d;
        });
        return;
    }
    const QImage part = stretchedPart(source, r, visible, QImage::Format_ARGB32, keyed);
    paintOn(
        visible, false,
        [&](QPainter& p) {
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.drawImage(visible.topLeft(), part);
        },
        Reach::Bounds);
}

// A painter that writes figures gets the picture as it is, placed on the
// device rectangle r and cut to visible: the document's size follows the
// picture's pixels, not the resolution it is printed at.
template <class Mode>
void DC::placePicture(const QRect& r, const QRect& visible, const QImage& picture, Mode&& mode)
{
    // A clip path or region is held by the painter and cuts the picture
    // already (the whole picture its bounds, so that a rectangle narrowing
    // the path is set with it); a rectangle set besides would write the
    // clip out again.
    const bool held = path_ || region_;
    drawingInk += std::int64_t{picture.width()} * picture.height();
    paintOn(
        held ? r : visible, false,
        [&](QPainter& p) {
            if (!held)
                p.setClipRect(visible, Qt::IntersectClip);
            mode(p);
            p.drawImage(QRectF(r), picture);
        },
        Reach::Bounds);
}

void DCRecorder::mixImage(const DC& dc, int x1, int y1, int x2, int y2, const QImage& picture,
                          ImageMix, double)
{
    stretchImage(dc, x1, y1, x2, y2, picture.convertToFormat(QImage::Format_RGB32), std::nullopt);
}

void DC::mixImage(int x1, int y1, int x2, int y2, const QImage& picture, ImageMix mix,
                  double opacity)
{
    const QRect r = deviceRect(x1, y1, x2, y2);
    if (r.isEmpty() || picture.isNull())
        return;
    if (recorder_) {
        recorder_->mixImage(*this, x1, y1, x2, y2, picture, mix, opacity);
        return;
    }
    const QRect visible = visiblePart(r);
    if (visible.isEmpty())
        return;
    const bool alpha = mix == ImageMix::AlphaOver;
    const QImage source =
        picture.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const auto setMix = [&](QPainter& p) { setImageMix(p, mix, opacity); };
    if (external_ && Impl::drawsFigures(*external_)) {
        placePicture(r, visible, source, setMix);
        return;
    }
    // A picture without alpha is mixed pixel by pixel (laid over the surface
    // at full opacity: copied onto it).
    if (mixesRowByRow(image()) && (!alpha || (!picture.hasAlphaChannel() && opacity >= 1.0))) {
        measureFigure(visible);
        const QRegion near = region_ ? clipNear(visible) : QRegion();
        withOpaqueMix(mix, [&](auto bits) {
            mixStretched(*image_, region_ ? &near : nullptr, visible, source, r,
                         [&](QRgb s, QRgb d) { return 0xFF000000u | bits(s, d); });
        });
        return;
    }
    const QImage part =
        stretchedPart(source, r, visible, source.format(), [](QRgb pixel) { return pixel; });
    paintOn(
        visible, false,
        [&](QPainter& p) {
            setMix(p);
            p.drawImage(visible.topLeft(), part);
        },
        Reach::Bounds);
}

bool DC::placeTurnedPicture(const QTransform& toDevice, const QImage& picture, ImageMix mix,
                            std::optional<COLORREF> transparent, double opacity)
{
    if (recorder_ || !external_ || !Impl::drawsFigures(*external_))
        return false;
    if (picture.isNull())
        return true;
    // Its box, held within the surface before it becomes whole pixels.
    const QRectF surface(QPointF(-1, -1), QSizeF(size_.width() + 2, size_.height() + 2));
    const QRect box = (toDevice.mapRect(QRectF(picture.rect())) & surface).toAlignedRect();
    const QRect visible = visiblePart(box);
    if (visible.isEmpty())
        return true;
    QImage source;
    if (transparent) {
        const QRgb key =
            qRgb(GetRValue(*transparent), GetGValue(*transparent), GetBValue(*transparent)) &
            0x00FFFFFFu;
        source = keyedPicture(picture.convertToFormat(QImage::Format_RGB32), [&](QRgb pixel) {
            const QRgb c = pixel & 0x00FFFFFFu;
            return c == key ? 0u : (c | 0xFF000000u);
        });
    } else {
        source =
            picture.convertToFormat(mix == ImageMix::AlphaOver ? QImage::Format_ARGB32_Premultiplied
                                                               : QImage::Format_RGB32);
    }
    // As placePicture(): a clip path or region held by the painter cuts it.
    const bool held = path_ || region_;
    drawingInk += std::int64_t{source.width()} * source.height();
    paintOn(
        held ? box : visible, false,
        [&](QPainter& p) {
            if (!held)
                p.setClipRect(visible, Qt::IntersectClip);
            if (transparent)
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            else
                setImageMix(p, mix, opacity);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.setTransform(toDevice, true);
            p.drawImage(QPointF(0, 0), source);
        },
        Reach::Bounds);
    return true;
}

void DC::fillRect(int x1, int y1, int x2, int y2, const Brush& brush)
{
    if (pathClipNarrowed()) {
        // Under a clip path narrowed to a rectangle (a text's): the fill
        // cut to the rectangle, the path left as it is handed on.
        const QRect r = deviceRect(x1, y1, x2, y2) & *clip_;
        if (r.isEmpty())
            return;
        x1 = r.left();
        x2 = r.left() + r.width();
        y1 = yBase_ - r.top();
        y2 = yBase_ - (r.top() + r.height());
    }
    if (recorder_) {
        recorder_->fillRect(*this, x1, y1, x2, y2, brush);
        return;
    }
    const QRect r = deviceRect(x1, y1, x2, y2);
    if (r.isEmpty() || brush.kind == Brush::Kind::Null)
        return;
    if (narrowing_ && fillCutToNarrowing({QPolygonF(QRectF(r))}, brush, false, r, false))
        return;
    paintOn(
        r, false, [&](QPainter& p) { p.fillRect(r, Impl::qbrush(brush)); }, Reach::Bounds);
}

void DC::setPixelV(int x, int y, COLORREF c)
{
    if (recorder_) {
        recorder_->setPixel(*this, x, y, c);
        return;
    }
    const QPoint d = toDevice(x, y);
    measureFigure(QRect(d, QSize(1, 1)));
    if ((clip_ && !clip_->contains(d)) || (region_ && !regionHolds(*region_, d)))
        return;
    if (image_) {
        if (image_->rect().contains(d))
            image_->setPixel(d, 0xFF000000u | qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        return;
    }
    paintOn(
        QRect(d, QSize(1, 1)), false,
        [&](QPainter& p) { p.fillRect(QRect(d, QSize(1, 1)), toQColor(c)); }, Reach::Bounds);
}

COLORREF DC::getPixel(int x, int y) const
{
    const QPoint d = toDevice(x, y);
    if (!image_ || !image_->rect().contains(d))
        return CLR_INVALID;
    if ((clip_ && !clip_->contains(d)) || (region_ && !regionHolds(*region_, d)))
        return CLR_INVALID;
    return fromQRgb(image_->pixel(d));
}

void DC::bitBlt(int x, int y, int w, int h, const DC& src, int sx, int sy)
{
    if (w <= 0 || h <= 0 || !src.image())
        return;
    const QRect dst = deviceRect(x, y, x + w, y + h);
    const QRect from = src.deviceRect(sx, sy, sx + w, sy + h);
    if (recorder_) {
        recorder_->bitBlt(*this, x, y, w, h, src.image()->copy(from));
        return;
    }
    paintOn(
        dst, false,
        [&](QPainter& p) {
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(dst.topLeft(), *src.image(), from);
        },
        Reach::Bounds);
}

} // namespace fw
