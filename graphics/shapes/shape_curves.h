// Curves through world points: the smoothing spline and Bezier chains.
//
// OBJECTSPLINE: the curve y(x) of SmoothingSpline (smoothingspline.h)
// through the rows {x, y [, sigma]} (sigma: standard deviation of y in
// device units; missing or not above 0 gives 30), computed in device units
// (x * factor + offset, not made whole) and drawn column by column from the
// first knot to the last with the plain pen of the line settings. The
// curve ends before the first row that is not strictly right of its
// predecessor on the device; fewer than two usable rows draw nothing.
//
// OBJECTBEZIER: rows {x, y}: P1 start, P2 and P3 control points, P4 end of
// the first segment and start of the next, ... (3m + 1 rows; trailing rows
// that complete no segment are ignored; fewer than four draw nothing).
// Smoothing replaces each outgoing control point by the reflection of the
// incoming one at their joint, and for a closed chain (first and last
// device point equal) also P2. Fill mode 1 closes and fills the figure by
// the fill rules of filled figures (FILL_NONE: the open curve); any other
// fill mode draws the open curve.
#pragma once

#include "graphics/shapes/objectshape.h"

#include <QPoint>

#include <vector>

// The device points of a Bezier chain as drawn: trailing points that
// complete no segment dropped, control points reflected when smooth.
// Empty for fewer than four points.
std::vector<QPoint> bezierControlPoints(std::vector<QPoint> points, bool smooth);

class OBJECTSPLINE : public OBJECTSHAPE {
public:
    OBJECTSPLINE(GRAPHICS& context, const POINTARRAY& points, double smoothing = 0.0);
    void DRAW() override;

    const POINTARRAY& APOINTS_;
    double FSMOOTH_;
};

class OBJECTBEZIER : public OBJECTSHAPE {
public:
    OBJECTBEZIER(GRAPHICS& context, const POINTARRAY& points, bool smooth = false,
                 int fillMode = 0);
    void DRAW() override;

    const POINTARRAY& APOINTS_;
    std::uint16_t NFILLMODE_;
    bool LSMOOTH_;
};
