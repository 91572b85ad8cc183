#include "graphics/windows/outline.h"

#include "graphics/gmath.h"

#include <QBitmap>
#include <QImage>

namespace gwin {

QRegion outlineRegion(OutlineKind kind, OutlineBox box, int corner)
{
    if (kind == OutlineKind::Rectangle) {
        if (box.right <= box.left || box.bottom <= box.top)
            return {};
        return QRegion(box.left, box.top, box.right - box.left, box.bottom - box.top);
    }
    // A curved region holds the pixels of the same shape drawn, outline and
    // inside, in the box one pixel smaller on the right and at the bottom.
    const OutlineBox drawn{box.left, box.top, box.right - 1, box.bottom - 1};
    const int w = drawn.right - drawn.left;
    const int h = drawn.bottom - drawn.top;
    if (w <= 0 || h <= 0)
        return {};
    QImage mask(w, h, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.translate(-drawn.left, -drawn.top);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::black);
        drawOutline(p, kind, drawn, corner);
    }
    QRegion region(QBitmap::fromImage(mask.createAlphaMask()));
    region.translate(drawn.left, drawn.top);
    return region;
}

void drawOutline(QPainter& painter, OutlineKind kind, OutlineBox box, int corner)
{
    if (box.right <= box.left || box.bottom <= box.top)
        return;
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Qt's aliased outlines cover their geometric box and one more column
    // and row; the box is made one smaller so the shape ends at right-1 and
    // bottom-1.
    const QRectF q(box.left, box.top, box.right - box.left - 1, box.bottom - box.top - 1);
    switch (kind) {
    case OutlineKind::Ellipse: painter.drawEllipse(q); break;
    case OutlineKind::RoundRect:
        if (corner > 0)
            painter.drawRoundedRect(q, corner / 2.0, corner / 2.0, Qt::AbsoluteSize);
        else
            painter.drawRect(q);
        break;
    case OutlineKind::Rectangle: painter.drawRect(q); break;
    }
}

QPen alternatePen(const QColor& colour)
{
    QPen pen(colour);
    pen.setWidth(1);
    pen.setCosmetic(true);
    pen.setDashPattern({1.0, 1.0});
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

int wholePixels(double value)
{
    return whole(value);
}

} // namespace gwin
