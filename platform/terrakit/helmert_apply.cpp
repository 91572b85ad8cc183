// Thread-safe application of a seven-parameter Helmert transformation to one
// geographic position (see helmerttrans in terrakit.h).
//
// This is the arithmetic of coordtrans4(lon, lat, 6, 1000, ..., 6, 1000, 0):
// geographic (height 0) on the source ellipsoid -> geocentric -> Helmert
// (position-vector convention, small-angle rotation matrix) -> geocentric ->
// geographic on the target ellipsoid. It reads no library state, writes no
// error text and allocates nothing, so the grid node computation can call it
// from several threads at once.
#include "terrakit.h"

#include <cmath>

namespace terrakit {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;
constexpr double kArcSecToRad = kPi / (180.0 * 3600.0);

bool axesUsable(const double axes[2])
{
    return std::isfinite(axes[0]) && std::isfinite(axes[1]) && axes[1] > 0.0 &&
           axes[1] <= axes[0];
}

} // namespace

int helmerttrans(double lon, double lat, const double sourceAxes[2],
                 const double parameters[7], const double targetAxes[2],
                 double* lonOut, double* latOut)
{
    if (!std::isfinite(lon) || !std::isfinite(lat) || lon < -180.0 || lon > 180.0 ||
        lat < -90.0 || lat > 90.0)
        return 0;
    if (!axesUsable(sourceAxes) || !axesUsable(targetAxes))
        return 0;
    for (int k = 0; k < 7; ++k)
        if (!std::isfinite(parameters[k]))
            return 0;

    // Geographic (h = 0) -> geocentric on the source ellipsoid.
    const double as = sourceAxes[0];
    const double bs = sourceAxes[1];
    const double e2s = (as * as - bs * bs) / (as * as);
    const double phi = lat * kDegToRad;
    const double lam = lon * kDegToRad;
    const double sphi = std::sin(phi);
    const double cphi = std::cos(phi);
    const double ns = as / std::sqrt(1.0 - e2s * sphi * sphi);
    const double xs = ns * cphi * std::cos(lam);
    const double ys = ns * cphi * std::sin(lam);
    const double zs = (1.0 - e2s) * ns * sphi;

    // Helmert, position vector: X_t = T + (1 + s) R X_s,
    // R = [[1, -rz, ry], [rz, 1, -rx], [-ry, rx, 1]].
    const double rx = parameters[3] * kArcSecToRad;
    const double ry = parameters[4] * kArcSecToRad;
    const double rz = parameters[5] * kArcSecToRad;
    const double m = 1.0 + parameters[6] * 1e-6;
    const double xt = parameters[0] + m * (xs - rz * ys + ry * zs);
    const double yt = parameters[1] + m * (rz * xs + ys - rx * zs);
    const double zt = parameters[2] + m * (-ry * xs + rx * ys + zs);

    // Geocentric -> geographic on the target ellipsoid: latitude by
    // fixed-point iteration to 1e-12 rad (at most 30 passes).
    const double at = targetAxes[0];
    const double bt = targetAxes[1];
    const double e2t = (at * at - bt * bt) / (at * at);
    const double p = std::sqrt(xt * xt + yt * yt);
    double lonT = 0.0;
    double latT = 0.0;
    if (p == 0.0) {
        latT = zt >= 0.0 ? 90.0 : -90.0;
    } else {
        double b = std::atan2(zt, p * (1.0 - e2t));
        bool converged = false;
        for (int pass = 0; pass < 30; ++pass) {
            const double b0 = b;
            const double sb = std::sin(b0);
            const double n = at / std::sqrt(1.0 - e2t * sb * sb);
            const double h = p / std::cos(b0) - n;
            b = std::atan2(zt / p, 1.0 - e2t * n / (n + h));
            if (std::fabs(b - b0) <= 1e-12) {
                converged = true;
                break;
            }
        }
        if (!converged)
            return 0;
        lonT = std::atan2(yt, xt) * kRadToDeg;
        latT = b * kRadToDeg;
    }
    if (!std::isfinite(lonT) || !std::isfinite(latT))
        return 0;
    *lonOut = lonT;
    *latOut = latT;
    return 1;
}

} // namespace terrakit
