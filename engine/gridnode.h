// The computation of one grid node: which identical points a node takes,
// its local Helmert estimate, the nearest-point rule, and the record text.
//
// The work is split in two so that nodes can be computed on several threads
// while the file stays exactly as a single pass would write it:
//
//   NodeComputer::compute()   everything that depends only on the node and
//                             the run's fixed inputs (selection, local
//                             estimate, nearest point, the all-points
//                             fallback). Thread-safe; one object per thread.
//   NodeSequence::resolve()  what depends on the nodes before it (the
//                             forced-values memory, the counter of nodes
//                             that got the model's fallback). Called once per
//                             node, in file order, by the single writer.
//
// Units: positions in decimal degrees (longitude east-positive), shifts in
// arc seconds (latitude north-positive, longitude WEST-positive as in NTv2),
// ellipsoid axes in metres.
#pragma once

#include "engine/geofunc.h"
#include "engine/griddefinition.h"
#include "engine/gridindex.h"
#include "engine/messages.h"

#include <array>
#include <cstdint>
#include <vector>

// The three grid models (radio buttons RADIOHELM, RADIOPOLY, RADIOZWANG).
enum class GridModel : uint8_t {
    GridWide = 1,      // grid-wide transformation outside the points' reach
    ValidityAreas = 2, // validity areas: no shift (accuracy -99) outside
    Forced = 3,        // forced values: neighbouring node's shift outside
};

// The run's fixed inputs, shared read-only by all threads.
struct GridJob {
    const double* source = nullptr; // source points: lon, lat [deg], h [m]
    const double* target = nullptr; // target points, paired by position
    uint32_t n = 0;
    EllipsoidAxes sourceAxes{};
    EllipsoidAxes targetAxes{};
    // All-points parameters: the fallbacks, and in every model the carry of
    // a nearest point's shift to its node.
    std::array<double, 7> helmert{};
    GridDefinition grid; // GS_COUNT unused
    GridModel model = GridModel::GridWide;
    bool correctResiduals = false; // correct local results by the residuals
    bool writeAccuracy = false;    // write accuracy values instead of zeros
    // Spatial index of the source points; null: plain scan over every point
    // for every window (the reference the index must reproduce).
    const PointIndex* index = nullptr;
    // Optional: every point already made geocentric by BLH2KAT on its own,
    // three doubles per point for the source (cartSource) and the target
    // (cartTarget), and per point whether that conversion succeeded (bit 0
    // source, bit 1 target). A node then copies its selection instead of
    // converting it; the results and the failing position are the same.
    const double* cartSource = nullptr;
    const double* cartTarget = nullptr;
    const uint8_t* cartOk = nullptr;
};

// Tuning constants of the node computation.
namespace nodetuning {
constexpr int kSearchSteps = 8;             // search-step limit (half meshes)
constexpr uint32_t kMinWindowPoints = 6;    // minimum point count of a window
constexpr uint32_t kWindowPointCap = 10000; // point cap of one window
constexpr double kSnapFactor = 0.4;         // snap window, half meshes
constexpr double kStartDistance = 1e9;      // start of a nearest-point search [deg]
constexpr int kZoneDivisor = 10;            // forced values: first zone divisor
constexpr int kRingSteps = 10;              // forced values: ring refinement steps
constexpr int16_t kIterationLimit = 30;     // Helmert iteration limit
constexpr double kScaleLimit = 1000.0;      // |seventh parameter| limit
} // namespace nodetuning

// A message of engine/messages.h as NodeResult keeps it, in one byte.
constexpr std::uint8_t nodeError(CalcMessage message)
{
    return static_cast<std::uint8_t>(message);
}

// What NodeComputer found for one node.
struct NodeResult {
    // Final record text, when it depends on no earlier node (done).
    char record[41] = {};
    bool done = false;
    bool fits = true; // the values fit the 10.6 fields of the record
    // A local estimate was made and accepted: dphi, dlam hold its shift.
    bool local = false;
    // The estimate passed the library's checks, i.e. the single-threaded
    // reading would have set it as user reference system (setuserrefsys).
    bool parametersSet = false;
    // 0, or the message that ends the node loop (nodeError): kMsgNoMemory,
    // kMsgGeocentricFailed (the errorPos-th selected point) or
    // kMsgGridInvalid (the node's transformation failed where its model
    // has no other rule) of engine/messages.h.
    uint8_t error = 0;
    uint32_t errorPos = 0;

    // A nearest point supplies the node's shift (whatever else happened).
    bool nearest = false;
    bool snapped = false; // it lies in the snap window
    // The all-points transformation at this node (grid-wide fallback);
    // computed only where a fallback may need it.
    bool allPointsOk = false;
    int step = 0; // search step at which the selection was made

    double dphi = 0.0, dlam = 0.0, q = 0.0; // final values when done
    double allDphi = 0.0, allDlam = 0.0;
    // The nearest point's shift, carried from the point to the node.
    double nearestDphi = 0.0, nearestDlam = 0.0;
    std::array<double, 7> parameters{};

    // The node gets its model's fallback: neither a local estimate nor a
    // nearest point's shift, so the all-points transformation (grid-wide
    // model; forced values before a neighbour is known), zero shifts with
    // accuracy -99 (validity areas) or a neighbour's shift (forced values).
    // The nodes the run's summary counts.
    bool fellBack() const { return !local && !nearest; }
};

// Computes nodes; holds the scratch memory of one thread.
class NodeComputer {
public:
    explicit NodeComputer(const GridJob& job);

    // Node in row i (from the southern limit), column j (from the eastern
    // limit). Never throws; a memory failure is reported as error kMsgNoMemory.
    void compute(int32_t i, int32_t j, NodeResult& e);

private:
    void selectGridWide(double phi0, double lam0);
    void selectForced(double phi0, double lam0);
    void selectForcedIndexed(double phi0, double lam0);
    void selectGridWideIndexed(double phi0, double lam0);
    // A window: latitudes and longitudes [deg], bounds included.
    struct Bounds {
        double latLo, latHi, lonLo, lonHi;
    };
    Bounds stepWindow(double phi0, double lam0, const Bounds& reach, int m) const;
    void selectStep(double phi0, double lam0, const Bounds& reach, int m);
    void laterSteps(double phi0, double lam0, const Bounds& reach, int limit);
    void searchStepsDirect(double phi0, double lam0, int limit);
    void findNearest(double phi0, double lam0);
    void window(double phi0, double lam0, double wphi, double wlam, std::vector<uint32_t>& out);
    void estimate(double phi0, double lam0, NodeResult& e);
    bool parametersOfSelection(NodeResult& e);
    bool columnEstimate();
    void keepColumnEstimate();
    void carryNearest(double phi0, double lam0, uint32_t p, NodeResult& e);
    bool correct(double& lam1, double& phi1, uint32_t k, const double* p);

    const GridJob& job_;
    double hphi_ = 0.0, hlam_ = 0.0;
    std::vector<uint32_t> candidates_, selection_, zone_;
    std::vector<double> cartSource_, cartTarget_, residuals_;
    // The last estimate: its selection (cartSource_ and cartTarget_ still
    // hold its points), whether it was accepted, and its parameters. A node
    // with the same selection has the same parameters.
    std::vector<uint32_t> estimatedSelection_;
    bool estimateKnown_ = false;
    bool estimateAccepted_ = false;
    std::array<double, 7> estimated_{};
    // With the geocentric table, every column's latest estimate besides:
    // a node often has the selection of the node above it in the previous
    // row, computed a whole row earlier. Only small selections are kept
    // (the memory grows with the columns).
    struct ColumnEstimate {
        std::vector<uint32_t> selection; // empty: none kept
        bool accepted = false;
        std::array<double, 7> parameters{};
    };
    static constexpr std::size_t kColumnSelectionCap = 64;
    std::vector<ColumnEstimate> columnEstimates_;
    int32_t column_ = 0;
    int step_ = 0;
    // The last step found beyond the first by a search through the index:
    // where the next node's search starts (neighbours mostly need the same).
    int stepHint_ = 2;
    long nearest_ = -1;
    bool snapped_ = false;
};

// The in-order part of the node computation; one per run.
class NodeSequence {
public:
    explicit NodeSequence(const GridJob& job) : job_(job) {}

    // Completes node (i, j) in file order: fallback by model, nearest point,
    // forced-values memory, record text. Counts the nodes that get their
    // model's fallback (NodeResult::fellBack) in fallbacks. A node left
    // without any shift gets the error kMsgGridInvalid and stays not done.
    void resolve(int32_t j, NodeResult& e, uint32_t& fallbacks);

    // Only the forced-values memory of resolve(), for a node in column j
    // that is complete (done). For a run of complete nodes it is enough to
    // call it for the last node of column 0 and the last of another column.
    void remember(int32_t j, const NodeResult& e);

private:
    const GridJob& job_;
    std::array<double, 2> firstOfRow_{0.0, 0.0}; // first node of the latest row
    std::array<double, 2> lastOther_{0.0, 0.0};  // latest node not first of its row
};

// Record text of a node: dphi, dlam, q, q in 10.6 form (40 characters and a
// terminating zero). False when a value does not fit its 10-character field.
bool ntv2NodeRecord(double dphi, double dlam, double q, char out[41]);

// One number in 10.6 form into out[0..9] (no terminating zero): rounded to 6
// decimals with halves away from zero on the exact binary value, right-
// aligned, no sign for a value that rounds to zero; the same text as the
// utility library's fixedWidthText(v, 10, 6), without its allocations (the
// node loop writes millions of them). False when it does not fit 10
// characters.
bool ntv2Number10_6(double v, char out[10]);
