// The NTv2 grid-shift layout: the one description of its records, shared
// by the geodesy layer's ASCII converter and binary reader and by the
// engine's ASCII writer (engine/ntv2ascii.h).
//
// Records, in file order:
//   overview header: NUM_OREC NUM_SREC NUM_FILE GS_TYPE VERSION SYSTEM_F
//                    SYSTEM_T MAJOR_F MINOR_F MAJOR_T MINOR_T
//   per sub-grid:    SUB_NAME PARENT CREATED UPDATED S_LAT N_LAT E_LONG
//                    W_LONG LAT_INC LONG_INC GS_COUNT, then GS_COUNT node
//                    records of four values: latitude shift, longitude
//                    shift (arc seconds, west-positive), latitude accuracy,
//                    longitude accuracy
//   closing record:  END
// Each header record is an 8-character key (kOverviewKeys, kSubgridKeys,
// padded with blanks) and its value: an integer, an 8-character text padded
// with blanks, or a number. Limits and increments are in arc seconds with
// longitudes positive towards the west, so E_LONG < W_LONG. Nodes run in
// rows from south to north, each row from east to west: node (row i,
// column j) is record i * cols + j at latitude S_LAT + i * LAT_INC and west
// longitude E_LONG + j * LONG_INC.
//
// ASCII form (".gsa"): one record per line. The value follows the key
// directly in column 9 ("SYSTEM_FSOURCE  ", "GS_COUNT999999"), texts in
// columns 9-16, numbers in the rest of the line; a node record holds its
// four values in columns of kAsciiField characters with no separator
// required ("-10.000000-99.000000"), so readers take fields by column. The
// closing record's line starts with "END".
//
// Binary form (".gsb"): records of kRecordSize bytes, the key followed by an
// 8-byte value: a 32-bit integer and 4 padding bytes, the 8-character text,
// or an IEEE double; a node record is four 32-bit floats; the closing record
// is kEndKey and 8 padding bytes. Our files are little-endian; readers
// recognise the byte order from NUM_OREC (11).
#pragma once

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace terrakit::ntv2 {

constexpr std::size_t kRecordSize = 16;
constexpr std::size_t kKeySize = 8;
constexpr int kOverviewRecords = 11;
constexpr int kSubgridRecords = 11;
constexpr std::size_t kNodeFields = 4;
// Width of each of the four node fields of an ASCII node record.
constexpr std::size_t kAsciiField = 10;

// Keys of the overview header, in file order.
constexpr const char* kOverviewKeys[kOverviewRecords] = {
    "NUM_OREC", "NUM_SREC", "NUM_FILE", "GS_TYPE ", "VERSION ", "SYSTEM_F",
    "SYSTEM_T", "MAJOR_F ", "MINOR_F ", "MAJOR_T ", "MINOR_T "};
// Keys of a sub-grid header, in file order.
constexpr const char* kSubgridKeys[kSubgridRecords] = {
    "SUB_NAME", "PARENT  ", "CREATED ", "UPDATED ", "S_LAT   ", "N_LAT   ",
    "E_LONG  ", "W_LONG  ", "LAT_INC ", "LONG_INC", "GS_COUNT"};
constexpr const char* kEndKey = "END     ";

// The one GS_TYPE read and written: limits, increments and shifts in arc
// seconds. Written as the word with a blank behind it (the record's 8
// characters); the ASCII reader takes it with any blanks around it, the
// binary reader at the start of the record.
constexpr std::string_view kGsTypeSeconds = "SECONDS";

// Index of each record within its header.
enum Overview {
    NumOrec,
    NumSrec,
    NumFile,
    GsType,
    Version,
    SystemF,
    SystemT,
    MajorF,
    MinorF,
    MajorT,
    MinorT
};
enum Subgrid {
    SubName,
    Parent,
    Created,
    Updated,
    SLat,
    NLat,
    ELong,
    WLong,
    LatInc,
    LongInc,
    GsCount
};

// The rows and columns that a sub-grid's limits and increments describe.
// Both readers (ASCII and binary) refuse limits that are not finite, lie
// beyond the poles, or are not a whole number (at least 1, at most 1e7) of
// positive increments apart.
struct Shape {
    enum Defect { None, Limits, Poles } defect = Limits;
    long long rows = 0, cols = 0;
};

inline long long nodeCount(double min, double max, double inc)
{
    const double steps = (max - min) / inc;
    const double whole = std::round(steps);
    if (!(whole >= 1.0) || whole > 1e7 || std::fabs(steps - whole) > 1e-4)
        return 0;
    return static_cast<long long>(whole) + 1;
}

inline Shape gridShape(double sLat, double nLat, double eLong, double wLong, double latInc,
                       double longInc)
{
    constexpr double kPole = 90.0 * 3600.0 + 1e-6;
    Shape s;
    for (const double v : {sLat, nLat, eLong, wLong, latInc, longInc})
        if (!std::isfinite(v))
            return s;
    if (!(latInc > 0.0) || !(longInc > 0.0))
        return s;
    if (sLat < -kPole || nLat > kPole) {
        s.defect = Shape::Poles;
        return s;
    }
    s.rows = nodeCount(sLat, nLat, latInc);
    s.cols = nodeCount(eLong, wLong, longInc);
    if (s.rows > 0 && s.cols > 0)
        s.defect = Shape::None;
    return s;
}

} // namespace terrakit::ntv2
