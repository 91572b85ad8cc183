/*
 * Computes where a drawn push button puts its picture and caption, and makes a picture's key
 * colour transparent. ellipseInset and roundRectInsets give the form-following insets.
 * curvedMargins turns these into whole-pixel margins, which imageMargins and captionMargins pick
 * between. placeImage and placeCaption then build rectangles from those margins.
 */
#include "graphics/windows/button_image.h"

#include <algorithm>
#include <cmath>

namespace gwin {

namespace {

constexpr double kSqrt2 = 1.4142135623730951;

// The inset of the largest rectangle inside an ellipse of this diameter.
double ellipseInset(double diameter)
{
    // A square inside a circle of diameter D has side D / sqrt 2. For example, D 100 gives a side
    // of about 70.71 and an inset of about 14.64.
    return (diameter - diameter / kSqrt2) / 2.0;
}

// Corner insets of a rounded rectangle of size w x h and corner c. The ratio
// f stretches the corner's circle to the proportions of the button.
void roundRectInsets(double w, double h, double c, double& ix, double& iy)
{
    // For example, w 100, h 40 and c 20 give f 0.8. Then ix = ellipseInset(25), about 3.66, and iy
    // = ellipseInset(16), about 2.34.
    double f = 1.0;
    if (w > c)
        f = (w - c) / w;
    else if (h > c)
        f = h / (h - c);
    ix = ellipseInset(c / f);
    iy = ellipseInset(c * f);
}

ImageMargins curvedMargins(OutlineKind kind, int corner, QSize button, double base)
{
    const double w = button.width();
    const double h = button.height();
    double ix = 0.0;
    double iy = 0.0;
    if (kind == OutlineKind::Ellipse) {
        ix = ellipseInset(w);
        iy = ellipseInset(h);
    } else if (kind == OutlineKind::RoundRect) {
        roundRectInsets(w, h, corner, ix, iy);
    } else {
        // Any other form, such as a rectangle, gets zero margins here.
        return {};
    }
    return {wholePixels(base + ix), wholePixels(base + iy)};
}

} // namespace

ImageMargins imageMargins(OutlineKind kind, int corner, QSize button, int baseMargin, bool stretch,
                          bool formMargin)
{
    // Form-following margins apply only to stretched pictures on curved outlines, and they start
    // from baseMargin - 2.
    if (stretch && formMargin && kind != OutlineKind::Rectangle)
        return curvedMargins(kind, corner, button, baseMargin - 2);
    return {baseMargin, baseMargin};
}

ImagePlacement placeImage(OutlineKind kind, int corner, QSize button, QSize picture, int baseMargin,
                          bool stretch, bool formMargin)
{
    const ImageMargins m = imageMargins(kind, corner, button, baseMargin, stretch, formMargin);
    const int wa = std::max(0, button.width() - 2 * m.mx);
    const int ha = std::max(0, button.height() - 2 * m.my);
    const int bw = picture.width();
    const int bh = picture.height();
    // An empty image area or picture gives an empty placement, which means nothing is drawn.
    if (wa == 0 || ha == 0 || bw <= 0 || bh <= 0)
        return {};
    if (stretch)
        return {QRect(m.mx, m.my, wa, ha), QRect(0, 0, bw, bh)};
    // ox is negative when the picture is wider than the area; the source then starts at -ox. For
    // example, wa 40 and bw 60 give ox -10, a 40-pixel target at mx, and source x 10.
    const int ox = wholePixels((wa - bw) / 2.0);
    const int oy = wholePixels((ha - bh) / 2.0);
    const int w = std::min(wa, bw);
    const int h = std::min(ha, bh);
    return {QRect(m.mx + std::max(ox, 0), m.my + std::max(oy, 0), w, h),
            QRect(std::max(-ox, 0), std::max(-oy, 0), w, h)};
}

ImageMargins captionMargins(OutlineKind kind, int corner, QSize button)
{
    if (kind == OutlineKind::Rectangle)
        return {2, 2};
    return curvedMargins(kind, corner, button, 1.0);
}

CaptionPlacement placeCaption(const QFontMetrics& metrics, const QString& caption, OutlineKind kind,
                              int corner, QSize button, bool multiLine, bool pressed)
{
    ImageMargins m{2, 2};
    if (multiLine)
        m = captionMargins(kind, corner, button);
    int flags = Qt::AlignHCenter | Qt::AlignVCenter;
    if (multiLine)
        flags |= Qt::TextWordWrap;
    const int w = button.width(), h = button.height();
    const int textWidth = std::max(0, w - 2 * m.mx);
    int textHeight = metrics.height();
    if (multiLine)
        textHeight = metrics
                         .boundingRect(QRect(0, 0, textWidth, std::max(1, h - 2 * m.my)),
                                       Qt::AlignHCenter | Qt::TextWordWrap, caption)
                         .height();
    // For example, h 30 and textHeight 15 give top = 15 - floor(7.5) = 8.
    const int top = wholePixels(h / 2.0 - std::floor(textHeight / 2.0));
    QRect rect(m.mx, top, textWidth, textHeight);
    if (pressed)
        rect.translate(1, 1);
    return {rect, flags};
}

QImage transparentByCorner(const QImage& bitmap)
{
    if (bitmap.isNull())
        return {};
    QImage out = bitmap.convertToFormat(QImage::Format_ARGB32);
    // Alpha is forced to opaque on both sides of the comparison, so only the colour decides. Each
    // match becomes 0, which is fully transparent.
    const QRgb key = out.pixel(0, 0) | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0;
        }
    }
    return out;
}

} // namespace gwin
