// GridDefinition: the extent and the meshes of one grid, as the analysis
// proposes it, the form edits it, the node computation walks it and the
// NTv2 header records it.
//
// Angles are kept in decimal degrees (longitude east-positive), the unit of
// the point blocks; the form shows the mesh widths and the NTv2 file stores
// every limit and width in arc seconds. The conversions between the two are
// arcSeconds() and degrees(), the only place that knows the factor.
//
// Nodes are numbered in file order: row i = 0 .. MashLat from the southern
// limit northwards, in each row column j = 0 .. MashLon from the eastern
// limit westwards.
#pragma once

#include "engine/messages.h"
#include "lib/numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace griddef {

// Arc seconds in one degree.
inline constexpr double kArcSecondsPerDegree = 3600.0;

// An angle [deg] in arc seconds.
constexpr double arcSeconds(double degrees)
{
    return degrees * kArcSecondsPerDegree;
}

// An angle [arc seconds] in degrees.
constexpr double degrees(double arcSeconds)
{
    return arcSeconds / kArcSecondsPerDegree;
}

// The largest grid the NTv2 header can describe (GS_COUNT in at most 7 digits).
inline constexpr long long kMaxNodes = 9999999;

// The pole's latitude [arc seconds]: no grid reaches it. At a pole every
// meridian meets, so a node there has no longitude shift of its own.
inline constexpr double kPoleSeconds = arcSeconds(90.0);

// The antimeridian's longitude [arc seconds]: no grid reaches beyond it
// east or west; the geodesy layer computes longitudes of -180 to 180 only.
inline constexpr double kAntimeridianSeconds = arcSeconds(180.0);

// Limits stored with 10 decimals of a degree are off by up to 1.8e-7" each:
// an extent within this many arc seconds of a whole number of increments
// counts as that number.
inline constexpr double kToleranceSeconds = 1e-6;

// An extent [arc seconds] in increments (inc > 0): the quotient, or the
// whole number it stands for within the tolerance. The one rule for the
// mesh count and for the two meshes an axis needs at least.
inline double inIncrements(double extent, double inc)
{
    const double q = extent / inc;
    const double whole = std::round(q);
    return std::fabs(extent - whole * inc) <= kToleranceSeconds ? whole : q;
}

// The number of meshes between two limits [arc seconds]: the smallest whole
// number of increments that covers the extent (within the tolerance).
inline long long meshCount(double extent, double inc)
{
    return static_cast<long long>(std::ceil(inIncrements(extent, inc)));
}

// The m-th part (m > 0) of a whole number of thousandths of an arc second,
// rounded to a whole thousandth, halves away from zero. Worked in whole
// numbers: the quotient of a double would lie a hair below or above an
// exact half (14 825.3155" = 177 903.786" / 12 comes out below it).
inline long long partInThousandths(long long thousandths, long long m)
{
    const long long magnitude = thousandths < 0 ? -thousandths : thousandths;
    const long long q = (2 * magnitude + m) / (2 * m);
    return thousandths < 0 ? -q : q;
}

// An angle [arc seconds] as the NTv2 header holds it: 6 decimals.
inline double headerSeconds(double seconds)
{
    return lsx::roundDecimals(seconds, 6);
}

// The axes of a grid.
enum class Axis { Latitude, Longitude };

// A limit [deg] of the axis lies within the globe at the header's 6
// decimals of an arc second: a latitude strictly between the poles, a
// longitude from -180 to 180 degrees, both included.
inline bool withinGlobe(Axis axis, double limitDegrees)
{
    const double s = headerSeconds(arcSeconds(limitDegrees));
    if (axis == Axis::Latitude)
        return s > -kPoleSeconds && s < kPoleSeconds;
    return s >= -kAntimeridianSeconds && s <= kAntimeridianSeconds;
}

// The checks a caller makes (see GridDefinition::fault).
enum class Checks {
    Typed, // one axis as typed, before its limits are fitted to whole meshes
    Kept,  // one axis as the grid definition keeps it, counts included
};

// What is wrong with a grid, with the message that says it.
enum class Fault {
    None,
    LimitOrder,         // the upper limit not above the lower one
    MeshWidth,          // a mesh width not positive, or fewer than two meshes
    MeshWidthZero,      // a mesh width that is 0 at the header's 6 decimals
    TooManyNodes,       // more than kMaxNodes nodes
    BeyondPole,         // a latitude limit at or beyond a pole
    BeyondAntimeridian, // a longitude limit beyond 180 degrees east or west
    Counts,             // mesh counts that describe no grid
};

// The message of a fault (TooManyNodes: its "#" stands for kMaxNodes).
inline CalcMessage message(Fault f)
{
    switch (f) {
    case Fault::MeshWidth: return CalcMessage::kMsgMeshWidthInvalid;
    case Fault::MeshWidthZero: return CalcMessage::kMsgMeshWidthZero;
    case Fault::TooManyNodes: return CalcMessage::kMsgGridTooLarge;
    case Fault::Counts: return CalcMessage::kMsgGridInvalid;
    case Fault::None:
    case Fault::LimitOrder:
    case Fault::BeyondPole:
    case Fault::BeyondAntimeridian: break;
    }
    return CalcMessage::kMsgLimitsInvalid; // its text names the bounds too
}

// What a grid field of the main data window shows of its axis.
enum class Role {
    Low,   // the southern or western limit [deg]
    High,  // the northern or eastern limit [deg]
    Width, // the mesh width [arc seconds]
};

// The limits [arc seconds] of one axis.
struct Limits {
    double low, high;
};

// The limits low .. high [arc seconds] fitted to `meshes` meshes of `inc`
// after an edit of the field in role `edited` (none: no field of the axis):
// the low limit edited keeps its place and the high one follows, the high
// limit edited the other way round, the mesh width edited grows the axis
// evenly on both sides, and with no field of the axis both limits stay.
//   At the globe's bounds (withinGlobe) a limit that the fitting would move
// out of the globe stays where it was given instead, and the other limit
// takes the whole growth: a grid up to 180 degrees or close to a pole keeps
// that limit whichever field was edited. Where even that leaves the globe
// the result says so through the limit outside (the caller names it). Limits
// given outside the globe are fitted as the field says.
inline Limits fitToMeshes(Axis axis, Limits given, double inc, long long meshes,
                          std::optional<Role> edited)
{
    const auto inside = [axis](double s) { return withinGlobe(axis, degrees(s)); };
    Limits f = given;
    if (edited == Role::Low) {
        f.high = given.low + meshes * inc;
    } else if (edited == Role::High) {
        f.low = given.high - meshes * inc;
    } else if (edited) {
        const double h = (given.low + meshes * inc - given.high) / 2.0;
        f.high = given.high + h;
        f.low = given.low - h;
    }
    if (!inside(given.low) || !inside(given.high))
        return f;
    if (!inside(f.high))
        return {given.high - meshes * inc, given.high};
    if (!inside(f.low))
        return {given.low, given.low + meshes * inc};
    return f;
}

// A field of the main data window that shows one value of the grid
// definition.
struct Field {
    const char* name;  // the field, as the form and the messages name it
    const char* label; // the fixed text beside it, whose caption names the field
    Axis axis;
    Role role;
    // One of the grid's four limits (not a mesh width).
    constexpr bool isLimit() const { return role != Role::Width; }
    // A limit is shown in degrees, a mesh width in arc seconds.
    constexpr bool inDegrees() const { return isLimit(); }
};

// The grid fields, the limits first: the order in which a run names the
// first one at fault.
inline constexpr std::array<Field, 6> kFields = {{
    {"S_LAT", "TEXT19", Axis::Latitude, Role::Low},
    {"N_LAT", "TEXT20", Axis::Latitude, Role::High},
    {"W_LON", "TEXT21", Axis::Longitude, Role::Low},
    {"E_LON", "TEXT22", Axis::Longitude, Role::High},
    {"LAT_INC", "TEXT23", Axis::Latitude, Role::Width},
    {"LON_INC", "TEXT24", Axis::Longitude, Role::Width},
}};

// The grid field of this name; null for any other name.
constexpr const Field* field(std::string_view name)
{
    for (const Field& f : kFields)
        if (name == f.name)
            return &f;
    return nullptr;
}

// The grid field of an axis in a role.
constexpr const Field& field(Axis axis, Role role)
{
    for (const Field& f : kFields)
        if (f.axis == axis && f.role == role)
            return f;
    return kFields[0]; // not reached: the table has every axis in every role
}

// The field that shows an axis's mesh count.
constexpr const char* countField(Axis axis)
{
    return axis == Axis::Latitude ? "MASHLAT" : "MASHLON";
}

// The fields that show the grid's counts: its nodes and its meshes.
inline constexpr std::array<const char*, 3> kCountFields = {
    "POINTCOUNT", countField(Axis::Latitude), countField(Axis::Longitude)};

// The width of a grid field [characters]: a value that needs more is shown
// as that many "*" (the overflow form).
inline constexpr int kFieldWidth = 15;

} // namespace griddef

// A limit [deg] or a mesh width [arc seconds] as the grid fields and the
// limits block of the protocol show it: 10 decimals, no leading blanks; the
// overflow form for a value that needs more than griddef::kFieldWidth
// characters (a mesh width of 10 000" or more).
inline std::string gridFieldText(double value)
{
    return lsx::fixedFieldText(value, griddef::kFieldWidth, 10);
}

struct GridDefinition {
    double S_LAT = 0.0;   // southern limit, latitude of row 0 [deg]
    double N_LAT = 0.0;   // northern limit [deg]
    double W_LON = 0.0;   // western limit [deg, east-positive]
    double E_LON = 0.0;   // eastern limit, longitude of column 0 [deg, east-positive]
    double LAT_INC = 0.0; // mesh width in latitude [deg]
    double LON_INC = 0.0; // mesh width in longitude [deg]
    int32_t MashLat = 0;  // meshes from south to north (rows - 1)
    int32_t MashLon = 0;  // meshes from east to west (columns - 1)
    int32_t GS_COUNT = 0; // nodes, (MashLat + 1) * (MashLon + 1) for a valid grid

    // The mesh widths [arc seconds], as the form and the NTv2 header give them.
    double latIncSeconds() const { return griddef::arcSeconds(LAT_INC); }
    double lonIncSeconds() const { return griddef::arcSeconds(LON_INC); }

    // The value a grid field shows, in the field's unit.
    double shown(const griddef::Field& f) const
    {
        const bool latitude = f.axis == griddef::Axis::Latitude;
        switch (f.role) {
        case griddef::Role::Low: return latitude ? S_LAT : W_LON;
        case griddef::Role::High: return latitude ? N_LAT : E_LON;
        case griddef::Role::Width: break;
        }
        return latitude ? latIncSeconds() : lonIncSeconds();
    }

    // Nodes per row (MashLon + 1) and the nodes the counts describe.
    int64_t columns() const { return int64_t{MashLon} + 1; }
    int64_t nodes() const { return (int64_t{MashLat} + 1) * columns(); }

    // Position of node (i, j) [deg]. A limit on the antimeridian may lie a
    // rounding error beyond it (the limits are kept within the globe at
    // the header's precision): its column is the meridian itself.
    double latitudeOfRow(int32_t i) const { return S_LAT + i * LAT_INC; }
    double longitudeOfColumn(int32_t j) const
    {
        return std::clamp(E_LON - j * LON_INC, -180.0, 180.0);
    }

    // The rules of a grid, for one axis; the first one broken, in this order:
    //   LimitOrder     (Typed) the upper limit is not above the lower one;
    //   MeshWidth      (Typed) the mesh width is not positive, or fewer than
    //                  two meshes lie between the limits (inIncrements);
    //   Counts         (Kept) a mesh count below 1, or GS_COUNT other than
    //                  the nodes the counts give;
    //   MeshWidthZero  the mesh width is 0 at 6 decimals of an arc second:
    //                  the NTv2 header would hold no width;
    //   TooManyNodes   more than kMaxNodes nodes: typed, the axis's count is
    //                  the one its limits and width give (meshCount), and
    //                  the other axis's count is taken as it is;
    //   BeyondPole     (Kept, latitude) a limit at or beyond 90 degrees
    //                  north or south at the header's 6 decimals
    //                  (withinGlobe): the pole row would have no
    //                  longitude shift;
    //   BeyondAntimeridian (Kept, longitude) a limit beyond 180 degrees
    //                  east or west at the header's 6 decimals.
    // Where the two differ on purpose: the edit of one axis checks the
    // values as typed (the order of its limits, at least two meshes) and
    // then the axis it would keep; a run checks the grid definition it is
    // given, which an analysis (two meshes at the least) or an edit has
    // fitted, and asks only that its counts describe it. A grid of one mesh
    // is thus refused when typed but computed when kept. The bounds of the
    // globe are checked on kept limits, since fitting may move a limit
    // beyond them.
    griddef::Fault fault(griddef::Checks checks, griddef::Axis axis) const
    {
        using griddef::Fault;
        const bool latitude = axis == griddef::Axis::Latitude;
        const double low = griddef::arcSeconds(latitude ? S_LAT : W_LON);
        const double high = griddef::arcSeconds(latitude ? N_LAT : E_LON);
        const double inc = latitude ? latIncSeconds() : lonIncSeconds();
        long long meshes = latitude ? MashLat : MashLon;
        const long long other = latitude ? MashLon : MashLat;
        if (checks == griddef::Checks::Typed) {
            if (high <= low)
                return Fault::LimitOrder;
            if (!(inc > 0.0) || griddef::inIncrements(high - low, inc) < 2.0)
                return Fault::MeshWidth;
        } else if (MashLat < 1 || MashLon < 1 || nodes() != GS_COUNT) {
            return Fault::Counts;
        }
        if (griddef::headerSeconds(inc) <= 0.0)
            return Fault::MeshWidthZero;
        if (checks == griddef::Checks::Typed) {
            // A quotient beyond the largest grid has no whole count.
            if (!((high - low) / inc < static_cast<double>(griddef::kMaxNodes)))
                return Fault::TooManyNodes;
            meshes = griddef::meshCount(high - low, inc);
        }
        if ((meshes + 1) * (other + 1) > griddef::kMaxNodes)
            return Fault::TooManyNodes;
        if (checks == griddef::Checks::Kept &&
            (!griddef::withinGlobe(axis, latitude ? S_LAT : W_LON) ||
             !griddef::withinGlobe(axis, latitude ? N_LAT : E_LON)))
            return latitude ? Fault::BeyondPole : Fault::BeyondAntimeridian;
        return Fault::None;
    }
};

namespace griddef {

// The value a grid field's text stands for, in the field's unit: the
// number the text reads as (lsx::readNumber), except that a field showing
// the overflow form of the value the grid keeps (gridFieldText of a value
// too wide for the field) holds that kept value. Stars that do not stand for
// the kept value read as 0, as any text without digits does.
double fieldValue(const Field& f, std::string_view text, const GridDefinition& kept);

// The text that stands for a grid field's value where the field's width
// does not count (the settings): the field's text, except that the
// overflow form of the kept value becomes that value in as many decimals
// as kFieldWidth characters hold (NORMNUM), which reads back as it.
std::string valueText(const Field& f, std::string_view text, const GridDefinition& kept);

} // namespace griddef
