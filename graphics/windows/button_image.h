// Placement and transparency of the picture on a drawn push button.
//
// A button of W x H pixels shows its picture in the image area
// (mx, my, W - mx, H - my). The margins start at the base margin; when the
// picture is stretched and the margins follow the form, they become the
// inset of the largest rectangle inside the ellipse, or the corner inset of
// the rounded rectangle, plus (base margin - 2). A stretched picture fills
// the image area without keeping its proportions; otherwise it keeps its
// size, is centred, and when larger than the area shows its middle part.
#pragma once

#include "graphics/windows/outline.h"

#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <QSize>

namespace gwin {

struct ImageMargins {
    int mx = 0;
    int my = 0;
};

struct ImagePlacement {
    QRect target; // in the button's pixels
    QRect source; // in the picture's pixels
};

// Margins of the image area of a W x H button whose stored form is kind
// with the corner size corner.
ImageMargins imageMargins(OutlineKind kind, int corner, QSize button, int baseMargin, bool stretch,
                          bool formMargin);

// Where a picture of the given size lands on the button, and which part of
// it is shown. An empty target means nothing is drawn.
ImagePlacement placeImage(OutlineKind kind, int corner, QSize button, QSize picture, int baseMargin,
                          bool stretch, bool formMargin);

// The margins of the caption of a multi-line button: the largest rectangle
// inside the ellipse, or the corner inset of the rounded rectangle, plus one
// pixel; 2 and 2 for a rectangle.
ImageMargins captionMargins(OutlineKind kind, int corner, QSize button);

struct CaptionPlacement {
    QRect rect;    // in the button's pixels
    int flags = 0; // Qt alignment and wrapping flags for QPainter::drawText
};

// Where a push button's caption is drawn: centred across the button between
// margins of 2 and 2, or, on a multi-line button, between the caption
// margins and word-wrapped; centred in height on the height of the text; one
// pixel right and down while the button is pressed.
CaptionPlacement placeCaption(const QFontMetrics& metrics, const QString& caption, OutlineKind kind,
                              int corner, QSize button, bool multiLine, bool pressed);

// A copy of the bitmap in which every pixel of the colour of its top-left
// pixel is transparent. A null image stays null.
QImage transparentByCorner(const QImage& bitmap);

} // namespace gwin
