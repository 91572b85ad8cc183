// Coordinate transformations: geodetic <-> geocentric, the user reference
// system (Helmert), ellipsoid changes, UTM inverse and geodesic distances.
#include "platform/terrakit/terrakit.h"
#include "platform/terrakit/terrakit_internal.h"

#include <geodesic.h>
#include <proj.h>

#include <map>
#include <numbers>
#include <mutex>
#include <tuple>

namespace terrakit {
namespace detail {

// Longitude comes straight from atan2(y, x); latitude comes from Bowring's formula repeated on the
// parametric latitude beta. No ellipsoidal height is produced.
void geocentricToGeodetic(const Ellipsoid& e, const double xyz[3], double& lam, double& phi)
{
    const double x = xyz[0], y = xyz[1], z = xyz[2];
    const double p = std::hypot(x, y);
    // On the polar axis the longitude is undefined, so 0 is used. Latitude is ±90° by the sign of
    // z, and the geocentre itself (z = 0) gives latitude 0.
    lam = (p == 0.0) ? 0.0 : std::atan2(y, x);
    if (p == 0.0) {
        phi = z > 0.0 ? std::numbers::pi / 2 : (z < 0.0 ? -std::numbers::pi / 2 : 0.0);
        return;
    }
    // Bowring: tan(beta) = (a z) / (b p), then
    // phi = atan2(z + e'^2 b sin^3(beta), p - e^2 a cos^3(beta)),
    // beta = atan2(b sin(phi), a cos(phi)), repeated until phi settles.
    double beta = std::atan2(e.a * z, e.b * p);
    // Starting from 0 means an equator point settles at once: z = 0 gives beta 0 and next =
    // atan2(0, positive) = 0.
    phi = 0.0;
    // At most six passes; if two successive estimates never differ by less than 1e-15 rad, the
    // sixth estimate is kept.
    for (int i = 0; i < 6; ++i) {
        const double sb = std::sin(beta), cb = std::cos(beta);
        const double next =
            std::atan2(z + e.ep2 * e.b * sb * sb * sb, p - e.e2 * e.a * cb * cb * cb);
        const bool settled = std::fabs(next - phi) < 1e-15;
        phi = next;
        if (settled)
            break;
        // beta is rebuilt from the newest phi for the next pass; after the settling pass this is
        // skipped.
        beta = std::atan2(e.b * std::sin(phi), e.a * std::cos(phi));
    }
}

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// Codes 1 and 6 are handled identically everywhere in this file.
bool geographic(int16_t cs)
{
    return cs == 1 || cs == 6;
}

// Source ellipsoid -> geocentric -> target ellipsoid, no datum shift.
void changeEllipsoid(const Config& c, double lon, double lat, double& lonOut, double& latOut)
{
    // Height 0 on the source ellipsoid; the height above the target ellipsoid that results is
    // discarded.
    double xyz[3];
    geodeticToGeocentric(c.source, lon * kDegree, lat * kDegree, 0.0, xyz);
    double lam, phi;
    geocentricToGeodetic(c.target, xyz, lam, phi);
    lonOut = longitudeNear(lam / kDegree, lon);
    latOut = phi / kDegree;
}

// Inverse UTM through PROJ, one PJ per zone, hemisphere and ellipsoid. A PJ
// is not safe for concurrent use, so every use holds the cache's lock.
class UtmCache {
public:
    // Returns false with the projection's error text in error.
    bool inverse(int zone, bool south, const Ellipsoid& e, double easting, double northing,
                 double& lon, double& lat, std::string& error)
    {
        // The lock covers context creation, the map and proj_trans, because the context and every
        // PJ are shared by all callers.
        std::lock_guard lock(mutex_);
        if (!context_) {
            // The context is created on first use, with network access off and logging silenced.
            context_ = proj_context_create();
            proj_context_set_enable_network(context_, 0);
            proj_log_level(context_, PJ_LOG_NONE);
        }
        // The axes belong to the key, so a changed user ellipsoid gets its own PJ rather than
        // reusing one built for the old axes.
        const Key key{zone, south, e.a, e.b};
        auto it = projections_.find(key);
        if (it == projections_.end()) {
            // On reaching 64 entries the whole map is emptied rather than one entry evicted, so at
            // most 64 PJs exist at once.
            if (projections_.size() >= kMaxEntries)
                clearLocked();
            // For example zone 32 south becomes "+proj=utm +zone=32 +south +a=… +b=…", with the
            // axes written by the locale-independent num().
            std::string definition = "+proj=utm +zone=" + num(static_cast<long long>(zone));
            if (south)
                definition += " +south";
            definition += " +a=" + num(e.a) + " +b=" + num(e.b);
            PJ* pj = proj_create(context_, definition.c_str());
            // A failed creation caches nothing, so the next call with the same key tries again.
            if (!pj) {
                error = proj_context_errno_string(context_, proj_context_errno(context_));
                return false;
            }
            it = projections_.emplace(key, pj).first;
        }
        PJ* pj = it->second;
        // Resetting first keeps a stale error from an earlier point from being reported for this
        // one.
        proj_errno_reset(pj);
        const PJ_COORD out = proj_trans(pj, PJ_INV, proj_coord(easting, northing, 0, 0));
        // HUGE_VAL is PROJ's failure marker; the finiteness tests also catch NaN.
        if (out.lp.lam == HUGE_VAL || !std::isfinite(out.lp.lam) || !std::isfinite(out.lp.phi)) {
            const int err = proj_errno(pj);
            error = err ? proj_context_errno_string(context_, err) : "no result";
            proj_errno_reset(pj);
            return false;
        }
        // The inverse returns radians, converted here to degrees.
        lon = proj_todeg(out.lp.lam);
        lat = proj_todeg(out.lp.phi);
        return true;
    }

    void clear()
    {
        std::lock_guard lock(mutex_);
        clearLocked();
    }

private:
    using Key = std::tuple<int, bool, double, double>;
    static constexpr std::size_t kMaxEntries = 64;

    void clearLocked()
    {
        for (auto& entry : projections_)
            proj_destroy(entry.second);
        projections_.clear();
    }

    std::mutex mutex_;
    PJ_CONTEXT* context_ = nullptr;
    std::map<Key, PJ*> projections_;
};

// Deliberately never destroyed: PROJ's own static objects may be gone by the
// time static destructors run.
UtmCache& utmCache()
{
    static UtmCache* cache = new UtmCache;
    return *cache;
}

} // namespace

// Destroys every cached PJ; the context is kept and reused.
void resetUtmCache()
{
    utmCache().clear();
}

} // namespace detail

using namespace detail;

// Only number 1 is accepted. The values are stored unchanged in library units (m, arc seconds,
// ppm), under the exclusive lock; conversion to radians happens when they are used.
int setuserrefsys(int16_t number, double p1, double p2, double p3, double p4, double p5, double p6,
                  double p7)
{
    return guarded([&]() -> int {
        if (number != 1)
            return fail(Msg::RefSysNumber, {num(static_cast<long long>(number))});
        const double p[7] = {p1, p2, p3, p4, p5, p6, p7};
        if (!allFinite(p, 7))
            return fail(Msg::NotFinite);
        config().edit([&](Config& c) { std::copy(p, p + 7, c.parameters); });
        return succeed();
    });
}

// Checks run in a fixed order: reserved flag, null outputs, coordinate systems, finiteness,
// latitude. The outputs are written only on success.
int coordtrans4(double x, double y, int16_t csIn, int16_t rsIn, double* xOut, double* yOut,
                int16_t csOut, int16_t rsOut, int16_t flag)
{
    return guarded([&]() -> int {
        if (flag != 0)
            return fail(Msg::ReservedArgument);
        if (!xOut || !yOut)
            return fail(Msg::NullArgument);
        if (!geographic(csIn))
            return fail(Msg::CoordSystem, {num(static_cast<long long>(csIn))});
        if (!geographic(csOut))
            return fail(Msg::CoordSystem, {num(static_cast<long long>(csOut))});
        if (!std::isfinite(x) || !std::isfinite(y))
            return fail(Msg::NotFinite);
        // Latitude is checked for every pair, but the ±180° longitude check applies only to the
        // 1000 → 1000 path.
        if (std::fabs(y) > 90.0)
            return fail(Msg::Latitude, {num(y)});

        double lon = 0.0, lat = 0.0;
        if (rsIn == 1000 && rsOut == 1000) {
            // Exactly the arithmetic of helmerttrans, which the grid run calls on
            // several threads with the same parameters.
            if (std::fabs(x) > 180.0)
                return fail(Msg::Longitude, {num(x)});
            // One copy taken under the shared lock, so a concurrent setter cannot mix old and new
            // axes or parameters within this call.
            const Config c = config().get();
            const double sourceAxes[2] = {c.source.a, c.source.b};
            const double targetAxes[2] = {c.target.a, c.target.b};
            if (!helmerttrans(x, y, sourceAxes, c.parameters, targetAxes, &lon, &lat))
                return fail(Msg::NotFinite);
        } else if (rsIn == 1150 && rsOut == 1150) {
            changeEllipsoid(config().get(), x, y, lon, lat);
        } else if (rsIn == 208 && rsOut == 209) {
            // Returning 0 directly keeps the text gridForward set instead of overwriting it.
            if (!gridForward(x, y, lon, lat))
                return 0; // gridForward set the error text
        } else {
            return fail(Msg::RefSystemPair,
                        {num(static_cast<long long>(rsIn)), num(static_cast<long long>(rsOut))});
        }
        *xOut = lon;
        *yOut = lat;
        return succeed();
    });
}

int coordtrans3(double x, double y, int16_t csIn, int16_t rsIn, int16_t zoneIn, double* xOut,
                double* yOut, int16_t csOut, int16_t rsOut, int16_t zoneOut, int16_t flag)
{
    // Outputs are written only once every check and the projection have succeeded.
    return guarded([&]() -> int {
        if (flag != 0 || zoneOut != 0)
            return fail(Msg::ReservedArgument);
        if (!xOut || !yOut)
            return fail(Msg::NullArgument);
        if (csIn != 3 && csIn != 60)
            return fail(Msg::CoordSystem, {num(static_cast<long long>(csIn))});
        if (!geographic(csOut))
            return fail(Msg::CoordSystem, {num(static_cast<long long>(csOut))});
        if (rsIn != 1000 || rsOut != 1000)
            return fail(Msg::RefSystemPair,
                        {num(static_cast<long long>(rsIn)), num(static_cast<long long>(rsOut))});
        if (!std::isfinite(x) || !std::isfinite(y))
            return fail(Msg::NotFinite);

        // 8-digit form: zone = floor(E / 1e6), easting within the zone = E mod 1e6.
        // A zone given explicitly also accepts a plain easting.
        int zone = zoneIn;
        double easting = x;
        // x = 32500000 with zoneIn 0 gives zone 32 and easting 500000. x = 500000 with zoneIn 32
        // skips this block. x = 500000 with zoneIn 0 gives z = 0 and fails. x = 32500000 with
        // zoneIn 33 fails as a mismatch.
        if (x >= 1e6 || zoneIn == 0) {
            const double z = std::floor(x / 1e6);
            if (z < 1.0 || z > 60.0)
                return fail(Msg::UtmZone, {num(z)});
            if (zoneIn != 0 && z != zoneIn)
                return fail(Msg::UtmZoneMismatch,
                            {num(x), num(z), num(static_cast<long long>(zoneIn))});
            zone = static_cast<int>(z);
            easting = x - z * 1e6;
        }
        // Needed for a zone given explicitly with a plain easting, which bypasses the check above.
        if (zone < 1 || zone > 60)
            return fail(Msg::UtmZone, {num(static_cast<long long>(zone))});
        // The interval is open: x = 32000000 yields easting 0 and fails.
        if (!(easting > 0.0 && easting < 1e6))
            return fail(Msg::UtmEasting, {num(easting)});
        // The same range applies to both hemispheres.
        if (!(y >= 0.0 && y <= 1e7))
            return fail(Msg::UtmNorthing, {num(y)});

        const Ellipsoid source = config().get().source;
        // PROJ's UTM is refused on a sphere here; a == b marks one.
        if (source.a == source.b)
            return fail(Msg::UtmSphere, {num(source.a)});
        double lon, lat;
        std::string error;
        // csIn 60 selects the southern form (+south).
        if (!utmCache().inverse(zone, csIn == 60, source, easting, y, lon, lat, error))
            return fail(Msg::ProjFailure, {error});
        *xOut = lon;
        *yOut = lat;
        return succeed();
    });
}

int distancegeo(double lon1, double lat1, double lon2, double lat2, double* distance,
                int16_t number)
{
    // Longitudes are not range-checked; only latitudes are.
    return guarded([&]() -> int {
        if (!distance)
            return fail(Msg::NullArgument);
        const double v[4] = {lon1, lat1, lon2, lat2};
        if (!allFinite(v, 4))
            return fail(Msg::NotFinite);
        if (std::fabs(lat1) > 90.0)
            return fail(Msg::Latitude, {num(lat1)});
        if (std::fabs(lat2) > 90.0)
            return fail(Msg::Latitude, {num(lat2)});
        double a, b;
        // 1000 means the target user ellipsoid here, never the source one.
        if (number == 1000) {
            const Ellipsoid e = config().get().target;
            a = e.a;
            b = e.b;
        } else if (const CatalogueEntry* entry = catalogueEntry(number)) {
            a = entry->a;
            b = entry->b;
        } else {
            return fail(Msg::UnknownEllipsoid, {num(static_cast<long long>(number))});
        }
        geod_geodesic g;
        // The flattening is (a − b) / a, so a sphere gives 0.
        geod_init(&g, a, (a - b) / a);
        double s12 = 0.0;
        // Latitude comes before longitude in geod_inverse's arguments; the azimuth outputs are not
        // requested.
        geod_inverse(&g, lat1, lon1, lat2, lon2, &s12, nullptr, nullptr);
        if (!std::isfinite(s12))
            return fail(Msg::NotFinite);
        *distance = s12;
        return succeed();
    });
}

} // namespace terrakit
