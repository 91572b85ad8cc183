/*
 * Builds the protocol's text blocks as plain strings, each line ended by kCrLf, for the caller to
 * write. systemsBlock joins two system sections read from the host's form fields. limitsBlock
 * formats the grid's limits and mesh widths. meshCountsBlock stacks three countLine results under
 * one heading.
 */
#include "engine/protocolblocks.h"

#include "engine/messages.h"
#include "lib/numbers.h"
#include "lib/text.h"

#include <algorithm>

using enum CalcMessage;

std::string systemsBlock(const CalcHost& host, const std::string& sourceHeading,
                         const std::string& targetHeading)
{
    // One section per system: the file and designation come from text fields, and the format and
    // ellipsoid from the text of the selected item.
    const auto system = [&](const std::string& heading, const char* file, const char* name,
                            const char* format, const char* ellipsoid) {
        return heading + kCrLf + host.text(file) + kCrLf + host.text(name) + kCrLf +
               host.selectedText(format) + kCrLf + host.selectedText(ellipsoid) + kCrLf;
    };
    return system(sourceHeading, "DATEINAMEQ", "EDITBEZQ", "COMFORMQ", "COMELLQ") + kCrLf +
           system(targetHeading, "DATEINAMEZ", "EDITBEZZ", "COMFORMZ", "COMELLZ");
}

std::string limitsBlock(const std::string& heading, const std::string& degreesUnit,
                        const std::string& secondsUnit, const GridDefinition& grid)
{
    std::string eg = "[" + degreesUnit + "]";
    std::string es = "[" + secondsUnit + "]";
    // Both units are padded to the longer one so that the values start in one column. For example,
    // units "deg" and "s" give "[deg]" and "[s]  ".
    const std::size_t unitWidth = std::max(eg.size(), es.size());
    eg.resize(unitWidth, ' ');
    es.resize(unitWidth, ' ');
    // The value itself, however many characters it needs: the protocol has
    // no field to overflow, and a width of 10 000" or more (shown as stars
    // in its form field) would be written nowhere else.
    const auto value = [](double v) { return lsx::fixedText(v, 10); };
    std::string t = heading + kCrLf;
    t += "S_LAT    " + eg + " " + value(grid.S_LAT) + kCrLf;
    t += "N_LAT    " + eg + " " + value(grid.N_LAT) + kCrLf;
    t += "W_LONG   " + eg + " " + value(grid.W_LON) + kCrLf;
    t += "E_LONG   " + eg + " " + value(grid.E_LON) + kCrLf;
    t += "LAT_INC  " + es + " " + value(grid.latIncSeconds()) + kCrLf;
    t += "LONG_INC " + es + " " + value(grid.lonIncSeconds()) + kCrLf;
    return t;
}

std::string countLine(std::string_view key, long long count, const std::string& label)
{
    std::string t(key);
    // A key shorter than 9 characters is padded with blanks: "MashLat" (7) gets two, "GS_COUNT"
    // (8) gets one. A longer key stays whole, with no blank before the count.
    t.resize(std::max<std::size_t>(t.size(), 9), ' ');
    return t + CalcEngine::numberText(count) + " (" + label + ")" + kCrLf;
}

std::string meshCountsBlock(const CalcEngine& engine, const std::string& heading)
{
    const GridDefinition& grid = engine.grid;
    return heading + kCrLf +
           countLine("GS_COUNT", grid.GS_COUNT, engine.message(kMsgNodeCountLabel)) +
           countLine("MashLat", grid.MashLat, engine.message(kMsgLatMeshesLabel)) +
           countLine("MashLon", grid.MashLon, engine.message(kMsgLonMeshesLabel));
}
