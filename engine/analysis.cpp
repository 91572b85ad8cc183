// The grid analysis (BUTANALYSIEREN, NTV2ANALYSIEREN) and the refitting of
// one grid axis after an edit (NTV2LATCALC, NTV2LONCALC).
#include "engine/calcengine.h"
#include "engine/messages.h"

#include "engine/gridhelpers.h"
#include "lib/numbers.h"

#include <algorithm>
#include <cmath>

using enum CalcMessage;

using namespace gridhelpers;
using lsx::isBlank;

namespace {

// A limit rounded to a thousandth of an arc second, in degrees.
double toThousandth(double degrees)
{
    return griddef::degrees(lsx::roundDecimals(griddef::arcSeconds(degrees), 3));
}

// Limits stored with 10 decimals of a degree are off by up to 1.8e-7" each:
// an extent within this many arc seconds of a whole number of increments
// counts as that number.
constexpr double kToleranceSeconds = 1e-6;

// An extent [arc seconds] in increments (inc > 0): the quotient, or the
// whole number it stands for within the tolerance. The one rule for the
// mesh count and for the two meshes an axis needs at least.
double inIncrements(double extent, double inc)
{
    const double q = extent / inc;
    const double whole = std::round(q);
    return std::fabs(extent - whole * inc) <= kToleranceSeconds ? whole : q;
}

// The number of meshes between two limits [arc seconds]: the smallest whole
// number of increments that covers the extent (within the tolerance).
long long meshCount(double extent, double inc)
{
    return static_cast<long long>(std::ceil(inIncrements(extent, inc)));
}

} // namespace

CalcEngine& CalcEngine::BUTANALYSIEREN()
{
    lAbbruch = lBeschaeftigt;
    lAnalyseGueltig = false;
    return NTV2ANALYSIEREN();
}

namespace {

// The analysis's own state; each step of NTV2ANALYSIEREN is one method.
class Analysis : private TaskFailures {
public:
    explicit Analysis(CalcEngine& engine)
        : TaskFailures(engine.host(), engine.cWarnungen), eng(engine)
    {}

    bool confirm();
    void begin();
    void normalise();
    void proposeGrid();
    void reportOutcome();
    void keepOrClear();
    void end();

private:
    bool fitGrid(double s, double nn, double w, double e);
    void showGrid();

    CalcEngine& eng;
    int model = 1;
    KOORDBLOCK source, target;
    PointFileRows sourceRows, targetRows;
    EllipsoidAxes sourceAxes{0.0, 0.0}, targetAxes{0.0, 0.0};
    HelmertParameters helmert{};
    uint32_t n = 0;
};

// A grid entered already is replaced only when the user agrees.
bool Analysis::confirm()
{
    host.HIDEERFOLG();
    host.HIDEHINWEIS();
    host.HIDEFEHLER();
    if (!isBlank(host.text("MASHLAT"), lsx::kBlanksAndLineEnds) &&
        !isBlank(host.text("MASHLON"), lsx::kBlanksAndLineEnds)) {
        if (!host.askYesNo(eng.MSG(kMsgReplaceGrid))) {
            host.MELDUNGFEHLER(eng.MSG(kMsgCancelled));
            return false;
        }
    }
    return true;
}

// Protocol heading, busy state, an empty cache, the inputs block.
void Analysis::begin()
{
    eng.protocolFailureSaid = false;
    eng.SCHREIBEPROTO(dateTime(host.now()) + CRLF + eng.MSG(kMsgAnalysisTitle) + CRLF);
    eng.lBeschaeftigt = true;
    eng.cWarnungen.clear();
    host.CONTROLSAUSSCHALTEN();
    host.setEnabled("BUTANALYSIEREN", true);
    host.setCaption("BUTANALYSIEREN", eng.MSG(kMsgCancelAnalysis));
    eng.lAbbruch = false;
    // The cache is empty from here on, also for a caller other than the
    // analyse button (which has made it stale already).
    eng.lAnalyseGueltig = false;
    eng.pKoordQuelle.release();
    eng.pKoordZiel.release();
    eng.aPunkteQuelle.clear();
    eng.aPunkteZiel.clear();
    eng.analysisModel = 0;
    eng.lAnalyseLaeuft = true;
    eng.SCHREIBEPROTO(systemsBlock(host, eng.MSG(kMsgSourceSystem), eng.MSG(kMsgTargetSystem)));
    // The model decides whether the normalisation estimates the all-points
    // parameters; the cache remembers it.
    model = host.checked("RADIOPOLY") ? 2 : (host.checked("RADIOZWANG") ? 3 : 1);
}

// The identical points, read and normalised.
void Analysis::normalise()
{
    std::string text;
    if (!eng.NTV2NORMALKOORD(source, sourceAxes, sourceRows, target, targetAxes, targetRows,
                             helmert, n, text))
        failShown(text); // the normalisation has shown its message
}

// The grid around the source points' extent.
void Analysis::proposeGrid()
{
    if (!ok)
        return;
    std::string pointCountText = eng.MSG(kMsgPointCount);
    const std::string count = CalcEngine::NUM(n);
    for (std::size_t p = 0; (p = pointCountText.find('#', p)) != std::string::npos;
         p += count.size())
        pointCountText.replace(p, 1, count);
    eng.SCHREIBEPROTO(pointCountText + CRLF);
    double s = 1000.0, nn = -1000.0, w = 1000.0, e = -1000.0;
    for (uint32_t k = 1; k <= n; ++k) {
        const double lon = source.first(k);
        const double lat = source.second(k);
        s = std::min(s, lat);
        nn = std::max(nn, lat);
        w = std::min(w, lon);
        e = std::max(e, lon);
    }
    if (fitGrid(toThousandth(s), toThousandth(nn), toThousandth(w), toThousandth(e)))
        showGrid();
}

// The grid definition from the extent's limits (rounded): about sqrt(n)
// meshes a side, one more mesh all round.
bool Analysis::fitGrid(double s, double nn, double w, double e)
{
    const double dLat = nn - s;
    const double dLon = e - w;
    if (dLat == 0.0 || dLon == 0.0) {
        fail(eng.MSG(kMsgNoArea));
        return false;
    }
    long m = std::lround(std::sqrt(static_cast<double>(n)));
    m = std::clamp(m, 2L, 250L);
    const double latInc = toThousandth(dLat / m);
    const double lonInc = toThousandth(dLon / m);
    // Points closer together than a thousandth of an arc second per mesh
    // would give a grid without width.
    if (latInc == 0.0 || lonInc == 0.0) {
        fail(eng.MSG(kMsgMeshWidthZero));
        return false;
    }
    eng.grid.MashLat = eng.grid.MashLon = static_cast<int32_t>(m);
    eng.grid.LAT_INC = latInc;
    eng.grid.LON_INC = lonInc;
    eng.grid.S_LAT = s;
    eng.grid.N_LAT = s + m * eng.grid.LAT_INC;
    eng.grid.W_LON = w;
    eng.grid.E_LON = w + m * eng.grid.LON_INC;
    eng.grid.S_LAT = eng.grid.S_LAT - eng.grid.LAT_INC;
    eng.grid.N_LAT = eng.grid.N_LAT + eng.grid.LAT_INC;
    eng.grid.MashLat = eng.grid.MashLat + 2;
    eng.grid.W_LON = eng.grid.W_LON - eng.grid.LON_INC;
    eng.grid.E_LON = eng.grid.E_LON + eng.grid.LON_INC;
    eng.grid.MashLon = eng.grid.MashLon + 2;
    eng.grid.GS_COUNT = static_cast<int32_t>(eng.grid.nodes());
    return true;
}

// The new grid in the form fields and in the protocol.
void Analysis::showGrid()
{
    const auto NUM = CalcEngine::NUM;
    host.setText("S_LAT", tenDecimals(eng.grid.S_LAT));
    host.setText("N_LAT", tenDecimals(eng.grid.N_LAT));
    host.setText("W_LON", tenDecimals(eng.grid.W_LON));
    host.setText("E_LON", tenDecimals(eng.grid.E_LON));
    host.setText("LAT_INC", tenDecimals(eng.grid.latIncSeconds()));
    host.setText("LON_INC", tenDecimals(eng.grid.lonIncSeconds()));
    host.setText("POINTCOUNT", NUM(eng.grid.GS_COUNT));
    host.setText("MASHLAT", NUM(eng.grid.MashLat));
    host.setText("MASHLON", NUM(eng.grid.MashLon));

    eng.SCHREIBEPROTO(limitsBlock(eng.MSG(kMsgGridLimits), eng.MSG(kMsgDegrees),
                                  eng.MSG(kMsgArcSeconds), eng.grid));
    eng.SCHREIBEPROTO(eng.MSG(kMsgGridSize) + CRLF + "GS_COUNT " + NUM(eng.grid.GS_COUNT) + " (" +
                      eng.MSG(kMsgNodeCountLabel) + ")" + CRLF + "MashLat  " +
                      NUM(eng.grid.MashLat) + " (" + eng.MSG(kMsgLatMeshesLabel) + ")" + CRLF +
                      "MashLon  " + NUM(eng.grid.MashLon) + " (" + eng.MSG(kMsgLonMeshesLabel) +
                      ")" + CRLF + "IdPoint  " + NUM(n) + " (" + eng.MSG(kMsgPointCountLabel) +
                      ")" + CRLF);
}

// Warnings and outcome.
void Analysis::reportOutcome()
{
    if (!eng.cWarnungen.empty())
        eng.SCHREIBEPROTO(eng.MSG(kMsgWarnings) + CRLF + eng.cWarnungen);
    std::string outcome;
    if (ok) {
        outcome = eng.MSG(kMsgAnalysisDone) + CRLF;
        host.MELDUNGERFOLG(outcome, "SystemAsterisk");
    } else {
        outcome = eng.MSG(kMsgNoResult) + CRLF;
        host.TON("SystemHand");
    }
    eng.SCHREIBEPROTO(outcome);
    eng.SCHREIBEPROTO("");
}

// A failed analysis clears the grid, a successful one fills the cache.
void Analysis::keepOrClear()
{
    if (!ok) {
        for (const char* c : {"S_LAT", "N_LAT", "W_LON", "E_LON", "LAT_INC", "LON_INC",
                              "POINTCOUNT", "MASHLAT", "MASHLON"})
            host.setText(c, "");
        eng.grid = GridDefinition{};
        return;
    }
    eng.lAnalyseGueltig = true;
    eng.pKoordQuelle = std::move(source);
    eng.pKoordZiel = std::move(target);
    eng.aPunkteQuelle = std::move(sourceRows);
    eng.aPunkteZiel = std::move(targetRows);
    eng.aEllAchsenQuelle = sourceAxes;
    eng.aEllAchsenZiel = targetAxes;
    eng.aHelmert = helmert;
    eng.nPunkte = n;
    eng.analysisModel = model;
}

// Give the window back.
void Analysis::end()
{
    eng.lBreiteGueltig = eng.lLaengeGueltig = ok;
    host.CONTROLSEINSCHALTEN();
    host.setCaption("BUTANALYSIEREN", eng.MSG(kMsgAnalyseButton));
    eng.lAnalyseLaeuft = false;
    eng.lBeschaeftigt = false;
}

} // namespace

CalcEngine& CalcEngine::NTV2ANALYSIEREN()
{
    if (lBeschaeftigt)
        return *this;
    Analysis analysis(*this);
    if (!analysis.confirm())
        return *this;
    analysis.begin();
    analysis.normalise();
    analysis.proposeGrid();
    analysis.reportOutcome();
    analysis.keepOrClear();
    analysis.end();
    return *this;
}

namespace {

// One axis of the grid definition and its form fields.
struct GridAxis {
    const char* lowField;        // S_LAT / W_LON
    const char* highField;       // N_LAT / E_LON
    const char* incField;        // LAT_INC / LON_INC
    const char* countField;      // MASHLAT / MASHLON
    const char* otherCountField; // the other axis's count field
    double& low;
    double& high;
    double& inc;
    int32_t& meshes;
    int32_t& other;
    bool& valid;
};

void refitAxis(CalcEngine& eng, GridAxis a, std::string_view field)
{
    CalcHost& host = eng.host();
    const std::string highText = host.text(a.highField);
    const std::string lowText = host.text(a.lowField);
    const std::string tInc = host.text(a.incField);
    if (isBlank(highText, lsx::kBlanksAndLineEnds) || isBlank(lowText, lsx::kBlanksAndLineEnds) ||
        isBlank(tInc, lsx::kBlanksAndLineEnds))
        return;
    double n = griddef::arcSeconds(lsx::readNumber(highText));
    double s = griddef::arcSeconds(lsx::readNumber(lowText));
    const double inc = lsx::readNumber(tInc);
    if (n <= s) {
        host.MELDUNGFEHLER(eng.MSG(kMsgLimitsInvalid));
        a.valid = false;
        return;
    }
    if (inc <= 0.0 || inIncrements(n - s, inc) < 2.0) {
        host.MELDUNGFEHLER(eng.MSG(kMsgMeshWidthInvalid));
        a.valid = false;
        return;
    }
    // An increment that rounds to zero in the NTv2 header (6 decimals of an
    // arc second), or a grid with more nodes than the header can count,
    // is refused before anything is changed.
    if (lsx::roundDecimals(inc, 6) <= 0.0) {
        host.MELDUNGFEHLER(eng.MSG(kMsgMeshWidthZero));
        a.valid = false;
        return;
    }
    const double q = (n - s) / inc;
    // The other axis's count as typed, held to the largest grid before it
    // becomes a whole number (a count beyond it is refused below).
    const double otherValue = std::trunc(lsx::readNumber(host.text(a.otherCountField)));
    const long long other =
        otherValue < 1.0 ? 1 : static_cast<long long>(std::min(otherValue, double(kMaxNodes)));
    if (!(q < static_cast<double>(kMaxNodes)) ||
        (meshCount(n - s, inc) + 1) * (other + 1) > kMaxNodes) {
        host.MELDUNGFEHLER(eng.MSG(kMsgGridTooLarge, {CalcEngine::NUM(kMaxNodes)}));
        a.valid = false;
        return;
    }
    const long long m = meshCount(n - s, inc);
    // Limits a whole number of meshes apart (within the tolerance, as limits
    // stored with 10 decimals of a degree are) stay where they are for every
    // edited field: the fields keep the values they were given, so that
    // stored limits come back as they were shown. The grid definition takes
    // the limits fitted exactly.
    const bool wholeMeshes = inIncrements(n - s, inc) == static_cast<double>(m);
    const double givenLow = s, givenHigh = n;
    if (field == a.lowField) {
        n = s + m * inc;
    } else if (field == a.highField) {
        s = n - m * inc;
    } else if (field == a.incField) {
        const double h = (s + m * inc - n) / 2.0;
        n = n + h;
        s = s - h;
    }
    a.meshes = static_cast<int32_t>(m);
    a.other = static_cast<int32_t>(other);
    eng.grid.GS_COUNT = static_cast<int32_t>(eng.grid.nodes());
    a.low = griddef::degrees(s);
    a.high = griddef::degrees(n);
    a.inc = griddef::degrees(inc);
    host.setText(a.lowField, tenDecimals(wholeMeshes ? griddef::degrees(givenLow) : a.low));
    host.setText(a.highField, tenDecimals(wholeMeshes ? griddef::degrees(givenHigh) : a.high));
    host.setText(a.incField, tenDecimals(inc));
    host.setText("POINTCOUNT", CalcEngine::NUM(eng.grid.GS_COUNT));
    host.setText(a.countField, CalcEngine::NUM(a.meshes));
    a.valid = true;
}

} // namespace

CalcEngine& CalcEngine::NTV2LATCALC(std::string_view field)
{
    refitAxis(*this,
              GridAxis{"S_LAT", "N_LAT", "LAT_INC", "MASHLAT", "MASHLON", grid.S_LAT, grid.N_LAT,
                       grid.LAT_INC, grid.MashLat, grid.MashLon, lBreiteGueltig},
              field);
    return *this;
}

CalcEngine& CalcEngine::NTV2LONCALC(std::string_view field)
{
    refitAxis(*this,
              GridAxis{"W_LON", "E_LON", "LON_INC", "MASHLON", "MASHLAT", grid.W_LON, grid.E_LON,
                       grid.LON_INC, grid.MashLon, grid.MashLat, lLaengeGueltig},
              field);
    return *this;
}
