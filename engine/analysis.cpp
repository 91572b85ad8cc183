// The grid analysis (BUTANALYSIEREN, NTV2ANALYSIEREN) and the refitting of
// one grid axis after an edit (NTV2LATCALC, NTV2LONCALC).
#include "engine/calcengine.h"
#include "engine/messages.h"

#include "engine/datetext.h"
#include "engine/protocolblocks.h"
#include "engine/taskfailures.h"
#include "lib/numbers.h"
#include "lib/text.h"
#include "platform/terrakit/longitude.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using enum CalcMessage;

using griddef::kMaxNodes;
using lsx::isBlank;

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
    explicit Analysis(CalcEngine& engine) : TaskFailures(engine), eng(engine) {}

    bool confirm();
    void begin();
    void normalise();
    void proposeGrid();
    void reportOutcome();
    void keepOrClear();
    void end();

private:
    std::string nearPole(const KOORDBLOCK& points, const PointFileRows& rows, uint32_t count) const;
    bool fitGrid(double s, double nn, double w, double e);
    void showGrid();

    CalcEngine& eng;
    int model = 1;
    KOORDBLOCK source, target;
    PointFileRows sourceRows, targetRows;
    EllipsoidAxes sourceAxes{0.0, 0.0}, targetAxes{0.0, 0.0};
    HelmertParameters helmert{};
    uint32_t n = 0;
    RunInputs inputs;         // what the normalisation read
    PointFileDigests digests; // and the digests of the bytes it read
};

// A grid entered already is replaced only when the user agrees.
bool Analysis::confirm()
{
    host.HIDEERFOLG();
    host.HIDEHINWEIS();
    host.HIDEFEHLER();
    if (!isBlank(host.text("MASHLAT"), lsx::kBlanksAndLineEnds) &&
        !isBlank(host.text("MASHLON"), lsx::kBlanksAndLineEnds)) {
        if (!host.askYesNo(eng.message(kMsgReplaceGrid))) {
            host.MELDUNGFEHLER(eng.message(kMsgCancelled));
            return false;
        }
    }
    return true;
}

// Protocol heading, busy state, an empty cache, the inputs block.
void Analysis::begin()
{
    eng.protocolFailureSaid = false;
    eng.SCHREIBEPROTO(protocolDateTime(host.now()) + kCrLf + eng.message(kMsgAnalysisTitle) +
                      kCrLf);
    eng.lBeschaeftigt = true;
    eng.cWarnungen.clear();
    host.CONTROLSAUSSCHALTEN();
    host.setEnabled("BUTANALYSIEREN", true);
    host.setCaption("BUTANALYSIEREN", eng.message(kMsgCancelAnalysis));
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
    eng.SCHREIBEPROTO(
        systemsBlock(host, eng.message(kMsgSourceSystem), eng.message(kMsgTargetSystem)));
    // The model decides whether the normalisation estimates the all-points
    // parameters; the cache remembers it.
    model = host.checked("RADIOPOLY") ? 2 : (host.checked("RADIOZWANG") ? 3 : 1);
}

// The identical points, read and normalised.
void Analysis::normalise()
{
    // Taken before the files are read: a file written meanwhile no longer
    // matches its stamp, and the next grid run reads it anew.
    inputs = eng.runInputs();
    // A point that no grid can hold is named before the estimate, which
    // such a point (a pole in one file only) would otherwise spoil unnamed.
    const auto poles = [this](const KOORDBLOCK& points, const PointFileRows& rows, uint32_t count) {
        return nearPole(points, rows, count);
    };
    std::string text;
    if (!eng.NTV2NORMALKOORD(source, sourceAxes, sourceRows, target, targetAxes, targetRows,
                             helmert, n, text, &digests, poles))
        failShown(text); // the normalisation has shown its message
}

// The source points' extent [deg]. Their longitudes lie within -180..180,
// and a grid cannot cross the 180th meridian. Points with a gap of more
// than a half turn between neighbouring longitudes lie on both sides of
// it, within less than a half turn across it: the grid from the
// westernmost to the easternmost point would go round the globe the long
// way, its meshes spread over the gap.
//   A longitude of 180 or -180, or within about a millimetre of either
// (terrakit::onMeridian), is the meridian itself, which the other points
// touch from one side: where every other point lies east of 0 it counts as
// 180 (the grid's eastern limit), where every other lies west of 0 as -180
// (its western limit), whichever sign it was written with
// (terrakit::MeridianSide). Otherwise it stays as given. Points on
// the meridian alone, of either sign, lie on one meridian. The
// normalisation has placed the points so already (the run and the
// quality check use the same longitudes); the extent applies the rule
// itself, so that it holds whatever block it is given.
struct Extent {
    double s = 1000.0, n = -1000.0, w = 1000.0, e = -1000.0;
    bool acrossMeridian = false;
};

Extent extentOf(const KOORDBLOCK& points, uint32_t count)
{
    Extent x;
    terrakit::MeridianSide side;
    for (uint32_t k = 1; k <= count; ++k) {
        x.s = std::min(x.s, points.second(k));
        x.n = std::max(x.n, points.second(k));
        side.add(points.first(k));
    }
    std::vector<double> lons;
    lons.reserve(count);
    for (uint32_t k = 1; k <= count; ++k)
        lons.push_back(side.place(points.first(k)));
    if (lons.empty())
        return x;
    std::sort(lons.begin(), lons.end());
    for (std::size_t k = 1; k < lons.size(); ++k)
        if (lons[k] - lons[k - 1] > 180.0)
            x.acrossMeridian = true;
    x.w = lons.front();
    x.e = lons.back();
    return x;
}

// The grid around the source points' extent.
void Analysis::proposeGrid()
{
    if (!ok)
        return;
    std::string pointCountText = eng.message(kMsgPointCount);
    const std::string count = CalcEngine::numberText(n);
    for (std::size_t p = 0; (p = pointCountText.find('#', p)) != std::string::npos;
         p += count.size())
        pointCountText.replace(p, 1, count);
    eng.SCHREIBEPROTO(pointCountText + kCrLf);
    const Extent x = extentOf(source, n);
    if (x.acrossMeridian) {
        fail(eng.message(kMsgBothSidesOfMeridian));
        return;
    }
    if (fitGrid(x.s, x.n, x.w, x.e))
        showGrid();
}

// One axis of a proposed grid: its limits [deg], meshes and mesh width
// [deg].
struct ProposedAxis {
    double low, high;
    int32_t meshes;
    double inc;
};

// Angles in whole thousandths of an arc second, the precision of the
// proposal (exact in a double).
double thousandths(double degrees)
{
    return griddef::arcSeconds(degrees) * 1000.0;
}

double fromThousandths(double t)
{
    return griddef::degrees(t / 1000.0);
}

// A point this close to a limit [thousandths of an arc second] lies on it:
// a tenth of the grid run's tolerance on the limits.
constexpr double kOnLimit = 1e-4;

// A latitude [deg] that a proposed grid can take in: a limit at a whole
// thousandth of an arc second lies on it or beyond it (away from the
// equator) and still short of the pole (griddef::withinGlobe).
bool gridCanHold(double latitude)
{
    const double t = thousandths(latitude);
    const double limit = latitude >= 0.0 ? std::ceil(t - kOnLimit) : std::floor(t + kOnLimit);
    return griddef::withinGlobe(griddef::Axis::Latitude, fromThousandths(limit));
}

// An angle [arc seconds] rounded to a thousandth of an arc second (halves
// away from zero), in thousandths.
double roundedThousandths(double seconds)
{
    return std::round(lsx::roundDecimals(seconds, 3) * 1000.0);
}

// An angle [deg] rounded so, in thousandths of an arc second.
double roundedLimit(double degrees)
{
    return roundedThousandths(griddef::arcSeconds(degrees));
}

// The mesh width of m meshes over the extent lo .. hi [deg] rounded to
// thousandths of an arc second (halves away from zero), in thousandths of
// an arc second. The rounded limits are whole thousandths well within the
// exact range of a double.
double meshWidth(double lo, double hi, long m)
{
    const auto extent = static_cast<long long>(roundedLimit(hi) - roundedLimit(lo));
    return static_cast<double>(griddef::partInThousandths(extent, m));
}

// One axis of the proposed grid over the points' extent lo .. hi [deg]:
// m meshes of about (hi - lo) / m from the extent's lower limit rounded to
// a thousandth of an arc second, and one mesh of margin on either side.
// The limits stay whole meshes apart, and every point lies inside them.
//   A margin that would leave the globe (griddef::withinGlobe) is not
// added: the meshes then end at the outermost point's limit itself,
// rounded away from the points (a limit rounded inwards would leave that
// point outside the grid by up to half a thousandth of an arc second).
// Where the rounded mesh width leaves the opposite outermost point beyond
// the last mesh (points close together for their number), the width is
// instead the smallest whole thousandth that reaches it. (A point that no
// grid within the globe takes in, on a pole or within a thousandth of an
// arc second of it, is refused by the normalisation: Analysis::nearPole.)
ProposedAxis proposeAxis(griddef::Axis axis, double lo, double hi, long m)
{
    const double low = thousandths(lo), high = thousandths(hi);
    const double rounded = roundedLimit(lo);
    const double floorLow = std::floor(low + kOnLimit);
    const double ceilHigh = std::ceil(high - kOnLimit);
    const double inc0 = meshWidth(lo, hi, m);
    const auto inside = [axis](double t) { return griddef::withinGlobe(axis, fromThousandths(t)); };
    // The width that takes in the extent `span` with `meshes` meshes.
    const auto width = [inc0](double span, long meshes) {
        return std::max(inc0, std::ceil((span - kOnLimit) / static_cast<double>(meshes)));
    };
    const auto axisOf = [](double a, double b, long meshes, double inc) {
        return ProposedAxis{fromThousandths(a), fromThousandths(b), static_cast<int32_t>(meshes),
                            fromThousandths(inc)};
    };
    // A margin on both sides.
    double inc = width(high - rounded, m + 1);
    const bool lowInside = inside(rounded - inc), highInside = inside(rounded + (m + 1) * inc);
    if (lowInside && highInside)
        return axisOf(rounded - inc, rounded + (m + 1) * inc, m + 2, inc);
    // No margin above: the meshes end at the highest point.
    if (!highInside) {
        inc = width(ceilHigh - low, m + 1);
        if (inside(ceilHigh) && inside(ceilHigh - (m + 1) * inc))
            return axisOf(ceilHigh - (m + 1) * inc, ceilHigh, m + 1, inc);
    }
    // No margin below: the meshes begin at the lowest point.
    if (!lowInside) {
        inc = width(high - floorLow, m + 1);
        if (inside(floorLow) && inside(floorLow + (m + 1) * inc))
            return axisOf(floorLow, floorLow + (m + 1) * inc, m + 1, inc);
    }
    // No margin on either side.
    inc = width(ceilHigh - floorLow, m);
    if (inside(floorLow + m * inc))
        return axisOf(floorLow, floorLow + m * inc, m, inc);
    return axisOf(ceilHigh - m * inc, ceilHigh, m, inc);
}

// A source point on a pole or so close to it that no limit short of the
// pole lies beyond it (gridCanHold) leaves no grid to propose: the message
// that names the first such point, with its line and file ("" when there
// is none). Every step of gridCanHold keeps the order of the latitudes, so
// on either side of the equator every latitude farther from it than one
// refused is refused too: the southernmost and the northernmost latitude
// tell whether any point is refused, and only then are the points looked
// at one by one.
std::string Analysis::nearPole(const KOORDBLOCK& points, const PointFileRows& rows,
                               uint32_t count) const
{
    double south = 90.0, north = -90.0;
    for (uint32_t k = 1; k <= count; ++k) {
        south = std::min(south, points.second(k));
        north = std::max(north, points.second(k));
    }
    if (gridCanHold(south) && gridCanHold(north))
        return {};
    for (uint32_t k = 1; k <= count; ++k)
        if (!gridCanHold(points.second(k)))
            return eng.pointMessage(kMsgTooCloseToPole, rows, k, host.runFiles().source);
    return {};
}

// The grid definition over the points' extent [deg]: about sqrt(n) meshes
// a side, one more mesh all round where the globe leaves room. A grid that
// the run would refuse is not proposed: the message says why.
bool Analysis::fitGrid(double s, double nn, double w, double e)
{
    // The extent as rounded to thousandths of an arc second.
    if (roundedLimit(nn) == roundedLimit(s) || roundedLimit(e) == roundedLimit(w)) {
        fail(eng.message(kMsgNoArea));
        return false;
    }
    long m = std::lround(std::sqrt(static_cast<double>(n)));
    m = std::clamp(m, 2L, 250L);
    // Points closer together than a thousandth of an arc second per mesh
    // would give a grid without width.
    if (meshWidth(s, nn, m) == 0.0 || meshWidth(w, e, m) == 0.0) {
        fail(eng.message(kMsgMeshWidthZero));
        return false;
    }
    const ProposedAxis lat = proposeAxis(griddef::Axis::Latitude, s, nn, m);
    const ProposedAxis lon = proposeAxis(griddef::Axis::Longitude, w, e, m);
    GridDefinition g;
    g.LAT_INC = lat.inc;
    g.LON_INC = lon.inc;
    g.S_LAT = lat.low;
    g.N_LAT = lat.high;
    g.W_LON = lon.low;
    g.E_LON = lon.high;
    g.MashLat = lat.meshes;
    g.MashLon = lon.meshes;
    g.GS_COUNT = static_cast<int32_t>(g.nodes());
    for (const griddef::Axis axis : {griddef::Axis::Latitude, griddef::Axis::Longitude}) {
        const griddef::Fault f = g.fault(griddef::Checks::Kept, axis);
        if (f == griddef::Fault::None)
            continue;
        fail(eng.gridFaultMessage(f));
        return false;
    }
    eng.grid = g;
    return true;
}

// The new grid in the form fields and in the protocol.
void Analysis::showGrid()
{
    const auto numberText = CalcEngine::numberText;
    for (const griddef::Field& f : griddef::kFields)
        host.setText(f.name, gridFieldText(eng.grid.shown(f)));
    host.setText("POINTCOUNT", numberText(eng.grid.GS_COUNT));
    host.setText("MASHLAT", numberText(eng.grid.MashLat));
    host.setText("MASHLON", numberText(eng.grid.MashLon));

    eng.SCHREIBEPROTO(limitsBlock(eng.message(kMsgGridLimits), eng.message(kMsgDegrees),
                                  eng.message(kMsgArcSeconds), eng.grid));
    eng.SCHREIBEPROTO(meshCountsBlock(eng, eng.message(kMsgGridSize)) +
                      countLine("IdPoint", n, eng.message(kMsgPointCountLabel)));
}

// Warnings and outcome.
void Analysis::reportOutcome()
{
    if (!eng.cWarnungen.empty())
        eng.SCHREIBEPROTO(eng.message(kMsgWarnings) + kCrLf + eng.cWarnungen);
    std::string outcome;
    if (ok) {
        outcome = eng.message(kMsgAnalysisDone) + kCrLf;
        host.MELDUNGERFOLG(outcome, "SystemAsterisk");
    } else {
        outcome = eng.message(kMsgNoResult) + kCrLf;
        host.TON("SystemHand");
    }
    eng.SCHREIBEPROTO(outcome);
    eng.SCHREIBEPROTO("");
}

// A failed analysis clears the grid, a successful one fills the cache.
void Analysis::keepOrClear()
{
    if (!ok) {
        for (const griddef::Field& f : griddef::kFields)
            host.setText(f.name, "");
        for (const char* c : griddef::kCountFields)
            host.setText(c, "");
        eng.grid = GridDefinition{};
        return;
    }
    // A file that was not there when its stamp was taken (it came while
    // the analysis started) has no stamp to compare, and one that could
    // not be read to its end no digest: the next grid run reads it anew.
    eng.lAnalyseGueltig = inputs.sourceStamp.present && inputs.targetStamp.present &&
                          digests.source && digests.target;
    eng.pKoordQuelle = std::move(source);
    eng.pKoordZiel = std::move(target);
    eng.aPunkteQuelle = std::move(sourceRows);
    eng.aPunkteZiel = std::move(targetRows);
    eng.aEllAchsenQuelle = sourceAxes;
    eng.aEllAchsenZiel = targetAxes;
    eng.aHelmert = helmert;
    eng.nPunkte = n;
    eng.analysisModel = model;
    eng.analysisInputs = std::move(inputs);
    eng.analysisDigests = digests;
}

// Give the window back.
void Analysis::end()
{
    eng.lBreiteGueltig = eng.lLaengeGueltig = ok;
    host.CONTROLSEINSCHALTEN();
    host.setCaption("BUTANALYSIEREN", eng.message(kMsgAnalyseButton));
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

// One axis of the grid definition and its form fields: the limits (S_LAT,
// N_LAT or W_LON, E_LON), the mesh width (LAT_INC or LON_INC), the axis's
// count field and the other axis's.
struct GridAxis {
    explicit GridAxis(griddef::Axis a) : axis(a) {}

    griddef::Axis axis;
    const griddef::Field& lowField = griddef::field(axis, griddef::Role::Low);
    const griddef::Field& highField = griddef::field(axis, griddef::Role::High);
    const griddef::Field& incField = griddef::field(axis, griddef::Role::Width);
    const char* countField = griddef::countField(axis);
    const char* otherCountField = griddef::countField(
        axis == griddef::Axis::Latitude ? griddef::Axis::Longitude : griddef::Axis::Latitude);
};

// The axis's limits, mesh width and counts in a grid definition.
struct AxisValues {
    double& low;
    double& high;
    double& inc;
    int32_t& meshes;
    int32_t& other;
};

AxisValues valuesOf(GridDefinition& g, griddef::Axis axis)
{
    if (axis == griddef::Axis::Latitude)
        return {g.S_LAT, g.N_LAT, g.LAT_INC, g.MashLat, g.MashLon};
    return {g.W_LON, g.E_LON, g.LON_INC, g.MashLon, g.MashLat};
}

// What the refit of an axis makes of its fields as they stand: nothing
// while one of them is blank; else the grid definition it keeps and what
// the fields then show, or the refusal that says why it keeps nothing.
struct AxisFit {
    bool blank = false;
    std::optional<std::string> refusal;
    GridDefinition grid;
    double low = 0.0, high = 0.0; // the limits shown [deg]
    double inc = 0.0;             // the mesh width ["]
    int32_t meshes = 0;
};

AxisFit fitAxis(const CalcEngine& eng, const GridAxis& a, std::string_view field)
{
    const CalcHost& host = eng.host();
    AxisFit fit;
    const std::string highText = host.text(a.highField.name);
    const std::string lowText = host.text(a.lowField.name);
    const std::string tInc = host.text(a.incField.name);
    if (isBlank(highText, lsx::kBlanksAndLineEnds) || isBlank(lowText, lsx::kBlanksAndLineEnds) ||
        isBlank(tInc, lsx::kBlanksAndLineEnds)) {
        fit.blank = true;
        return fit;
    }
    // A field showing the overflow form holds the value the grid keeps.
    double n = griddef::arcSeconds(griddef::fieldValue(a.highField, highText, eng.grid));
    double s = griddef::arcSeconds(griddef::fieldValue(a.lowField, lowText, eng.grid));
    const double inc = griddef::fieldValue(a.incField, tInc, eng.grid);
    // The other axis's count as typed, held to the largest grid before it
    // becomes a whole number (a count beyond it is refused below).
    const double otherValue = std::trunc(lsx::readNumber(host.text(a.otherCountField)));
    const long long other =
        otherValue < 1.0 ? 1
                         : static_cast<long long>(std::min(otherValue, double(griddef::kMaxNodes)));
    // The grid as it would be, checked as typed and then as kept: a fault
    // is refused before anything is changed.
    GridDefinition candidate = eng.grid;
    AxisValues c = valuesOf(candidate, a.axis);
    const auto refused = [&](griddef::Checks checks) {
        const griddef::Fault f = candidate.fault(checks, a.axis);
        if (f != griddef::Fault::None)
            fit.refusal = eng.gridFaultMessage(f);
        return fit.refusal.has_value();
    };
    c.low = griddef::degrees(s);
    c.high = griddef::degrees(n);
    c.inc = griddef::degrees(inc);
    c.other = static_cast<int32_t>(other);
    if (refused(griddef::Checks::Typed))
        return fit;
    const long long m = griddef::meshCount(n - s, inc);
    // Limits a whole number of meshes apart (within the tolerance, as limits
    // stored with 10 decimals of a degree are) stay where they are for every
    // edited field: the fields keep the values they were given, so that
    // stored limits come back as they were shown. The grid definition takes
    // the limits fitted exactly.
    const bool wholeMeshes = griddef::inIncrements(n - s, inc) == static_cast<double>(m);
    const double givenLow = s, givenHigh = n;
    std::optional<griddef::Role> edited;
    for (const griddef::Field* f : {&a.lowField, &a.highField, &a.incField})
        if (field == f->name)
            edited = f->role;
    const griddef::Limits fitted = griddef::fitToMeshes(a.axis, {s, n}, inc, m, edited);
    s = fitted.low;
    n = fitted.high;
    c.meshes = static_cast<int32_t>(m);
    c.low = griddef::degrees(s);
    c.high = griddef::degrees(n);
    candidate.GS_COUNT = static_cast<int32_t>(candidate.nodes());
    // Limits given within the globe whose meshes reach beyond it whichever
    // limit stays: the message names the limit that would have to move out
    // of the globe, and where to.
    const griddef::Fault kept = candidate.fault(griddef::Checks::Kept, a.axis);
    if ((kept == griddef::Fault::BeyondPole || kept == griddef::Fault::BeyondAntimeridian) &&
        griddef::withinGlobe(a.axis, griddef::degrees(givenLow)) &&
        griddef::withinGlobe(a.axis, griddef::degrees(givenHigh))) {
        const bool lowOutside = !griddef::withinGlobe(a.axis, c.low);
        const griddef::Field& outside = lowOutside ? a.lowField : a.highField;
        fit.refusal = eng.gridFieldMessage(kMsgLimitsInvalid, outside.name) + ": " +
                      gridFieldText(lowOutside ? c.low : c.high);
        return fit;
    }
    if (refused(griddef::Checks::Kept))
        return fit;
    fit.grid = candidate;
    fit.low = wholeMeshes ? griddef::degrees(givenLow) : c.low;
    fit.high = wholeMeshes ? griddef::degrees(givenHigh) : c.high;
    fit.inc = inc;
    fit.meshes = c.meshes;
    return fit;
}

// Refits the axis after an edit of `field`: the grid definition and the
// fields take the fit, or the refusal is said and the axis is not valid.
// A blank field changes nothing.
void refitAxis(CalcEngine& eng, const GridAxis& a, bool& valid, std::string_view field)
{
    const AxisFit fit = fitAxis(eng, a, field);
    if (fit.blank)
        return;
    CalcHost& host = eng.host();
    if (fit.refusal) {
        host.MELDUNGFEHLER(*fit.refusal);
        valid = false;
        return;
    }
    eng.grid = fit.grid;
    host.setText(a.lowField.name, gridFieldText(fit.low));
    host.setText(a.highField.name, gridFieldText(fit.high));
    host.setText(a.incField.name, gridFieldText(fit.inc));
    host.setText("POINTCOUNT", CalcEngine::numberText(eng.grid.GS_COUNT));
    host.setText(a.countField, CalcEngine::numberText(fit.meshes));
    valid = true;
}

} // namespace

CalcEngine& CalcEngine::NTV2LATCALC(std::string_view field)
{
    refitAxis(*this, GridAxis(griddef::Axis::Latitude), lBreiteGueltig, field);
    return *this;
}

CalcEngine& CalcEngine::NTV2LONCALC(std::string_view field)
{
    refitAxis(*this, GridAxis(griddef::Axis::Longitude), lLaengeGueltig, field);
    return *this;
}

std::optional<std::string> CalcEngine::gridAxisRefusal(griddef::Axis axis) const
{
    const GridAxis a(axis);
    return fitAxis(*this, a, a.lowField.name).refusal;
}

namespace {

// A field shows the kept value when the two lie within twice the fitting's
// tolerance [arc seconds]: the fitting keeps limits that are whole meshes
// apart within the tolerance as they were typed, and a limit shown with
// 10 decimals of a degree is off by up to 1.8e-7" besides. A field showing
// the overflow form holds the kept value (griddef::fieldValue).
bool showsKept(const griddef::Field& f, const std::string& text, const GridDefinition& g)
{
    const double shown = griddef::fieldValue(f, text, g);
    const double kept = g.shown(f);
    const double difference =
        f.inDegrees() ? griddef::arcSeconds(shown) - griddef::arcSeconds(kept) : shown - kept;
    return std::fabs(difference) <= 2.0 * griddef::kToleranceSeconds;
}

} // namespace

std::string_view CalcEngine::blankGridField() const
{
    for (const griddef::Field& f : griddef::kFields)
        if (isBlank(host_.text(f.name), lsx::kBlanksAndLineEnds))
            return f.name;
    return {};
}

std::string_view CalcEngine::gridFieldNotKept() const
{
    for (const griddef::Field& f : griddef::kFields) {
        const std::string text = host_.text(f.name);
        if (!isBlank(text, lsx::kBlanksAndLineEnds) && !showsKept(f, text, grid))
            return f.name;
    }
    return {};
}

std::string CalcEngine::gridFieldMessage(CalcMessage n, std::string_view field) const
{
    std::string label;
    if (const griddef::Field* f = griddef::field(field))
        label = host_.caption(f->label);
    if (isBlank(label, lsx::kBlanksAndLineEnds))
        label = std::string(field);
    return message(n) + kCrLf + label;
}
