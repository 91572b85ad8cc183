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
#include <optional>

#include "engine/calcengine.h"
#include "engine/messages.h"
#include "lib/filedir.h"
#include "platform/terrakit/longitude.h"
#include "platform/terrakit/terrakit.h"

using enum CalcMessage;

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

// The normalisation's own state; each step of NTV2NORMALKOORD is one
// method, and a step after a failed one does nothing.
class Normalisation {
public:
    Normalisation(CalcEngine& engine, std::string& error)
        : eng(engine), host(engine.host()), files(engine.host().runFiles()), error_(error),
          sourceFormat(formatOf("COMFORMQ")), targetFormat(formatOf("COMFORMZ")),
          sourceClass(classOf(sourceFormat)), targetClass(classOf(targetFormat))
    {}

    bool ok = true;
    // Where the digests of the files read go (null: nowhere).
    PointFileDigests* digests = nullptr;

    void checkForm(EllipsoidAxes& sourceAxes, EllipsoidAxes& targetAxes);
    void sourceSide(KOORDBLOCK& source, PointFileRows& rows, const EllipsoidAxes& axes);
    void targetSide(KOORDBLOCK& target, PointFileRows& rows, const EllipsoidAxes& axes,
                    uint32_t& count);
    void outliers(KOORDBLOCK& source, const EllipsoidAxes& sourceAxes, PointFileRows& sourceRows,
                  KOORDBLOCK& target, const EllipsoidAxes& targetAxes, PointFileRows& targetRows,
                  uint32_t& count);
    void meridian(KOORDBLOCK& source, KOORDBLOCK& target, uint32_t count) const;
    void sourceCheck(const CalcEngine::SourceCheck& check, const KOORDBLOCK& source,
                     const PointFileRows& rows, uint32_t count);
    void helmert(const KOORDBLOCK& source, const EllipsoidAxes& sourceAxes,
                 const PointFileRows& sourceRows, const KOORDBLOCK& target,
                 const EllipsoidAxes& targetAxes, const PointFileRows& targetRows, uint32_t count,
                 HelmertParameters& parameters);

private:
    void fail(const std::string& text)
    {
        host.MELDUNGFEHLER(text);
        failShown(text);
    }
    // A failure whose popup the called step has shown already: the text is
    // returned only, so that the user sees it once.
    void failShown(const std::string& text)
    {
        error_ = text;
        ok = false;
    }
    // Format numbers outside 1..26 are taken as the nearest one.
    uint16_t formatOf(std::string_view list) const
    {
        return static_cast<uint16_t>(std::clamp(host.selected(list), 1, 26));
    }
    bool axesOf(const std::vector<EllipsoidAxes>& table, std::string_view list,
                EllipsoidAxes& axes) const;
    void readFile(const std::string& path, uint16_t fileNo, uint16_t format, KOORDBLOCK& block,
                  PointFileRows& rows, uint32_t& n, std::optional<lsx::Digest>* digest);
    void convert(FormatClass c, KOORDBLOCK& block, const EllipsoidAxes& axes,
                 const PointFileRows& rows, uint32_t n, const std::string& path);
    void checkGeographic(const KOORDBLOCK& block, const PointFileRows& rows, uint32_t n,
                         const std::string& path);
    void checkPlaceable(FormatClass c, const KOORDBLOCK& block, const EllipsoidAxes& axes,
                        const PointFileRows& rows, uint32_t n, const std::string& path);

    CalcEngine& eng;
    CalcHost& host;
    const CalcFiles files;
    std::string& error_;
    const uint16_t sourceFormat, targetFormat;
    const FormatClass sourceClass, targetClass;
    uint32_t sourceCount = 0;
};

// The selected ellipsoid's axes of one side, if its values are valid.
bool Normalisation::axesOf(const std::vector<EllipsoidAxes>& table, std::string_view list,
                           EllipsoidAxes& axes) const
{
    const int item = host.selected(list);
    if (item < 1 || static_cast<std::size_t>(item) > table.size())
        return false;
    axes = table[static_cast<std::size_t>(item) - 1];
    return true;
}

// Both point files named; both ellipsoids valid and handed to the geodesy
// layer.
void Normalisation::checkForm(EllipsoidAxes& sourceAxes, EllipsoidAxes& targetAxes)
{
    if (host.text("DATEINAMEQ").empty())
        fail(eng.message(kMsgNoSourceFile));
    else if (host.text("DATEINAMEZ").empty())
        fail(eng.message(kMsgNoTargetFile));
    if (ok) {
        if (eng.lEllUserQuelle && axesOf(eng.aEllQuelle, "COMELLQ", sourceAxes))
            terrakit::setuserellsource(1000, sourceAxes[0], sourceAxes[1]);
        else
            fail(eng.message(kMsgSourceEllipsoidInvalid));
    }
    if (ok) {
        if (eng.lEllUserZiel && axesOf(eng.aEllZiel, "COMELLZ", targetAxes))
            terrakit::setuserelltarget(1000, targetAxes[0], targetAxes[1]);
        else
            fail(eng.message(kMsgTargetEllipsoidInvalid));
    }
}

// Reads one file into its block and rows.
void Normalisation::readFile(const std::string& path, uint16_t fileNo, uint16_t format,
                             KOORDBLOCK& block, PointFileRows& rows, uint32_t& n,
                             std::optional<lsx::Digest>* digest)
{
    // A pipe or a device is refused at once: the read never waits for a
    // writer.
    FilePtr file(lsx::openPlainStream(path));
    if (!file) {
        fail(eng.message(kMsgCannotRead, {path, std::strerror(errno)}));
        return;
    }
    std::string readError;
    if (!eng.NTV2LESEKOORD(file.get(), fileNo, format, block, rows, n, readError, digest))
        fail(readError);
}

// Converts a block (the points of the file path, with their rows) in place
// to geographic coordinates. A point that cannot be converted is named,
// with its line and file.
void Normalisation::convert(FormatClass c, KOORDBLOCK& block, const EllipsoidAxes& axes,
                            const PointFileRows& rows, uint32_t n, const std::string& path)
{
    uint32_t failing = 0;
    std::string text;
    switch (c) {
    case FormatClass::Cartesian:
        if (!KAT2BLH(block.data(), block.data(), axes, n, failing, eng.pump()))
            fail(eng.pointMessage(kMsgCartesianFailed, rows, failing, path));
        break;
    case FormatClass::Dms:
        if (!GMS2G(block.data(), block.data(), n, failing, eng.pump()))
            fail(eng.pointMessage(kMsgDmsOverflow, rows, failing, path));
        break;
    case FormatClass::UtmNorth:
    case FormatClass::UtmSouth:
        if (!UTM2G(block.data(), block.data(), c == FormatClass::UtmSouth, axes, n, failing, text,
                   eng.pump())) {
            // No point at all when the geodesy layer refused the set-up:
            // its own words say why.
            if (failing == 0)
                fail(text);
            else
                fail(eng.pointMessage(kMsgUtmFailed, rows, failing, path) + "\r\n" + text);
        }
        break;
    case FormatClass::Degrees: break;
    }
}

// Every point of a Cartesian block has a place on the ellipsoid: one deep
// inside it (farInside), at its centre or around it, has no latitude, or
// none that any grid could use, and the conversion would stop there or go
// on with a place the point does not mean. The first such point is named,
// with its line and file, before the block is converted.
void Normalisation::checkPlaceable(FormatClass c, const KOORDBLOCK& block,
                                   const EllipsoidAxes& axes, const PointFileRows& rows, uint32_t n,
                                   const std::string& path)
{
    if (c != FormatClass::Cartesian)
        return;
    for (uint32_t k = 1; k <= n; ++k)
        if (farInside(block.first(k), block.second(k), block.third(k), axes)) {
            fail(eng.pointMessage(kMsgAtCentre, rows, k, path));
            return;
        }
}

// Every point of a converted block holds geographic coordinates
// (onGlobe). Values beyond (an easting and northing read with a geographic
// format, a longitude counted from 0 to 360) would otherwise reach the
// extent of the grid or a transformation: the first such point is named,
// with its line and file, before any of them is used.
void Normalisation::checkGeographic(const KOORDBLOCK& block, const PointFileRows& rows, uint32_t n,
                                    const std::string& path)
{
    for (uint32_t k = 1; k <= n; ++k)
        if (!onGlobe(block.first(k), block.second(k))) {
            fail(eng.pointMessage(kMsgNotGeographic, rows, k, path));
            return;
        }
}

// The whole source side: read, count checks, lists, conversion.
void Normalisation::sourceSide(KOORDBLOCK& source, PointFileRows& rows, const EllipsoidAxes& axes)
{
    if (ok)
        readFile(files.source, 1, sourceFormat, source, rows, sourceCount,
                 digests ? &digests->source : nullptr);
    if (ok) {
        host.MELDUNGHINWEIS(eng.message(kMsgSourceRead, {CalcEngine::numberText(sourceCount)}), "");
        if (sourceCount == 0)
            fail(eng.message(kMsgSourceEmpty));
        else if (sourceCount < kMinPoints)
            fail(eng.message(kMsgSourceTooFew));
    }
    if (ok && host.checked("CHECKORGOUT"))
        eng.NTV2SCHREIBKOORD(1, listKind(sourceClass), source.data(), rows, sourceCount);
    if (ok)
        checkPlaceable(sourceClass, source, axes, rows, sourceCount, files.source);
    if (ok)
        convert(sourceClass, source, axes, rows, sourceCount, files.source);
    if (ok)
        checkGeographic(source, rows, sourceCount, files.source);
    if (ok && host.checked("CHECKGEOOUT"))
        eng.NTV2SCHREIBKOORD(3, 2, source.data(), rows, sourceCount);
}

// The target side, whose count must equal the source's.
void Normalisation::targetSide(KOORDBLOCK& target, PointFileRows& rows, const EllipsoidAxes& axes,
                               uint32_t& count)
{
    uint32_t targetCount = 0;
    if (ok)
        readFile(files.target, 2, targetFormat, target, rows, targetCount,
                 digests ? &digests->target : nullptr);
    if (ok)
        host.MELDUNGHINWEIS(eng.message(kMsgTargetRead, {CalcEngine::numberText(targetCount)}), "");
    if (ok && host.checked("CHECKORGOUT"))
        eng.NTV2SCHREIBKOORD(2, listKind(targetClass), target.data(), rows, targetCount);
    if (ok) {
        if (sourceCount != targetCount)
            fail(eng.message(kMsgCountsDiffer));
        else
            count = sourceCount;
    }
    if (ok)
        checkPlaceable(targetClass, target, axes, rows, count, files.target);
    if (ok && targetClass != FormatClass::Degrees)
        host.MELDUNGHINWEIS(eng.message(kMsgConvertingTarget), "");
    if (ok)
        convert(targetClass, target, axes, rows, count, files.target);
    if (ok)
        checkGeographic(target, rows, count, files.target);
    if (ok && host.checked("CHECKGEOOUT"))
        eng.NTV2SCHREIBKOORD(4, 2, target.data(), rows, count);
}

// The optional outlier test and removal.
void Normalisation::outliers(KOORDBLOCK& source, const EllipsoidAxes& sourceAxes,
                             PointFileRows& sourceRows, KOORDBLOCK& target,
                             const EllipsoidAxes& targetAxes, PointFileRows& targetRows,
                             uint32_t& count)
{
    if (!ok || !host.checked("CHECKAUSREISTEST"))
        return;
    std::vector<int32_t> found;
    const bool tested = eng.NTV2AUSREISSER(source.data(), sourceAxes, sourceRows, target.data(),
                                           targetAxes, targetRows, count, found);
    if (host.checked("CHECKAUSREISOHNE") && tested && !found.empty()) {
        eng.NTV2AUSREISDEL(source, sourceRows, target, targetRows, count, found);
        // Too few pairs left for any transformation.
        if (count < kMinPoints)
            fail(eng.message(kMsgTooFewAfterRemoval, {CalcEngine::numberText(count)}));
    }
}

// A point written on the 180th meridian (180 or -180, or within a hair of
// either: terrakit::onMeridian) placed on the side of the other points of
// its block (terrakit::MeridianSide): the grid's
// edge that the analysis proposes. Every later step compares longitudes
// as they stand (the nodes' search windows, the spatial index, the
// quality check's grid lookup), so a point written -180 beside points
// east of 0 would otherwise lie a whole turn away from its nodes. Each
// block is placed by its own points, once the outlier removal has settled
// the set. The lists written before keep the longitudes as written.
void placeOnMeridian(KOORDBLOCK& block, uint32_t count)
{
    terrakit::MeridianSide side;
    for (uint32_t k = 1; k <= count; ++k)
        side.add(block.first(k));
    for (uint32_t k = 1; k <= count; ++k)
        block.first(k) = side.place(block.first(k));
}

void Normalisation::meridian(KOORDBLOCK& source, KOORDBLOCK& target, uint32_t count) const
{
    if (!ok)
        return;
    placeOnMeridian(source, count);
    placeOnMeridian(target, count);
}

// The caller's check of the source points as they are now placed: a point
// it refuses is named before an estimate that the point could spoil fails
// without naming it.
void Normalisation::sourceCheck(const CalcEngine::SourceCheck& check, const KOORDBLOCK& source,
                                const PointFileRows& rows, uint32_t count)
{
    if (!ok || !check)
        return;
    if (const std::string refused = check(source, rows, count); !refused.empty())
        fail(refused);
}

// The overall Helmert parameters, for the models that need them.
void Normalisation::helmert(const KOORDBLOCK& source, const EllipsoidAxes& sourceAxes,
                            const PointFileRows& sourceRows, const KOORDBLOCK& target,
                            const EllipsoidAxes& targetAxes, const PointFileRows& targetRows,
                            uint32_t count, HelmertParameters& parameters)
{
    if (!ok || !(host.checked("RADIOHELM") || host.checked("RADIOZWANG")))
        return;
    std::string helmError;
    const CalcEngine::PointPairs pairs{&sourceRows, &targetRows, files.source, files.target};
    if (!eng.NTV2CREATEHELM(source.data(), target.data(), count, sourceAxes, targetAxes, parameters,
                            helmError, &pairs))
        failShown(helmError);
}

} // namespace

bool CalcEngine::NTV2NORMALKOORD(KOORDBLOCK& source, EllipsoidAxes& sourceAxes,
                                 PointFileRows& sourceRows, KOORDBLOCK& target,
                                 EllipsoidAxes& targetAxes, PointFileRows& targetRows,
                                 HelmertParameters& helmert, uint32_t& count, std::string& error,
                                 PointFileDigests* digests, const SourceCheck& check)
{
    if (digests)
        *digests = PointFileDigests{};
    Normalisation run(*this, error);
    run.digests = digests;
    run.checkForm(sourceAxes, targetAxes);
    run.sourceSide(source, sourceRows, sourceAxes);
    run.targetSide(target, targetRows, targetAxes, count);
    run.outliers(source, sourceAxes, sourceRows, target, targetAxes, targetRows, count);
    run.meridian(source, target, count);
    run.sourceCheck(check, source, sourceRows, count);
    run.helmert(source, sourceAxes, sourceRows, target, targetAxes, targetRows, count, helmert);
    return run.ok;
}
