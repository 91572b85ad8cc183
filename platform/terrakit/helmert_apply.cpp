// Thread-safe application of a seven-parameter Helmert transformation to one
// geographic position (see helmerttrans in terrakit.h).
//
// This is the arithmetic of coordtrans4(lon, lat, 6, 1000, ..., 6, 1000, 0),
// which calls it: geographic (height 0) on the source ellipsoid ->
// geocentric -> Helmert (position-vector convention, small-angle rotation
// matrix) -> geographic on the target ellipsoid. It reads no library state,
// writes no error text and allocates nothing, so the grid node computation
// can call it from several threads at once.
#include "platform/terrakit/terrakit.h"
#include "platform/terrakit/terrakit_internal.h"

#include <cmath>
#include <numbers>

namespace terrakit {

using namespace detail;

int helmerttrans(double lon, double lat, const double sourceAxes[2], const double parameters[7],
                 const double targetAxes[2], double* lonOut, double* latOut)
{
    if (!sourceAxes || !parameters || !targetAxes || !lonOut || !latOut)
        return 0;
    if (!std::isfinite(lon) || !std::isfinite(lat) || lon < -180.0 || lon > 180.0 || lat < -90.0 ||
        lat > 90.0)
        return 0;
    if (!validAxes(sourceAxes[0], sourceAxes[1]) || !validAxes(targetAxes[0], targetAxes[1]) ||
        !allFinite(parameters, 7))
        return 0;

    constexpr double kDegree = std::numbers::pi / 180.0;
    const Ellipsoid source = Ellipsoid::fromAxes(sourceAxes[0], sourceAxes[1]);
    const Ellipsoid target = Ellipsoid::fromAxes(targetAxes[0], targetAxes[1]);
    double xyz[3], moved[3];
    geodeticToGeocentric(source, lon * kDegree, lat * kDegree, 0.0, xyz);
    Helmert::fromParameters(parameters).apply(xyz, moved);
    double lam, phi;
    geocentricToGeodetic(target, moved, lam, phi);
    const double lonT = longitudeNear(lam / kDegree, lon), latT = phi / kDegree;
    if (!std::isfinite(lonT) || !std::isfinite(latT))
        return 0;
    *lonOut = lonT;
    *latOut = latT;
    return 1;
}

} // namespace terrakit
