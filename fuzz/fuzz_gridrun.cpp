// The whole path from point files to a checked grid: two point files are
// read and normalised, the all-points Helmert transformation estimated, the
// outliers tested, the grid proposed by the analysis computed node by node,
// written as an NTv2 ASCII file, converted to the binary form and checked
// against the points, all through the engine's fake test host.
//
// Input: three control bytes, then the source point file, a NUL byte and
// the target point file (without a NUL the target is the source). Control
// byte 0: the model (its value modulo 3) and, from bit 2 on, the outlier
// test, its removal, the residual correction, the quality column and the
// decimal comma; bytes 1 and 2: the formats of the two files (1 to 26) and,
// from bit 5 on, the ellipsoids (GRS 80 or Bessel 1841) and the lines
// passed over. A grid of more than kMaxNodes nodes is not computed.
//
// Properties:
//  - a run reported as successful leaves a complete ASCII file that the
//    program's own converter accepted (the binary file of the run) and
//    that PROJ opens and applies at the grid's nodes;
//  - a run that fails or is cancelled leaves the earlier files of both
//    names byte for byte as they were.
#include <proj.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/calcengine.h"
#include "engine/ntv2ascii.h"
#include "fuzz/fuzz_support.h"
#include "platform/terrakit/terrakit.h"
#include "testing/fakehost.h"

namespace {

constexpr int64_t kMaxNodes = 2500;
constexpr EllipsoidAxes kGrs80{6378137.0, 6356752.314140356};
constexpr EllipsoidAxes kBessel{6377397.155, 6356078.962818189};

const std::string kEarlierAscii = "earlier ASCII grid\r\n";
const std::string kEarlierBinary = "earlier binary grid";

bool contains(const std::vector<std::string>& texts, const std::string& text)
{
    for (const std::string& t : texts)
        if (t == text)
            return true;
    return false;
}

// PROJ applies the binary grid at a node: a finite position near the node
// (a shift of a grid this program makes is far below a degree).
bool projApplies(PJ_CONTEXT* context, const std::string& grid, double lon, double lat)
{
    PJ* shift = proj_create(context, ("+proj=hgridshift +grids=" + grid).c_str());
    if (shift == nullptr)
        return false;
    PJ_COORD c = proj_coord(proj_torad(lon), proj_torad(lat), 0.0, 0.0);
    c = proj_trans(shift, PJ_FWD, c);
    proj_destroy(shift);
    const double toLon = proj_todeg(c.lp.lam), toLat = proj_todeg(c.lp.phi);
    return std::isfinite(toLon) && std::isfinite(toLat) && std::fabs(toLon - lon) < 1.0 &&
           std::fabs(toLat - lat) < 1.0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    static const bool initialised = [] {
        terrakit::setdllinit();
        return true;
    }();
    (void)initialised;
    const uint8_t options = data[0], sourceByte = data[1], targetByte = data[2];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
    const std::size_t cut = rest.find('\0');
    const std::string sourceText(rest.substr(0, cut));
    const std::string targetText(cut == std::string_view::npos ? rest : rest.substr(cut + 1));

    const std::string folder = fuzzsupport::scratchFolder();
    const std::string sourceFile = folder + "source.txt", targetFile = folder + "target.txt";
    const std::string ascii = folder + "grid.gsa", binary = folder + "grid.gsb";
    fuzzsupport::writeFile(sourceFile, sourceText);
    fuzzsupport::writeFile(targetFile, targetText);
    fuzzsupport::writeFile(ascii, kEarlierAscii);
    fuzzsupport::writeFile(binary, kEarlierBinary);
    std::remove((folder + "protocol_lsx.log").c_str());

    FakeHost host;
    CalcEngine engine{host};
    engine.aTexte = fakeMessageTable();
    engine.computeThreads = 1;
    host.files = {sourceFile, targetFile, ascii, folder, folder};
    host.texts["DATEINAMEQ"] = sourceFile;
    host.texts["DATEINAMEZ"] = targetFile;
    host.texts["DATEINAMEN"] = ascii;
    host.texts["UEBERLESEN"] = std::to_string((sourceByte >> 6) & 1);
    host.selections["COMFORMQ"] = sourceByte % 26 + 1;
    host.selections["COMFORMZ"] = targetByte % 26 + 1;
    host.selections["COMELLQ"] = 1;
    host.selections["COMELLZ"] = 1;
    engine.aEllQuelle = {(sourceByte & 0x20) ? kBessel : kGrs80};
    engine.aEllZiel = {(targetByte & 0x20) ? kBessel : kGrs80};
    engine.lEllUserQuelle = engine.lEllUserZiel = true;
    const char* radios[] = {"RADIOHELM", "RADIOPOLY", "RADIOZWANG"};
    for (int k = 0; k < 3; ++k)
        host.checks[radios[k]] = options % 3 == k;
    host.checks["CHECKAUSREISTEST"] = (options & 0x04) != 0;
    host.checks["CHECKAUSREISOHNE"] = (options & 0x08) != 0;
    host.checks["CHECKKLAFFUNGEN"] = (options & 0x10) != 0;
    host.checks["CHECKQUALITAET"] = (options & 0x20) != 0;
    host.checks["CHECKKOMMA"] = (options & 0x40) != 0;
    host.checks["CHECKERZEUGEGSB"] = true;
    host.checks["CHECKPRUEFEGSB"] = true;

    engine.NTV2ANALYSIEREN();
    if (!engine.lAnalyseGueltig || engine.grid.GS_COUNT <= 0 || engine.grid.GS_COUNT > kMaxNodes)
        return 0;

    host.messages.clear();
    engine.NTV2BERECHNEN();
    const std::string detail = "GS_COUNT " + std::to_string(engine.grid.GS_COUNT);
    if (!contains(host.successes(), "M28 " + ascii)) {
        fuzzsupport::require(fuzzsupport::readFile(ascii) == kEarlierAscii,
                             "a failed run keeps the earlier ASCII grid", detail);
        fuzzsupport::require(fuzzsupport::readFile(binary) == kEarlierBinary,
                             "a failed run keeps the earlier binary grid", detail);
        return 0;
    }
    const std::string written = fuzzsupport::readFile(ascii);
    const std::string end = std::string(kNtv2End) + std::string(kNtv2LineEnd);
    fuzzsupport::require(written.size() > end.size() &&
                             written.compare(written.size() - end.size(), end.size(), end) == 0,
                         "a successful run writes the closing record", detail);
    fuzzsupport::require(contains(host.hints(), "M83 " + binary) && host.errors().empty(),
                         "the converter accepts the grid of a successful run",
                         detail + "\n" + written.substr(0, 1200));
    PJ_CONTEXT* context = proj_context_create();
    proj_log_level(context, PJ_LOG_NONE);
    // Inside the grid: a quarter, a half and three quarters of the way.
    double lons[3], lats[3];
    for (int k = 0; k < 3; ++k) {
        lons[k] = engine.grid.W_LON + 0.25 * (k + 1) * (engine.grid.E_LON - engine.grid.W_LON);
        lats[k] = engine.grid.S_LAT + 0.25 * (k + 1) * (engine.grid.N_LAT - engine.grid.S_LAT);
    }
    for (int k = 0; k < 3; ++k)
        fuzzsupport::require(projApplies(context, binary, lons[k], lats[k]),
                             "PROJ applies the grid of a successful run",
                             detail + " at " + std::to_string(lons[k]) + " " +
                                 std::to_string(lats[k]));
    proj_context_destroy(context);
    return 0;
}
