/*
 * Angle helpers built only on std::atan. GATAN2 picks the quadrant from the signs of x and y.
 * GASIN clamps its argument to -1 .. 1 and uses asin x = atan(x / sqrt(1 - x²)).
 */
#include "graphics/gmath.h"

#include <numbers>

double GATAN2(double y, double x)
{
    if (x > 0.0)
        return std::atan(y / x);
    if (x < 0.0) {
        if (y > 0.0)
            return std::atan(y / x) + std::numbers::pi;
        // Also reached for y == 0 with x < 0: atan gives -0, so the result is -pi.
        return std::atan(y / x) - std::numbers::pi;
    }
    if (y > 0.0)
        return std::numbers::pi / 2.0;
    if (y < 0.0)
        return -std::numbers::pi / 2.0;
    return 0.0;
}

double GASIN(double x)
{
    if (std::isnan(x))
        return x;
    if (x >= 1.0)
        return std::numbers::pi / 2.0;
    if (x <= -1.0)
        return -std::numbers::pi / 2.0;
    return std::atan(x / std::sqrt(1.0 - x * x));
}
