// Longitudes across the 180th meridian: the one rule of the program. The
// geodesy layer's transformations and the engine's grid nodes, residual
// corrections and shifts all go through these functions.
//
// One place may be written as 180.0002 or as -179.9998 degrees (point files
// use either; a transformation hands a position back on the branch of its
// input, so a node on 180 E moves to 180.0002), while the geocentric
// conversion takes -180..180 only. All values in degrees, east-positive.
#pragma once

#include <cmath>

namespace terrakit {

// The east-positive difference lon - lon0 the short way round, in
// (-180, 180]: 0.0002 for -179.9998 - 180.0, not -359.9998; a difference of
// exactly half a turn is +180 whichever way it was taken. Exactly lon - lon0
// whenever that already lies in (-180, 180]; NaN stays NaN.
inline double longitudeDifference(double lon, double lon0)
{
    const double d = lon - lon0;
    if (d > -180.0 && d <= 180.0)
        return d;
    const double r = std::remainder(d, 360.0); // exact, in [-180, 180]
    return r == -180.0 ? 180.0 : r;
}

// A longitude outside -180..180 moved by whole turns into (-180, 180]; one
// within -180..180 (both included) is kept as it is.
inline double principalLongitude(double lon)
{
    return (lon > 180.0 || lon < -180.0) ? longitudeDifference(lon, 0.0) : lon;
}

// lon on the branch of reference: kept as it is (bit for bit) when it lies
// within half a turn of reference, the half turn itself included (both
// sides are equally near, and a value computed within -180..180, such as
// the longitude 0 that a pole is given, stays there); otherwise moved by
// the fewest whole turns that bring it within half a turn. A point given at
// 179.9999 that moves east comes back near 180.0001, not near -179.9999.
// NaN stays NaN.
inline double longitudeNear(double lon, double reference)
{
    const double d = lon - reference;
    if (!(d < -180.0 || d > 180.0))
        return lon;
    // remainder() is exact: d - r is a whole number of turns. Of two
    // remainders at a half turn it takes the one of the even number of
    // turns; the fewest turns keep the sign of d.
    double r = std::remainder(d, 360.0);
    if (std::fabs(r) == 180.0)
        r = std::copysign(180.0, d);
    return lon - (d - r);
}

} // namespace terrakit
