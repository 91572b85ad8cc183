// The NTv2 grid-shift layout shared by the ASCII converter and the binary
// reader.
//
// Binary form: a sequence of 16-byte records, each an 8-character key
// followed by an 8-byte value: a 32-bit integer and 4 padding bytes, an
// 8-character text padded with blanks, or an IEEE double. Our files are
// little-endian; readers recognise the byte order from NUM_OREC (11).
//   overview header: NUM_OREC NUM_SREC NUM_FILE GS_TYPE VERSION SYSTEM_F
//                    SYSTEM_T MAJOR_F MINOR_F MAJOR_T MINOR_T
//   per sub-grid:    SUB_NAME PARENT CREATED UPDATED S_LAT N_LAT E_LONG
//                    W_LONG LAT_INC LONG_INC GS_COUNT, then GS_COUNT node
//                    records of four 32-bit floats: latitude shift, longitude
//                    shift (arc seconds, west-positive), latitude accuracy,
//                    longitude accuracy
//   closing record:  "END     " and 8 padding bytes.
// Limits and increments are in arc seconds with longitudes positive towards
// the west, so E_LONG < W_LONG. Nodes run in rows from south to north, each
// row from east to west: node (row i, column j) is record i * cols + j at
// latitude S_LAT + i * LAT_INC and west longitude E_LONG + j * LONG_INC.
#pragma once

#include <cstddef>

namespace terrakit::detail::ntv2 {

constexpr std::size_t kRecordSize = 16;
constexpr std::size_t kKeySize = 8;
constexpr int kOverviewRecords = 11;
constexpr int kSubgridRecords = 11;
constexpr std::size_t kNodeFields = 4;

// Keys of the overview header, in file order.
constexpr const char* kOverviewKeys[kOverviewRecords] = {
    "NUM_OREC", "NUM_SREC", "NUM_FILE", "GS_TYPE ", "VERSION ", "SYSTEM_F",
    "SYSTEM_T", "MAJOR_F ", "MINOR_F ", "MAJOR_T ", "MINOR_T "};
// Keys of a sub-grid header, in file order.
constexpr const char* kSubgridKeys[kSubgridRecords] = {
    "SUB_NAME", "PARENT  ", "CREATED ", "UPDATED ", "S_LAT   ", "N_LAT   ",
    "E_LONG  ", "W_LONG  ", "LAT_INC ", "LONG_INC", "GS_COUNT"};
constexpr const char* kEndKey = "END     ";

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

} // namespace terrakit::detail::ntv2
