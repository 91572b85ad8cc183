// Terrakit internals shared by its translation units: the process-wide
// state, error reporting, ellipsoid and Helmert arithmetic. Not part of the
// public interface (terrakit.h).
#pragma once

#include "platform/terrakit/geocentric.h"
#include "platform/terrakit/longitude.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <exception>
#include <memory>
#include <new>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace terrakit::detail {

// ---- error texts ---------------------------------------------------------
// Each id has an English and a German text; "%1" .. "%3" are replaced by the
// arguments of fail().
enum class Msg : int {
    NotFinite,
    NullArgument,
    ReservedArgument,
    UnknownEllipsoid,
    UserEllipsoidNumber,
    EllipsoidAxes,
    RefSysNumber,
    CoordSystem,
    RefSystemPair,
    Latitude,
    Longitude,
    UtmZone,
    UtmZoneMismatch, // %1 easting, %2 its zone, %3 the zone given
    UtmEasting,
    UtmNorthing,
    UtmSphere,
    ProjFailure,
    TransformKind,
    TooFewPoints,
    RankDeficient,
    IterationLimit,
    NotConverged,
    NoPoints,
    NegativeCapacity,
    NoGridOpen,
    OutsideGrid,
    OutsideValidity,
    FileOpen,
    FileRead,
    FileWrite,
    SameFile,
    OutOfMemory,  // %1 file
    AsciiDefect,  // %1 file, %2 line, %3 detail text
    BinaryDefect, // %1 file, %2 detail text
    // details of AsciiDefect / BinaryDefect
    DetailEndOfFile,
    DetailExpectedRecord,
    DetailNotNumber,
    DetailMustBe,
    DetailGsType,
    DetailSubgrids,
    DetailAxes,
    DetailLimits,
    DetailCount,
    DetailNodeRecord,
    DetailFloatRange,
    DetailMissingEnd,
    DetailTooShort,
    DetailHeader,
    DetailTruncated,
    DetailNoValue,   // %1 the record's key
    DetailNodeValue, // %1 node number (1-based), %2 sub-grid
    DetailPoles,
    Unexpected, // %1 what went wrong
    OutOfMemoryCall,
    Count_
};

// The text of id in the current language with %1.. replaced.
std::string text(Msg id, std::initializer_list<std::string_view> args = {});

// Sets the calling thread's last error and returns 0 (the failure result of
// every call), so that "return fail(...)" reads naturally.
int fail(Msg id, std::initializer_list<std::string_view> args = {});
// Clears the calling thread's last error and returns 1.
int succeed();

// Runs the body of a public call: an exception of any kind (a failed
// allocation, a fault in this library, an event-loop hook that throws)
// becomes a failure with its text, so that none crosses the library's
// boundary.
int failUnexpected(const char* what) noexcept;
template <class Body>
int guarded(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return failUnexpected(nullptr);
    } catch (const std::exception& e) {
        return failUnexpected(e.what());
    } catch (...) {
        return failUnexpected("unknown exception");
    }
}

// Locale-independent shortest text of a number, for error texts.
std::string num(double v);
std::string num(long long v);

// Calls the application's event-loop hook if seteventloop(1) is in force and
// the caller is the thread that installed the hook. Never called with a lock
// held: the hook may call back into the library.
void pumpEvents();

// ---- ellipsoids -------------------------------------------------------------
struct Ellipsoid {
    double a = 0.0;   // semi-major axis [m]
    double b = 0.0;   // semi-minor axis [m]
    double e2 = 0.0;  // first eccentricity squared
    double ep2 = 0.0; // second eccentricity squared

    static Ellipsoid fromAxes(double a, double b)
    {
        Ellipsoid e;
        e.a = a;
        e.b = b;
        e.e2 = eccentricity2(a, b);
        e.ep2 = (a * a - b * b) / (b * b);
        return e;
    }
};

bool validAxes(double a, double b);

// Catalogue entry `number` (1..16), or null.
struct CatalogueEntry {
    const char* nameEnglish;
    const char* nameGerman;
    double a;
    double b;
};
const CatalogueEntry* catalogueEntry(int number);

// Geodetic (lambda, phi in radians, h in metres) -> geocentric X, Y, Z [m].
inline void geodeticToGeocentric(const Ellipsoid& e, double lam, double phi, double h,
                                 double xyz[3])
{
    terrakit::geodeticToGeocentric(e.a, e.e2, lam, phi, h, xyz);
}

// Geocentric -> geodetic longitude and latitude [radians] by Bowring's
// parametric-latitude iteration; three steps reach well below 1e-12 rad for
// points near the surface. The poles (p = 0) give lambda 0.
void geocentricToGeodetic(const Ellipsoid& e, const double xyz[3], double& lam, double& phi);

// ---- Helmert transformation -------------------------------------------------
// X_t = T + (1 + s) R X_s, R = I + Omega (small angles, position vector).
struct Helmert {
    double t[3] = {0.0, 0.0, 0.0}; // translation [m]
    double r[3] = {0.0, 0.0, 0.0}; // rotations rx, ry, rz [rad]
    double mu = 1.0;               // 1 + scale difference

    static constexpr double kArcSecond = 3.14159265358979323846 / (180.0 * 3600.0);

    // From p[0..6] in the library's units (m, arc seconds, ppm).
    static Helmert fromParameters(const double p[7])
    {
        Helmert h;
        for (int i = 0; i < 3; ++i) {
            h.t[i] = p[i];
            h.r[i] = p[3 + i] * kArcSecond;
        }
        h.mu = 1.0 + p[6] * 1e-6;
        return h;
    }

    void apply(const double in[3], double out[3]) const
    {
        const double x = in[0], y = in[1], z = in[2];
        const double rx = r[0], ry = r[1], rz = r[2];
        out[0] = t[0] + mu * (x - rz * y + ry * z);
        out[1] = t[1] + mu * (rz * x + y - rx * z);
        out[2] = t[2] + mu * (-ry * x + rx * y + z);
    }
};

bool allFinite(const double* v, std::size_t n);

// Least-squares estimate of the seven parameters (library units) that carry
// the source points onto the target points; sel lists the points to use
// (0-based), or is null for points 0 .. m-1. On success iterations holds the
// number of Gauss-Newton steps, which equals maxIterations when the limit was
// reached before convergence (converged then false).
int estimateHelmert(const double* source, const double* target, const uint32_t* sel, uint32_t m,
                    int maxIterations, double parameters[7], int& iterations, bool& converged);

// ---- shared configuration ---------------------------------------------------
// What coordtrans4 and distancegeo read: both user ellipsoids and the user
// reference system's parameters (library units). Readers copy it under a
// shared lock.
struct Config {
    Ellipsoid source;
    Ellipsoid target;
    double parameters[7] = {0, 0, 0, 0, 0, 0, 0};
};

class ConfigStore {
public:
    explicit ConfigStore(const Config& initial) : config_(initial) {}
    Config get() const
    {
        std::shared_lock lock(mutex_);
        return config_;
    }
    template <class Edit>
    void edit(Edit&& edit)
    {
        std::unique_lock lock(mutex_);
        edit(config_);
    }

private:
    mutable std::shared_mutex mutex_;
    Config config_;
};

ConfigStore& config();

// The open binary grid (ntv2_grid.cpp) and the language (state.cpp).
bool germanLanguage();

// Resets the configuration (setdllinit).
void resetConfig();
void resetGrid();
void resetUtmCache();

// Grid look-up for 208 -> 209 (ntv2_grid.cpp); degrees in and out.
int gridForward(double lon, double lat, double& lonOut, double& latOut);

} // namespace terrakit::detail
