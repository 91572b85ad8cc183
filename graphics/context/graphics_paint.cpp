// Paint operations whose shapes are lines, rectangles, polygons and canvases.
#include "graphics/context/graphics.h"

#include "graphics/shapes/shape_canvas.h"
#include "graphics/shapes/shape_lines.h"
#include "graphics/shapes/shape_rectangle.h"

GRAPHICS& GRAPHICS::PAINTLINE(double x1, double y1, double x2, double y2)
{
    OBJECTLINE shape(*this, x1, y1, x2, y2);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTLINEGROUP(const POINTARRAY& aPoints, double nOffsetX, double nOffsetY)
{
    OBJECTLINIENGROUP shape(*this, aPoints, nOffsetX, nOffsetY);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTPOINTGROUP(const POINTARRAY& aPoints, double nOffsetX, double nOffsetY)
{
    OBJECTPOINTGROUP shape(*this, aPoints, nOffsetX, nOffsetY);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTRECTANGLE(double x, double y, double nWidth, double nHeight, int nFill,
                                   int nAnchor)
{
    // The last argument tells the rectangle how to read its four numbers: 0 for position plus
    // width and height, and 1 in PAINTRECTANGLEALIGNED for two corners.
    OBJECTRECTANGLE shape(*this, x, y, nWidth, nHeight, nFill, nAnchor, 0);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTRECTANGLEALIGNED(double x1, double y1, double x2, double y2, int nFill,
                                          int nAnchor)
{
    OBJECTRECTANGLE shape(*this, x1, y1, x2, y2, nFill, nAnchor, 1);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTPOLYGON(const POINTARRAY& aPoints, int nFill)
{
    OBJECTPOLYGON shape(*this, aPoints, nFill);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTERASECANVAS()
{
    OBJECTERASECANVAS shape(*this);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTGRADIENTCANVAS(std::optional<double> fIntensity, int nStyle)
{
    OBJECTGRADIENTCANVAS shape(*this, fIntensity, nStyle);
    // The shape's own intensity field is passed by reference so drawRamp can override it before
    // the draw.
    return drawRamp(shape, shape.FINTENSITY_);
}

GRAPHICS& GRAPHICS::drawRamp(OBJECTSHAPE& shape, double& intensity)
{
    // Saved so the background is restored after the draw even when the black-and-white branch
    // changes it. The overridden intensity belongs to the shape and is not restored.
    const COLORREF background = state_.NBACKGRCOLOR_;
    if (state_.LBLACKWHITE_) {
        intensity = 5.0;
        // In black-and-white mode the ramp is drawn with intensity 5 on a white background.
        state_.NBACKGRCOLOR_ = fw::RGB(255, 255, 255);
    }
    drawShape(shape);
    state_.NBACKGRCOLOR_ = background;
    return *this;
}
