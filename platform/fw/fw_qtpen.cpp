#include "platform/fw/fw_dc_impl.h"

#include <QBitmap>

#include <algorithm>

// Colours, mix modes, hatches and dash patterns, and the Qt pens and
// brushes made of the context's pens and brushes.

namespace fw {

QColor toQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF fromQColor(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return RGB(rgb.red(), rgb.green(), rgb.blue());
}

COLORREF fromQRgb(unsigned int argb)
{
    return RGB(qRed(argb), qGreen(argb), qBlue(argb));
}

QPainter::CompositionMode compositionOf(int rop2)
{
    switch (rop2) {
    case R2_BLACK: return QPainter::RasterOp_ClearDestination;
    case R2_NOTMERGEPEN: return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKNOTPEN: return QPainter::RasterOp_NotSourceAndDestination;
    case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
    case R2_MASKPENNOT: return QPainter::RasterOp_SourceAndNotDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTMASKPEN: return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_NOP: return QPainter::CompositionMode_Destination;
    case R2_MERGENOTPEN: return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT: return QPainter::RasterOp_SourceOrNotDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    case R2_WHITE: return QPainter::RasterOp_SetDestination;
    default: return QPainter::CompositionMode_SourceOver; // R2_COPYPEN and unknown codes
    }
}

// The 8 x 8 cell of a hatch style, bit set = hatch line; device space,
// phase at device (0, 0).
bool hatchBit(int style, int x, int y)
{
    const bool hor = (y & 7) == 0;
    const bool ver = (x & 7) == 0;
    const bool fdiag = ((x - y) & 7) == 0; // '\'
    const bool bdiag = ((x + y) & 7) == 7; // '/'
    switch (style) {
    case HS_HORIZONTAL: return hor;
    case HS_VERTICAL: return ver;
    case HS_FDIAGONAL: return fdiag;
    case HS_BDIAGONAL: return bdiag;
    case HS_CROSS: return hor || ver;
    case HS_DIAGCROSS: return fdiag || bdiag;
    default: return false;
    }
}

bool validHatch(int style)
{
    return style >= HS_HORIZONTAL && style <= HS_DIAGCROSS;
}

// The mix of a figure's colour p with the destination d (colour bits only;
// the operations act on every bit alike, whatever the byte order).
std::uint32_t mixPixel(int rop2, std::uint32_t p, std::uint32_t d)
{
    switch (rop2) {
    case R2_BLACK: return 0;
    case R2_NOTMERGEPEN: return ~(p | d);
    case R2_MASKNOTPEN: return ~p & d;
    case R2_NOTCOPYPEN: return ~p;
    case R2_MASKPENNOT: return p & ~d;
    case R2_NOT: return ~d;
    case R2_XORPEN: return p ^ d;
    case R2_NOTMASKPEN: return ~(p & d);
    case R2_MASKPEN: return p & d;
    case R2_NOTXORPEN: return ~(p ^ d);
    case R2_NOP: return d;
    case R2_MERGENOTPEN: return ~p | d;
    case R2_MERGEPENNOT: return p | ~d;
    case R2_MERGEPEN: return p | d;
    case R2_WHITE: return ~0u;
    default: return p; // R2_COPYPEN and unknown codes
    }
}

namespace {

// Dash pattern of a pen style in units of the pen width (geometric pens) or
// pixels (one-pixel cosmetic pens): on, off, on, off, ... Empty for solid
// and other styles.
std::span<const int> dashesOf(int style, bool geometric)
{
    static constexpr int kDash[] = {18, 6}, kDot[] = {3, 3}, kDashDot[] = {9, 6, 3, 6},
                         kDashDotDot[] = {9, 3, 3, 3, 3, 3};
    static constexpr int kDashG[] = {3, 1}, kDotG[] = {1, 1}, kDashDotG[] = {3, 1, 1, 1},
                         kDashDotDotG[] = {3, 1, 1, 1, 1, 1};
    switch (style & PS_STYLE_MASK) {
    case PS_DASH: return geometric ? std::span<const int>(kDashG) : kDash;
    case PS_DOT: return geometric ? std::span<const int>(kDotG) : kDot;
    case PS_DASHDOT: return geometric ? std::span<const int>(kDashDotG) : kDashDot;
    case PS_DASHDOTDOT: return geometric ? std::span<const int>(kDashDotDotG) : kDashDotDot;
    default: return {};
    }
}

} // namespace

// The dash pattern a pen draws with, as dashesOf: a user style's own
// dashes (device pixels), every other pixel for PS_ALTERNATE.
std::span<const int> penDashes(const Pen& pen)
{
    static constexpr int kAlternate[] = {1, 1};
    switch (pen.style & PS_STYLE_MASK) {
    case PS_USERSTYLE: return pen.dashes;
    case PS_ALTERNATE: return kAlternate;
    default: return dashesOf(pen.style, (pen.style & PS_TYPE_MASK) == PS_GEOMETRIC);
    }
}

// The same pattern as Qt takes it, in units of the pen's width (width: the
// width Qt draws with).
QList<qreal> qtDashPattern(const Pen& pen, int width)
{
    QList<qreal> pattern;
    long long period = 0;
    for (int d : penDashes(pen)) {
        period += d;
        pattern.push_back((pen.style & PS_STYLE_MASK) == PS_USERSTYLE ? double(d) / width : d);
    }
    if (period <= 0 || pattern.size() % 2 != 0)
        pattern.clear();
    return pattern;
}

QBrush DC::Impl::qbrush(const Brush& b)
{
    switch (b.kind) {
    case Brush::Kind::Null: return Qt::NoBrush;
    case Brush::Kind::Solid: return QBrush(toQColor(b.colour));
    case Brush::Kind::Hatch: {
        if (!validHatch(b.hatch))
            return Qt::NoBrush;
        QImage cell(8, 8, QImage::Format_Mono);
        cell.setColor(0, qRgb(255, 255, 255)); // 0: gap
        cell.setColor(1, qRgb(0, 0, 0));       // 1: hatch line
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                cell.setPixel(x, y, hatchBit(b.hatch, x, y) ? 1 : 0);
        return QBrush(toQColor(b.colour), QBitmap::fromImage(cell));
    }
    case Brush::Kind::Pattern: {
        if (!b.picture.isNull())
            return QBrush(b.picture);
        QImage cell(8, 8, QImage::Format_RGB32);
        for (int k = 0; k < 64; ++k)
            cell.setPixel(k % 8, 7 - k / 8, 0xFF000000u | (b.cell[k] & 0x00FFFFFFu));
        return QBrush(cell);
    }
    }
    return Qt::NoBrush;
}

void DC::Impl::setupBackground(const DC& dc, QPainter& p)
{
    p.setBackground(QBrush(toQColor(dc.bkColor_)));
    p.setBackgroundMode(dc.bkMode_ == BKMODE_OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    p.setBrushOrigin(0, 0);
}

QPen DC::Impl::qpen(const Pen& pen, double miterLimit)
{
    if (isNull(pen))
        return Qt::NoPen;
    QPen q(toQColor(pen.colour));
    q.setWidth(std::min(widthOf(pen), kMostQtPenWidth));
    q.setMiterLimit(miterLimit);
    if (isGeometric(pen)) {
        switch (pen.style & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE: q.setCapStyle(Qt::SquareCap); break;
        case PS_ENDCAP_FLAT: q.setCapStyle(Qt::FlatCap); break;
        default: q.setCapStyle(Qt::RoundCap); break;
        }
        switch (pen.style & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL: q.setJoinStyle(Qt::BevelJoin); break;
        case PS_JOIN_MITER: q.setJoinStyle(Qt::SvgMiterJoin); break;
        default: q.setJoinStyle(Qt::RoundJoin); break;
        }
        if (const auto pattern = qtDashPattern(pen, widthOf(pen)); !pattern.isEmpty())
            q.setDashPattern(pattern);
        if (isTextured(pen))
            q.setBrush(qbrush(pen.brush));
    } else {
        q.setCapStyle(Qt::SquareCap);
        q.setJoinStyle(Qt::SvgMiterJoin);
    }
    return q;
}

void DC::Impl::strokePath(const DC& dc, QPainter& p, QPen q, const QPainterPath& path)
{
    p.setBrush(Qt::NoBrush);
    const int w = widthOf(dc.pen_);
    if (w <= kMostQtPenWidth || q.style() == Qt::NoPen) {
        p.setPen(q);
        p.drawPath(path);
        return;
    }
    // The same stroke a quarter the size, drawn four times larger; a
    // texture keeps its pixels.
    const QTransform quarter = QTransform::fromScale(1.0 / kWideScale, 1.0 / kWideScale);
    q.setWidthF(w / kWideScale);
    if (q.brush().style() == Qt::TexturePattern) {
        QBrush texture = q.brush();
        texture.setTransform(quarter);
        q.setBrush(texture);
    }
    p.save();
    p.scale(kWideScale, kWideScale);
    p.setPen(q);
    p.drawPath(quarter.map(path));
    p.restore();
}

QPen DC::Impl::qpenOn(const DC& dc)
{
    QPen q = qpen(dc.pen_, dc.miterLimit_);
    if (isTextured(dc.pen_) && dc.pen_.brush.kind == Brush::Kind::Hatch &&
        dc.bkMode_ == BKMODE_OPAQUE && validHatch(dc.pen_.brush.hatch)) {
        QImage cell(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                cell.setPixel(x, y,
                              toQColor(hatchBit(dc.pen_.brush.hatch, x, y) ? dc.pen_.brush.colour
                                                                           : dc.bkColor_)
                                  .rgb());
        q.setBrush(QBrush(cell));
    }
    return q;
}

} // namespace fw
