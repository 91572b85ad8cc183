// Number helpers of the drawing core: the one world-to-device rounding rule
// and the small angle functions the fonts, anchors and charts use.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// whole(v): a number of pixels as a 32-bit whole number, halves rounded away
// from zero (2.5 -> 3, -2.5 -> -3). Every world-to-device conversion, anchor
// and font size of the drawing core uses this one rule. NaN gives 0; values
// beyond the 32-bit range are clamped.
inline std::int32_t whole(double v)
{
    if (std::isnan(v))
        return 0;
    const double r = std::round(v); // halves away from zero
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

// The integer part, the fraction cut off towards zero: 2.7 -> 2, -2.7 -> -2.
inline double GINTEG(double x)
{
    return x >= 0.0 ? std::floor(x) : std::ceil(x);
}

// Arc tangent of y / x in radians, -pi .. pi. Unlike std::atan2 it gives -pi
// on the whole negative x axis (GATAN2(0, -1) = -pi) and 0 at the origin.
double GATAN2(double y, double x);

// Arc sine in radians, -pi/2 .. pi/2; arguments beyond -1 .. 1 are taken as
// -1 or 1 (NaN stays NaN).
double GASIN(double x);
