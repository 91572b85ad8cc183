/*
 * Draws ellipses, ellipse parts (arc, pie or chord) and rounded rectangles. Each DRAW computes its
 * device box once and asks fillDecision whether to fill. A filled request that is refused resets
 * the shape's fill flag. It then draws in every pass with figure tools selected. Ellipses apply
 * the anchor to the device box; the rounded rectangle applies it to its world coordinates before
 * converting.
 */
#include "graphics/shapes/shape_ellipse.h"

#include <cmath>
#include <numbers>

namespace {

// The device box of an ellipse: lower-left corner (x, y) and size (w, h),
// the reference point moved by the anchor code.
struct Box {
    int x, y, w, h;
};

// Each radius is scaled by its own axis, and the size is twice the device radius, so w and h are
// always even. The anchor code moves the reference point in device units, using that box size.
template <class State>
Box ellipseBox(const State& g, double fx, double fy, double radiusX, double radiusY, int anchor)
{
    const int rX = g.deviceW(radiusX), rY = g.deviceH(radiusY);
    const int w = 2 * rX, h = 2 * rY;
    double X = g.deviceX(fx), Y = g.deviceY(fy);
    if (anchor > 0)
        g.GETORIGINPOINT(X, Y, w, h, anchor);
    return {whole(X), whole(Y), w, h};
}

// The radial point of a bearing, 1000 units from the centre.
QPoint radialPoint(double cx, double cy, double degrees)
{
    // sin gives x and cos gives y, so 0 degrees points up (y-up) and 90 points right. At 90
    // degrees the point is (cx + 1000, cy); at 180 it is (cx, cy - 1000). The offset is made whole
    // before it is added, then the sum is made whole.
    const double a = degrees * std::numbers::pi / 180.0;
    return {whole(cx + whole(1000.0 * std::sin(a))), whole(cy + whole(1000.0 * std::cos(a)))};
}

} // namespace

OBJECTELLIPSE::OBJECTELLIPSE(GRAPHICS& context, double x, double y, double radiusX, double radiusY,
                             int filled, int anchor)
    : OBJECTSHAPE(context), FX_(x), FY_(y), FRADIUSX_(radiusX), FRADIUSY_(radiusY),
      NFILLED_(static_cast<std::uint32_t>(filled)), NANCHOR_(static_cast<std::uint32_t>(anchor))
{}

void OBJECTELLIPSE::DRAW()
{
    const GraphicsState& g = state();
    const Box b = ellipseBox(g, FX_, FY_, FRADIUSX_, FRADIUSY_, static_cast<int>(NANCHOR_));
    const Fill fill = fillDecision(NFILLED_ == 1);
    if (NFILLED_ == 1 && !fill.filled)
        NFILLED_ = 0;
    forEachPass([&](fw::DC& dc) {
        selectFigureTools(dc, fill);
        dc.ellipse(b.x, b.y, b.x + b.w, b.y + b.h);
    });
}

OBJECTELLIPSEPART::OBJECTELLIPSEPART(GRAPHICS& context, double x, double y, double radiusX,
                                     double radiusY, double angle1, double angle2, int kind,
                                     int filled, int anchor)
    : OBJECTSHAPE(context), FX_(x), FY_(y), FRADIUSX_(radiusX), FRADIUSY_(radiusY),
      FANGLE1_(angle1), FANGLE2_(angle2), NKIND_(static_cast<std::uint16_t>(kind)),
      NFILLED_(static_cast<std::uint16_t>(filled)), NANCHOR_(static_cast<std::uint16_t>(anchor))
{}

void OBJECTELLIPSEPART::DRAW()
{
    const GraphicsState& g = state();
    const Box b = ellipseBox(g, FX_, FY_, FRADIUSX_, FRADIUSY_, NANCHOR_);
    // Because w and h are even, the centre is a whole device point.
    const double cx = b.x + b.w / 2.0, cy = b.y + b.h / 2.0;
    const QPoint p1 = radialPoint(cx, cy, FANGLE1_);
    const QPoint p2 = radialPoint(cx, cy, FANGLE2_);
    const Fill fill = fillDecision(NFILLED_ == 1);
    // A refused fill downgrades the shape to an outline, which also persists for later draws.
    if (NFILLED_ == 1 && !fill.filled)
        NFILLED_ = 0;
    forEachPass([&](fw::DC& dc) {
        selectFigureTools(dc, fill);
        // Counter-clockwise from the direction of angle 2 back to angle 1.
        switch (NKIND_) {
        // The arc, pie and chord receive p2 as the start radial and p1 as the end radial. NKIND_ 1
        // and any unlisted value fall to the chord.
        case 0: dc.arc(b.x, b.y, b.x + b.w, b.y + b.h, p2.x(), p2.y(), p1.x(), p1.y()); break;
        case 2: dc.pie(b.x, b.y, b.x + b.w, b.y + b.h, p2.x(), p2.y(), p1.x(), p1.y()); break;
        default: dc.chord(b.x, b.y, b.x + b.w, b.y + b.h, p2.x(), p2.y(), p1.x(), p1.y()); break;
        }
    });
}

OBJECTRECTANGLEROUNDED::OBJECTRECTANGLEROUNDED(GRAPHICS& context, double x, double y, double width,
                                               double height, double cornerWidth,
                                               double cornerHeight, int filled, int anchor)
    : OBJECTSHAPE(context), FX_(x), FY_(y), FWIDTH_(width), FHEIGHT_(height),
      FCORNERWIDTH_(cornerWidth), FCORNERHEIGHT_(cornerHeight),
      NFILLED_(static_cast<std::uint16_t>(filled)), NANCHOR_(static_cast<std::uint16_t>(anchor))
{}

void OBJECTRECTANGLEROUNDED::DRAW()
{
    const GraphicsState& g = state();
    // The anchor moves FX_ and FY_ themselves, in world units and before conversion, unlike the
    // ellipse, which moves its device box.
    if (NANCHOR_ > 0)
        g.GETORIGINPOINT(FX_, FY_, FWIDTH_, FHEIGHT_, NANCHOR_);
    const int X = g.deviceX(FX_), Y = g.deviceY(FY_);
    const int w = g.deviceW(FWIDTH_), h = g.deviceH(FHEIGHT_);
    const int cw = g.deviceW(FCORNERWIDTH_), ch = g.deviceH(FCORNERHEIGHT_);
    const Fill fill = fillDecision(NFILLED_ == 1);
    if (NFILLED_ == 1 && !fill.filled)
        NFILLED_ = 0;
    forEachPass([&](fw::DC& dc) {
        selectFigureTools(dc, fill);
        // With X 10, Y 20, w 30 and h 15, the box is (10, 19) to (41, 35): one row below the
        // reference point and one column past its right side.
        dc.roundRect(X, Y - 1, X + w + 1, Y + h, cw, ch);
    });
}
