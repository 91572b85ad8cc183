// Coordinate conversions of point blocks: packed DMS, geocentric, UTM.
#include "engine/geofunc.h"
#include "engine/griddefinition.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "lib/numbers.h"
#include "platform/terrakit/geocentric.h"
#include "platform/terrakit/terrakit.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kRho = 180.0 / kPi; // degrees per radian

// A point closer to the polar axis than this [m] lies on it: the latitude
// iteration below divides by the distance from the axis.
constexpr double kPolarAxis = 1e-3;

// One packed DDDMMSS.sss value to decimal degrees; false on minutes or whole
// seconds above 59.
bool unpackDms(double v, double& degrees)
{
    const double m = std::fabs(v);
    const double d = static_cast<double>(INTEG(m / 10000.0));
    const double mm = static_cast<double>(INTEG(m / 100.0)) - 100.0 * d;
    const double s = m - 100.0 * static_cast<double>(INTEG(m / 100.0));
    if (mm > 59.0 || static_cast<double>(INTEG(s)) > 59.0)
        return false;
    const double g = d + griddef::degrees(60.0 * mm + s);
    degrees = v < 0.0 ? -g : g;
    return true;
}

// Runs convert(point in, point out) over count points of three values,
// calling the event pump after each. Stops at the first point convert
// refuses and reports it (from 1) in failing; 0 when all went through.
template <class Convert>
bool eachPoint(const double* in, double* out, uint32_t count, uint32_t& failing,
               const EventPump& pump, Convert convert)
{
    failing = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!convert(in + std::size_t{3} * i, out + std::size_t{3} * i)) {
            failing = i + 1;
            return false;
        }
        if (pump)
            pump();
    }
    return true;
}

} // namespace

bool GMS2G(const double* in, double* out, uint32_t count, uint32_t& failing, const EventPump& pump)
{
    return eachPoint(in, out, count, failing, pump, [](const double* p, double* q) {
        const double second = p[1];
        const double third = p[2];
        double lon = 0.0;
        if (!unpackDms(p[0], lon))
            return false;
        q[0] = lon;
        double lat = 0.0;
        if (!unpackDms(second, lat))
            return false;
        q[1] = lat;
        q[2] = third;
        return true;
    });
}

// From geodetic to geocentric there is one formula, the geodesy layer's
// (BLH2KAT below). Back from geocentric the engine keeps a conversion of
// its own beside the layer's (Bowring's, which carries every
// transformation): KAT2BLH iterates the latitude and also gives the
// height, which the layer's inverse does not, and the point lists and
// protocols written from it depend on its exact bits, its pass limit and
// its failure. Near the surface both reach 1e-12 rad.
bool KAT2BLH(const double* in, double* out, const EllipsoidAxes& axes, uint32_t count,
             uint32_t& failing, const EventPump& pump)
{
    const double a = axes[0];
    const double e2 = terrakit::eccentricity2(axes[0], axes[1]);
    return eachPoint(in, out, count, failing, pump, [&](const double* p, double* q) {
        const double x = p[0];
        const double y = p[1];
        const double z = p[2];
        if (atCentre(x, y, z))
            return false;
        const double lon = ATAN2(y, x);
        const double r = std::sqrt(x * x + y * y);
        double lat = 0.0;
        double h = 0.0;
        if (r < kPolarAxis) {
            // On the polar axis: the pole of the side of Z, height above it.
            lat = z < 0.0 ? -kPi / 2.0 : kPi / 2.0;
            h = std::fabs(z) - axes[1];
        } else {
            lat = ATAN2(z, r);
            bool converged = false;
            for (int pass = 1; pass <= 30; ++pass) {
                const double lat0 = lat;
                const double s = std::sin(lat0);
                const double n = a / std::sqrt(1.0 - e2 * s * s);
                h = r / std::cos(lat0) - n;
                lat = ATAN2(z / r, 1.0 - e2 * n / (n + h));
                if (std::fabs(lat - lat0) <= 1e-12) {
                    converged = true;
                    break;
                }
            }
            if (!converged)
                return false;
        }
        q[0] = lon * kRho;
        q[1] = lat * kRho;
        q[2] = h;
        return true;
    });
}

bool atCentre(double x, double y, double z)
{
    return std::sqrt(x * x + y * y) < kPolarAxis && std::fabs(z) < kPolarAxis;
}

bool farInside(double x, double y, double z, const EllipsoidAxes& axes)
{
    const double limit = axes[1] / 2.0;
    return !(std::hypot(x, y, z) >= limit);
}

// The engine's geocentric blocks come from here, so the analysis and the
// grid run estimate from the same numbers: the geodesy layer's formula, with
// the range check, the failing point and the event pump of a block.
bool BLH2KAT(const double* in, double* out, const EllipsoidAxes& axes, uint32_t count,
             uint32_t& failing, const EventPump& pump)
{
    const double a = axes[0];
    const double e2 = terrakit::eccentricity2(axes[0], axes[1]);
    return eachPoint(in, out, count, failing, pump, [&](const double* p, double* q) {
        const double lonDeg = p[0];
        const double latDeg = p[1];
        const double h = p[2];
        if (!onGlobe(lonDeg, latDeg))
            return false;
        terrakit::geodeticToGeocentric(a, e2, lonDeg / kRho, latDeg / kRho, h, q);
        return true;
    });
}

bool UTM2G(const double* in, double* out, bool south, const EllipsoidAxes& axes, uint32_t count,
           uint32_t& failing, std::string& error, const EventPump& pump)
{
    failing = 0;
    error.clear();

    // The user-defined ellipsoids of both sides belong to the run: put them
    // back afterwards, so that a UTM file on one side does not leave its
    // axes on the other.
    double srcA = 0.0, srcB = 0.0, tgtA = 0.0, tgtB = 0.0;
    const bool savedSource = terrakit::getellsource(1000, srcA, srcB) != 0;
    const bool savedTarget = terrakit::getelltarget(1000, tgtA, tgtB) != 0;
    struct Restore {
        bool source, target;
        double sa, sb, ta, tb;
        ~Restore()
        {
            if (source)
                terrakit::setuserellsource(1000, sa, sb);
            if (target)
                terrakit::setuserelltarget(1000, ta, tb);
        }
    } restore{savedSource, savedTarget, srcA, srcB, tgtA, tgtB};

    if (!terrakit::setuserellsource(1000, axes[0], axes[1]) ||
        !terrakit::setuserelltarget(1000, axes[0], axes[1]) ||
        !terrakit::setuserrefsys(1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0)) {
        terrakit::geterrorcode(error);
        return false;
    }

    const int16_t cs = south ? 60 : 3;
    return eachPoint(in, out, count, failing, pump, [&](const double* p, double* q) {
        double lon = 0.0;
        double lat = 0.0;
        if (!terrakit::coordtrans3(p[0], p[1], cs, 1000, 0, &lon, &lat, 1, 1000, 0, 0)) {
            terrakit::geterrorcode(error);
            return false;
        }
        const double h = p[2];
        q[0] = lon;
        q[1] = lat;
        q[2] = h;
        return true;
    });
}

bool correctByResiduals(double& lon, double& lat, const double* source, const double* target,
                        uint32_t count, const double* parameters, const EllipsoidAxes& axes,
                        std::vector<double>& residuals, const EventPump& pump)
{
    double position[3] = {principalLongitude(lon), lat, 0.0};
    uint32_t failing = 0;
    if (!BLH2KAT(position, position, axes, 1, failing, pump))
        return false;
    try {
        residuals.resize(std::size_t{3} * count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!terrakit::gettransresiduals(source, target, residuals.data(), count,
                                     kSevenParameterHelmert, parameters))
        return false;
    double corrected[3] = {0.0, 0.0, 0.0};
    if (!terrakit::gettransresidualcoord(target, residuals.data(), count, position, corrected))
        return false;
    if (!KAT2BLH(corrected, corrected, axes, 1, failing, pump))
        return false;
    lon = longitudeNear(corrected[0], lon);
    lat = corrected[1];
    return true;
}
