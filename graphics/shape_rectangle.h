// OBJECTRECTANGLE: one axis-parallel rectangle, outlined or filled.
//
// Position-and-size mode: (_FX, _FY) is the anchor point, the far corner
// lies _FWIDTH, _FHEIGHT away (a negative size is drawn as given). Corner
// mode: (_FX, _FY) and (_FWIDTH, _FHEIGHT) are two corners in any order.
// The anchor moves the reference point in world units. The outline covers
// the device columns X1 .. X2 and rows Y1 .. Y2, both corners included; a
// rectangle that falls on one device pixel sets that pixel in the line colour.
#pragma once

#include "graphics/objectshape.h"

class OBJECTRECTANGLE : public OBJECTSHAPE {
public:
    OBJECTRECTANGLE(GRAPHICS& context, double x, double y, double width, double height,
                    int fill = 0, int anchor = 0, int corners = 0);
    void DRAW() override;

    double _FX, _FY, _FWIDTH, _FHEIGHT;
    std::uint16_t _WFILL;
    std::uint16_t _WANCHOR;
    std::uint16_t _WCORNERS;
};
