// Shapes that read from or copy to the device rather than drawing a figure;
// they use pass 1 only.
#pragma once

#include "graphics/objectshape.h"

// Reads the pass-1 DC's pixels per inch into NPIXPROINCHX_/Y.
class OBJECTDEVICEVALUES : public OBJECTSHAPE {
public:
    explicit OBJECTDEVICEVALUES(GRAPHICS& context) : OBJECTSHAPE(context) {}
    void DRAW() override;
};

// Makes the refresh image: (X + W) x (Y + H + T) pixels, logical (x, y) in
// row H + T - 1 - y, filled with the background colour.
class OBJECTREFRESHBMPGEN : public OBJECTSHAPE {
public:
    explicit OBJECTREFRESHBMPGEN(GRAPHICS& context) : OBJECTSHAPE(context) {}
    void DRAW() override;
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
