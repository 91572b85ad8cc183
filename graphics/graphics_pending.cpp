// Paint operations whose shapes belong to the ellipse shapes. Until those
// shapes are part of the library these operations draw nothing.
#include "graphics.h"

GRAPHICS& GRAPHICS::PAINTELLIPSE(double, double, double, double, int, int) { return *this; }

GRAPHICS& GRAPHICS::PAINTRECTANGLEROUNDED(double, double, double, double, double, double, int, int) {
    return *this;
}
