// Coordinate conversions of point blocks (three doubles per point).
//
// All four convert point by point from in to out; in and out may be the same
// block (in-place conversion). They return true when every point was
// converted; otherwise failing holds the number (from 1) of the point at
// which the conversion stopped: the points before it are converted in out,
// the points after it are untouched, and of the failing point itself nothing
// is written (except GMS2G when only its second value fails: its first value
// is then already converted). On success failing is 0.
//
// The pump, when given, is called once after each converted point (the
// engine passes its event pump VOEVENTLOOP).
//
// Angles: degrees <-> radians with pi = 3.141592653589793. Ellipsoid axes
// {a, b} in metres; e^2 = (a^2 - b^2) / a^2.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/terrakit/longitude.h"

using EllipsoidAxes = std::array<double, 2>; // semi-major, semi-minor axis [m]
using EventPump = std::function<void()>;

// Longitudes across the 180th meridian: the geodesy layer's rule
// (longitudeDifference, principalLongitude, longitudeNear).
using terrakit::longitudeDifference;
using terrakit::longitudeNear;
using terrakit::principalLongitude;

// Packed degrees-minutes-seconds DDDMMSS.sss (first two values) to decimal
// degrees; the third value is copied. Fails on minutes or whole seconds
// above 59.
bool GMS2G(const double* in, double* out, uint32_t count, uint32_t& failing,
           const EventPump& pump = {});

// Geocentric X, Y, Z [m] to longitude, latitude [deg] and ellipsoidal height
// [m]; iterates the latitude to 1e-12 rad in at most 30 passes (fails
// otherwise). A point on the polar axis (closer to it than 1 mm, where the
// iteration would divide by the distance from the axis) gives latitude +90
// (Z > 0) or -90 (Z < 0), height |Z| - b and the longitude of X, Y (0 on
// the axis itself). A point at the centre (atCentre) has no latitude and
// no longitude: the conversion fails there.
// This is the conversion of the point files and of the residual
// correction, which rely on its iteration, its pass limit and its failure
// (reported with the point's number). The geodesy layer keeps its own
// method (Bowring's, at most six steps) for the results of its
// transformations, which report no such failure; near the surface both
// reach 1e-12 rad.
bool KAT2BLH(const double* in, double* out, const EllipsoidAxes& axes, uint32_t count,
             uint32_t& failing, const EventPump& pump = {});

// Whether geocentric X, Y, Z [m] lie at the centre of the ellipsoid: on the
// polar axis as KAT2BLH takes it (closer than 1 mm) and as close to the
// equator's plane, so that neither pole is the point's. Such a point is no
// position on the ellipsoid.
bool atCentre(double x, double y, double z);

// Whether geocentric X, Y, Z [m] lie so deep inside the ellipsoid with the
// given axes that they are no position on it: closer to its centre than
// half its semi-minor axis (a NaN counts as such a point). Every place on
// the earth lies more than 6000 km from the centre of every ellipsoid a
// user may define (ellipsoid.h), whatever its datum, while the bound is at
// most 3350 km. Well within the bound lies the region around
// the centre where a point has no single foot on the ellipsoid (within the
// evolute of its meridian: 42.8 km from the centre for GRS 80, at most
// 1482 km for the axes a user may define), where the latitude is not
// defined and KAT2BLH's iteration finds none or one of several; and near
// it a metre of the point moves its foot by hundreds of metres. The centre
// itself (atCentre) is such a point.
bool farInside(double x, double y, double z, const EllipsoidAxes& axes);

// A longitude and latitude [deg] that are geographic coordinates: the
// longitude within -180..180, the latitude within -90..90, the limits
// included (every comparison with NaN is false: a NaN is on no globe).
inline bool onGlobe(double lonDeg, double latDeg)
{
    return lonDeg >= -180.0 && lonDeg <= 180.0 && latDeg >= -90.0 && latDeg <= 90.0;
}

// Longitude, latitude [deg] and height [m] to geocentric X, Y, Z [m]. Fails
// on a position that is not onGlobe().
bool BLH2KAT(const double* in, double* out, const EllipsoidAxes& axes, uint32_t count,
             uint32_t& failing, const EventPump& pump = {});

// The geodesy layer's code of the seven-parameter transformation, as its
// estimation and residual calls take it.
inline constexpr int16_t kSevenParameterHelmert = 1;

// Moves a position [deg] on the target ellipsoid (height 0) by the
// residuals of count points: source and target as geocentric blocks [m],
// the residuals those of the seven-parameter transformation given,
// distributed onto the position by inverse-distance weighting. A position
// transformed beyond the 180th meridian (180.0002) is converted as the same
// place within -180..180 and corrected back onto its own branch. residuals
// is the caller's buffer (kept from node to node). False, with the position
// as it was, when a step fails.
bool correctByResiduals(double& lon, double& lat, const double* source, const double* target,
                        uint32_t count, const double* parameters, const EllipsoidAxes& axes,
                        std::vector<double>& residuals, const EventPump& pump = {});

// UTM easting (8-digit form with the zone in front) and northing to
// longitude and latitude [deg] on the ellipsoid with the given axes, through
// the geodesy layer (coordinate system 3 north, 60 south); the height is
// copied. error receives the layer's text on failure (failing 0 when the
// set-up failed). The user-defined ellipsoids 1000 of both sides are put
// back as they were before the call; the user reference system is left
// with zero parameters.
bool UTM2G(const double* in, double* out, bool south, const EllipsoidAxes& axes, uint32_t count,
           uint32_t& failing, std::string& error, const EventPump& pump = {});
