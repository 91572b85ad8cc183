// Geodetic to geocentric coordinates: the one formula of the program. The
// geodesy layer's transformations and the engine's point blocks (BLH2KAT)
// both convert through it, so that their geocentric points agree to the bit.
#pragma once

#include <cmath>

namespace terrakit {

// Square of the first eccentricity of the ellipsoid with semi-major axis a
// and semi-minor axis b [m]: (a^2 - b^2) / a^2.
inline double eccentricity2(double a, double b)
{
    return (a * a - b * b) / (a * a);
}

// Geodetic longitude lam and latitude phi [radians] and height h [m] on the
// ellipsoid of semi-major axis a [m] and first eccentricity squared e2 to
// geocentric X, Y, Z [m].
inline void geodeticToGeocentric(double a, double e2, double lam, double phi, double h,
                                 double xyz[3])
{
    const double sp = std::sin(phi), cp = std::cos(phi);
    const double n = a / std::sqrt(1.0 - e2 * sp * sp);
    xyz[0] = (n + h) * cp * std::cos(lam);
    xyz[1] = (n + h) * cp * std::sin(lam);
    xyz[2] = (n * (1.0 - e2) + h) * sp;
}

} // namespace terrakit
