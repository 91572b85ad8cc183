// Coordinate lists: the identical points as read and as normalised, written
// to "LSX_<part>YYYYMMDDhhmm.txt" in the folder for external files.
//
// Layout (lines end with CR LF): optional description and empty line;
// optional ellipsoid block and empty line; title, kind text, empty line;
// one line per point: the name left-aligned in the width of the longest
// name, then three right-aligned number columns, each as wide as its
// widest value, separated by one blank. Widths count characters (UTF-8).
//
// The protocol records a written list as its title followed directly by
// message 116 (which brings its own separator), then the file's full path.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/calcengine.h"
#include "engine/datetext.h"
#include "engine/messages.h"
#include "lib/filedir.h"
#include "lib/text.h"
#include "lib/numbers.h"

using enum CalcMessage;

namespace {

std::size_t textWidth(const std::string& s)
{
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padRight(const std::string& s, std::size_t width)
{
    const std::size_t w = textWidth(s);
    return w >= width ? s : s + std::string(width - w, ' ');
}

std::string padLeft(const std::string& s, std::size_t width)
{
    const std::size_t w = textWidth(s);
    return w >= width ? s : std::string(width - w, ' ') + s;
}

// A coordinate with its decimals, as the "16.d" rendering without its
// leading blanks.
std::string columnText(double value, int decimals)
{
    return lsx::fixedFieldText(value, 16, decimals);
}

} // namespace

void CalcEngine::NTV2SCHREIBKOORD(uint16_t list, uint16_t kind, const double* block,
                                  const PointFileRows& rows, uint32_t count)
{
    static const char* const parts[] = {"OrgSource_", "OrgTarget_", "GeoSource_", "GeoTarget_"};
    if (list < 1 || list > 4)
        return;
    const CalcTime t = host_.now();
    const std::string name =
        host_.runFiles().listFolder + "LSX_" + parts[list - 1] + compactDateMinute(t) + ".txt";

    // Title, kind text and decimals of the first two columns.
    // The four list titles in order.
    const auto title = static_cast<CalcMessage>(static_cast<int>(kMsgListSourceRead) - 1 + list);
    CalcMessage kindText = kMsgKindDegrees;
    int decimals = 8;
    if (list <= 2) {
        switch (kind) {
        case 1:
            kindText = kMsgKindCartesian;
            decimals = 5;
            break;
        case 3:
            kindText = kMsgKindDms;
            decimals = 6;
            break;
        case 4:
            kindText = kMsgKindUtm;
            decimals = 5;
            break;
        default: break;
        }
    }
    const bool sourceSide = list == 1 || list == 3;
    const bool geographicList = list >= 3;
    const int listKind = geographicList ? 2 : kind;

    std::string out;
    const std::string description = host_.text(sourceSide ? "EDITBEZQ" : "EDITBEZZ");
    if (!description.empty())
        out += description + "\r\n\r\n";

    if (host_.checked("CHECKELLPAR") && listKind != 1) {
        const char side = sourceSide ? 'Q' : 'Z';
        const std::string flattening = host_.text(std::string("FLATTENING") + side);
        std::vector<std::pair<std::string, std::string>> items = {
            {message(kMsgEllipsoid), host_.selectedText(std::string("COMELL") + side)},
            {message(kMsgSemiMajorAxis), host_.text(std::string("HALBACHSG") + side)},
            {message(kMsgSemiMinorAxis), host_.text(std::string("HALBACHSK") + side)},
        };
        if (!flattening.empty())
            items.emplace_back(message(kMsgInverseFlattening), flattening);
        std::size_t width =
            std::max({textWidth(message(kMsgEllipsoid)), textWidth(message(kMsgSemiMajorAxis)),
                      textWidth(message(kMsgSemiMinorAxis)),
                      textWidth(message(kMsgInverseFlattening))}) +
            2;
        for (const auto& [label, value] : items)
            out += padRight(label + ":", width) + value + "\r\n";
        out += "\r\n";
    }
    out += message(title) + "\r\n" + message(kindText) + "\r\n\r\n";

    // First pass: widths of the name and the three columns.
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(rows.size()));
    std::size_t nameWidth = 0;
    std::size_t widths[3] = {0, 0, 0};
    const int columnDecimals[3] = {decimals, decimals, 5};
    for (uint32_t i = 0; i < n; ++i) {
        nameWidth = std::max(nameWidth, textWidth(rows[i].name));
        for (int c = 0; c < 3; ++c)
            widths[c] = std::max(
                widths[c], columnText(block[std::size_t{3} * i + c], columnDecimals[c]).size());
        VOEVENTLOOP();
    }
    // Second pass: the point lines.
    for (uint32_t i = 0; i < n; ++i) {
        out += padRight(rows[i].name, nameWidth);
        for (int c = 0; c < 3; ++c)
            out += " " +
                   padLeft(columnText(block[std::size_t{3} * i + c], columnDecimals[c]), widths[c]);
        out += "\r\n";
        VOEVENTLOOP();
    }

    if (const int error = lsx::replaceFileContentsError(name, out); error == 0) {
        SCHREIBEPROTO(message(title) + message(kMsgListWritten) + "\r\n" + name + "\r\n");
    } else {
        // The list named, and why the system refused it.
        std::string notice = message(kMsgListFailed, {name});
        if (notice.ends_with('.'))
            notice.pop_back();
        notice += ": " + writeRefusal(name, error);
        host_.MELDUNGHINWEIS(notice, "SystemExclamation");
        SCHREIBEPROTO(notice + "\r\n");
    }
}
