#include "engine/gridnode.h"
#include "engine/messages.h"

#include "lib/numbers.h"
#include "platform/terrakit/terrakit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

using enum CalcMessage;

namespace {

// A point lies in the window (wphi, wlam) around the node when its source
// latitude is within phi0 - wphi .. phi0 + wphi and its source longitude
// within lam0 - wlam .. lam0 + wlam, bounds included. The index is queried
// with exactly these bounds, so both ways agree bit for bit.
inline bool inWindow(double phi, double lam, double phi0, double lam0, double wphi, double wlam)
{
    return phi >= phi0 - wphi && phi <= phi0 + wphi && lam >= lam0 - wlam && lam <= lam0 + wlam;
}

inline double lonOf(const double* b, uint32_t k)
{
    return b[3 * std::size_t{k}];
}
inline double latOf(const double* b, uint32_t k)
{
    return b[3 * std::size_t{k} + 1];
}

// Distance of a point from the node in degrees, longitude not scaled. The
// longitudes are subtracted as given, not the short way round: the point
// is one of the node's first search step, whose window (as every window
// here and in the index) compares the longitudes as given, so the
// difference is at most half a mesh width, and a mesh spans at most the
// 360 degrees from -180 to 180: longitudeDifference() would give the same
// distance. A point written on the other branch (-179.9998 beside a node
// on 180, 359.9998 away as given) lies outside that window and never
// reaches here.
inline double distance(double phi, double lam, double phi0, double lam0)
{
    const double a = phi - phi0;
    const double b = lam - lam0;
    return std::sqrt(a * a + b * b);
}

// The NTv2 shift from position (lam, phi) to (lam1, phi1) [deg]: arc
// seconds, latitude north-positive, longitude WEST-positive, the longitude
// the short way round (a position on the 180th meridian may come back on
// the other side: 180.0 and -179.9998).
inline void ntv2Shift(double lam, double phi, double lam1, double phi1, double& dphi, double& dlam)
{
    dphi = griddef::arcSeconds(phi1 - phi);
    dlam = griddef::arcSeconds(longitudeDifference(lam1, lam)) * (-1.0);
}

// The shift that the Helmert parameters p give at a position on the source
// ellipsoid (height 0), as ntv2Shift() states it. False when the
// transformation fails.
bool shiftAt(const GridJob& job, double lam, double phi, const double* p, double& dphi,
             double& dlam)
{
    double lam1 = 0.0;
    double phi1 = 0.0;
    if (!terrakit::helmerttrans(lam, phi, job.sourceAxes.data(), p, job.targetAxes.data(), &lam1,
                                &phi1))
        return false;
    ntv2Shift(lam, phi, lam1, phi1, dphi, dlam);
    return true;
}

// The forced-values model's zone about a node, as half widths [deg] of its
// window: 1/d of the grid's half extents for d = kZoneDivisor down to 2,
// the first whose window holds 6 points (holds(wphi, wlam)); when none
// does, every point, with the grid's half extents standing for its window.
// The rings grow from the zone before it (prevPhi, prevLam).
struct ForcedZone {
    bool found = false; // false: no window held 6 points, the zone is every point
    double prevPhi = 0.0, prevLam = 0.0;
    double phi = 0.0, lam = 0.0;
};

template <class Holds>
ForcedZone forcedZone(const GridDefinition& g, Holds holds)
{
    const double ephi = (g.N_LAT - g.S_LAT) / 2.0;
    const double elam = (g.E_LON - g.W_LON) / 2.0;
    ForcedZone z;
    z.prevPhi = ephi / (nodetuning::kZoneDivisor + 1);
    z.prevLam = elam / (nodetuning::kZoneDivisor + 1);
    for (int d = nodetuning::kZoneDivisor; d >= 2; --d) {
        const double wphi = ephi / d;
        const double wlam = elam / d;
        if (holds(wphi, wlam)) {
            z.found = true;
            z.phi = wphi;
            z.lam = wlam;
            return z;
        }
        z.prevPhi = wphi;
        z.prevLam = wlam;
    }
    z.prevPhi = ephi / 2;
    z.prevLam = elam / 2;
    z.phi = ephi;
    z.lam = elam;
    return z;
}

// The first ring about the node whose window holds 6 points (holds(wphi,
// wlam)), as half widths [deg]: from the zone before the zone towards the
// zone in tenths of the step. None when no ring holds them.
template <class Holds>
std::optional<std::array<double, 2>> forcedRing(const ForcedZone& z, Holds holds)
{
    const double deltaPhi = z.phi - z.prevPhi;
    const double deltaLam = z.lam - z.prevLam;
    for (int s = 1; s < nodetuning::kRingSteps; ++s) {
        const double wphi =
            z.prevPhi + deltaPhi / (static_cast<double>(nodetuning::kRingSteps) / s);
        const double wlam =
            z.prevLam + deltaLam / (static_cast<double>(nodetuning::kRingSteps) / s);
        if (holds(wphi, wlam))
            return std::array<double, 2>{wphi, wlam};
    }
    return std::nullopt;
}

// The forced-values model's last search step: four per mesh of the longer
// axis and one, within an int.
int forcedStepLimit(const GridDefinition& g)
{
    const long limit = 4L * std::max(g.MashLat, g.MashLon) + 1;
    return static_cast<int>(std::min<long>(limit, 0x7ffffffe));
}

} // namespace

namespace {
// "00" "01" ... "99": two digits per lookup.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void twoDigits(uint32_t n, char* out)
{
    std::memcpy(out, kDigitPairs + 2 * n, 2);
}
} // namespace

bool ntv2Number10_6(double v, char out[10])
{
    if (!std::isfinite(v) || std::fabs(v) >= 1e9)
        return false;
    // |v| * 1e6 exactly as p + roundingError (two-product). Below 1e15 the unit in
    // the last place of p is at most 1/8, so t = frac(p) - 0.5 is exact and,
    // unless zero, larger than |roundingError|: the half-away-from-zero decision on
    // the exact binary value needs no further rounding. (When p itself is
    // whole, a negative roundingError puts the value a hair below p, which still
    // rounds to p.)
    const double a = std::fabs(v);
    const double p = a * 1e6;
    const double roundingError = std::fma(a, 1e6, -p);
    double whole = std::floor(p);
    const double t = (p - whole) - 0.5;
    if (t > 0.0 || (t == 0.0 && roundingError >= 0.0))
        whole += 1.0;
    // Ten characters hold 6 decimals, the point and 3 integer digits, or 2
    // digits and a sign (a value that rounds to zero has none).
    const bool minus = v < 0.0 && whole > 0.0;
    if (whole >= (minus ? 1e8 : 1e9))
        return false;
    const auto n = static_cast<uint32_t>(whole);
    const uint32_t intPart = n / 1000000;
    const uint32_t fraction = n % 1000000;
    twoDigits(fraction / 10000, out + 4);
    twoDigits(fraction / 100 % 100, out + 6);
    twoDigits(fraction % 100, out + 8);
    out[3] = '.';
    int blank; // last position left of the digits
    if (intPart >= 100) {
        out[0] = static_cast<char>('0' + intPart / 100);
        twoDigits(intPart % 100, out + 1);
        blank = -1;
    } else if (intPart >= 10) {
        twoDigits(intPart, out + 1);
        blank = 0;
    } else {
        out[2] = static_cast<char>('0' + intPart);
        blank = 1;
    }
    if (minus)
        out[blank--] = '-';
    for (; blank >= 0; --blank)
        out[blank] = ' ';
    return true;
}

bool ntv2NodeRecord(double dphi, double dlam, double q, char out[41])
{
    std::memset(out, ' ', 40);
    out[40] = '\0';
    if (!ntv2Number10_6(dphi, out) || !ntv2Number10_6(dlam, out + 10) ||
        !ntv2Number10_6(q, out + 20))
        return false;
    std::memcpy(out + 30, out + 20, 10);
    return true;
}

NodeComputer::NodeComputer(const GridJob& job)
    : job_(job), hphi_(job.grid.LAT_INC / 2.0), hlam_(job.grid.LON_INC / 2.0)
{}

void NodeComputer::window(double phi0, double lam0, double wphi, double wlam,
                          std::vector<uint32_t>& out)
{
    out.clear();
    for (uint32_t k = 0; k < job_.n; ++k)
        if (inWindow(latOf(job_.source, k), lonOf(job_.source, k), phi0, lam0, wphi, wlam))
            out.push_back(k);
}

void NodeComputer::compute(int32_t i, int32_t j, NodeResult& e)
{
    e = NodeResult{};
    const double phi0 = job_.grid.latitudeOfRow(i);
    const double lam0 = job_.grid.longitudeOfColumn(j);
    column_ = j;
    step_ = 0;
    nearest_ = -1;
    snapped_ = false;
    selection_.clear();
    candidates_.clear();
    try {
        if (job_.model == GridModel::Forced)
            selectForced(phi0, lam0);
        else
            selectGridWide(phi0, lam0);

        // Acceptance: without a nearest point a selection needs 6 points.
        if (nearest_ < 0 && selection_.size() < nodetuning::kMinWindowPoints)
            selection_.clear();
        e.step = step_;
        if (!selection_.empty()) {
            estimate(phi0, lam0, e);
            if (e.error != 0)
                return;
        }

        if (nearest_ >= 0) {
            const uint32_t p = static_cast<uint32_t>(nearest_);
            e.nearest = true;
            e.snapped = snapped_;
            ntv2Shift(lonOf(job_.source, p), latOf(job_.source, p), lonOf(job_.target, p),
                      latOf(job_.target, p), e.nearestDphi, e.nearestDlam);
            carryNearest(phi0, lam0, p, e);
        }
        // The all-points fallback; a nearest point's shift would replace it.
        if (!e.local && !e.nearest && job_.model != GridModel::ValidityAreas)
            e.allPointsOk = shiftAt(job_, lam0, phi0, job_.helmert.data(), e.allDphi, e.allDlam);

        if (e.nearest) {
            e.dphi = e.nearestDphi;
            e.dlam = e.nearestDlam;
            e.q = job_.writeAccuracy ? (e.snapped ? 1.0 : 0.75) : 0.0;
            e.done = true;
        } else if (e.local) {
            e.done = true;
        } else if (job_.model == GridModel::GridWide) {
            // The node has no shift of its own when even the all-points
            // transformation fails: a zero shift would pass for one.
            if (!e.allPointsOk) {
                e.error = nodeError(kMsgGridInvalid);
                return;
            }
            e.dphi = e.allDphi;
            e.dlam = e.allDlam;
            e.q = 0.0;
            e.done = true;
        } else if (job_.model == GridModel::ValidityAreas) {
            e.dphi = 0.0;
            e.dlam = 0.0;
            e.q = -99.0;
            e.done = true;
        }
        if (e.done)
            e.fits = ntv2NodeRecord(e.dphi, e.dlam, e.q, e.record);
    } catch (const std::bad_alloc&) {
        e.error = nodeError(kMsgNoMemory);
    }
}

// The nearest point keeps its observed shift, but that shift belongs to the
// point's position: between two ellipsoids the geographic shift changes by
// millimetres per arc second, so it is carried to the node by the change of
// the all-points transformation between the two positions,
//   point's shift + (T(node) - T(point)).
// (The node's local estimate, where it has one, would carry it as well; it
// is made from the few points within half a mesh and carries no better.)
// When either transformation fails the point's shift stays as observed.
void NodeComputer::carryNearest(double phi0, double lam0, uint32_t p, NodeResult& e)
{
    const double* parameters = job_.helmert.data();
    double nodeDphi = 0.0, nodeDlam = 0.0, pointDphi = 0.0, pointDlam = 0.0;
    if (!shiftAt(job_, lam0, phi0, parameters, nodeDphi, nodeDlam) ||
        !shiftAt(job_, lonOf(job_.source, p), latOf(job_.source, p), parameters, pointDphi,
                 pointDlam))
        return;
    e.nearestDphi += nodeDphi - pointDphi;
    e.nearestDlam += nodeDlam - pointDlam;
}

// Grid-wide and validity-area models: candidates within 4 meshes.
void NodeComputer::selectGridWide(double phi0, double lam0)
{
    if (job_.index) {
        selectGridWideIndexed(phi0, lam0);
        return;
    }
    const double limit = nodetuning::kSearchSteps;
    window(phi0, lam0, limit * hphi_, limit * hlam_, candidates_);
    if (candidates_.empty())
        return;
    searchStepsDirect(phi0, lam0, nodetuning::kSearchSteps);
}

// selectGridWide() through the index, without gathering the candidates:
// every step's window lies within the candidates' window (the last step's,
// with the same bounds), so a step's selection is its own window. The
// points within reach are only counted; the first step's points are taken
// for the nearest-point search, and the later steps are searched as in the
// forced-values model (laterSteps()).
void NodeComputer::selectGridWideIndexed(double phi0, double lam0)
{
    constexpr uint32_t kSix = nodetuning::kMinWindowPoints;
    constexpr int limit = nodetuning::kSearchSteps;
    const double unbounded = std::numeric_limits<double>::infinity();
    const Bounds reach{-unbounded, unbounded, -unbounded, unbounded};
    const Bounds last = stepWindow(phi0, lam0, reach, limit);
    const uint32_t inReach =
        job_.index->count(last.latLo, last.latHi, last.lonLo, last.lonHi, kSix);
    // No candidates: no step is searched.
    if (inReach == 0)
        return;
    selectStep(phi0, lam0, reach, 1);
    findNearest(phi0, lam0);
    if (selection_.size() >= kSix || nearest_ >= 0)
        return;
    if (inReach < kSix) {
        // The search runs to the last step and ends there with fewer than
        // 6 points and no nearest point: compute() empties such a selection.
        step_ = limit;
        selection_.clear();
        return;
    }
    laterSteps(phi0, lam0, reach, limit);
}

// Forced-values model: growing zones until 6 points are found, then rings.
void NodeComputer::selectForced(double phi0, double lam0)
{
    if (job_.index) {
        selectForcedIndexed(phi0, lam0);
        return;
    }
    constexpr uint32_t kSix = nodetuning::kMinWindowPoints;
    const ForcedZone zone = forcedZone(job_.grid, [&](double wphi, double wlam) {
        window(phi0, lam0, wphi, wlam, zone_);
        return zone_.size() >= kSix;
    });
    if (!zone.found) {
        zone_.resize(job_.n);
        for (uint32_t k = 0; k < job_.n; ++k)
            zone_[k] = k;
    }
    if (zone_.size() < kSix)
        return;

    // The candidates: the zone's points in the first ring with 6 of them,
    // else the whole zone.
    const auto ring = forcedRing(zone, [&](double wphi, double wlam) {
        candidates_.clear();
        for (uint32_t k : zone_)
            if (inWindow(latOf(job_.source, k), lonOf(job_.source, k), phi0, lam0, wphi, wlam))
                candidates_.push_back(k);
        return candidates_.size() >= kSix;
    });
    if (!ring)
        candidates_ = zone_;

    searchStepsDirect(phi0, lam0, forcedStepLimit(job_.grid));
}

// selectForced() through the index: the same zones, rings and steps with
// the same comparisons, but a zone or ring only has its points counted, and
// the candidates of the final window are never gathered: a search step
// takes the points in both the candidates' window and its own, which is one
// window again (a point meets two lower bounds exactly when it meets the
// larger one). The step counts grow with the step, so the first step with
// 6 points is found by galloping from the previous node's step and
// halving.
void NodeComputer::selectForcedIndexed(double phi0, double lam0)
{
    const PointIndex& index = *job_.index;
    constexpr uint32_t kSix = nodetuning::kMinWindowPoints;
    const auto holds = [&](double latLo, double latHi, double lonLo, double lonHi) {
        return index.count(latLo, latHi, lonLo, lonHi, kSix) >= kSix;
    };
    const auto inWindowHolds = [&](double wphi, double wlam) {
        return holds(phi0 - wphi, phi0 + wphi, lam0 - wlam, lam0 + wlam);
    };
    const ForcedZone zone = forcedZone(job_.grid, inWindowHolds);
    // The zone is every point.
    if (!zone.found && job_.n < kSix)
        return;

    // The candidates' window: the first ring with 6 points, else the zone.
    const double unbounded = std::numeric_limits<double>::infinity();
    double latLo = -unbounded, latHi = unbounded, lonLo = -unbounded, lonHi = unbounded;
    if (zone.found) {
        latLo = phi0 - zone.phi;
        latHi = phi0 + zone.phi;
        lonLo = lam0 - zone.lam;
        lonHi = lam0 + zone.lam;
    }
    if (const auto ring = forcedRing(zone, inWindowHolds)) {
        latLo = phi0 - (*ring)[0];
        latHi = phi0 + (*ring)[0];
        lonLo = lam0 - (*ring)[1];
        lonHi = lam0 + (*ring)[1];
    }

    const int limit = forcedStepLimit(job_.grid);
    const Bounds reach{latLo, latHi, lonLo, lonHi};
    selectStep(phi0, lam0, reach, 1);
    findNearest(phi0, lam0);
    if (selection_.size() >= kSix || nearest_ >= 0 || limit <= 1)
        return;
    laterSteps(phi0, lam0, reach, limit);
}

// Step m's window within the candidates' window reach.
NodeComputer::Bounds NodeComputer::stepWindow(double phi0, double lam0, const Bounds& reach,
                                              int m) const
{
    const double wphi = m * hphi_;
    const double wlam = m * hlam_;
    return Bounds{std::max(reach.latLo, phi0 - wphi), std::min(reach.latHi, phi0 + wphi),
                  std::max(reach.lonLo, lam0 - wlam), std::min(reach.lonHi, lam0 + wlam)};
}

// The selection of step m from the index, in point order, at most the
// point cap's first points.
void NodeComputer::selectStep(double phi0, double lam0, const Bounds& reach, int m)
{
    const Bounds b = stepWindow(phi0, lam0, reach, m);
    job_.index->query(b.latLo, b.latHi, b.lonLo, b.lonHi, selection_);
    if (selection_.size() > nodetuning::kWindowPointCap)
        selection_.resize(nodetuning::kWindowPointCap);
    step_ = m;
}

// The steps after the first, which failed (fewer than 6 points, no nearest
// point), up to limit (at least 2) through the index: the selection of the
// first step with 6 points, or, when none has them, an empty selection at
// the last step (compute() would empty one with fewer points anyway). The
// counts grow with the step. The search starts at the step the previous
// node found, with that step's points: when they are 6 or more, the
// smaller steps only need those points compared (their windows lie within
// its window); otherwise the larger steps have their points counted. Either
// way it gallops away from the start (doubling the distance) and then
// halves the interval between the last step that failed and the first that
// held.
void NodeComputer::laterSteps(double phi0, double lam0, const Bounds& reach, int limit)
{
    constexpr uint32_t kSix = nodetuning::kMinWindowPoints;
    const PointIndex& index = *job_.index;
    int failed = 1;
    int held = std::clamp(stepHint_, 2, limit);
    Bounds b = stepWindow(phi0, lam0, reach, held);
    index.query(b.latLo, b.latHi, b.lonLo, b.lonHi, selection_);
    if (selection_.size() >= kSix) {
        // Among the points of the start step, those in a smaller step's
        // window (the comparisons of the index's query).
        const auto among = [&](int m) {
            const Bounds w = stepWindow(phi0, lam0, reach, m);
            uint32_t found = 0;
            for (uint32_t p : selection_) {
                const double phi = latOf(job_.source, p);
                const double lam = lonOf(job_.source, p);
                found += (phi >= w.latLo) & (phi <= w.latHi) & (lam >= w.lonLo) & (lam <= w.lonHi);
                if (found >= kSix)
                    return true;
            }
            return false;
        };
        const int start = held;
        for (int d = 1; held - d >= 2; d *= 2) {
            if (!among(held - d)) {
                failed = held - d;
                break;
            }
            held -= d;
        }
        for (int lo = failed + 1; lo < held;) {
            const int mid = lo + (held - lo) / 2;
            if (among(mid))
                held = mid;
            else
                lo = mid + 1;
        }
        if (held < start) {
            b = stepWindow(phi0, lam0, reach, held);
            std::erase_if(selection_, [&](uint32_t p) {
                const double phi = latOf(job_.source, p);
                const double lam = lonOf(job_.source, p);
                return !(phi >= b.latLo && phi <= b.latHi && lam >= b.lonLo && lam <= b.lonHi);
            });
        }
        if (selection_.size() > nodetuning::kWindowPointCap)
            selection_.resize(nodetuning::kWindowPointCap);
        step_ = held;
        stepHint_ = held;
        return;
    }
    const auto holds = [&](int m) {
        const Bounds w = stepWindow(phi0, lam0, reach, m);
        return index.count(w.latLo, w.latHi, w.lonLo, w.lonHi, kSix) >= kSix;
    };
    failed = held;
    for (int d = 1;; d *= 2) {
        if (failed >= limit) {
            step_ = limit;
            selection_.clear();
            return;
        }
        const int next = static_cast<int>(std::min<long>(long{failed} + d, limit));
        if (holds(next)) {
            held = next;
            break;
        }
        failed = next;
    }
    for (int lo = failed + 1; lo < held;) {
        const int mid = lo + (held - lo) / 2;
        if (holds(mid))
            held = mid;
        else
            lo = mid + 1;
    }
    stepHint_ = held;
    selectStep(phi0, lam0, reach, held);
}

// The nearest point of the first search step's selection: the nearest one within the
// catch window (a caught point); failing that, when the selection is too
// small for a transformation, the nearest one of the selection.
void NodeComputer::findNearest(double phi0, double lam0)
{
    if (selection_.empty())
        return;
    const double fphi = nodetuning::kSnapFactor * hphi_;
    const double flam = nodetuning::kSnapFactor * hlam_;
    double best = nodetuning::kStartDistance;
    for (uint32_t p : selection_) {
        const double phi = latOf(job_.source, p);
        const double lam = lonOf(job_.source, p);
        if (!inWindow(phi, lam, phi0, lam0, fphi, flam))
            continue;
        const double d = distance(phi, lam, phi0, lam0);
        if (d < best) {
            best = d;
            nearest_ = p;
            snapped_ = true;
        }
    }
    if (nearest_ < 0 && selection_.size() < nodetuning::kMinWindowPoints) {
        best = nodetuning::kStartDistance;
        for (uint32_t p : selection_) {
            const double d = distance(latOf(job_.source, p), lonOf(job_.source, p), phi0, lam0);
            if (d < best) {
                best = d;
                nearest_ = p;
            }
        }
    }
}

// The search steps as they read: for m = 1, 2, ... take every candidate in
// the window of m half meshes, look for a nearest point at m = 1, stop at 6
// points or a nearest point. The reference for the searches through the
// index.
void NodeComputer::searchStepsDirect(double phi0, double lam0, int limit)
{
    for (int m = 1; m <= limit; ++m) {
        const double wphi = m * hphi_;
        const double wlam = m * hlam_;
        selection_.clear();
        for (uint32_t k : candidates_) {
            if (inWindow(latOf(job_.source, k), lonOf(job_.source, k), phi0, lam0, wphi, wlam)) {
                selection_.push_back(k);
                if (selection_.size() >= nodetuning::kWindowPointCap)
                    break;
            }
        }
        step_ = m;
        if (m == 1)
            findNearest(phi0, lam0);
        if (selection_.size() >= nodetuning::kMinWindowPoints || nearest_ >= 0)
            return;
    }
}

// The geocentric positions and the Helmert parameters of the selection
// (estimateAccepted_, estimated_). False, with the error in e, when a point
// cannot be made geocentric.
bool NodeComputer::parametersOfSelection(NodeResult& e)
{
    const uint32_t k = static_cast<uint32_t>(selection_.size());
    estimateAccepted_ = false;
    cartSource_.resize(3 * std::size_t{k});
    cartTarget_.resize(3 * std::size_t{k});
    if (job_.cartSource) {
        // The conversions made beforehand, point by point: the first
        // selected point whose source fails, else the first whose target
        // fails, is the one the block conversions would stop at.
        for (uint8_t bit : {uint8_t{1}, uint8_t{2}})
            for (uint32_t c = 0; c < k; ++c)
                if (!(job_.cartOk[selection_[c]] & bit)) {
                    e.error = nodeError(kMsgGeocentricFailed);
                    e.errorPos = c + 1;
                    return false;
                }
        for (uint32_t c = 0; c < k; ++c) {
            const std::size_t p = 3 * std::size_t{selection_[c]};
            std::memcpy(&cartSource_[3 * std::size_t{c}], job_.cartSource + p, 3 * sizeof(double));
            std::memcpy(&cartTarget_[3 * std::size_t{c}], job_.cartTarget + p, 3 * sizeof(double));
        }
    } else {
        for (uint32_t c = 0; c < k; ++c) {
            const std::size_t p = 3 * std::size_t{selection_[c]};
            std::memcpy(&cartSource_[3 * std::size_t{c}], job_.source + p, 3 * sizeof(double));
            std::memcpy(&cartTarget_[3 * std::size_t{c}], job_.target + p, 3 * sizeof(double));
        }
        uint32_t failedAt = 0;
        if (!BLH2KAT(cartSource_.data(), cartSource_.data(), job_.sourceAxes, k, failedAt) ||
            !BLH2KAT(cartTarget_.data(), cartTarget_.data(), job_.targetAxes, k, failedAt)) {
            e.error = nodeError(kMsgGeocentricFailed);
            e.errorPos = failedAt;
            return false;
        }
    }
    // The library refuses an estimate from fewer than three points (seven
    // unknowns); asking it would only build its error text.
    if (k < 3)
        return true;

    int16_t iterations = 0;
    double p[7] = {0, 0, 0, 0, 0, 0, 0};
    if (!terrakit::gettranshelmert(cartSource_.data(), cartTarget_.data(), k,
                                   kSevenParameterHelmert, nodetuning::kIterationLimit, &iterations,
                                   p, nullptr))
        return true;
    if (iterations == nodetuning::kIterationLimit || std::fabs(p[6]) > nodetuning::kScaleLimit)
        return true;
    for (double v : p)
        if (!std::isfinite(v))
            return true;
    estimateAccepted_ = true;
    std::copy(p, p + 7, estimated_.begin());
    return true;
}

// The estimate kept for the node's column when its selection is the
// selection now (the same points in the same order give the same bits):
// its parameters, and the selection's geocentric points copied as
// parametersOfSelection() would have copied them. False when none fits.
bool NodeComputer::columnEstimate()
{
    if (!job_.cartSource || column_ < 0 ||
        static_cast<std::size_t>(column_) >= columnEstimates_.size())
        return false;
    const ColumnEstimate& c = columnEstimates_[static_cast<std::size_t>(column_)];
    if (c.selection.empty() || c.selection != selection_)
        return false;
    const std::size_t k = selection_.size();
    cartSource_.resize(3 * k);
    cartTarget_.resize(3 * k);
    for (std::size_t m = 0; m < k; ++m) {
        const std::size_t p = 3 * std::size_t{selection_[m]};
        std::memcpy(&cartSource_[3 * m], job_.cartSource + p, 3 * sizeof(double));
        std::memcpy(&cartTarget_[3 * m], job_.cartTarget + p, 3 * sizeof(double));
    }
    estimateAccepted_ = c.accepted;
    estimated_ = c.parameters;
    return true;
}

// Keeps the estimate just made or found for the node's column.
void NodeComputer::keepColumnEstimate()
{
    if (!job_.cartSource || column_ < 0 || selection_.size() > kColumnSelectionCap)
        return;
    const auto j = static_cast<std::size_t>(column_);
    // The keeping is optional: without the memory for it the node goes on.
    try {
        if (j >= columnEstimates_.size())
            columnEstimates_.resize(static_cast<std::size_t>(job_.grid.columns()));
        if (j >= columnEstimates_.size())
            return;
        columnEstimates_[j].selection.assign(selection_.begin(), selection_.end());
    } catch (const std::bad_alloc&) {
        if (j < columnEstimates_.size())
            columnEstimates_[j].selection.clear();
        return;
    }
    ColumnEstimate& c = columnEstimates_[j];
    c.accepted = estimateAccepted_;
    c.parameters = estimated_;
}

// Local Helmert estimate from the selection, applied to the node.
void NodeComputer::estimate(double phi0, double lam0, NodeResult& e)
{
    const uint32_t k = static_cast<uint32_t>(selection_.size());
    if (!estimateKnown_ || selection_ != estimatedSelection_) {
        estimateKnown_ = false;
        if (!columnEstimate() && !parametersOfSelection(e))
            return;
        estimatedSelection_ = selection_;
        estimateKnown_ = true;
    }
    keepColumnEstimate();
    if (!estimateAccepted_)
        return;
    const double* p = estimated_.data();
    e.parametersSet = true;
    e.parameters = estimated_;

    double lam1 = 0.0;
    double phi1 = 0.0;
    if (!terrakit::helmerttrans(lam0, phi0, job_.sourceAxes.data(), p, job_.targetAxes.data(),
                                &lam1, &phi1))
        return;
    // The correction moves only the node's own shift, which a nearest point
    // replaces.
    if (job_.correctResiduals && nearest_ < 0)
        correct(lam1, phi1, k, p);
    ntv2Shift(lam0, phi0, lam1, phi1, e.dphi, e.dlam);
    e.q = job_.writeAccuracy ? 1.0 / step_ : 0.0;
    e.local = true;
}

// The residual correction of a transformed position, the engine's own
// (correctByResiduals), without the event pump so that any thread may run
// it, and with the node computer's residual buffer.
bool NodeComputer::correct(double& lam1, double& phi1, uint32_t k, const double* p)
{
    return correctByResiduals(lam1, phi1, cartSource_.data(), cartTarget_.data(), k, p,
                              job_.targetAxes, residuals_);
}

void NodeSequence::resolve(int32_t j, NodeResult& e, uint32_t& fallbacks)
{
    if (e.fellBack())
        ++fallbacks;
    if (!e.done) {
        // Forced values without a local estimate or nearest point: the
        // remembered neighbour, or the grid-wide rule when it is zero.
        const std::array<double, 2>& remembered = (j == 0) ? firstOfRow_ : lastOther_;
        if (remembered[0] == 0.0 && remembered[1] == 0.0) {
            if (!e.allPointsOk) {
                e.error = nodeError(kMsgGridInvalid);
                return;
            }
            e.dphi = e.allDphi;
            e.dlam = e.allDlam;
        } else {
            e.dphi = remembered[0];
            e.dlam = remembered[1];
        }
        e.q = 0.0;
        e.done = true;
        e.fits = ntv2NodeRecord(e.dphi, e.dlam, e.q, e.record);
    }
    remember(j, e);
}

void NodeSequence::remember(int32_t j, const NodeResult& e)
{
    if (job_.model == GridModel::Forced) {
        if (j == 0)
            firstOfRow_ = {e.dphi, e.dlam};
        else
            lastOther_ = {e.dphi, e.dlam};
    }
}
