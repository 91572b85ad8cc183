// Point groups, lines, line groups and polygons.
//
// All convert their points once, before the passes:
// (whole((x + offset x) * FFACTORX_) + NOFFSETX_, likewise for y).
#pragma once

#include "graphics/shapes/objectshape.h"

// Single pixels, each in the colour of its own row or of the nearest
// preceding row that named one (the line colour before any).
class OBJECTPOINTGROUP : public OBJECTSHAPE {
public:
    OBJECTPOINTGROUP(GRAPHICS& context, const POINTARRAY& points, double offsetX = 0.0,
                     double offsetY = 0.0);
    void DRAW() override;

    const POINTARRAY& APOINTS_;
    double FOFFSETX_, FOFFSETY_;
};

// One line with the geometric line pen (NLINECAP_ | NLINEPATTERN_); dash
// gaps stay unpainted; the end pixel is left out.
class OBJECTLINE : public OBJECTSHAPE {
public:
    OBJECTLINE(GRAPHICS& context, double x1, double y1, double x2, double y2);
    void DRAW() override;

    double FX1_, FY1_, FX2_, FY2_;
};

// Rows {x, y} continue a polyline from the current position (the first row
// only moves there); rows of four or more values {x1, y1, x2, y2} draw their
// own segment and leave the position at its end.
class OBJECTLINIENGROUP : public OBJECTSHAPE {
public:
    OBJECTLINIENGROUP(GRAPHICS& context, const POINTARRAY& points, double offsetX = 0.0,
                      double offsetY = 0.0);
    void DRAW() override;

    const POINTARRAY& APOINTS_;
    double FOFFSETX_, FOFFSETY_;
};

// A closed polygon (the first point is appended when the last differs),
// outlined, or filled by the fill code with alternate filling; FILL_NONE
// fills solid with a transparent background. An empty array draws nothing.
class OBJECTPOLYGON : public OBJECTSHAPE {
public:
    OBJECTPOLYGON(GRAPHICS& context, const POINTARRAY& points, int fill = 0);
    void DRAW() override;

    const POINTARRAY& APOINTS_;
    std::uint16_t WFILL_;
};
