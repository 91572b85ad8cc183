// The ellipsoid catalogue and the user-defined ellipsoid of each side.
#include "platform/terrakit/terrakit.h"
#include "platform/terrakit/terrakit_internal.h"

namespace terrakit {
namespace detail {
namespace {

// Semi-minor axis from a and the inverse flattening rf: b = a (1 - 1/rf).
constexpr double axisB(double a, double rf)
{
    // For GRS 80, a = 6378137 and rf = 298.257222101 give b ≈ 6356752.314 m.
    return a * (1.0 - 1.0 / rf);
}

// The numbers are stored in settings and configuration files: append only,
// never reorder. Constants as in the common ellipsoid definitions (a and the
// inverse flattening, or a and b where those are the defining pair).
constexpr CatalogueEntry kCatalogue[] = {
    {"Airy 1830", "Airy 1830", 6377563.396, axisB(6377563.396, 299.3249646)},
    {"Modified Airy", "Airy 1830 (modifiziert)", 6377340.189, 6356034.446},
    {"Australian National Spheroid", "Australisches Nationalellipsoid", 6378160.0,
     axisB(6378160.0, 298.25)},
    {"Bessel 1841", "Bessel 1841", 6377397.155, axisB(6377397.155, 299.1528128)},
    {"Bessel 1841 (Namibia)", "Bessel 1841 (Namibia)", 6377483.865,
     axisB(6377483.865, 299.1528128)},
    {"Clarke 1866", "Clarke 1866", 6378206.4, 6356583.8},
    {"Clarke 1880 (mod.)", "Clarke 1880 (mod.)", 6378249.145, axisB(6378249.145, 293.4663)},
    {"Everest 1830", "Everest 1830", 6377276.345, axisB(6377276.345, 300.8017)},
    {"GRS 67", "GRS 67", 6378160.0, axisB(6378160.0, 298.2471674270)},
    {"GRS 80", "GRS 80", 6378137.0, axisB(6378137.0, 298.257222101)},
    {"International 1924 (Hayford)", "Internationales Ellipsoid 1924 (Hayford)", 6378388.0,
     axisB(6378388.0, 297.0)},
    {"Helmert 1906", "Helmert 1906", 6378200.0, axisB(6378200.0, 298.3)},
    {"Krassowsky 1940", "Krassowski 1940", 6378245.0, axisB(6378245.0, 298.3)},
    {"WGS 72", "WGS 72", 6378135.0, axisB(6378135.0, 298.26)},
    {"WGS 84", "WGS 84", 6378137.0, axisB(6378137.0, 298.257223563)},
    {"Sphere (6370997 m)", "Kugel (6370997 m)", 6370997.0, 6370997.0},
};

// The user-defined ellipsoid's number lies outside the catalogue's 1-based range of 1 to 16; each
// side, source and target, keeps its own.
constexpr int kUserEllipsoid = 1000;
// The number is 1-based, so the default is kCatalogue[9], GRS 80.
constexpr int kDefaultEllipsoid = 10;

Config defaultConfig()
{
    const CatalogueEntry& d = kCatalogue[kDefaultEllipsoid - 1];
    Config c;
    c.source = Ellipsoid::fromAxes(d.a, d.b);
    // Both sides start equal, so each side's user-defined ellipsoid is the default until it is
    // set.
    c.target = c.source;
    return c;
}

int getEllipsoid(bool source, int16_t number, double& a, double& b)
{
    if (number == kUserEllipsoid) {
        // Reads a copy of the stored settings, then takes the requested side's axes.
        const Config c = config().get();
        const Ellipsoid& e = source ? c.source : c.target;
        a = e.a;
        b = e.b;
        return succeed();
    }
    const CatalogueEntry* entry = catalogueEntry(number);
    // On an unknown number, a and b are left untouched.
    if (!entry)
        return fail(Msg::UnknownEllipsoid, {num(static_cast<long long>(number))});
    a = entry->a;
    b = entry->b;
    return succeed();
}

int setUserEllipsoid(bool source, int16_t number, double a, double b)
{
    // Only the user-defined number can be set; catalogue entries stay fixed.
    if (number != kUserEllipsoid)
        return fail(Msg::UserEllipsoidNumber, {num(static_cast<long long>(number))});
    if (!validAxes(a, b))
        return fail(Msg::EllipsoidAxes, {num(a), num(b)});
    const Ellipsoid e = Ellipsoid::fromAxes(a, b);
    // The axes are checked before the settings are edited, and the edit changes only the chosen
    // side.
    config().edit([&](Config& c) { (source ? c.source : c.target) = e; });
    return succeed();
}

} // namespace

const CatalogueEntry* catalogueEntry(int number)
{
    // 0, negative numbers and numbers past the last entry give nullptr.
    if (number < 1 || number > static_cast<int>(std::size(kCatalogue)))
        return nullptr;
    return &kCatalogue[number - 1];
}

bool validAxes(double a, double b)
{
    // A sphere (b == a) passes; a prolate ellipsoid, a non-positive b and any NaN or infinity
    // fail.
    return std::isfinite(a) && std::isfinite(b) && b > 0.0 && b <= a;
}

ConfigStore& config()
{
    // Built from the default on the first call; C++ makes this initialisation happen once, even
    // across threads.
    static ConfigStore store(defaultConfig());
    return store;
}

void resetConfig()
{
    config().edit([](Config& c) { c = defaultConfig(); });
}

} // namespace detail

using namespace detail;

int getellname(int16_t number, std::string& name)
{
    return guarded([&]() -> int {
        if (number == kUserEllipsoid) {
            // The user-defined ellipsoid has a fixed name in the chosen language, not one stored
            // with its axes.
            name = germanLanguage() ? "Benutzerdefiniertes Ellipsoid" : "User-defined ellipsoid";
            return succeed();
        }
        const CatalogueEntry* entry = catalogueEntry(number);
        if (!entry)
            return fail(Msg::UnknownEllipsoid, {num(static_cast<long long>(number))});
        name = germanLanguage() ? entry->nameGerman : entry->nameEnglish;
        return succeed();
    });
}

int getellsource(int16_t number, double& a, double& b)
{
    // true selects the source side; getelltarget passes false for the target side.
    return guarded([&]() -> int { return getEllipsoid(true, number, a, b); });
}
int getelltarget(int16_t number, double& a, double& b)
{
    return guarded([&]() -> int { return getEllipsoid(false, number, a, b); });
}

int setuserellsource(int16_t number, double a, double b)
{
    // Sets the source side's user-defined ellipsoid; setuserelltarget sets the target's through
    // the same path.
    return guarded([&]() -> int { return setUserEllipsoid(true, number, a, b); });
}
int setuserelltarget(int16_t number, double a, double b)
{
    return guarded([&]() -> int { return setUserEllipsoid(false, number, a, b); });
}

} // namespace terrakit
