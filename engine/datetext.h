// The date and time of the engine's texts: the heading of a protocol entry,
// the NTv2 header's dates and the coordinate lists' file names. Every field
// is written with zeros in front: day, month, hour, minute and second with
// two digits, the year with four (a later year with all its digits).
#pragma once

#include "engine/calchost.h"

#include <string>

// "dd.mm.yyyy hh:mm:ss": the first line of an analysis, a grid run or a
// quality check in the protocol.
std::string protocolDateTime(const CalcTime& t);

// "yyyymmdd": the NTv2 records CREATED and UPDATED.
std::string compactDate(const CalcTime& t);

// "yyyymmddhhmm": the date and minute in a coordinate list's file name.
std::string compactDateMinute(const CalcTime& t);
