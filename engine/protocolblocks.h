// The blocks that the analysis and the grid run both write into the
// protocol: the two coordinate systems, the grid's limits and its mesh
// counts. Every line of a block ends with CR LF.
#pragma once

#include "engine/calcengine.h"

#include <string>
#include <string_view>

// For the source and then the target system: its heading, file name,
// designation, format and ellipsoid as the window shows them, with a blank
// line between the two.
std::string systemsBlock(const CalcHost& host, const std::string& sourceHeading,
                         const std::string& targetHeading);

// The heading, then the grid's four limits in degrees and its two mesh
// widths in arc seconds, each behind its label and its unit, in 10
// decimals without leading blanks and never cut to a field's width (a
// width of 10 000" or more, which its form field shows as stars, is
// written as the number); the units
// "[" + degreesUnit + "]" and "[" + secondsUnit + "]" are padded to one
// width.
std::string limitsBlock(const std::string& heading, const std::string& degreesUnit,
                        const std::string& secondsUnit, const GridDefinition& grid);

// One line of the mesh counts: the key padded to 9 characters, the count
// and its label in brackets ("MashLat  12 (label)").
std::string countLine(std::string_view key, long long count, const std::string& label);

// The heading, then the count lines of the engine's grid: its nodes
// (GS_COUNT) and its meshes from south to north (MashLat) and from east to
// west (MashLon), labelled by the engine's messages.
std::string meshCountsBlock(const CalcEngine& engine, const std::string& heading);
