// The range of the ellipsoids a user may define: half axes in metres and
// the inverse flattening a / (a - b). The ellipsoid fields, the stored
// settings and CALCFLATT / CALCELLAXIS hold typed and stored axes to it.
#pragma once

namespace ellipsoidlimits {

inline constexpr double kAxisMin = 6000000.0; // smallest half axis [m]
inline constexpr double kAxisMax = 6700000.0; // largest half axis [m]
inline constexpr double kInverseFlatteningMax = 10000.0;

// A half axis [m] within the range.
constexpr bool axisInRange(double axis)
{
    return axis >= kAxisMin && axis <= kAxisMax;
}

// Two half axes [m] of one ellipsoid: both within the range, the minor one
// not above the major one.
constexpr bool axesInRange(double major, double minor)
{
    return axisInRange(major) && axisInRange(minor) && minor <= major;
}

// An inverse flattening within the range (0 stands for a sphere).
constexpr bool inverseFlatteningInRange(double f)
{
    return f >= 0.0 && f <= kInverseFlatteningMax;
}

} // namespace ellipsoidlimits
