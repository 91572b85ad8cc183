// OBJECTCLIPREGION: clips all later drawing of a context to one rectangle.
//
// It applies itself while it is made: the owner draws it at once. The
// rectangle (pixels, or world units with units flag 1, moved by the anchor
// code in pixels) is recorded in NCLIPX_ .. NCLIPHEIGHT_ (y-up), which the
// context takes over, and selected as the clip of the window or device DC and of the refresh image.
// Turned into device rows, the clip starts one row above the rectangle's
// top and reaches one column beyond its right edge.
#pragma once

#include "graphics/shapes/objectshape.h"

class OBJECTCLIPREGION : public OBJECTSHAPE {
public:
    OBJECTCLIPREGION(GRAPHICS& context, fw::Device* target, double x, double y, double width,
                     double height, int units = 0, int anchor = 0);
    void DRAW() override;

    // The device rectangle (rows from the top, half-open) the clip selects.
    QRect deviceRegion() const;

    fw::Device* OTARGET_;
    double FX_, FY_, FWIDTH_, FHEIGHT_;
    std::uint32_t NUNITS_;
    std::uint32_t NANCHOR_;
    // The applied rectangle, pixels, y-up; the context records it when the
    // shape was drawn.
    bool drawn = false;
    std::int32_t NCLIPX_ = 0, NCLIPY_ = 0, NCLIPWIDTH_ = 0, NCLIPHEIGHT_ = 0;
};
