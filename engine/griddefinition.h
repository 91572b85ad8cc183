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

#include <cstdint>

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

// The most nodes a grid may have: the NTv2 header's GS_COUNT holds at most
// 7 digits (engine/ntv2ascii.h).
inline constexpr long long kMaxNodes = 9999999;

} // namespace griddef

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

    // Nodes per row (MashLon + 1) and the nodes the counts describe.
    int64_t columns() const { return int64_t{MashLon} + 1; }
    int64_t nodes() const { return (int64_t{MashLat} + 1) * columns(); }

    // Position of node (i, j) [deg].
    double latitudeOfRow(int32_t i) const { return S_LAT + i * LAT_INC; }
    double longitudeOfColumn(int32_t j) const { return E_LON - j * LON_INC; }
};
