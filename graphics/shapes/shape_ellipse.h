// Ellipses, parts of ellipses and rounded rectangles, outlined or filled
// with the context's pen and fill (the rules of filled figures,
// objectshape.h; FILL_NONE draws the outline only).
//
// OBJECTELLIPSE: half-axes FRADIUSX_, FRADIUSY_ (world units, each scaled by
// its own factor); the reference point is the box's point named by the
// anchor code (10, the default: the centre; 0: the lower-left corner).
//
// OBJECTELLIPSEPART: the part of that ellipse between two bearings in
// degrees (0 up, 90 right, growing clockwise as seen): it covers the
// bearings from FANGLE1_ clockwise to FANGLE2_. NKIND_ 0 draws the arc, 2 the
// pie (sector), any other value the chord (segment). Directions come from
// radial points 1000 units from the centre, made whole; when the two
// coincide the part is the whole ellipse (0 -> 360 draws a full disc).
//
// OBJECTRECTANGLEROUNDED: a FWIDTH_ x FHEIGHT_ rectangle whose corners are
// rounded by an ellipse of FCORNERWIDTH_ x FCORNERHEIGHT_; the anchor moves
// the reference point in world units (and the moved point is kept). The box
// reaches one unit below the reference point and one beyond its right side.
#pragma once

#include "graphics/shapes/objectshape.h"

class OBJECTELLIPSE : public OBJECTSHAPE {
public:
    OBJECTELLIPSE(GRAPHICS& context, double x, double y, double radiusX, double radiusY,
                  int filled = 0, int anchor = 10);
    void DRAW() override;

    double FX_, FY_, FRADIUSX_, FRADIUSY_;
    std::uint32_t NFILLED_;
    std::uint32_t NANCHOR_;
};

class OBJECTELLIPSEPART : public OBJECTSHAPE {
public:
    OBJECTELLIPSEPART(GRAPHICS& context, double x, double y, double radiusX, double radiusY,
                      double angle1, double angle2, int kind = 2, int filled = 0, int anchor = 10);
    void DRAW() override;

    double FX_, FY_, FRADIUSX_, FRADIUSY_;
    double FANGLE1_, FANGLE2_;
    std::uint16_t NKIND_;
    std::uint16_t NFILLED_;
    std::uint16_t NANCHOR_;
};

class OBJECTRECTANGLEROUNDED : public OBJECTSHAPE {
public:
    OBJECTRECTANGLEROUNDED(GRAPHICS& context, double x, double y, double width, double height,
                           double cornerWidth, double cornerHeight, int filled = 0, int anchor = 0);
    void DRAW() override;

    double FX_, FY_, FWIDTH_, FHEIGHT_;
    double FCORNERWIDTH_, FCORNERHEIGHT_;
    std::uint16_t NFILLED_;
    std::uint16_t NANCHOR_;
};
