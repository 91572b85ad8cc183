// Paint operations of the curved figures, curves, markers and ring text.
#include "graphics/context/graphics.h"

#include "graphics/shapes/shape_curves.h"
#include "graphics/shapes/shape_ellipse.h"
#include "graphics/shapes/shape_marker.h"
#include "graphics/shapes/shape_stringring.h"

// Each figure is a stack object that exists only for the drawShape call. Its parameters are fixed
// at construction, so the state it reads is the state at the time of the call.
GRAPHICS& GRAPHICS::PAINTELLIPSE(double x, double y, double rX, double rY, int nFill, int nAnchor)
{
    OBJECTELLIPSE shape(*this, x, y, rX, rY, nFill, nAnchor);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTELLIPSECURVE(double x, double y, double rX, double rY, double fAngle1,
                                      double fAngle2, int nAnchor)
{
    // The ninth argument selects the part of the ellipse: 0 here, 1 for the segment and 2 for the
    // sector. The curve also passes a fill of 0 instead of a caller's value.
    OBJECTELLIPSEPART shape(*this, x, y, rX, rY, fAngle1, fAngle2, 0, 0, nAnchor);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTELLIPSESEGMENT(double x, double y, double rX, double rY, double fAngle1,
                                        double fAngle2, int nFill, int nAnchor)
{
    OBJECTELLIPSEPART shape(*this, x, y, rX, rY, fAngle1, fAngle2, 1, nFill, nAnchor);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTELLIPSESECTOR(double x, double y, double rX, double rY, double fAngle1,
                                       double fAngle2, int nFill, int nAnchor)
{
    OBJECTELLIPSEPART shape(*this, x, y, rX, rY, fAngle1, fAngle2, 2, nFill, nAnchor);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTRECTANGLEROUNDED(double x, double y, double nWidth, double nHeight,
                                          double nCornerX, double nCornerY, int nFill, int nAnchor)
{
    OBJECTRECTANGLEROUNDED shape(*this, x, y, nWidth, nHeight, nCornerX, nCornerY, nFill, nAnchor);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTSPLINE(const POINTARRAY& aPoints, double fSmooth)
{
    OBJECTSPLINE shape(*this, aPoints, fSmooth);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTBEZIER(const POINTARRAY& aPoints, bool lSmooth, int nFillMode)
{
    OBJECTBEZIER shape(*this, aPoints, lSmooth, nFillMode);
    return drawShape(shape);
}

GRAPHICS& GRAPHICS::PAINTMARKER(double x, double y)
{
    OBJECTMARKER shape(*this, x, y);
    return drawShape(shape);
}

// The offsets are passed to the marker group together with the points, so one point array can be
// drawn at several positions.
GRAPHICS& GRAPHICS::PAINTMARKERGROUP(const POINTARRAY& aPoints, double nOffsetX, double nOffsetY)
{
    OBJECTMARKERGROUP shape(*this, aPoints, nOffsetX, nOffsetY);
    return drawShape(shape);
}

// The text, radius, start angle, alignment and direction all go to the ring shape unchanged.
GRAPHICS& GRAPHICS::PAINTSTRINGRING(double x, double y, double fRadius, double fAngle, int nAlign,
                                    int nDirection, const std::string& cText, int nAnchor)
{
    OBJECTSTRINGRING shape(*this, x, y, fRadius, fAngle, nAlign, nDirection, cText, nAnchor);
    return drawShape(shape);
}
