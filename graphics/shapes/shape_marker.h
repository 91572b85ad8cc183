// Markers: small symbols of a fixed physical size centred on world points.
//
// The context's NMARKERSURF_ chooses the figure, FMARKERSIZE_ its full size
// in points (1/72 inch), NMARKERLINEWIDTH_ its pen width in pixels; the
// half size in pixels is r = dpi * size / 2 / 72 (at least 1), the half size
// of the diagonal figures d = 0.707 r; types 11 .. 14 double both.
//   1 pixel in the line colour      2 plus         3 diagonal cross
//   4 star (2 and 3)                5 circle       6 filled circle
//   7 square                        8 filled square
//   9 horizontal dash              10 vertical dash
//  11 .. 14 arrows with barbs and shaft to smaller x, larger x, smaller y,
//     larger y (single markers only)
//  other types draw nothing.
// Filled figures fill solid in the fill colour; lines are solid pens of
// the marker line width in the line colour.
//
// OBJECTMARKERGROUP: one marker per row {x, y [, colour]} (offsets added in
// world units); a row with exactly three values sets the colour for itself
// and the rows after it (the first row without one starts with the line
// colour).
#pragma once

#include "graphics/shapes/objectshape.h"

class OBJECTMARKER : public OBJECTSHAPE {
public:
    OBJECTMARKER(GRAPHICS& context, double x, double y);
    void DRAW() override;

    double FX_, FY_;
};

class OBJECTMARKERGROUP : public OBJECTSHAPE {
public:
    OBJECTMARKERGROUP(GRAPHICS& context, const POINTARRAY& points, double offsetX = 0.0,
                      double offsetY = 0.0);
    void DRAW() override;

    const POINTARRAY& APOINTS_;
    double FOFFSETX_, FOFFSETY_;
};
