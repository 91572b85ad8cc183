// OBJECTSTRINGRING: a text laid character by character along a circle.
//
// Each character stands at its own bearing (degrees, as the ellipse parts
// count them), turned so that its baseline follows the circle; characters
// are spaced by the arc of half their own width plus half the next one's.
// NRINGALIGN_ 0: the text starts at FANGLE_; 2 (default): it is centred on
// it; other values: it ends there. NRINGDIRECTION_ 3 (default): the
// characters advance with growing bearing; other values: with falling
// bearing, each turned by a further 180 degrees and set inwards by half the
// height of "A". The radius is scaled by the x factor only; the anchor code
// (10, the default: the reference point is the centre) moves the centre for
// a box of the circle's diameter. At most the first 200 characters are
// laid out; a character wider than the radius cancels the whole drawing.
#pragma once

#include "graphics/shapes/objectshape.h"

#include <string>

class OBJECTSTRINGRING : public OBJECTSHAPE {
public:
    static constexpr int kMaxCharacters = 200;

    OBJECTSTRINGRING(GRAPHICS& context, double x, double y, double radius, double angle,
                     int ringAlign, int direction, std::string text, int anchor = 10);
    void DRAW() override;

    double FX_, FY_, FRADIUS_, FANGLE_;
    std::string CTEXT_; // UTF-8
    std::uint16_t NANCHOR_;
    std::uint16_t NRINGALIGN_;
    std::uint16_t NRINGDIRECTION_;
};
