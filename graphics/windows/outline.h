// Outlines of the drawn controls, with the pixel coverage of the classic
// device-context calls their drawing is described in.
//
// All rectangles are given as (left, top, right, bottom) in the control's
// pixels, y downwards, right and bottom exclusive:
// - a shape drawn with a 1-pixel pen covers the columns left .. right-1 and
//   the rows top .. bottom-1, whatever its kind;
// - a rectangular region covers the same pixels; a curved region (ellipse,
//   rounded rectangle) one column and one row less, so that a curved region
//   made of (0, 0, W+1, H+1) covers exactly the shape drawn in a W x H
//   control;
// - a wider pen is centred on the outline and cut by the clip.
#pragma once

#include <QPainter>
#include <QRegion>

namespace gwin {

// Outline kinds, numbered as the drawn buttons store their form.
enum class OutlineKind { RoundRect = 0, Ellipse = 1, Rectangle = 5 };

struct OutlineBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The region a window region or clip of the kind covers; corner is the
// width and height of the ellipse that rounds each corner (RoundRect only;
// 0 or less gives square corners).
QRegion outlineRegion(OutlineKind kind, OutlineBox box, int corner);

// Draws the outline with the painter's pen and fills its inside with the
// painter's brush, antialiasing off.
void drawOutline(QPainter& painter, OutlineKind kind, OutlineBox box, int corner);

// A 1-pixel pen that sets every other pixel of the outline.
QPen alternatePen(const QColor& colour);

// The conversion of a fractional pixel value to whole pixels used by every
// drawn control: the nearest integer, halves away from zero.
int wholePixels(double value);

} // namespace gwin
