/*
 * Paints the three message pictures with QPainter onto a white RGB32 canvas and passes each result
 * to the QImage base of its class. blankPicture gives the common canvas. drawDevil paints the
 * error figure. drawHand paints both hand pictures, choosing the pose by thumbUp and tinting it
 * with the given skin colour.
 */
#include "ui/msgpictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// All coordinates below are fixed numbers laid out for this size and do not scale when it changes.
constexpr int kSide = 64;

QImage blankPicture()
{
    // RGB32 has no alpha channel, so the white fill is what antialiased edges blend into.
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QImage drawDevil()
{
    // Later shapes cover earlier ones. For example, the head ellipse (y 10..36) is painted after
    // the body (top at y 34), so the head overlaps the body's top two pixels.
    QImage image = blankPicture();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor red(200, 30, 30);
    const QColor dark(90, 10, 10);
    // Trident on the right: shaft and three prongs.
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.drawLine(52, 12, 52, 60);
    p.drawLine(46, 6, 46, 14);
    p.drawLine(58, 6, 58, 14);
    p.drawLine(52, 4, 52, 12);
    p.drawLine(46, 14, 58, 14);
    // Body.
    p.setPen(QPen(dark, 1));
    p.setBrush(red);
    p.drawRoundedRect(QRectF(16, 34, 24, 22), 6, 6);
    // Arm holding the trident.
    p.drawRoundedRect(QRectF(36, 38, 16, 5), 2, 2);
    // Legs and tail.
    p.drawRect(QRectF(19, 54, 6, 8));
    p.drawRect(QRectF(31, 54, 6, 8));
    QPainterPath tail;
    tail.moveTo(16, 50);
    tail.cubicTo(4, 52, 4, 40, 8, 36);
    // With no brush, the open tail curve is only stroked; a brush would fill the area between the
    // curve and its chord.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(red, 2));
    p.drawPath(tail);
    // The red brush comes back for the triangular tail tip, which sits just above the curve's end
    // at (8, 36).
    p.setBrush(red);
    p.drawPolygon(QPolygonF({QPointF(8, 32), QPointF(5, 38), QPointF(11, 37)}));
    // Head with horns.
    p.setPen(QPen(dark, 1));
    p.drawEllipse(QRectF(14, 10, 28, 26));
    p.drawPolygon(QPolygonF({QPointF(16, 16), QPointF(12, 2), QPointF(22, 12)}));
    p.drawPolygon(QPolygonF({QPointF(40, 16), QPointF(44, 2), QPointF(34, 12)}));
    // Eyes and grin.
    p.setBrush(Qt::yellow);
    p.drawEllipse(QRectF(20, 18, 6, 5));
    p.drawEllipse(QRectF(30, 18, 6, 5));
    p.setPen(QPen(dark, 2));
    p.setBrush(Qt::NoBrush);
    // drawArc takes angles in sixteenths of a degree: it starts at 200° and sweeps 140° to 340°,
    // the lower part of the ellipse, which gives the grin.
    p.drawArc(QRectF(20, 20, 16, 10), 200 * 16, 140 * 16);
    return image;
}

// A hand: palm block with four folded fingers and a thumb or index finger.
QImage drawHand(const QColor& skin, bool thumbUp)
{
    QImage image = blankPicture();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // darker(170) divides the skin colour's brightness by 1.7 for the outline.
    const QColor outline = skin.darker(170);
    p.setPen(QPen(outline, 1.5));
    p.setBrush(skin);
    if (thumbUp) {
        // Sleeve cuff on the left, fist, thumb pointing up.
        p.setBrush(QColor(60, 90, 160));
        p.drawRect(QRectF(6, 30, 10, 28));
        p.setBrush(skin);
        p.drawRoundedRect(QRectF(16, 30, 30, 28), 6, 6);
        // The four folded fingers stack 7 px apart at y 31, 38, 45 and 52; the last one ends at
        // 59, one pixel below the fist's bottom at 58.
        for (int i = 0; i < 4; ++i)
            p.drawRoundedRect(QRectF(40, 31 + i * 7, 14, 7), 3, 3);
        // The thumb is drawn last so it lies over the fist, which it overlaps from y 30 to 34.
        p.drawRoundedRect(QRectF(20, 6, 11, 28), 5, 5);
    } else {
        // Cuff at the bottom, palm, raised index finger.
        p.setBrush(QColor(60, 90, 160));
        p.drawRect(QRectF(20, 54, 24, 8));
        p.setBrush(skin);
        p.drawRoundedRect(QRectF(18, 30, 28, 26), 6, 6);
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF(30 + i * 0, 30 + i * 7, 20, 7), 3, 3);
        p.drawRoundedRect(QRectF(20, 4, 10, 32), 5, 5);
        p.drawRoundedRect(QRectF(10, 36, 12, 8), 4, 4);
    }
    return image;
}

} // namespace

BMPFEHLER::BMPFEHLER() : QImage(drawDevil()) {}

BMPERFOLG::BMPERFOLG() : QImage(drawHand(QColor(245, 150, 40), true)) {}

BMPHINWEIS::BMPHINWEIS() : QImage(drawHand(QColor(250, 235, 150), false)) {}
