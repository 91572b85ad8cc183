/*
 * Draws one axis-parallel rectangle. DRAW turns the stored numbers into two world corners, lets
 * the context's GETORIGINPOINT shift them by the anchor code, maps both corners to device pixels
 * and then draws in each pass of forEachPass. Corners that land on the same device pixel give a
 * single pixel in the line colour; otherwise fillDecision settles the filling and
 * selectFigureTools sets the tools.
 */
#include "graphics/shapes/shape_rectangle.h"

#include <algorithm>

OBJECTRECTANGLE::OBJECTRECTANGLE(GRAPHICS& context, double x, double y, double width, double height,
                                 int fill, int anchor, int corners)
    : OBJECTSHAPE(context), FX_(x), FY_(y), FWIDTH_(width), FHEIGHT_(height),
      WFILL_(static_cast<std::uint16_t>(fill)), WANCHOR_(static_cast<std::uint16_t>(anchor)),
      WCORNERS_(static_cast<std::uint16_t>(corners))
{}

void OBJECTRECTANGLE::DRAW()
{
    const GraphicsState& g = state();
    double x1, y1, x2, y2;
    // In corner mode the two points are sorted. For example, (5, 2) and (1, 8) give x1 1, y1 2, x2
    // 5, y2 8, so the size passed to the anchor shift is never negative.
    if (WCORNERS_ == 1) {
        x1 = std::min(FX_, FWIDTH_);
        y1 = std::min(FY_, FHEIGHT_);
        x2 = std::max(FX_, FWIDTH_);
        y2 = std::max(FY_, FHEIGHT_);
        if (WANCHOR_ > 0) {
            const double w = x2 - x1, h = y2 - y1;
            // Only the reference corner is moved, so the far corner is rebuilt from the saved size
            // and the extent is kept.
            g.GETORIGINPOINT(x1, y1, w, h, WANCHOR_);
            x2 = x1 + w;
            y2 = y1 + h;
        }
    } else {
        x1 = FX_;
        y1 = FY_;
        const double w = FWIDTH_, h = FHEIGHT_;
        // No sorting here: a negative width leaves x2 left of x1.
        if (WANCHOR_ > 0)
            g.GETORIGINPOINT(x1, y1, w, h, WANCHOR_);
        x2 = x1 + w;
        y2 = y1 + h;
    }
    const int X1 = g.deviceX(x1), Y1 = g.deviceY(y1);
    const int X2 = g.deviceX(x2), Y2 = g.deviceY(y2);

    if (X1 == X2 && Y1 == Y2) {
        forEachPass([&](fw::DC& dc) {
            dc.setROP2(g.NRASTERMODE_);
            dc.setPixelV(X1, Y1, g.NLINECOLOR_);
        });
        return;
    }
    const Fill fill = fillDecision(WFILL_ == 1);
    // A fill request the decision refuses is cleared in the member itself, so later DRAW calls
    // pass false and draw only the outline.
    if (WFILL_ == 1 && !fill.filled)
        WFILL_ = 0;
    forEachPass([&](fw::DC& dc) {
        selectFigureTools(dc, fill);
        // Widening by one pixel at X2 and below Y1 makes both corner columns and rows part of the
        // figure.
        dc.rectangle(X1, Y1 - 1, X2 + 1, Y2);
    });
}
