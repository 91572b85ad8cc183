/*
 * Works out one rectangle's world corners in either mode, applies the anchor, and converts the
 * corners to device pixels. It then draws a single pixel or the outlined or filled figure on every
 * pass.
 */
#include "graphics/shape_rectangle.h"

#include <algorithm>

OBJECTRECTANGLE::OBJECTRECTANGLE(GRAPHICS& context, double x, double y, double width, double height,
                                 int fill, int anchor, int corners)
    : OBJECTSHAPE(context), _FX(x), _FY(y), _FWIDTH(width), _FHEIGHT(height),
      _WFILL(static_cast<std::uint16_t>(fill)), _WANCHOR(static_cast<std::uint16_t>(anchor)),
      _WCORNERS(static_cast<std::uint16_t>(corners))
{}

void OBJECTRECTANGLE::DRAW()
{
    const GRAPHICS& g = *_OCONTEXT;
    double x1, y1, x2, y2;
    if (_WCORNERS == 1) {
        // In corner mode the corners are sorted so that (x1, y1) is the lower one. Example:
        // corners (5, 2) and (1, 4) give x1 = 1, y1 = 2, w = 4, h = 2, and the anchor then moves
        // that point.
        x1 = std::min(_FX, _FWIDTH);
        y1 = std::min(_FY, _FHEIGHT);
        x2 = std::max(_FX, _FWIDTH);
        y2 = std::max(_FY, _FHEIGHT);
        if (_WANCHOR > 0) {
            const double w = x2 - x1, h = y2 - y1;
            g.GETORIGINPOINT(x1, y1, w, h, _WANCHOR);
            x2 = x1 + w;
            y2 = y1 + h;
        }
    } else {
        x1 = _FX;
        y1 = _FY;
        const double w = _FWIDTH, h = _FHEIGHT;
        if (_WANCHOR > 0)
            g.GETORIGINPOINT(x1, y1, w, h, _WANCHOR);
        x2 = x1 + w;
        y2 = y1 + h;
    }
    const int X1 = g.deviceX(x1), Y1 = g.deviceY(y1);
    const int X2 = g.deviceX(x2), Y2 = g.deviceY(y2);

    if (X1 == X2 && Y1 == Y2) {
        forEachPass([&](fw::DC& dc) {
            dc.setROP2(g._NRASTERMODE);
            dc.setPixelV(X1, Y1, g._NLINECOLOR);
        });
        return;
    }
    const Fill fill = fillDecision(_WFILL == 1);
    // When a fill was asked for but fillDecision declines, _WFILL is set to 0, so later draws of
    // this shape ask for no fill.
    if (_WFILL == 1 && !fill.filled)
        _WFILL = 0;
    forEachPass([&](fw::DC& dc) {
        selectFigureTools(dc, fill);
        dc.rectangle(X1, Y1 - 1, X2 + 1, Y2);
    });
}
