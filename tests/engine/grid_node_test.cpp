// The node computation: which points a node takes, the nearest-point rule,
// the fallbacks of the three models and the forced-values memory, on point
// blocks built here. Shifts are chosen so that the expected records follow
// by hand (or, for Helmert transformations, from PROJ's cct).
#include "engine/gridnode.h"
#include "tests/engine/gridtest.h"
#include "tests/engine/proj_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>

using gridtest::TestPoint;

namespace {

// A grid of 8 x 8 meshes of 0.125 degrees (exact in binary), 50..51 N,
// 8..9 E; node (4, 4) lies at 50.5 N, 8.5 E.
constexpr double kInc = 0.125;

struct NodeRun {
    std::vector<std::string> recordLines; // records in file order
    std::vector<NodeResult> results;
    uint32_t fallbacks = 0; // nodes that got the model's fallback
};

class GridNodeTest : public ::testing::Test {
protected:
    GridNodeTest() { terrakit::setdllinit(); }

    // A point with its own shift: dphi north, dlam WEST, in arc seconds.
    void point(double lon, double lat, double dphi, double dlam)
    {
        source.push_back({lon, lat, 0.0});
        target.push_back({lon - dlam / 3600.0, lat + dphi / 3600.0, 0.0});
    }

    // A job over the fixture's points (as blocks q and z), axes and
    // all-points parameters; the grid and the model are the caller's.
    GridJob jobOver(const KOORDBLOCK& q, const KOORDBLOCK& z) const
    {
        GridJob job;
        job.source = q.data();
        job.target = z.data();
        job.n = static_cast<uint32_t>(source.size());
        job.sourceAxes = sourceAxes;
        job.targetAxes = targetAxes;
        job.helmert = helmert;
        return job;
    }

    // Computes every node in file order, through the index or by plain scan;
    // with the index optionally from a geocentric table made beforehand
    // (as the pipeline makes it), which lets the nodes reuse estimates.
    NodeRun compute(GridModel model, bool writeAccuracy = true, bool withIndex = true,
                    bool withTable = false, bool correctResiduals = false)
    {
        KOORDBLOCK q = gridtest::block(source), z = gridtest::block(target);
        GridJob job = jobOver(q, z);
        job.grid.S_LAT = 50.0;
        job.grid.N_LAT = 51.0;
        job.grid.W_LON = 8.0;
        job.grid.E_LON = 9.0;
        job.grid.LAT_INC = kInc;
        job.grid.LON_INC = kInc;
        job.grid.MashLat = 8;
        job.grid.MashLon = 8;
        job.model = model;
        job.writeAccuracy = writeAccuracy;
        job.correctResiduals = correctResiduals;
        PointIndex index;
        if (withIndex) {
            index.build(job.source, job.n, kInc, kInc);
            job.index = &index;
        }
        std::vector<double> cartSource(3 * source.size()), cartTarget(3 * source.size());
        std::vector<uint8_t> cartOk(source.size());
        if (withTable) {
            for (uint32_t k = 0; k < job.n; ++k) {
                uint32_t failedAt = 0;
                const std::size_t p = 3 * std::size_t{k};
                const bool q = BLH2KAT(job.source + p, &cartSource[p], sourceAxes, 1, failedAt);
                const bool t = BLH2KAT(job.target + p, &cartTarget[p], targetAxes, 1, failedAt);
                cartOk[k] = static_cast<uint8_t>((q ? 1 : 0) | (t ? 2 : 0));
            }
            job.cartSource = cartSource.data();
            job.cartTarget = cartTarget.data();
            job.cartOk = cartOk.data();
        }
        NodeComputer computer(job);
        NodeSequence sequence(job);
        NodeRun run;
        for (int32_t i = 0; i <= 8; ++i)
            for (int32_t j = 0; j <= 8; ++j) {
                NodeResult e;
                computer.compute(i, j, e);
                EXPECT_EQ(e.error, 0);
                sequence.resolve(j, e, run.fallbacks);
                EXPECT_TRUE(e.fits);
                run.recordLines.push_back(e.record);
                run.results.push_back(e);
            }
        return run;
    }

    static std::string record(double dphi, double dlam, double q)
    {
        char s[41];
        ntv2NodeRecord(dphi, dlam, q, s);
        return s;
    }

    static constexpr std::size_t kMiddle = 4 * 9 + 4; // node at 50.5 N, 8.5 E

    std::vector<TestPoint> source, target;
    std::array<double, 7> helmert{};
    EllipsoidAxes sourceAxes = gridtest::kGrs80, targetAxes = gridtest::kGrs80;
};

TEST_F(GridNodeTest, NodeOnAPointTakesThatPointsShift)
{
    const double d = 0.0625 * 0.9; // within half a mesh, outside the snap window
    for (auto [dl, db] : {std::pair{d, 0.0}, {-d, 0.0}, {0.0, d}, {0.0, -d}, {d, d}, {-d, -d}})
        point(8.5 + dl, 50.5 + db, 1.0, 2.0);
    point(8.5 + 0.01, 50.5 - 0.01, 0.25, -0.5); // in the snap window (0.025 degrees)
    for (GridModel m : {GridModel::GridWide, GridModel::ValidityAreas, GridModel::Forced})
        EXPECT_EQ(compute(m).recordLines[kMiddle], "  0.250000 -0.500000  1.000000  1.000000");
    EXPECT_EQ(compute(GridModel::GridWide, false).recordLines[kMiddle],
              "  0.250000 -0.500000  0.000000  0.000000");
}

// Six points within half a mesh with shifts of 1" north and 2" west each
// (over 0.06 degrees a Helmert transformation carries such a constant shift
// to far better than 1e-6").
TEST_F(GridNodeTest, SixPointsWithinHalfAMeshGiveALocalEstimate)
{
    const double d = 0.0625 * 0.9;
    for (auto [dl, db] : {std::pair{d, 0.0}, {-d, 0.0}, {0.0, d}, {0.0, -d}, {d, d}, {-d, -d}})
        point(8.5 + dl, 50.5 + db, 1.0, 2.0);
    const NodeRun run = compute(GridModel::GridWide);
    const std::string& s = run.recordLines[kMiddle];
    EXPECT_NEAR(std::stod(s.substr(0, 10)), 1.0, 2e-6);
    EXPECT_NEAR(std::stod(s.substr(10, 10)), 2.0, 2e-6);
    EXPECT_EQ(s.substr(20), "  1.000000  1.000000"); // step 1
}

TEST_F(GridNodeTest, FewPointsNearbyGiveTheNearestOnesShift)
{
    // Three points within half a mesh, none within 0.2 meshes: the nearest
    // one (0.03 degrees away) supplies the shift with accuracy 0.75.
    point(8.5 + 0.05, 50.5, 3.0, 4.0);
    point(8.5, 50.5 - 0.03, -1.5, 0.5);
    point(8.5 - 0.04, 50.5 + 0.04, 7.0, 7.0);
    const NodeRun run = compute(GridModel::ValidityAreas);
    EXPECT_EQ(run.recordLines[kMiddle], " -1.500000  0.500000  0.750000  0.750000");
}

TEST_F(GridNodeTest, EqualDistancesGoToThePointFirstInOrder)
{
    // Offsets of 2^-6 degrees are exact: both points lie exactly equally far.
    point(8.5 + 0.015625, 50.5, 0.125, 0.0);
    point(8.5 - 0.015625, 50.5, 0.5, 0.0);
    EXPECT_EQ(compute(GridModel::ValidityAreas).recordLines[kMiddle], record(0.125, 0.0, 1.0));
    std::swap(source[0], source[1]);
    std::swap(target[0], target[1]);
    EXPECT_EQ(compute(GridModel::ValidityAreas).recordLines[kMiddle], record(0.5, 0.0, 1.0));
}

TEST_F(GridNodeTest, NodesOutOfReachFallBackByModel)
{
    // Five points near the south-eastern corner; the north-western corner
    // (node 80) has none within 4 meshes.
    for (int k = 0; k < 5; ++k)
        point(8.99 - 0.01 * k, 50.01 + 0.005 * k, 0.1 * k, 0.2);
    // All-points transformation: a geocentric translation of 100, -50, 20 m.
    helmert = {100.0, -50.0, 20.0, 0.0, 0.0, 0.0, 0.0};
    const double lam = 9.0 - 8 * kInc, phi = 50.0 + 8 * kInc;
    const auto proj = enginetest::cct({"+proj=pipeline", "+step", "+proj=cart", "+ellps=GRS80",
                                       "+step", "+proj=helmert", "+x=100", "+y=-50", "+z=20",
                                       "+step", "+inv", "+proj=cart", "+ellps=GRS80"},
                                      {{lam, phi, 0.0}});
    ASSERT_EQ(proj.size(), 1u) << "cct is needed";
    const std::string everyPoint =
        record((proj[0][1] - phi) * 3600.0, (lam - proj[0][0]) * 3600.0, 0.0);

    const NodeRun wide = compute(GridModel::GridWide);
    // Agreement to the last written digit: compare the numbers, 1e-6".
    EXPECT_NEAR(std::stod(wide.recordLines[80].substr(0, 10)), std::stod(everyPoint.substr(0, 10)),
                1.1e-6);
    EXPECT_NEAR(std::stod(wide.recordLines[80].substr(10, 10)),
                std::stod(everyPoint.substr(10, 10)), 1.1e-6);
    EXPECT_EQ(wide.recordLines[80].substr(20), "  0.000000  0.000000");

    const NodeRun validity = compute(GridModel::ValidityAreas, false);
    EXPECT_EQ(validity.recordLines[80], "  0.000000  0.000000-99.000000-99.000000");
    // Five points never make a local estimate; the nodes within half a mesh
    // of one take its shift, and only the others have zero shifts and -99.
    const auto outside = std::count(validity.recordLines.begin(), validity.recordLines.end(),
                                    "  0.000000  0.000000-99.000000-99.000000");
    EXPECT_LT(outside, 81);
    EXPECT_EQ(validity.fallbacks, static_cast<uint32_t>(outside));
}

// The run's summary says how many nodes got their model's fallback (the
// all-points transformation, zero shifts with -99, a neighbour's shift):
// not the nodes that took a nearest point's shift without a local estimate.
// Six points stacked on one place near node (4, 4) (no transformation can
// be estimated from one place) and one point within half a mesh of node
// (0, 8), outside its snap window: those two nodes take the points' shifts
// and the other 79 fall back, in every model. With the accuracy values
// written, a fallback's record is the one with accuracy 0 or -99.
TEST_F(GridNodeTest, TheSummaryCountsTheNodesThatGotTheModelsFallback)
{
    for (int k = 0; k < 6; ++k)
        point(8.5 + 0.01, 50.5 - 0.01, 0.25, -0.5);
    point(8.0 + 0.05, 50.0, 1.5, 0.75);
    helmert = {100.0, -50.0, 20.0, 0.0, 0.0, 0.0, 0.0};
    for (GridModel m : {GridModel::GridWide, GridModel::ValidityAreas, GridModel::Forced})
        for (bool withIndex : {true, false}) {
            SCOPED_TRACE("model " + std::to_string(static_cast<int>(m)) +
                         (withIndex ? ", index" : ", plain scan"));
            const NodeRun run = compute(m, true, withIndex);
            EXPECT_EQ(run.recordLines[kMiddle].substr(20), "  1.000000  1.000000");
            EXPECT_EQ(run.recordLines[8].substr(20), "  0.750000  0.750000");
            uint32_t fallbackRecords = 0;
            for (const std::string& s : run.recordLines)
                fallbackRecords += std::stod(s.substr(20, 10)) <= 0.0 ? 1u : 0u;
            EXPECT_EQ(fallbackRecords, 79u);
            EXPECT_EQ(run.fallbacks, fallbackRecords);
        }
}

// A node that even the all-points transformation cannot carry (a position
// the geodesy layer does not compute: a row beyond the pole, as a grid the
// run refuses before its first node would have it) has no shift: where the
// model has no other rule the node ends the run with message 68, never a
// zero shift. The validity-area model's own rule still gives its zero shift
// with accuracy -99, which the run's summary says.
TEST_F(GridNodeTest, ANodeNoTransformationCarriesIsAnError)
{
    for (int k = 0; k < 5; ++k)
        point(8.2 + 0.1 * k, 50.3 + 0.1 * k, 0.5, 0.5);
    helmert = {100.0, -50.0, 20.0, 0.0, 0.0, 0.0, 0.0};
    const KOORDBLOCK q = gridtest::block(source), z = gridtest::block(target);
    GridJob job = jobOver(q, z);
    job.grid.S_LAT = 90.5;
    job.grid.N_LAT = 91.5;
    job.grid.W_LON = 8.0;
    job.grid.E_LON = 9.0;
    job.grid.LAT_INC = job.grid.LON_INC = 0.5;
    job.grid.MashLat = job.grid.MashLon = 2;
    for (const GridModel model :
         {GridModel::GridWide, GridModel::Forced, GridModel::ValidityAreas}) {
        SCOPED_TRACE(static_cast<int>(model));
        job.model = model;
        NodeComputer computer(job);
        NodeSequence sequence(job);
        NodeResult e;
        computer.compute(0, 0, e);
        uint32_t fallbacks = 0;
        if (e.error == 0)
            sequence.resolve(0, e, fallbacks);
        if (model == GridModel::ValidityAreas) {
            EXPECT_EQ(e.error, 0);
            EXPECT_EQ(std::string(e.record), "  0.000000  0.000000-99.000000-99.000000");
        } else {
            EXPECT_EQ(e.error, nodeError(CalcMessage::kMsgGridInvalid));
            EXPECT_FALSE(e.done);
        }
    }
}

TEST_F(GridNodeTest, ForcedValuesWithFewerThanSixPointsRepeatTheFirstTwoNodes)
{
    for (int k = 0; k < 5; ++k)
        point(8.2 + 0.1 * k, 50.3 + 0.1 * k, 0.5, 0.5);
    helmert = {100.0, -50.0, 20.0, 0.0, 0.0, 0.0, 0.0};
    const NodeRun run = compute(GridModel::Forced);
    ASSERT_EQ(run.recordLines.size(), 81u);
    EXPECT_NE(run.recordLines[0], run.recordLines[1]); // two positions, two all-points shifts
    EXPECT_NE(run.recordLines[0].substr(0, 20), "  0.000000  0.000000");
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j)
            EXPECT_EQ(run.recordLines[static_cast<std::size_t>(9 * i + j)],
                      run.recordLines[j == 0 ? 0 : 1])
                << "row " << i << " column " << j;
    EXPECT_EQ(run.fallbacks, 81u);
}

// Between two ellipsoids the geographic shift changes with position by some
// millimetres per arc second, so a point's shift belongs to the point's
// position. Points on Bessel 1841 carried to GRS 80 by a known Helmert
// transformation (cct, target heights included) and by nothing else: every
// node gets the transformation's own shift at the node, whether it makes a
// local estimate, falls back to the all-points transformation or takes a
// nearest point, snapped or not, with or without a local estimate of its
// own. The points lie at height 0: a point's height moves its geographic
// shift, which one grid shift for every height cannot follow.
TEST_F(GridNodeTest, ExactHelmertBetweenTwoEllipsoidsIsReproducedAtEveryNode)
{
    // Irregular points over the grid's eastern part (an additive sequence:
    // about one point per 0.012 square degrees), six points around node
    // (4, 4) outside its snap window and one inside it; the western nodes
    // have fewer than six points within four meshes.
    for (int k = 1; k <= 45; ++k)
        source.push_back({8.55 + 0.5 * std::fmod(k * 0.7548776662, 1.0),
                          49.95 + 1.1 * std::fmod(k * 0.5698402910, 1.0), 0.0});
    const double d = 0.05;
    for (auto [dl, db] : {std::pair{d, 0.0}, {-d, 0.0}, {0.0, d}, {0.0, -d}, {d, d}, {-d, -d}})
        source.push_back({8.5 + dl, 50.5 + db, 0.0});
    source.push_back({8.5 + 0.01, 50.5 - 0.015, 0.0});
    const auto proj = enginetest::cct(gridtest::kBesselToGrs80, source);
    ASSERT_EQ(proj.size(), source.size()) << "cct is needed";
    for (const auto& z : proj)
        target.push_back({z[0], z[1], z[2]});
    sourceAxes = gridtest::kBessel;
    targetAxes = gridtest::kGrs80;
    helmert = gridtest::kBesselToGrs80Parameters;

    std::vector<TestPoint> nodes;
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j)
            nodes.push_back({9.0 - j * kInc, 50.0 + i * kInc, 0.0});
    const auto atNodes = enginetest::cct(gridtest::kBesselToGrs80, nodes);
    ASSERT_EQ(atNodes.size(), nodes.size());

    for (GridModel m : {GridModel::GridWide, GridModel::ValidityAreas, GridModel::Forced}) {
        SCOPED_TRACE(static_cast<int>(m));
        const NodeRun run = compute(m);
        int snapped = 0, unsnapped = 0, discarded = 0, local = 0, allPoints = 0;
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            const NodeResult& e = run.results[k];
            const std::string& s = run.recordLines[k];
            if (m == GridModel::ValidityAreas && !e.local && !e.nearest) {
                EXPECT_EQ(s, "  0.000000  0.000000-99.000000-99.000000");
                continue;
            }
            snapped += e.nearest && e.snapped;
            unsnapped += e.nearest && !e.snapped;
            discarded += e.nearest && e.local;
            local += e.local && !e.nearest;
            allPoints += !e.local && !e.nearest;
            // 1e-6" is 0.03 mm; the records hold 6 decimals.
            const double dphi = (atNodes[k][1] - nodes[k][1]) * 3600.0;
            const double dlam = (nodes[k][0] - atNodes[k][0]) * 3600.0;
            EXPECT_NEAR(std::stod(s.substr(0, 10)), dphi, 2e-6) << "node " << k << ": " << s;
            EXPECT_NEAR(std::stod(s.substr(10, 10)), dlam, 2e-6) << "node " << k << ": " << s;
            // The accuracy values stay those of the rule.
            const double q = e.nearest ? (e.snapped ? 1.0 : 0.75) : e.local ? 1.0 / e.step : 0.0;
            EXPECT_EQ(s.substr(20), record(0.0, 0.0, q).substr(20)) << "node " << k;
        }
        EXPECT_GT(snapped, 0);
        EXPECT_GT(unsnapped, 0);
        EXPECT_GT(discarded, 0);
        EXPECT_GT(local, 0);
        if (m == GridModel::GridWide) {
            EXPECT_GT(allPoints, 0);
        }
        EXPECT_EQ(run.recordLines, compute(m, true, false).recordLines)
            << "index and plain scan differ";
    }
}

TEST_F(GridNodeTest, IndexAndPlainScanSelectTheSamePoints)
{
    // Points on and around node positions and on window edges.
    for (int k = 0; k < 300; ++k) {
        const double lon = 7.9 + std::fmod(k * 0.0371, 1.2);
        const double lat = 49.9 + std::fmod(k * 0.0537, 1.2);
        point(lon, lat, std::sin(k) * 0.3, std::cos(k) * 0.2);
    }
    point(8.5 + 4 * kInc, 50.5, 1.0, 1.0); // exactly on the 4-mesh window's edge
    for (GridModel m : {GridModel::GridWide, GridModel::ValidityAreas, GridModel::Forced}) {
        const NodeRun a = compute(m, true, true);
        const NodeRun b = compute(m, true, false);
        EXPECT_EQ(a.recordLines, b.recordLines) << static_cast<int>(m);
        EXPECT_EQ(a.fallbacks, b.fallbacks);
    }
}

// The searches through the index (forced values: zones and rings only
// counted, the steps' windows taken within the candidates'; the other
// models: the later steps only counted, walked from the previous node's)
// against the plain scan, on layouts that reach each of their ends: a dense
// cluster with a few far points, a density that changes over the grid (the
// step found goes up and down from node to node), points on the zone,
// ring and step bounds, a handful of points in a corner, fewer than six
// points, and none in the grid.
TEST_F(GridNodeTest, SearchesThroughTheIndexSelectAsThePlainScan)
{
    struct Layout {
        const char* name;
        std::vector<std::array<double, 2>> points; // lon, lat
    };
    std::vector<Layout> layouts;
    {
        Layout a{"cluster and far points", {}};
        std::mt19937_64 rng(11);
        std::uniform_real_distribution<double> near(-0.03, 0.03);
        for (int k = 0; k < 400; ++k)
            a.points.push_back({8.3 + near(rng), 50.7 + near(rng)});
        for (int k = 0; k < 9; ++k)
            a.points.push_back({7.5 + 0.25 * k, 49.6 + 0.2 * (k % 4)});
        layouts.push_back(a);
    }
    {
        // Dense in the north-east, sparse in the south-west.
        Layout d{"changing density", {}};
        std::mt19937_64 rng(29);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int k = 0; k < 400; ++k)
            d.points.push_back({7.9 + 1.2 * std::sqrt(u(rng)), 49.9 + 1.2 * std::cbrt(u(rng))});
        layouts.push_back(d);
    }
    {
        // Multiples of 1/80 degree: on the bounds of zones (tenths of the
        // half extent), rings and half meshes of the nodes.
        Layout b{"points on window bounds", {}};
        for (int k = 0; k < 90; ++k)
            b.points.push_back({8.0 + ((k * 37) % 81) / 80.0, 50.0 + ((k * 53) % 81) / 80.0});
        layouts.push_back(b);
    }
    layouts.push_back({"corner",
                       {{8.01, 50.02},
                        {8.03, 50.01},
                        {8.02, 50.04},
                        {8.05, 50.03},
                        {8.04, 50.05},
                        {8.06, 50.06},
                        {8.07, 50.02}}});
    layouts.push_back(
        {"five points", {{8.1, 50.1}, {8.9, 50.2}, {8.4, 50.8}, {8.6, 50.5}, {8.2, 50.9}}});
    layouts.push_back({"all outside",
                       {{6.0, 48.0},
                        {6.1, 48.2},
                        {10.5, 52.0},
                        {10.7, 52.1},
                        {6.3, 53.0},
                        {11.0, 47.0},
                        {11.2, 47.5}}});
    for (const Layout& l : layouts) {
        source.clear();
        target.clear();
        int k = 0;
        for (const auto& p : l.points) {
            point(p[0], p[1], 0.1 * std::sin(k), 0.2 * std::cos(k));
            ++k;
        }
        for (GridModel m : {GridModel::GridWide, GridModel::ValidityAreas, GridModel::Forced}) {
            SCOPED_TRACE(static_cast<int>(m));
            const NodeRun a = compute(m, true, true);
            const NodeRun b = compute(m, true, false);
            EXPECT_EQ(a.recordLines, b.recordLines) << l.name;
            EXPECT_EQ(a.fallbacks, b.fallbacks) << l.name;
            for (std::size_t n = 0; n < a.results.size(); ++n)
                EXPECT_EQ(a.results[n].step, b.results[n].step) << l.name << " node " << n;
        }
    }
}

// With the geocentric table a node may reuse the estimate of the node to
// its left or of the node above it: only for exactly the same points. Node
// (4, 4) and node (5, 4) above it each take six points of their own, with
// different shifts, and the node between them in file order takes others;
// a scatter makes many nodes repeat their column's selection. With and
// without the residual correction (which reads the selection's geocentric
// points), against the plain scan.
TEST_F(GridNodeTest, ReusedEstimatesBelongToTheSameSelection)
{
    struct Layout {
        const char* name;
        std::vector<std::array<double, 4>> points; // lon, lat, dphi, dlam
    };
    std::vector<Layout> layouts;
    {
        Layout a{"six points each above one another", {}};
        const double d = 0.03;
        for (auto [dl, db] :
             {std::pair{d, 0.0}, {-d, 0.0}, {0.0, d}, {0.0, -d}, {d, d}, {-d, -d}}) {
            a.points.push_back({8.5 + dl, 50.5 + db, 1.0, 2.0});
            a.points.push_back({8.5 + dl, 50.625 + db, 3.0, -1.0});
        }
        layouts.push_back(a);
    }
    {
        Layout b{"scatter", {}};
        std::mt19937_64 rng(5);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int k = 0; k < 120; ++k)
            b.points.push_back(
                {7.95 + 1.1 * u(rng), 49.95 + 1.1 * u(rng), 0.3 * std::sin(k), 0.2 * std::cos(k)});
        layouts.push_back(b);
    }
    for (const Layout& l : layouts) {
        source.clear();
        target.clear();
        for (const auto& p : l.points)
            point(p[0], p[1], p[2], p[3]);
        for (GridModel m : {GridModel::GridWide, GridModel::Forced})
            for (bool correct : {false, true}) {
                SCOPED_TRACE(std::string(l.name) + (correct ? ", corrected" : "") + ", model " +
                             std::to_string(static_cast<int>(m)));
                const NodeRun a = compute(m, true, true, true, correct);
                const NodeRun b = compute(m, true, false, false, correct);
                EXPECT_EQ(a.recordLines, b.recordLines);
                for (std::size_t n = 0; n < a.results.size(); ++n)
                    EXPECT_EQ(a.results[n].parameters, b.results[n].parameters) << "node " << n;
            }
    }
    // The layout's two nodes themselves: each its own points' shift.
    source.clear();
    target.clear();
    for (const auto& p : layouts[0].points)
        point(p[0], p[1], p[2], p[3]);
    const NodeRun r = compute(GridModel::Forced, false, true, true);
    for (auto [node, dphi, dlam] : {std::tuple{kMiddle, 1.0, 2.0}, {kMiddle + 9, 3.0, -1.0}}) {
        const std::string& s = r.recordLines[node];
        EXPECT_NEAR(std::stod(s.substr(0, 10)), dphi, 2e-6) << node;
        EXPECT_NEAR(std::stod(s.substr(10, 10)), dlam, 2e-6) << node;
    }
}

// The index alone: points on a coarse lattice (many of them exactly on
// cell borders and window bounds) and windows whose bounds are point
// coordinates, computed the way the node windows compute them.
TEST(PointIndexTest, QueriesEqualAPlainScan)
{
    std::mt19937_64 rng(3);
    std::uniform_int_distribution<int> latticeStep(0, 400);
    std::vector<double> block;
    const uint32_t n = 3000;
    for (uint32_t k = 0; k < n; ++k) {
        block.push_back(8.0 + latticeStep(rng) * 0.0025);  // longitude
        block.push_back(50.0 + latticeStep(rng) * 0.0025); // latitude
        block.push_back(0.0);
    }
    block[3 * 17] = std::nan(""); // never returned
    for (double cell : {0.0025, 0.01, 0.3, 5.0}) {
        PointIndex index;
        index.build(block.data(), n, cell, cell);
        std::vector<uint32_t> actual;
        for (int q = 0; q < 400; ++q) {
            const uint32_t p = static_cast<uint32_t>(rng() % n);
            const double lam0 = block[3 * p], phi0 = block[3 * p + 1];
            const double w = (q % 9) * 0.0025 + (q % 2 ? 0.0 : 0.00125);
            index.query(phi0 - w, phi0 + w, lam0 - w, lam0 + w, actual);
            std::vector<uint32_t> expected;
            for (uint32_t k = 0; k < n; ++k) {
                const double lam = block[3 * k], phi = block[3 * k + 1];
                if (phi >= phi0 - w && phi <= phi0 + w && lam >= lam0 - w && lam <= lam0 + w)
                    expected.push_back(k);
            }
            ASSERT_EQ(actual, expected) << "cell " << cell << " query " << q;
            // A count is the size of the query, or the cap when it reaches it.
            for (uint32_t cap : {1u, 6u, 1000000u})
                ASSERT_EQ(index.count(phi0 - w, phi0 + w, lam0 - w, lam0 + w, cap),
                          std::min<std::size_t>(expected.size(), cap))
                    << "cell " << cell << " query " << q << " cap " << cap;
        }
    }
}

} // namespace
