// Normalisation of the identical points: both point files read, converted
// to geographic coordinates on their ellipsoids, listed, screened for
// outliers and, for the Helmert-based models, related by the overall
// Helmert transformation.
//
// The whole source side (read, count checks, lists, conversion) is finished
// before the target file is opened.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/calcengine.h"
#include "platform/terrakit/terrakit.h"

namespace {

constexpr uint32_t kMinPoints = 5;

enum class FormatClass { Cartesian, Degrees, Dms, UtmNorth, UtmSouth };

FormatClass classOf(int format)
{
    if (format <= 2)
        return FormatClass::Cartesian;
    if (format <= 10)
        return FormatClass::Degrees;
    if (format <= 18)
        return FormatClass::Dms;
    if (format <= 22)
        return FormatClass::UtmNorth;
    return FormatClass::UtmSouth;
}

// List kind of the coordinates as read (1 Cartesian, 2 degrees, 3 DMS, 4 UTM).
uint16_t listKind(FormatClass c)
{
    switch (c) {
    case FormatClass::Cartesian: return 1;
    case FormatClass::Degrees: return 2;
    case FormatClass::Dms: return 3;
    default: return 4;
    }
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

bool CalcEngine::NTV2NORMALKOORD(KOORDBLOCK& source, ELLACHSEN& sourceAxes, PUNKTLISTE& sourceRows,
                                 KOORDBLOCK& target, ELLACHSEN& targetAxes, PUNKTLISTE& targetRows,
                                 HELMERTPARAM& helmert, uint32_t& count, std::string& error)
{
    bool ok = true;
    const CalcFiles files = host_.runFiles();
    const auto fail = [&](const std::string& text) {
        host_.MELDUNGFEHLER(text);
        error = text;
        ok = false;
    };

    // Format numbers outside 1..26 are taken as the nearest one.
    const auto format = [&](std::string_view list) {
        return static_cast<uint16_t>(std::clamp(host_.selected(list), 1, 26));
    };
    const uint16_t sourceFormat = format("COMFORMQ");
    const uint16_t targetFormat = format("COMFORMZ");
    const FormatClass sourceClass = classOf(sourceFormat);
    const FormatClass targetClass = classOf(targetFormat);

    // The selected ellipsoid's axes of one side, if its values are valid.
    const auto axesOf = [&](const std::vector<ELLACHSEN>& table, std::string_view list,
                            ELLACHSEN& axes) {
        const int item = host_.selected(list);
        if (item < 1 || static_cast<std::size_t>(item) > table.size())
            return false;
        axes = table[static_cast<std::size_t>(item) - 1];
        return true;
    };

    if (host_.text("DATEINAMEQ").empty())
        fail(MSG(4));
    else if (host_.text("DATEINAMEZ").empty())
        fail(MSG(5));
    if (ok) {
        if (lEllUserQuelle && axesOf(aEllQuelle, "COMELLQ", sourceAxes))
            terrakit::setuserellsource(1000, sourceAxes[0], sourceAxes[1]);
        else
            fail(MSG(52));
    }
    if (ok) {
        if (lEllUserZiel && axesOf(aEllZiel, "COMELLZ", targetAxes))
            terrakit::setuserelltarget(1000, targetAxes[0], targetAxes[1]);
        else
            fail(MSG(54));
    }

    // Reads one file into its block and rows.
    const auto readFile = [&](const std::string& path, uint16_t fileNo, uint16_t fmt,
                              KOORDBLOCK& block, PUNKTLISTE& rows, uint32_t& n) {
        FilePtr file(std::fopen(path.c_str(), "rb"));
        if (!file) {
            fail(std::strerror(errno));
            return;
        }
        std::string readError;
        if (!NTV2LESEKOORD(file.get(), fileNo, fmt, block, rows, n, readError))
            fail(readError);
    };

    // Converts a block in place to geographic coordinates.
    const auto convert = [&](FormatClass c, KOORDBLOCK& block, const ELLACHSEN& axes, uint32_t n) {
        uint32_t failing = 0;
        std::string text;
        switch (c) {
        case FormatClass::Cartesian:
            if (!KAT2BLH(block.data(), block.data(), axes, n, failing, pump()))
                fail(MSG(88, {NUM(failing)}));
            break;
        case FormatClass::Dms:
            if (!GMS2G(block.data(), block.data(), n, failing, pump()))
                fail(MSG(11, {NUM(failing)}));
            break;
        case FormatClass::UtmNorth:
        case FormatClass::UtmSouth:
            if (!UTM2G(block.data(), block.data(), c == FormatClass::UtmSouth, axes, n, failing,
                       text, pump()))
                fail(MSG(12, {NUM(failing)}) + "\r\n" + text);
            break;
        case FormatClass::Degrees: break;
        }
    };

    uint32_t sourceCount = 0;
    if (ok)
        readFile(files.source, 1, sourceFormat, source, sourceRows, sourceCount);
    if (ok) {
        host_.MELDUNGHINWEIS(MSG(70, {NUM(sourceCount)}), "");
        if (sourceCount == 0)
            fail(MSG(9));
        else if (sourceCount < kMinPoints)
            fail(MSG(10));
    }
    if (ok && host_.checked("CHECKORGOUT"))
        NTV2SCHREIBKOORD(1, listKind(sourceClass), source.data(), sourceRows, sourceCount);
    if (ok)
        convert(sourceClass, source, sourceAxes, sourceCount);
    if (ok && host_.checked("CHECKGEOOUT"))
        NTV2SCHREIBKOORD(3, 2, source.data(), sourceRows, sourceCount);

    uint32_t targetCount = 0;
    if (ok)
        readFile(files.target, 2, targetFormat, target, targetRows, targetCount);
    if (ok)
        host_.MELDUNGHINWEIS(MSG(71, {NUM(targetCount)}), "");
    if (ok && host_.checked("CHECKORGOUT"))
        NTV2SCHREIBKOORD(2, listKind(targetClass), target.data(), targetRows, targetCount);
    if (ok) {
        if (sourceCount != targetCount)
            fail(MSG(13));
        else
            count = sourceCount;
    }
    if (ok && targetClass != FormatClass::Degrees)
        host_.MELDUNGHINWEIS(MSG(142), "");
    if (ok)
        convert(targetClass, target, targetAxes, count);
    if (ok && host_.checked("CHECKGEOOUT"))
        NTV2SCHREIBKOORD(4, 2, target.data(), targetRows, count);

    if (ok && host_.checked("CHECKAUSREISTEST")) {
        std::vector<int32_t> outliers;
        const bool testFailed = NTV2AUSREISSER(source.data(), sourceAxes, sourceRows, target.data(),
                                               targetAxes, targetRows, count, outliers);
        if (host_.checked("CHECKAUSREISOHNE") && !testFailed && !outliers.empty()) {
            NTV2AUSREISDEL(source, sourceRows, target, targetRows, count, outliers);
            // Too few pairs left for any transformation.
            if (count < kMinPoints)
                fail(MSG(183, {NUM(count)}));
        }
    }

    if (ok && (host_.checked("RADIOHELM") || host_.checked("RADIOZWANG"))) {
        std::string helmError;
        if (!NTV2CREATEHELM(source.data(), target.data(), count, sourceAxes, targetAxes, helmert,
                            helmError))
            fail(helmError);
    }
    return ok;
}
