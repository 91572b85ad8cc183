#include "engine/gridnode.h"
#include "engine/messages.h"

#include "lib/numbers.h"
#include "platform/terrakit/terrakit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

// A point lies in the window (wphi, wlam) around the node when its source
// latitude is within phi0 - wphi .. phi0 + wphi and its source longitude
// within lam0 - wlam .. lam0 + wlam, bounds included. The index is queried
// with exactly these bounds, so both ways agree bit for bit.
inline bool imFenster(double phi, double lam, double phi0, double lam0, double wphi, double wlam)
{
    return phi >= phi0 - wphi && phi <= phi0 + wphi && lam >= lam0 - wlam && lam <= lam0 + wlam;
}

inline double lonVon(const double* b, uint32_t k)
{
    return b[3 * std::size_t{k}];
}
inline double latVon(const double* b, uint32_t k)
{
    return b[3 * std::size_t{k} + 1];
}

// The 6th smallest of n >= 6 values (a short sorted list of the six
// smallest so far: most values are larger and pass after one comparison).
template <class T>
T sechstKleinster(const T* v, std::size_t n)
{
    constexpr std::size_t kZahl = knoten::kMindestPunkte;
    T klein[kZahl];
    std::copy(v, v + kZahl, klein);
    std::sort(klein, klein + kZahl);
    for (std::size_t i = kZahl; i < n; ++i) {
        if (!(v[i] < klein[kZahl - 1]))
            continue;
        std::size_t p = kZahl - 1;
        for (; p > 0 && v[i] < klein[p - 1]; --p)
            klein[p] = klein[p - 1];
        klein[p] = v[i];
    }
    return klein[kZahl - 1];
}

// Distance of a point from the node in degrees, longitude not scaled.
inline double abstand(double phi, double lam, double phi0, double lam0)
{
    const double a = phi - phi0;
    const double b = lam - lam0;
    return std::sqrt(a * a + b * b);
}

// The shift [arc seconds; latitude north-, longitude west-positive] that the
// Helmert parameters p give at a position on the source ellipsoid (height
// 0). False when the transformation fails.
bool shiftAt(const GitterJob& job, double lam, double phi, const double* p, double& dphi,
             double& dlam)
{
    double lam1 = 0.0;
    double phi1 = 0.0;
    if (!terrakit::helmerttrans(lam, phi, job.achsenQuelle.data(), p, job.achsenZiel.data(), &lam1,
                                &phi1))
        return false;
    dphi = (phi1 - phi) * 3600.0;
    dlam = (lam1 - lam) * 3600.0 * (-1.0);
    return true;
}

} // namespace

namespace {
// "00" "01" ... "99": two digits per lookup.
constexpr char kZiffernpaare[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void zweiZiffern(uint32_t n, char* out)
{
    std::memcpy(out, kZiffernpaare + 2 * n, 2);
}
} // namespace

bool ntv2Zahl10_6(double v, char out[10])
{
    if (!std::isfinite(v) || std::fabs(v) >= 1e9)
        return false;
    // |v| * 1e6 exactly as p + fehler (two-product). Below 1e15 the unit in
    // the last place of p is at most 1/8, so t = frac(p) - 0.5 is exact and,
    // unless zero, larger than |fehler|: the half-away-from-zero decision on
    // the exact binary value needs no further rounding. (When p itself is
    // whole, a negative fehler puts the value a hair below p, which still
    // rounds to p.)
    const double a = std::fabs(v);
    const double p = a * 1e6;
    const double fehler = std::fma(a, 1e6, -p);
    double ganz = std::floor(p);
    const double t = (p - ganz) - 0.5;
    if (t > 0.0 || (t == 0.0 && fehler >= 0.0))
        ganz += 1.0;
    // Ten characters hold 6 decimals, the point and 3 integer digits, or 2
    // digits and a sign (a value that rounds to zero has none).
    const bool minus = v < 0.0 && ganz > 0.0;
    if (ganz >= (minus ? 1e8 : 1e9))
        return false;
    const auto n = static_cast<uint32_t>(ganz);
    const uint32_t vorn = n / 1000000;
    const uint32_t nach = n % 1000000;
    zweiZiffern(nach / 10000, out + 4);
    zweiZiffern(nach / 100 % 100, out + 6);
    zweiZiffern(nach % 100, out + 8);
    out[3] = '.';
    int frei; // last position left of the digits
    if (vorn >= 100) {
        out[0] = static_cast<char>('0' + vorn / 100);
        zweiZiffern(vorn % 100, out + 1);
        frei = -1;
    } else if (vorn >= 10) {
        zweiZiffern(vorn, out + 1);
        frei = 0;
    } else {
        out[2] = static_cast<char>('0' + vorn);
        frei = 1;
    }
    if (minus)
        out[frei--] = '-';
    for (; frei >= 0; --frei)
        out[frei] = ' ';
    return true;
}

bool ntv2Knotensatz(double dphi, double dlam, double q, char out[41])
{
    std::memset(out, ' ', 40);
    out[40] = '\0';
    if (!ntv2Zahl10_6(dphi, out) || !ntv2Zahl10_6(dlam, out + 10) || !ntv2Zahl10_6(q, out + 20))
        return false;
    std::memcpy(out + 30, out + 20, 10);
    return true;
}

KnotenRechner::KnotenRechner(const GitterJob& job)
    : job_(job), hphi_(job.LAT_INC / 2.0), hlam_(job.LON_INC / 2.0)
{}

void KnotenRechner::fenster(double phi0, double lam0, double wphi, double wlam,
                            std::vector<uint32_t>& out)
{
    if (job_.index) {
        // Unsorted: suchSchritte() puts the points it selects in point order.
        job_.index->query(phi0 - wphi, phi0 + wphi, lam0 - wlam, lam0 + wlam, out, false);
        return;
    }
    out.clear();
    for (uint32_t k = 0; k < job_.n; ++k)
        if (imFenster(latVon(job_.quelle, k), lonVon(job_.quelle, k), phi0, lam0, wphi, wlam))
            out.push_back(k);
}

void KnotenRechner::rechne(int32_t i, int32_t j, KnotenErgebnis& e)
{
    e = KnotenErgebnis{};
    const double phi0 = job_.S_LAT + i * job_.LAT_INC;
    const double lam0 = job_.E_LON - j * job_.LON_INC;
    schritt_ = 0;
    naechster_ = -1;
    gefangen_ = false;
    auswahl_.clear();
    kandidaten_.clear();
    try {
        if (job_.modell == GitterModell::Zwang)
            waehleZwang(phi0, lam0);
        else
            waehleGitterweit(phi0, lam0);

        // Acceptance: without a nearest point a selection needs 6 points.
        if (naechster_ < 0 && auswahl_.size() < knoten::kMindestPunkte)
            auswahl_.clear();
        e.schrittzahl = schritt_;
        if (!auswahl_.empty()) {
            schaetze(phi0, lam0, e);
            if (e.fehler != 0)
                return;
        }

        if (naechster_ >= 0) {
            const uint32_t p = static_cast<uint32_t>(naechster_);
            e.naechster = true;
            e.gefangen = gefangen_;
            e.naechsterDphi = (latVon(job_.ziel, p) - latVon(job_.quelle, p)) * 3600.0;
            e.naechsterDlam = (lonVon(job_.ziel, p) - lonVon(job_.quelle, p)) * 3600.0 * (-1.0);
            carryNearest(phi0, lam0, p, e);
        }
        // The all-points fallback; a nearest point's shift would replace it.
        if (!e.lokal && !e.naechster && job_.modell != GitterModell::Gueltigkeit)
            e.allePunkteOk = shiftAt(job_, lam0, phi0, job_.helmert.data(), e.alleDphi, e.alleDlam);

        if (e.naechster) {
            e.dphi = e.naechsterDphi;
            e.dlam = e.naechsterDlam;
            e.q = job_.qualitaet ? (e.gefangen ? 1.0 : 0.75) : 0.0;
            e.fertig = true;
        } else if (e.lokal) {
            e.fertig = true;
        } else if (job_.modell == GitterModell::Gitterweit) {
            e.dphi = e.allePunkteOk ? e.alleDphi : 0.0;
            e.dlam = e.allePunkteOk ? e.alleDlam : 0.0;
            e.q = 0.0;
            e.fertig = true;
        } else if (job_.modell == GitterModell::Gueltigkeit) {
            e.dphi = 0.0;
            e.dlam = 0.0;
            e.q = -99.0;
            e.fertig = true;
        }
        if (e.fertig)
            e.passt = ntv2Knotensatz(e.dphi, e.dlam, e.q, e.satz);
    } catch (const std::bad_alloc&) {
        e.fehler = kMsgNoMemory;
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
void KnotenRechner::carryNearest(double phi0, double lam0, uint32_t p, KnotenErgebnis& e)
{
    const double* parameters = job_.helmert.data();
    double nodeDphi = 0.0, nodeDlam = 0.0, pointDphi = 0.0, pointDlam = 0.0;
    if (!shiftAt(job_, lam0, phi0, parameters, nodeDphi, nodeDlam) ||
        !shiftAt(job_, lonVon(job_.quelle, p), latVon(job_.quelle, p), parameters, pointDphi,
                 pointDlam))
        return;
    e.naechsterDphi += nodeDphi - pointDphi;
    e.naechsterDlam += nodeDlam - pointDlam;
}

// The window search through the band of the node's row: every point of the
// band whose longitude lies in lam0 - wlam .. lam0 + wlam, which is one run
// of the band sorted by longitude; the same points as fenster(), in another
// order. The band comes from the index once per row and window height.
void KnotenRechner::streifen(double phi0, double lam0, double wphi, double wlam,
                             std::vector<uint32_t>& out)
{
    out.clear();
    if (!(phi0 == streifenPhi_ && wphi == streifenW_)) {
        const double alle = std::numeric_limits<double>::infinity();
        job_.index->query(phi0 - wphi, phi0 + wphi, -alle, alle, puffer_, false);
        streifen_.clear();
        for (uint32_t k : puffer_)
            streifen_.push_back({lonVon(job_.quelle, k), k});
        std::sort(streifen_.begin(), streifen_.end(),
                  [](const StreifenPunkt& a, const StreifenPunkt& b) { return a.lon < b.lon; });
        streifenPhi_ = phi0;
        streifenW_ = wphi;
        streifenA_ = streifenB_ = 0;
    }
    const double lo = lam0 - wlam;
    const double hi = lam0 + wlam;
    if (!(lo <= hi))
        return;
    // a: the first point with lon >= lo, b: the first with lon > hi. The
    // nodes of a row come one after the other, so both move only a little
    // from where the last node left them.
    const std::size_t n = streifen_.size();
    std::size_t a = streifenA_;
    while (a > 0 && streifen_[a - 1].lon >= lo)
        --a;
    while (a < n && streifen_[a].lon < lo)
        ++a;
    std::size_t b = std::max(a, streifenB_);
    while (b > a && streifen_[b - 1].lon > hi)
        --b;
    while (b < n && streifen_[b].lon <= hi)
        ++b;
    streifenA_ = a;
    streifenB_ = b;
    for (std::size_t p = a; p < b; ++p)
        out.push_back(streifen_[p].nr);
}

// Grid-wide and validity-area models: candidates within 4 meshes.
void KnotenRechner::waehleGitterweit(double phi0, double lam0)
{
    const double grenze = knoten::kSuchStufen;
    if (job_.index)
        streifen(phi0, lam0, grenze * hphi_, grenze * hlam_, kandidaten_);
    else
        fenster(phi0, lam0, grenze * hphi_, grenze * hlam_, kandidaten_);
    if (kandidaten_.empty())
        return;
    if (job_.index)
        suchSchritte(phi0, lam0, knoten::kSuchStufen);
    else
        suchSchritteDirekt(phi0, lam0, knoten::kSuchStufen);
}

// Forced-values model: growing zones until 6 points are found, then rings.
void KnotenRechner::waehleZwang(double phi0, double lam0)
{
    const double ephi = (job_.N_LAT - job_.S_LAT) / 2.0;
    const double elam = (job_.E_LON - job_.W_LON) / 2.0;
    double vorPhi = ephi / (knoten::kZonenTeiler + 1);
    double vorLam = elam / (knoten::kZonenTeiler + 1);
    double fundPhi = 0.0, fundLam = 0.0;
    bool gefunden = false;
    for (int d = knoten::kZonenTeiler; d >= 2; --d) {
        fenster(phi0, lam0, ephi / d, elam / d, zone_);
        if (zone_.size() >= knoten::kMindestPunkte) {
            fundPhi = ephi / d;
            fundLam = elam / d;
            gefunden = true;
            break;
        }
        vorPhi = ephi / d;
        vorLam = elam / d;
    }
    if (!gefunden) {
        zone_.resize(job_.n);
        for (uint32_t k = 0; k < job_.n; ++k)
            zone_[k] = k;
        vorPhi = ephi / 2;
        vorLam = elam / 2;
        fundPhi = ephi;
        fundLam = elam;
    }
    if (zone_.size() < knoten::kMindestPunkte)
        return;

    // Ring refinement: previous zone plus s tenths of the step.
    const double deltaPhi = fundPhi - vorPhi;
    const double deltaLam = fundLam - vorLam;
    bool genug = false;
    for (int s = 1; s < knoten::kRingStufen; ++s) {
        const double wphi = vorPhi + deltaPhi / (static_cast<double>(knoten::kRingStufen) / s);
        const double wlam = vorLam + deltaLam / (static_cast<double>(knoten::kRingStufen) / s);
        kandidaten_.clear();
        for (uint32_t k : zone_)
            if (imFenster(latVon(job_.quelle, k), lonVon(job_.quelle, k), phi0, lam0, wphi, wlam))
                kandidaten_.push_back(k);
        if (kandidaten_.size() >= knoten::kMindestPunkte) {
            genug = true;
            break;
        }
    }
    if (!genug)
        kandidaten_ = zone_;

    const long grenze = 4L * std::max(job_.MashLat, job_.MashLon) + 1;
    const int l = static_cast<int>(std::min<long>(grenze, 0x7ffffffe));
    if (job_.index)
        suchSchritte(phi0, lam0, l);
    else
        suchSchritteDirekt(phi0, lam0, l);
}

// The nearest point of step 1's selection: the nearest one within the
// catch window (a caught point); failing that, when the selection is too
// small for a transformation, the nearest one of the selection.
void KnotenRechner::suchNaechsten(double phi0, double lam0)
{
    if (auswahl_.empty())
        return;
    const double fphi = knoten::kFangFaktor * hphi_;
    const double flam = knoten::kFangFaktor * hlam_;
    double best = knoten::kStartAbstand;
    for (uint32_t p : auswahl_) {
        const double phi = latVon(job_.quelle, p);
        const double lam = lonVon(job_.quelle, p);
        if (!imFenster(phi, lam, phi0, lam0, fphi, flam))
            continue;
        const double d = abstand(phi, lam, phi0, lam0);
        if (d < best) {
            best = d;
            naechster_ = p;
            gefangen_ = true;
        }
    }
    if (naechster_ < 0 && auswahl_.size() < knoten::kMindestPunkte) {
        best = knoten::kStartAbstand;
        for (uint32_t p : auswahl_) {
            const double d = abstand(latVon(job_.quelle, p), lonVon(job_.quelle, p), phi0, lam0);
            if (d < best) {
                best = d;
                naechster_ = p;
            }
        }
    }
}

// The search steps as they read: for m = 1, 2, ... take every candidate in
// the window of m half meshes, look for a nearest point at m = 1, stop at 6
// points or a nearest point. The reference for suchSchritte().
void KnotenRechner::suchSchritteDirekt(double phi0, double lam0, int grenze)
{
    for (int m = 1; m <= grenze; ++m) {
        const double wphi = m * hphi_;
        const double wlam = m * hlam_;
        auswahl_.clear();
        for (uint32_t k : kandidaten_) {
            if (imFenster(latVon(job_.quelle, k), lonVon(job_.quelle, k), phi0, lam0, wphi, wlam)) {
                auswahl_.push_back(k);
                if (auswahl_.size() >= knoten::kPunktGrenze)
                    break;
            }
        }
        schritt_ = m;
        if (m == 1)
            suchNaechsten(phi0, lam0);
        if (auswahl_.size() >= knoten::kMindestPunkte || naechster_ >= 0)
            return;
    }
}

// The same result as suchSchritteDirekt() without running every step, and
// with the candidates in any order (the selection is sorted): each
// candidate's first step (the smallest m whose window holds it) is found
// with the same window comparisons, which are monotone in m; the step at
// which the search stops is then the 6th smallest first step.
void KnotenRechner::suchSchritte(double phi0, double lam0, int grenze)
{
    const std::size_t k = kandidaten_.size();
    schaetz_.resize(k);
    const double gross = static_cast<double>(grenze) + 1.0;
    // Only a first guess of the step; the window comparisons decide.
    const double invPhi = 1.0 / hphi_;
    const double invLam = 1.0 / hlam_;
    for (std::size_t c = 0; c < k; ++c) {
        const uint32_t p = kandidaten_[c];
        schaetz_[c] = std::max(std::fabs(latVon(job_.quelle, p) - phi0) * invPhi,
                               std::fabs(lonVon(job_.quelle, p) - lam0) * invLam);
    }
    // The guess is off by rounding only, far less than one step (a half
    // mesh above 1e-11 degrees against a rounding of some 1e-13 degrees in
    // a coordinate near the node; a run's smallest half mesh is some 7e-11
    // degrees), so a first step lies within ceil(guess) - 1 .. ceil(guess) + 1. Only the candidates that may be
    // among the six nearest need their exact step: those whose lower bound
    // does not exceed the 6th smallest upper bound (and step 2, which the
    // later steps use at least). Only these, with a step within the limit,
    // are kept (stufe_, nahe_); the others change neither the 6th smallest
    // step nor any selection up to it.
    int schranke = grenze + 1;
    if (k > knoten::kMindestPunkte && hphi_ > 1e-11 && hlam_ > 1e-11) {
        auto obere = [&](std::size_t c) {
            return schaetz_[c] <= gross ? std::min<double>(gross, std::ceil(schaetz_[c]) + 1.0)
                                        : gross;
        };
        // The bounds are whole numbers, mostly small: counted in bins
        // first, sorted out only when the 6th lies beyond them.
        constexpr int kFaecher = 64;
        uint32_t zahl[kFaecher + 1] = {};
        for (std::size_t c = 0; c < k; ++c)
            ++zahl[static_cast<int>(std::min<double>(obere(c), kFaecher))];
        int sechste = 0;
        for (uint32_t summe = 0; sechste < kFaecher; ++sechste) {
            summe += zahl[sechste];
            if (summe >= knoten::kMindestPunkte)
                break;
        }
        if (sechste == kFaecher) {
            puffer_.resize(k);
            for (std::size_t c = 0; c < k; ++c)
                puffer_[c] = static_cast<uint32_t>(obere(c));
            sechste = static_cast<int>(sechstKleinster(puffer_.data(), k));
        }
        schranke = std::max(2, sechste);
    }
    stufe_.clear();
    nahe_.clear();
    for (std::size_t c = 0; c < k; ++c) {
        const double schaetz = schaetz_[c];
        if (!(schaetz <= gross))
            continue;
        const int start = std::max(1, static_cast<int>(std::ceil(schaetz)) - 1);
        if (start > schranke)
            continue;
        const uint32_t p = kandidaten_[c];
        const double phi = latVon(job_.quelle, p);
        const double lam = lonVon(job_.quelle, p);
        int m = start;
        while (m <= grenze && !imFenster(phi, lam, phi0, lam0, m * hphi_, m * hlam_))
            ++m;
        // Steps below the start are only possible when the start itself
        // already held the point (the guess was too high).
        if (m == start)
            while (m > 1 && imFenster(phi, lam, phi0, lam0, (m - 1) * hphi_, (m - 1) * hlam_))
                --m;
        if (m <= grenze) {
            stufe_.push_back(m);
            nahe_.push_back(p);
        }
    }

    // The selection of step m in point order (the candidates come from the
    // index unsorted), at most the point cap's first points.
    auto waehle = [&](int m) {
        auswahl_.clear();
        for (std::size_t c = 0; c < stufe_.size(); ++c)
            if (stufe_[c] <= m)
                auswahl_.push_back(nahe_[c]);
        std::sort(auswahl_.begin(), auswahl_.end());
        if (auswahl_.size() > knoten::kPunktGrenze)
            auswahl_.resize(knoten::kPunktGrenze);
        schritt_ = m;
    };

    // Step 1, with its nearest-point search.
    waehle(1);
    suchNaechsten(phi0, lam0);
    if (auswahl_.size() >= knoten::kMindestPunkte || naechster_ >= 0 || grenze <= 1)
        return;

    // Later steps: the 6th smallest first step, or the last step.
    int sechsterSchritt = grenze + 1;
    if (stufe_.size() >= knoten::kMindestPunkte)
        sechsterSchritt = sechstKleinster(stufe_.data(), stufe_.size());
    if (sechsterSchritt > grenze) {
        // The search runs to the last step and ends there with fewer than
        // 6 points and no nearest point: rechne() empties such a selection.
        schritt_ = grenze;
        auswahl_.clear();
        return;
    }
    waehle(std::max(2, sechsterSchritt));
}

// Local Helmert estimate from the selection, applied to the node.
void KnotenRechner::schaetze(double phi0, double lam0, KnotenErgebnis& e)
{
    const uint32_t k = static_cast<uint32_t>(auswahl_.size());
    kartQ_.resize(3 * std::size_t{k});
    kartZ_.resize(3 * std::size_t{k});
    if (job_.kartQuelle) {
        // The conversions made beforehand, point by point: the first
        // selected point whose source fails, else the first whose target
        // fails, is the one the block conversions would stop at.
        for (uint8_t bit : {uint8_t{1}, uint8_t{2}})
            for (uint32_t c = 0; c < k; ++c)
                if (!(job_.kartOk[auswahl_[c]] & bit)) {
                    e.fehler = kMsgGeocentricFailed;
                    e.fehlerPos = c + 1;
                    return;
                }
        for (uint32_t c = 0; c < k; ++c) {
            const std::size_t p = 3 * std::size_t{auswahl_[c]};
            std::memcpy(&kartQ_[3 * std::size_t{c}], job_.kartQuelle + p, 3 * sizeof(double));
            std::memcpy(&kartZ_[3 * std::size_t{c}], job_.kartZiel + p, 3 * sizeof(double));
        }
    } else {
        for (uint32_t c = 0; c < k; ++c) {
            const std::size_t p = 3 * std::size_t{auswahl_[c]};
            std::memcpy(&kartQ_[3 * std::size_t{c}], job_.quelle + p, 3 * sizeof(double));
            std::memcpy(&kartZ_[3 * std::size_t{c}], job_.ziel + p, 3 * sizeof(double));
        }
        uint32_t fehlend = 0;
        if (!BLH2KAT(kartQ_.data(), kartQ_.data(), job_.achsenQuelle, k, fehlend) ||
            !BLH2KAT(kartZ_.data(), kartZ_.data(), job_.achsenZiel, k, fehlend)) {
            e.fehler = kMsgGeocentricFailed;
            e.fehlerPos = fehlend;
            return;
        }
    }
    // The library refuses an estimate from fewer than three points (seven
    // unknowns); asking it would only build its error text.
    if (k < 3)
        return;

    int16_t iterationen = 0;
    double p[7] = {0, 0, 0, 0, 0, 0, 0};
    if (!terrakit::gettranshelmert(kartQ_.data(), kartZ_.data(), k, 1, knoten::kIterationen,
                                   &iterationen, p, nullptr))
        return;
    if (iterationen == knoten::kIterationen || std::fabs(p[6]) > knoten::kMassstabGrenze)
        return;
    for (double v : p)
        if (!std::isfinite(v))
            return;
    e.parameterGesetzt = true;
    std::copy(p, p + 7, e.parameter.begin());

    double lam1 = 0.0;
    double phi1 = 0.0;
    if (!terrakit::helmerttrans(lam0, phi0, job_.achsenQuelle.data(), p, job_.achsenZiel.data(),
                                &lam1, &phi1))
        return;
    // The correction moves only the node's own shift, which a nearest point
    // replaces.
    if (job_.klaffungen && naechster_ < 0)
        korrigiere(lam1, phi1, k, p);
    e.dphi = (phi1 - phi0) * 3600.0;
    e.dlam = (lam1 - lam0) * 3600.0 * (-1.0);
    e.q = job_.qualitaet ? 1.0 / schritt_ : 0.0;
    e.lokal = true;
}

// The residual correction of a transformed position, as the engine's
// NTV2KORRIGIEREN does it, without the event pump (so any thread may run
// it): position to geocentric on the target ellipsoid, residuals of the
// selected points, their distribution onto the position, back to
// geographic. A failing step leaves the position as it was.
bool KnotenRechner::korrigiere(double& lam1, double& phi1, uint32_t k, const double* p)
{
    double pos[3] = {lam1, phi1, 0.0};
    uint32_t fehlend = 0;
    if (!BLH2KAT(pos, pos, job_.achsenZiel, 1, fehlend))
        return false;
    std::vector<double>& rest = rest_;
    rest.resize(3 * std::size_t{k});
    if (!terrakit::gettransresiduals(kartQ_.data(), kartZ_.data(), rest.data(), k, 1, p))
        return false;
    double neu[3] = {pos[0], pos[1], pos[2]};
    if (!terrakit::gettransresidualcoord(kartZ_.data(), rest.data(), k, pos, neu))
        return false;
    if (!KAT2BLH(neu, neu, job_.achsenZiel, 1, fehlend))
        return false;
    lam1 = neu[0];
    phi1 = neu[1];
    return true;
}

void KnotenFolge::aufloesen(int32_t j, KnotenErgebnis& e, uint32_t& ohneLokal)
{
    if (!e.lokal)
        ++ohneLokal;
    if (!e.fertig) {
        // Forced values without a local estimate or nearest point: the
        // remembered neighbour, or the grid-wide rule when it is zero.
        const std::array<double, 2>& paar = (j == 0) ? ersterDerZeile_ : letzterSonst_;
        if (paar[0] == 0.0 && paar[1] == 0.0) {
            e.dphi = e.allePunkteOk ? e.alleDphi : 0.0;
            e.dlam = e.allePunkteOk ? e.alleDlam : 0.0;
        } else {
            e.dphi = paar[0];
            e.dlam = paar[1];
        }
        e.q = 0.0;
        e.fertig = true;
        e.passt = ntv2Knotensatz(e.dphi, e.dlam, e.q, e.satz);
    }
    merke(j, e);
}

void KnotenFolge::merke(int32_t j, const KnotenErgebnis& e)
{
    if (job_.modell == GitterModell::Zwang) {
        if (j == 0)
            ersterDerZeile_ = {e.dphi, e.dlam};
        else
            letzterSonst_ = {e.dphi, e.dlam};
    }
}
