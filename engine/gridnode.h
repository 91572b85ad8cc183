// The computation of one grid node: which identical points a node takes,
// its local Helmert estimate, the nearest-point rule, and the record text.
//
// The work is split in two so that nodes can be computed on several threads
// while the file stays exactly as a single pass would write it:
//
//   KnotenRechner::rechne()   everything that depends only on the node and
//                             the run's fixed inputs (selection, local
//                             estimate, nearest point, the all-points
//                             fallback). Thread-safe; one object per thread.
//   KnotenFolge::aufloesen()  what depends on the nodes before it (the
//                             forced-values memory, the counter of nodes
//                             without a local estimate). Called once per
//                             node, in file order, by the single writer.
//
// Units: positions in decimal degrees (longitude east-positive), shifts in
// arc seconds (latitude north-positive, longitude WEST-positive as in NTv2),
// ellipsoid axes in metres.
#pragma once

#include "engine/geofunc.h"
#include "engine/gridindex.h"

#include <array>
#include <cstdint>
#include <vector>

// The three grid models (radio buttons RADIOHELM, RADIOPOLY, RADIOZWANG).
enum class GitterModell : uint8_t {
    Gitterweit = 1,  // grid-wide transformation outside the points' reach
    Gueltigkeit = 2, // validity areas: no shift (accuracy -99) outside
    Zwang = 3,       // forced values: neighbouring node's shift outside
};

// The run's fixed inputs, shared read-only by all threads.
struct GitterJob {
    const double* quelle = nullptr; // source points: lon, lat [deg], h [m]
    const double* ziel = nullptr;   // target points, paired by position
    uint32_t n = 0;
    ELLACHSEN achsenQuelle{};
    ELLACHSEN achsenZiel{};
    // All-points parameters: the fallbacks, and in every model the carry of
    // a nearest point's shift to its node.
    std::array<double, 7> helmert{};
    double S_LAT = 0, N_LAT = 0, W_LON = 0, E_LON = 0, LAT_INC = 0, LON_INC = 0;
    int32_t MashLat = 0, MashLon = 0;
    GitterModell modell = GitterModell::Gitterweit;
    bool klaffungen = false; // correct local results by the residuals
    bool qualitaet = false;  // write accuracy values instead of zeros
    // Spatial index of the source points; null: plain scan over every point
    // for every window (the reference the index must reproduce).
    const PunktIndex* index = nullptr;
    // Optional: every point already made geocentric by BLH2KAT on its own,
    // three doubles per point for the source (kartQuelle) and the target
    // (kartZiel), and per point whether that conversion succeeded (bit 0
    // source, bit 1 target). A node then copies its selection instead of
    // converting it; the results and the failing position are the same.
    const double* kartQuelle = nullptr;
    const double* kartZiel = nullptr;
    const uint8_t* kartOk = nullptr;
};

// Tuning constants of the node computation.
namespace knoten {
constexpr int kSuchStufen = 8;             // search-step limit (half meshes)
constexpr uint32_t kMindestPunkte = 6;     // minimum point count of a window
constexpr uint32_t kPunktGrenze = 10000;   // point cap of one window
constexpr double kFangFaktor = 0.4;        // snap window, half meshes
constexpr double kStartAbstand = 1e9;      // start of a nearest-point search [deg]
constexpr int kZonenTeiler = 10;           // forced values: first zone divisor
constexpr int kRingStufen = 10;            // forced values: ring refinement steps
constexpr int16_t kIterationen = 30;       // Helmert iteration limit
constexpr double kMassstabGrenze = 1000.0; // |seventh parameter| limit
} // namespace knoten

// What KnotenRechner found for one node.
struct KnotenErgebnis {
    // Final record text, when it depends on no earlier node (fertig).
    char satz[41] = {};
    bool fertig = false;
    bool passt = true; // the values fit the 10.6 fields of the record
    // A local estimate was made and accepted: dphi, dlam hold its shift.
    bool lokal = false;
    // The estimate passed the library's checks, i.e. the single-threaded
    // reading would have set it as user reference system (setuserrefsys).
    bool parameterGesetzt = false;
    // 0, or the message that ends the node loop: kMsgNoMemory or
    // kMsgGeocentricFailed (the fehlerPos-th selected point) of
    // engine/messages.h.
    uint8_t fehler = 0;
    uint32_t fehlerPos = 0;

    // A nearest point supplies the node's shift (whatever else happened).
    bool naechster = false;
    bool gefangen = false; // it lies in the snap window
    // The all-points transformation at this node (grid-wide fallback);
    // computed only where a fallback may need it.
    bool allePunkteOk = false;
    int schrittzahl = 0; // search step at which the selection was made

    double dphi = 0.0, dlam = 0.0, q = 0.0; // final values when fertig
    double alleDphi = 0.0, alleDlam = 0.0;
    // The nearest point's shift, carried from the point to the node.
    double naechsterDphi = 0.0, naechsterDlam = 0.0;
    std::array<double, 7> parameter{};
};

// Computes nodes; holds the scratch memory of one thread.
class KnotenRechner {
public:
    explicit KnotenRechner(const GitterJob& job);

    // Node in row i (from the southern limit), column j (from the eastern
    // limit). Never throws; a memory failure is reported as fehler 14.
    void rechne(int32_t i, int32_t j, KnotenErgebnis& e);

private:
    void waehleGitterweit(double phi0, double lam0);
    void waehleZwang(double phi0, double lam0);
    void suchSchritte(double phi0, double lam0, int grenze);
    void suchSchritteDirekt(double phi0, double lam0, int grenze);
    void suchNaechsten(double phi0, double lam0);
    void fenster(double phi0, double lam0, double wphi, double wlam, std::vector<uint32_t>& out);
    void streifen(double phi0, double lam0, double wphi, double wlam, std::vector<uint32_t>& out);
    void schaetze(double phi0, double lam0, KnotenErgebnis& e);
    void carryNearest(double phi0, double lam0, uint32_t p, KnotenErgebnis& e);
    bool korrigiere(double& lam1, double& phi1, uint32_t k, const double* p);

    const GitterJob& job_;
    double hphi_ = 0.0, hlam_ = 0.0;
    std::vector<uint32_t> kandidaten_, auswahl_, zone_, puffer_;
    std::vector<int> stufe_; // first steps of the candidates nahe_
    std::vector<uint32_t> nahe_;
    std::vector<double> schaetz_;
    // The points of one latitude band (source latitude within phi0 - wphi
    // .. phi0 + wphi) by longitude: the nodes of a row share it.
    struct StreifenPunkt {
        double lon;
        uint32_t nr;
    };
    std::vector<StreifenPunkt> streifen_;
    double streifenPhi_ = 0.0, streifenW_ = -1.0;
    std::size_t streifenA_ = 0, streifenB_ = 0; // the last node's run
    std::vector<double> kartQ_, kartZ_, rest_;
    int schritt_ = 0;
    long naechster_ = -1;
    bool gefangen_ = false;
};

// The in-order part of the node computation; one per run.
class KnotenFolge {
public:
    explicit KnotenFolge(const GitterJob& job) : job_(job) {}

    // Completes node (i, j) in file order: fallback by model, nearest point,
    // forced-values memory, record text. Counts nodes without a local
    // estimate in ohneLokal.
    void aufloesen(int32_t j, KnotenErgebnis& e, uint32_t& ohneLokal);

    // Only the forced-values memory of aufloesen(), for a node in column j
    // that is complete (fertig). For a run of complete nodes it is enough to
    // call it for the last node of column 0 and the last of another column.
    void merke(int32_t j, const KnotenErgebnis& e);

private:
    const GitterJob& job_;
    std::array<double, 2> ersterDerZeile_{0.0, 0.0}; // first node of the latest row
    std::array<double, 2> letzterSonst_{0.0, 0.0};   // latest node not first of its row
};

// Record text of a node: dphi, dlam, q, q in 10.6 form (40 characters and a
// terminating zero). False when a value does not fit its 10-character field.
bool ntv2Knotensatz(double dphi, double dlam, double q, char out[41]);

// One number in 10.6 form into out[0..9] (no terminating zero): rounded to 6
// decimals with halves away from zero on the exact binary value, right-
// aligned, no sign for a value that rounds to zero; the same text as the
// utility library's fixedWidthText(v, 10, 6), without its allocations (the
// node loop writes millions of them). False when it does not fit 10
// characters.
bool ntv2Zahl10_6(double v, char out[10]);
