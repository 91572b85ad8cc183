// Small text helpers shared by the grid analysis, the grid run and the
// quality check.
#pragma once

#include "engine/calchost.h"
#include "engine/griddefinition.h"
#include "lib/numbers.h"
#include "lib/text.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace gridhelpers {

inline constexpr const char* kCrLf = "\r\n";

// A number below 100 with two digits, a zero in front.
inline std::string twoDigits(int v)
{
    return std::string(v < 10 ? "0" : "") + std::to_string(v);
}

// A year with at least four digits, zeros in front.
inline std::string fourDigits(int year)
{
    const std::string text = std::to_string(year);
    return std::string(text.size() < 4 ? 4 - text.size() : 0, '0') + text;
}

// "day.month.year hh:mm:ss" with two-digit day, month, hours, minutes and
// seconds and a four-digit year.
inline std::string dateTime(const CalcTime& t)
{
    return twoDigits(t.day) + "." + twoDigits(t.month) + "." + fourDigits(t.year) + " " +
           twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second);
}

// The text without its leading blanks.
inline std::string trimLeft(std::string_view s)
{
    return std::string(lsx::trimmedLeft(s, " "));
}

// A limit [deg] or an increment [arc seconds] as the grid fields and the
// protocol show it: 10 decimals, no leading blanks.
inline std::string tenDecimals(double v)
{
    return trimLeft(lsx::fixedWidthText(v, 15, 10));
}

// The block of the two coordinate systems in the protocol (analysis and
// grid run): for the source and then the target system its heading, file
// name, designation, format and ellipsoid as the window shows them, with a
// blank line between the two. Lines end with CR LF.
inline std::string systemsBlock(const CalcHost& host, const std::string& sourceHeading,
                                const std::string& targetHeading)
{
    const auto system = [&](const std::string& heading, const char* file, const char* name,
                            const char* format, const char* ellipsoid) {
        return heading + kCrLf + host.text(file) + kCrLf + host.text(name) + kCrLf +
               host.selectedText(format) + kCrLf + host.selectedText(ellipsoid) + kCrLf;
    };
    return system(sourceHeading, "DATEINAMEQ", "EDITBEZQ", "COMFORMQ", "COMELLQ") + kCrLf +
           system(targetHeading, "DATEINAMEZ", "EDITBEZZ", "COMFORMZ", "COMELLZ");
}

// The grid limits block of the protocol (analysis and grid run): the
// heading, then the grid's four limits in degrees and its two mesh widths in
// arc seconds, each behind its label and its unit; the units "[" +
// degreesUnit + "]" and "[" + secondsUnit + "]" are padded to one width.
// Lines end with CR LF.
inline std::string limitsBlock(const std::string& heading, const std::string& degreesUnit,
                               const std::string& secondsUnit, const GridDefinition& grid)
{
    std::string eg = "[" + degreesUnit + "]";
    std::string es = "[" + secondsUnit + "]";
    const std::size_t unitWidth = std::max(eg.size(), es.size());
    eg.resize(unitWidth, ' ');
    es.resize(unitWidth, ' ');
    std::string t = heading + kCrLf;
    t += "S_LAT    " + eg + " " + tenDecimals(grid.S_LAT) + kCrLf;
    t += "N_LAT    " + eg + " " + tenDecimals(grid.N_LAT) + kCrLf;
    t += "W_LONG   " + eg + " " + tenDecimals(grid.W_LON) + kCrLf;
    t += "E_LONG   " + eg + " " + tenDecimals(grid.E_LON) + kCrLf;
    t += "LAT_INC  " + es + " " + tenDecimals(grid.latIncSeconds()) + kCrLf;
    t += "LONG_INC " + es + " " + tenDecimals(grid.lonIncSeconds()) + kCrLf;
    return t;
}

// What the analysis and the grid run keep of their failures: the first one
// makes the outcome false, and every one joins the warnings that the
// protocol lists at the end.
class TaskFailures {
protected:
    TaskFailures(CalcHost& calcHost, std::string& warnings) : host(calcHost), warnings_(warnings) {}

    // Report error text: popup, warnings, success flag.
    void fail(const std::string& text)
    {
        host.MELDUNGFEHLER(text);
        failShown(text);
    }
    // A failure whose popup the called step has shown already: warnings and
    // success flag only, so that the user sees the message once.
    void failShown(const std::string& text)
    {
        warnings_ += text + kCrLf;
        ok = false;
    }

    CalcHost& host;
    bool ok = true;

private:
    std::string& warnings_;
};

// The largest grid the NTv2 header can describe (GS_COUNT in at most 7 digits).
inline constexpr long long kMaxNodes = 9999999;

} // namespace gridhelpers
