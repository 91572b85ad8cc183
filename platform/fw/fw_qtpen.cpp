/*
 * Turns the context's pens and brushes into Qt pens and brushes. qbrush() builds a hatch brush
 * from an 8 x 8 mono cell drawn by hatchBit(), and a pattern brush from its picture or from a
 * 64-entry cell. qpen() maps the cap, join and dash bits and clamps the width to kMostQtPenWidth.
 * strokePath() draws wider pens at a reduced scale so that they keep their full width. qpenOn()
 * swaps a hatch texture for a full-colour cell when the background is opaque, and
 * setupBackground() fixes the brush origin that hatchBit()'s phase assumes.
 */
#include "platform/fw/fw_dc_impl.h"

#include <QBitmap>

#include <algorithm>

// The Qt pens and brushes made of the context's pens and brushes: hatch
// cells, pattern cells and pictures, caps, joins and dashes, pens wider
// than Qt takes, the background a painter fills gaps with.

namespace fw {

// The 8 x 8 cell of a hatch style, bit set = hatch line; device space,
// phase at device (0, 0).
bool hatchBit(int style, int x, int y)
{
    // Masking with 7 keeps the phase right for negative coordinates as well: x = -8 gives 0, so
    // that column lies on a vertical line, just as x = 8 does.
    const bool hor = (y & 7) == 0;
    const bool ver = (x & 7) == 0;
    // For example, (3, 3) lies on '\' because 3 - 3 masks to 0, and (3, 4) lies on '/' because 3 +
    // 4 = 7.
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

QBrush DC::Impl::qbrush(const Brush& b)
{
    switch (b.kind) {
    case Brush::Kind::Null: return Qt::NoBrush;
    case Brush::Kind::Solid: return QBrush(toQColor(b.colour));
    case Brush::Kind::Hatch: {
        if (!validHatch(b.hatch))
            return Qt::NoBrush;
        QImage cell(8, 8, QImage::Format_Mono);
        // The colour table is set before any pixel is written, so that index 1 marks the bits the
        // brush paints in b.colour and index 0 marks the gaps.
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
    // A brush origin of (0, 0) puts a hatch's phase at device (0, 0), as hatchBit() expects.
    p.setBrushOrigin(0, 0);
}

QPen DC::Impl::qpen(const Pen& pen, double miterLimit)
{
    if (isNull(pen))
        return Qt::NoPen;
    QPen q(toQColor(pen.colour));
    // Widths above kMostQtPenWidth are clamped here. strokePath() draws them at their real width
    // through a scale.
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
        // A non-geometric pen always gets square caps and miter joins, whatever its style bits
        // say.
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
    // A width of w / kWideScale under a kWideScale scale comes out at w device pixels. The quarter
    // transform on the texture undoes the scale, so the texture's pixels stay device-sized.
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
    // With an opaque background, the hatch is rebuilt as an RGB32 cell, its gaps in dc.bkColor_,
    // so the texture itself carries the background colour.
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
