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

// A longitude this close to 180 or -180 [deg] lies on the 180th meridian:
// about a millimetre on the ground. A position written in projected
// coordinates (to the millimetre) from a point on the meridian comes back
// from the conversion a fraction of a millimetre either side of it, so
// as 179.999999999x or -179.999999999x.
inline constexpr double kOnMeridianDegrees = 1e-8;

// lon lies on the 180th meridian (within kOnMeridianDegrees); NaN does not.
inline bool onMeridian(double lon)
{
    return std::fabs(std::fabs(lon) - 180.0) <= kOnMeridianDegrees;
}

// The 180th meridian within a set of positions. 180 and -180 name that one
// meridian, and tools that keep longitudes within -180..180 write it either
// way (often -180); a longitude within kOnMeridianDegrees of either lies on
// it too (onMeridian). Where every other longitude of the set lies east of
// 0 the meridian is the set's eastern edge, 180; where every other lies
// west of 0 it is the western edge, -180; a set on the meridian alone lies
// on 180. A longitude on the meridian written on the set's own side stays
// as it is (179.9999999995 in a set east of 0); one written on the other
// side, or exactly on it, becomes the edge itself. Where the others lie on
// both sides of 0 (or on 0 itself) every longitude stays as written, and so
// does every longitude off the meridian. Add every longitude of the set
// first, then ask place() for each.
class MeridianSide {
public:
    void add(double lon)
    {
        if (!onMeridian(lon)) {
            east_ = east_ && lon > 0.0;
            west_ = west_ && lon < 0.0;
        }
    }

    // lon as the set places it: on the meridian, 180 or -180 on the set's
    // side unless it lies strictly inside that side already; any other
    // value as it is (bit for bit).
    double place(double lon) const
    {
        if (!onMeridian(lon) || (!east_ && !west_))
            return lon;
        const bool west = west_ && !east_;
        if (west ? (lon > -180.0 && lon < 0.0) : (lon < 180.0 && lon > 0.0))
            return lon;
        return west ? -180.0 : 180.0;
    }

private:
    bool east_ = true, west_ = true; // every longitude off the meridian lies so
};

} // namespace terrakit
