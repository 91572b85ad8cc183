// Paint operations whose shapes (ellipses, rounded rectangles, text on a
// ring) are not part of the library yet: until they are, these draw nothing.
#include "graphics/graphics.h"

GRAPHICS& GRAPHICS::PAINTELLIPSE(double, double, double, double, int, int)
{
    return *this;
}

GRAPHICS& GRAPHICS::PAINTRECTANGLEROUNDED(double, double, double, double, double, double, int, int)
{
    return *this;
}

GRAPHICS& GRAPHICS::PAINTSTRINGRING(double, double, double, double, int, int, const std::string&,
                                    int)
{
    return *this;
}
