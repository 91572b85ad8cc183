// Whole-area shapes: erase, gradient, saved area.
//
// The area rectangle of the erase and gradient shapes has the corners
// (X, Y) and (X + W, Y + H) with X = OORIGIN_.x, Y = OORIGIN_.y - 1 and
// W x H = ODIM_, so that it covers exactly the area's pixels.
#pragma once

#include "graphics/shapes/objectshape.h"

// The whole area in the background colour.
class OBJECTERASECANVAS : public OBJECTSHAPE {
public:
    explicit OBJECTERASECANVAS(GRAPHICS& context) : OBJECTSHAPE(context) {}
    void DRAW() override;
};

// The whole area in one-pixel bands from the background colour towards the
// gradient colour. Intensity clamped to 0 .. 20; below 0.1 the area is
// erased. Step factor s (single precision): 5 - 0.4 f up to f = 10, then
// 1 - 0.09 (f - 10); band i of n gets t = i / (s n). Direction 0: first band
// at the top; 1: at the bottom; 3: leftmost column; 2 and codes >= 4: the
// rightmost column (codes >= 4 count H bands).
class OBJECTGRADIENTCANVAS : public OBJECTSHAPE {
public:
    OBJECTGRADIENTCANVAS(GRAPHICS& context, std::optional<double> intensity = {}, int style = 0);
    void DRAW() override;

    // Colour of band i (1-based) of n bands, as the gradient computes it
    // band after band (the stop rule depends on the previous bands).
    static std::vector<COLORREF> bandColours(COLORREF start, COLORREF target, double intensity,
                                             int n);

    std::uint16_t WSTYLE_;
    double FINTENSITY_;
};

// The saved area (SETSAVEAREA) copied to an anchored rectangle.
class OBJECTSAVEDAREA : public OBJECTSHAPE {
public:
    OBJECTSAVEDAREA(GRAPHICS& context, double x, double y, double width, double height,
                    int anchor = 0);
    void DRAW() override;

    double FX_, FY_, FWIDTH_, FHEIGHT_;
    std::uint16_t WANCHOR_;
};
