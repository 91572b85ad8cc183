// OBJECTRECTANGLE: one axis-parallel rectangle, outlined or filled.
//
// Position-and-size mode: (FX_, FY_) is the anchor point, the far corner
// lies FWIDTH_, FHEIGHT_ away (a negative size is drawn as given). Corner
// mode: (FX_, FY_) and (FWIDTH_, FHEIGHT_) are two corners in any order.
// The anchor moves the reference point in world units. The outline covers
// the device columns X1 .. X2 and rows Y1 .. Y2, both corners included; a
// rectangle that falls on one device pixel sets that pixel in the line colour.
#pragma once

#include "graphics/shapes/objectshape.h"

class OBJECTRECTANGLE : public OBJECTSHAPE {
public:
    OBJECTRECTANGLE(GRAPHICS& context, double x, double y, double width, double height,
                    int fill = 0, int anchor = 0, int corners = 0);
    void DRAW() override;

    double FX_, FY_, FWIDTH_, FHEIGHT_;
    std::uint16_t WFILL_;
    std::uint16_t WANCHOR_;
    std::uint16_t WCORNERS_;
};
