// The NTv2 grid-shift file in its ASCII form (".gsa"), as this program
// writes it, and the copy of its headers in the protocol.
//
// Layout (every record ends with CR LF):
//   11 overview records: NUM_OREC, NUM_SREC, NUM_FILE, GS_TYPE, VERSION,
//      SYSTEM_F, SYSTEM_T, MAJOR_F, MINOR_F, MAJOR_T, MINOR_T;
//   11 sub-grid records: SUB_NAME, PARENT, CREATED, UPDATED, S_LAT, N_LAT,
//      E_LONG, W_LONG, LAT_INC, LONG_INC, GS_COUNT;
//   GS_COUNT node records of 40 characters (dphi, dlam, accuracy, accuracy,
//      each right-aligned in 10 characters with 6 decimals, no separator:
//      a value of -10 or less touches the field before it);
//   the closing record "END" padded to 16 characters.
// The record name fills the first 8 characters and the value follows
// directly ("SYSTEM_FSOURCE  ", "GS_COUNT999999"), so readers must take the
// fields by column. Limits and increments are in arc seconds; longitudes
// count positive towards the WEST (E_LONG is written before W_LONG and is
// the smaller number). Node records run from the south-eastern corner
// westwards along each row, rows from south to north.
#pragma once

#include "engine/calchost.h"
#include "engine/geofunc.h"

#include <cstdint>
#include <string>
#include <string_view>

struct Ntv2Kopf {
    std::string systemF;                               // source system name, at most 8 bytes
    std::string systemT;                               // target system name
    std::string gitter;                                // sub-grid name
    ELLACHSEN quelle{};                                // source semi-axes [m]
    ELLACHSEN ziel{};                                  // target semi-axes [m]
    CalcTime datum;                                    // CREATED and UPDATED
    double S_LAT = 0, N_LAT = 0, W_LON = 0, E_LON = 0; // degrees, east-positive
    double LAT_INC = 0, LON_INC = 0;                   // degrees
    int32_t GS_COUNT = 0;
};

inline constexpr std::string_view kNtv2Zeilenende = "\r\n";
inline constexpr std::string_view kNtv2Ende = "END             ";

// A name trimmed of blanks on both sides and cut to its first 8 bytes
// (never inside a UTF-8 character).
std::string ntv2Name(std::string_view name);

// The 11 overview records, each ended by CR LF.
std::string ntv2Uebersicht(const Ntv2Kopf& k);
// The 11 sub-grid records, each ended by CR LF.
std::string ntv2Teilgitter(const Ntv2Kopf& k);
// The protocol copies: one line per record, each ended by CR LF; record
// names followed by one more blank, names unpadded, numbers as in the file
// without their leading blanks.
std::string ntv2UebersichtProto(const Ntv2Kopf& k);
std::string ntv2TeilgitterProto(const Ntv2Kopf& k);

// Name of the binary grid: the extension of the file name replaced by
// "gsb", or ".gsb" appended when the file name has none (a dot in a folder
// name does not count).
std::string ntv2BinaerName(const std::string& asciiName);
