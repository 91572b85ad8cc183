// Shapes that read from or copy to the device rather than drawing a figure;
// they use pass 1 only.
#pragma once

#include "graphics/shapes/objectshape.h"

// Reads the pass-1 DC's pixels per inch into NPIXPROINCHX_/Y (0 without a
// DC); the context takes them over when the shape was drawn.
class OBJECTDEVICEVALUES : public OBJECTSHAPE {
public:
    explicit OBJECTDEVICEVALUES(GRAPHICS& context) : OBJECTSHAPE(context) {}
    void DRAW() override;

    bool drawn = false;
    std::uint32_t NPIXPROINCHX_ = 0, NPIXPROINCHY_ = 0;
};

// Makes the refresh image: (X + W) x (Y + H + T) pixels, logical (x, y) in
// row H + T - 1 - y, filled with the background colour. The context takes
// the image's DC over (PREFRESHMEMDC_).
class OBJECTREFRESHBMPGEN : public OBJECTSHAPE {
public:
    explicit OBJECTREFRESHBMPGEN(GRAPHICS& context) : OBJECTSHAPE(context) {}
    void DRAW() override;

    std::unique_ptr<fw::DC> PREFRESHMEMDC_;
};

// Copies an area of the refresh image to the window's DC, the source moved
// by the scroll offsets; an empty area copies nothing.
class OBJECTREFRESHBMP : public OBJECTSHAPE {
public:
    OBJECTREFRESHBMP(GRAPHICS& context, const BoundingBox& area)
        : OBJECTSHAPE(context), OAREA_(area)
    {}
    void DRAW() override;

    BoundingBox OAREA_;
};
