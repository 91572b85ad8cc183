// The grid run (NTV2BERECHNEN) end to end on a fake host: file layout,
// protocol, messages, refusals, cancel, and the binary grid read back by
// PROJ.
#include "tests/engine/gridtest.h"
#include "tests/engine/proj_tools.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/planted_link.h"
#include "tests/common/unprivileged.h"

#include <chrono>
#include <filesystem>
#include <optional>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>

using namespace gridtest;
using enginetest::readBytes;
using enginetest::writeBytes;

namespace {

// Nine points on the nodes of a 3 x 3 grid of half a degree, the same in
// both systems: every node takes its own point's (zero) shift.
std::vector<TestPoint> gridPoints()
{
    std::vector<TestPoint> p;
    for (double lat : {50.0, 50.5, 51.0})
        for (double lon : {8.0, 8.5, 9.0})
            p.push_back({lon, lat, 0.0});
    return p;
}

// Every variant wrote the first one's file and summary; the first holds
// the records of `nodes` nodes and a summary.
void expectSameRuns(const std::vector<std::string>& files,
                    const std::vector<std::string>& summaries, std::size_t nodes)
{
    EXPECT_EQ(nodeRecordTexts(files[0]).size(), nodes);
    EXPECT_NE(summaries[0], "");
    for (std::size_t k = 1; k < files.size(); ++k) {
        EXPECT_TRUE(files[k] == files[0]) << "variant " << k;
        EXPECT_EQ(summaries[k], summaries[0]) << "variant " << k;
    }
}

std::string rows(std::initializer_list<std::string> z)
{
    std::string s;
    for (const std::string& t : z)
        s += t + "\r\n";
    return s;
}

class GridRunTest : public GridTest {
protected:
    void SetUp() override
    {
        usePoints(gridPoints(), gridPoints());
        subgrid(50.0, 51.0, 8.0, 9.0, 1800.0, 1800.0);
        host.checks["CHECKQUALITAET"] = true;
    }
};

// Every byte of this file follows from the layout rules by hand: the axes
// of GRS 80, the limits 180000"/183600" and -32400"/-28800" (east first,
// west-positive), 9 nodes that each lie on a point of zero shift.
TEST_F(GridRunTest, WritesTheWholeFileOfAGridOnItsPoints)
{
    engine.NTV2BERECHNEN();

    std::string nodes;
    for (int k = 0; k < 9; ++k)
        nodes += "  0.000000  0.000000  1.000000  1.000000\r\n";
    const std::string expectedText = rows({"NUM_OREC 11",
                                           "NUM_SREC 11",
                                           "NUM_FILE  1",
                                           "GS_TYPE SECONDS ",
                                           "VERSION NTv2.0  ",
                                           "SYSTEM_FSOURCE  ",
                                           "SYSTEM_TTARGET  ",
                                           "MAJOR_F  6378137.000",
                                           "MINOR_F  6356752.314",
                                           "MAJOR_T  6378137.000",
                                           "MINOR_T  6356752.314",
                                           "SUB_NAMEGRID_1  ",
                                           "PARENT  NONE    ",
                                           "CREATED 20261209",
                                           "UPDATED 20261209",
                                           "S_LAT     180000.000000",
                                           "N_LAT     183600.000000",
                                           "E_LONG    -32400.000000",
                                           "W_LONG    -28800.000000",
                                           "LAT_INC     1800.000000",
                                           "LONG_INC    1800.000000",
                                           "GS_COUNT     9"}) +
                                     nodes + rows({"END             "});
    EXPECT_EQ(fileText(), expectedText);

    EXPECT_EQ(host.texts["SYSTEMQ"], "SOURCE");
    EXPECT_EQ(host.texts["SYSTEMZ"], "TARGET");
    EXPECT_EQ(host.texts["GITTERNAME"], "GRID_1");
    ASSERT_EQ(host.successes().size(), 1u);
    EXPECT_EQ(host.successes()[0], "M28 " + ntv2); // second "#" has no place left
    // One point per node: every node takes its point's shift, none gets the
    // model's fallback, so there is no summary to give.
    EXPECT_EQ(summaryHint(host), "");
    EXPECT_FALSE(engine.lBeschaeftigt);
    EXPECT_EQ(host.controlsOff, 1);
    EXPECT_EQ(host.controlsOn, 1);
    EXPECT_EQ(host.captions["BUTBERECHNEN"], "M80 #");

    // Fewer than 20 nodes: only the first and the last node are sampled.
    const std::string proto = protocol();
    EXPECT_NE(proto.find("M75 # 1: 0.000000  0.000000  1.000000  1.000000\r\n"), std::string::npos)
        << proto;
    EXPECT_EQ(proto.find("M75 # 2:"), std::string::npos);
    EXPECT_NE(proto.find("M75 # 9: "), std::string::npos);
    EXPECT_NE(proto.find("SUB_NAME GRID_1\r\nPARENT   NONE\r\nCREATED  20261209\r\n"),
              std::string::npos);
    EXPECT_NE(proto.find("S_LAT    180000.000000\r\n"), std::string::npos);
}

// ---- runs on the Helmert fixture, read from point files ---------------

std::vector<TestPoint> readPointFiles(const std::string& fileText)
{
    std::istringstream in(readBytes(fileText));
    in.imbue(std::locale::classic());
    std::vector<TestPoint> p;
    TestPoint x;
    while (in >> x[0] >> x[1] >> x[2])
        p.push_back(x);
    return p;
}

double field(const std::string& record, int k)
{
    return std::stod(record.substr(10 * k, 10));
}

struct Variant {
    const char* model;
    bool correctResiduals;
    bool writeAccuracy;
    const char* golden;
};

class GridGoldenTest : public GridTest, public ::testing::WithParamInterface<Variant> {
protected:
    void SetUp() override
    {
        source = enginetest::dataPath("grid/helmert_src.txt");
        target = enginetest::dataPath("grid/helmert_tgt.txt");
        pointFiles(source, target, kBessel, kGrs80);
        // 50..51 N, 8..9 E in meshes of 5': 13 x 13 nodes; the points
        // cover only the southern half.
        subgrid(50.0, 51.0, 8.0, 9.0, 300.0, 300.0);
    }
    std::string source, target;
};

// The records of each model, with and without residual correction and
// accuracy values, byte for byte as checked in; and every record agrees
// with PROJ: a local estimate or a grid-wide fallback gives the cct
// pipeline's shift at the node, a nearest point gives that point's own
// shift carried to the node by the pipeline (its shift at the node minus
// its shift at the point, both at height 0), and only the validity-area
// model writes -99 where no point is near. PROJ reads the run's binary grid
// with the same shifts. (Set LSX_WRITE_GOLDEN=1 to write the files anew
// after a deliberate change; the PROJ check still has to pass.)
TEST_P(GridGoldenTest, RecordsMatchTheGoldenFileAndProj)
{
    const Variant v = GetParam();
    model(v.model);
    host.checks["CHECKKLAFFUNGEN"] = v.correctResiduals;
    host.checks["CHECKQUALITAET"] = v.writeAccuracy;
    host.checks["CHECKERZEUGEGSB"] = true;
    engine.NTV2BERECHNEN();
    ASSERT_EQ(host.errors(), std::vector<std::string>{});
    const std::string actual = fileText();
    const std::string golden = enginetest::dataPath(std::string("grid/") + v.golden);
    if (std::getenv("LSX_WRITE_GOLDEN"))
        enginetest::writeBytes(golden, actual);
    EXPECT_EQ(actual, readBytes(golden));

    const std::vector<std::string> recordLines = nodeRecordTexts(actual);
    ASSERT_EQ(recordLines.size(), 169u);
    std::vector<TestPoint> nodes;
    for (int i = 0; i <= 12; ++i)
        for (int j = 0; j <= 12; ++j)
            nodes.push_back({9.0 - j * (300.0 / 3600.0), 50.0 + i * (300.0 / 3600.0), 0.0});
    const auto proj = enginetest::cct(kBesselToGrs80, nodes);
    ASSERT_EQ(proj.size(), nodes.size()) << "cct is needed";
    const auto qp = readPointFiles(source), zp = readPointFiles(target);
    std::vector<TestPoint> atPoints; // the pipeline at every point, height 0
    for (const TestPoint& p : qp)
        atPoints.push_back({p[0], p[1], 0.0});
    const auto projAtPoints = enginetest::cct(kBesselToGrs80, atPoints);
    ASSERT_EQ(projAtPoints.size(), qp.size());
    int local = 0, outsideGrid = 0;
    long fallbacks = 0; // records of the model's fallback, when their accuracy tells
    for (std::size_t k = 0; k < recordLines.size(); ++k) {
        SCOPED_TRACE("node " + std::to_string(k + 1) + ": " + recordLines[k]);
        const double dphi = field(recordLines[k], 0), dlam = field(recordLines[k], 1),
                     q = field(recordLines[k], 2);
        if (q == -99.0) {
            EXPECT_STREQ(v.model, "RADIOPOLY");
            EXPECT_EQ(recordLines[k], "  0.000000  0.000000-99.000000-99.000000");
            ++outsideGrid;
            ++fallbacks;
            continue;
        }
        fallbacks += v.writeAccuracy && q == 0.0 ? 1 : 0;
        const double pdphi = (proj[k][1] - nodes[k][1]) * 3600.0;
        const double pdlam = (nodes[k][0] - proj[k][0]) * 3600.0;
        bool fits = std::fabs(dphi - pdphi) <= 2e-6 && std::fabs(dlam - pdlam) <= 2e-6;
        if (fits)
            ++local;
        for (std::size_t p = 0; p < qp.size() && !fits; ++p) {
            const bool near = std::fabs(qp[p][1] - nodes[k][1]) <= 300.0 / 7200.0 &&
                              std::fabs(qp[p][0] - nodes[k][0]) <= 300.0 / 7200.0;
            const double carryDphi = pdphi - (projAtPoints[p][1] - qp[p][1]) * 3600.0;
            const double carryDlam = pdlam - (qp[p][0] - projAtPoints[p][0]) * 3600.0;
            fits = near && std::fabs(dphi - ((zp[p][1] - qp[p][1]) * 3600.0 + carryDphi)) <= 2e-6 &&
                   std::fabs(dlam - ((qp[p][0] - zp[p][0]) * 3600.0 + carryDlam)) <= 2e-6;
        }
        EXPECT_TRUE(fits) << "PROJ " << pdphi << " " << pdlam;
        if (!v.writeAccuracy) {
            EXPECT_EQ(q, 0.0);
        }
    }
    EXPECT_GT(local, 60);
    // The summary counts the records its words describe: those of the
    // model's fallback, not the nodes that took a nearest point's shift.
    if (v.writeAccuracy || std::string(v.model) == "RADIOPOLY") {
        EXPECT_EQ(summaryFallbacks(host), fallbacks);
    }

    // PROJ reads the binary grid with the records' shifts (float precision).
    const auto through =
        enginetest::cct({"+proj=hgridshift", "+grids=" + tmp.file("grid.gsb")}, nodes);
    ASSERT_EQ(through.size(), nodes.size());
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        EXPECT_NEAR((through[k][1] - nodes[k][1]) * 3600.0, field(recordLines[k], 0), 2e-5) << k;
        EXPECT_NEAR((nodes[k][0] - through[k][0]) * 3600.0, field(recordLines[k], 1), 2e-5) << k;
    }
    if (std::string(v.model) == "RADIOPOLY") {
        EXPECT_GT(outsideGrid, 20);
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllModels, GridGoldenTest,
    ::testing::Values(Variant{"RADIOHELM", false, true, "helm_quality.gsa"},
                      Variant{"RADIOHELM", true, false, "helm_residuals.gsa"},
                      Variant{"RADIOPOLY", false, true, "poly_quality.gsa"},
                      Variant{"RADIOPOLY", true, false, "poly_residuals.gsa"},
                      Variant{"RADIOZWANG", false, true, "zwang_quality.gsa"},
                      Variant{"RADIOZWANG", true, false, "zwang_residuals.gsa"}),
    [](const auto& info) {
        return std::string(info.param.golden).substr(0, std::string(info.param.golden).find('.'));
    });

// ---- the same file whatever the number of threads --------------------

// 600 scattered points with a smooth distortion, 61 x 61 nodes: the records
// of one thread, of eight threads and of the plain scan over all points for
// every window must be identical, in every model, with and without
// residual correction. In a corner the targets scatter by about 100 m, so
// that local estimates there fail the scale limit and every model has
// nodes that get its fallback (the summary counts them).
TEST_F(GridTest, SameFileOnOneAndManyThreadsAndWithoutIndex)
{
    std::mt19937_64 rng(7), scatter(13);
    std::uniform_real_distribution<double> lon(10.0, 12.0), lat(47.0, 49.0), noise(-0.001, 0.001);
    std::vector<TestPoint> q, z;
    for (int k = 0; k < 600; ++k) {
        const double l = lon(rng), b = lat(rng);
        const bool corner = b > 48.5 && l > 11.6;
        q.push_back({l, b, 200.0});
        z.push_back({l - 0.0012 + 2e-6 * std::sin(5 * l) + (corner ? noise(scatter) : 0.0),
                     b + 0.0004 + 2e-6 * std::cos(7 * b) + (corner ? noise(scatter) : 0.0), 250.0});
    }
    subgrid(47.0, 49.0, 10.0, 12.0, 120.0, 120.0);
    ASSERT_EQ(engine.grid.GS_COUNT, 61 * 61);
    for (const char* m : {"RADIOHELM", "RADIOPOLY", "RADIOZWANG"})
        for (bool residualCorrection : {false, true}) {
            SCOPED_TRACE(std::string(m) + (residualCorrection ? " with" : " without") +
                         " residual correction");
            model(m);
            usePoints(q, z);
            host.checks["CHECKKLAFFUNGEN"] = residualCorrection;
            host.checks["CHECKQUALITAET"] = true;
            std::vector<std::string> writePointFiles, summaries;
            for (auto [threads, index] :
                 {std::pair{1u, true}, {8u, true}, {3u, true}, {1u, false}}) {
                engine.computeThreads = threads;
                engine.usePointIndex = index;
                host.messages.clear();
                engine.NTV2BERECHNEN();
                ASSERT_EQ(host.errors(), std::vector<std::string>{});
                writePointFiles.push_back(fileText());
                summaries.push_back(summaryHint(host));
            }
            expectSameRuns(writePointFiles, summaries, 61u * 61u);
        }
}

// A cancel on many threads stops at the same node as on one (the same
// summary), and neither touches the complete file of an earlier run. In
// the south-east the targets scatter by about 100 m: local estimates there
// fail the scale limit, and those nodes take their neighbours' values.
TEST_F(GridTest, CancelOnManyThreadsStopsAtTheSameNode)
{
    std::mt19937_64 scatter(17);
    std::uniform_real_distribution<double> noise(-0.001, 0.001);
    std::vector<TestPoint> q, z;
    for (int k = 0; k < 300; ++k) {
        const double l = 10.0 + 2.0 * ((k * 67) % 293) / 293.0,
                     b = 47.0 + 2.0 * ((k * 31) % 283) / 283.0;
        const bool corner = b < 47.6 && l > 11.4;
        q.push_back({l, b, 0.0});
        z.push_back({l - 0.001 + 1e-6 * std::sin(9 * b) + (corner ? noise(scatter) : 0.0),
                     b + 0.0005 + (corner ? noise(scatter) : 0.0), 0.0});
    }
    model("RADIOZWANG");
    usePoints(q, z);
    subgrid(47.0, 49.0, 10.0, 12.0, 180.0, 180.0);
    engine.computeThreads = 1;
    engine.NTV2BERECHNEN();
    const std::string whole = fileText();
    ASSERT_EQ(nodeRecordTexts(whole).size(), 41u * 41u);

    // The summary of the same cancel on one thread: nodes visited (the
    // cancelled one included) and nodes that got the model's fallback.
    auto summary = [&] { return summaryHint(host); };
    // The geodesy layer keeps the last local estimate before the cancel:
    // seen through a point it transforms.
    auto transformed = [] {
        std::array<double, 2> p{0.0, 0.0};
        EXPECT_TRUE(terrakit::coordtrans4(11.0, 48.0, 1, 1000, &p[0], &p[1], 1, 1000, 0));
        return p;
    };
    host.messages.clear();
    cancelAfterNode(999);
    engine.NTV2BERECHNEN();
    const std::string oneThread = summary();
    EXPECT_EQ(oneThread.rfind("M144 1000 M99 ", 0), 0u) << oneThread;
    const std::array<double, 2> oneThreadPoint = transformed();

    engine.computeThreads = 8;
    host.messages.clear();
    ASSERT_TRUE(terrakit::setuserrefsys(1, 0, 0, 0, 0, 0, 0, 0));
    cancelAfterNode(999);
    engine.NTV2BERECHNEN();
    // Neither cancelled run touched the complete file of the first.
    EXPECT_EQ(fileText(), whole);
    EXPECT_EQ(summary(), oneThread);
    EXPECT_EQ(transformed(), oneThreadPoint);
}

// A grid far larger than the chunks the threads may compute ahead, with
// five points (too few for a local estimate) or with 600 points whose
// targets scatter by about 100 m in a strip along the eastern limit of the
// northern half (local estimates there fail the scale limit). The grid-wide
// model completes every node at once; the forced-values model leaves the
// nodes without a local estimate or a nearest point to forced values from
// their neighbours, completed in file order: all of them with five points;
// with 600 the first nodes of the northern rows, which take the first node
// of the row before from a chunk completed at once. The same file and
// summary on one thread and on several, however the threads meet the
// consumer.
TEST_F(GridTest, SameFileOnOneAndManyThreadsOfAGridLargerThanTheirLead)
{
    std::vector<TestPoint> fiveQ, fiveZ, mixedQ, mixedZ;
    for (int k = 0; k < 5; ++k) {
        const double l = 8.4 + 0.02 * (k % 4), b = 50.4 + 0.03 * (k / 4);
        fiveQ.push_back({l, b, 0.0});
        fiveZ.push_back({l - 0.001 + 1e-5 * k, b + 0.0005 - 2e-5 * (k % 3), 0.0});
    }
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> lon(8.0, 9.0), lat(50.0, 51.0), noise(-0.001, 0.001);
    for (int k = 0; k < 600; ++k) {
        const double l = lon(rng), b = lat(rng);
        const bool strip = b > 50.5 && l > 8.85;
        mixedQ.push_back({l, b, 0.0});
        mixedZ.push_back(
            {l - 0.001 + (strip ? noise(rng) : 0.0), b + 0.0005 + (strip ? noise(rng) : 0.0), 0.0});
    }
    subgrid(50.0, 51.0, 8.0, 9.0, 9.0, 9.0); // 401 x 401 nodes
    ASSERT_EQ(engine.grid.GS_COUNT, 401 * 401);
    struct Case {
        const char* model;
        const std::vector<TestPoint>& source;
        const std::vector<TestPoint>& target;
    };
    for (const Case& c : {Case{"RADIOHELM", fiveQ, fiveZ}, Case{"RADIOZWANG", fiveQ, fiveZ},
                          Case{"RADIOZWANG", mixedQ, mixedZ}}) {
        SCOPED_TRACE(std::string(c.model) + ", " + std::to_string(c.source.size()) + " points");
        model(c.model);
        usePoints(c.source, c.target);
        std::vector<std::string> files, summaries;
        for (unsigned threads : {1u, 8u, 3u}) {
            engine.computeThreads = threads;
            host.messages.clear();
            // The first pump of the node loop holds the consumer up long
            // enough for the workers to fill the ring and wait for room.
            bool held = threads == 1;
            host.onPump = [&](long) {
                if (!held && !host.hints().empty() && host.hints().back().rfind("M141", 0) == 0) {
                    held = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(60));
                }
            };
            engine.NTV2BERECHNEN();
            host.onPump = nullptr; // it refers to held
            ASSERT_EQ(host.errors(), std::vector<std::string>{});
            files.push_back(fileText());
            summaries.push_back(summaryHint(host));
        }
        expectSameRuns(files, summaries, 401u * 401u);
    }
}

// ---- the binary grid ---------------------------------------------------

// PROJ reads the binary grid of a run with the shifts of its ASCII records
// (float precision).
TEST_F(GridTest, BinaryGridCarriesTheAsciiShiftsForProj)
{
    std::vector<TestPoint> q, z;
    for (int k = 0; k < 40; ++k) {
        const double l = 6.0 + 0.05 * (k % 8) + 0.003 * k, b = 52.0 + 0.06 * (k / 8);
        q.push_back({l, b, 0.0});
        z.push_back({l + 0.0001 * (1 + b - 52.0), b - 0.0002 * (1 + l - 6.0), 0.0});
    }
    model("RADIOHELM");
    usePoints(q, z);
    subgrid(52.0, 52.3, 6.0, 6.5, 180.0, 180.0);
    ntv2 = tmp.file("de.new.gsa");
    host.files.ntv2 = ntv2;
    host.texts["DATEINAMEN"] = ntv2;
    host.checks["CHECKERZEUGEGSB"] = true;
    engine.NTV2BERECHNEN();
    const std::string gsb = tmp.file("de.new.gsb");
    ASSERT_TRUE(std::filesystem::exists(gsb));
    EXPECT_NE(std::find(host.hints().begin(), host.hints().end(), "M83 " + gsb),
              host.hints().end());

    const auto recordLines = nodeRecordTexts(fileText());
    std::vector<TestPoint> nodes;
    for (int i = 0; i <= engine.grid.MashLat; ++i)
        for (int j = 0; j <= engine.grid.MashLon; ++j)
            nodes.push_back({6.5 - j * 0.05, 52.0 + i * 0.05, 0.0});
    ASSERT_EQ(recordLines.size(), nodes.size());
    const auto proj = enginetest::cct({"+proj=hgridshift", "+grids=" + gsb}, nodes);
    ASSERT_EQ(proj.size(), nodes.size()) << "cct is needed";
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        EXPECT_NEAR((proj[k][1] - nodes[k][1]) * 3600.0, field(recordLines[k], 0), 2e-5) << k;
        EXPECT_NEAR((nodes[k][0] - proj[k][0]) * 3600.0, field(recordLines[k], 1), 2e-5) << k;
    }
}

// ---- cancel, refusals, the question ----------------------------------------

// A cancelled run leaves the earlier grid files byte for byte as they were,
// and nothing beside them.
TEST_F(GridRunTest, CancelLeavesTheEarlierGridFilesAsTheyWere)
{
    host.checks["CHECKERZEUGEGSB"] = true;
    const std::string gsb = tmp.file("grid.gsb");
    writeBytes(gsb, "earlier binary grid");
    writeBytes(ntv2, "earlier ASCII grid");
    // The cancel arrives at the 6th node's pump, before it is computed.
    cancelAfterNode(5);
    engine.NTV2BERECHNEN();
    EXPECT_EQ(fileText(), "earlier ASCII grid");
    EXPECT_EQ(readBytes(gsb), "earlier binary grid");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.str()), {}),
              3); // the two grids and the protocol
    EXPECT_EQ(host.errors(), std::vector<std::string>{"M78 #"});
    EXPECT_EQ(host.sounds, std::vector<std::string>{"SystemHand"});
    EXPECT_TRUE(host.successes().empty());
    const std::string proto = protocol();
    EXPECT_NE(proto.find("M27 #\r\nM78 #\r\n"), std::string::npos);
    EXPECT_NE(proto.find("M29 #\r\n\r\n\r\n"), std::string::npos);
    EXPECT_EQ(proto.find("M75"), std::string::npos); // no node samples
    EXPECT_FALSE(engine.lBeschaeftigt);
    EXPECT_EQ(host.controlsOn, 1);
}

// ---- the grid pair -----------------------------------------------------------

const std::string kEarlierAscii = "earlier ASCII grid";
const std::string kEarlierBinary = "earlier binary grid";

// A run that makes the binary grid too, over an earlier pair of files.
class GridPairTest : public GridTest {
protected:
    void SetUp() override
    {
        model("RADIOHELM");
        usePoints(gridPoints(), gridPoints());
        subgrid(50.0, 51.0, 8.0, 9.0, 60.0, 60.0); // 61 x 61 nodes
        host.checks["CHECKERZEUGEGSB"] = true;
        gsb = tmp.file("grid.gsb");
        writeBytes(ntv2, kEarlierAscii);
        writeBytes(gsb, kEarlierBinary);
    }
    // The earlier pair as it was, and nothing beside it but the protocol.
    void expectEarlierPair() const
    {
        EXPECT_TRUE(fileText() == kEarlierAscii);
        EXPECT_TRUE(readBytes(gsb) == kEarlierBinary);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.str()), {}), 3);
    }
    // Neither a popup nor the protocol said that the NTv2 file was written
    // (28) or the binary grid created (83).
    void expectNoFileSaidMade() const
    {
        for (const FakeHost::Message& m : host.messages)
            for (const char* made : {"M28 ", "M83 "})
                EXPECT_NE(m.text.rfind(made, 0), 0u) << m.kind << ": " << m.text;
        const std::string proto = protocol();
        for (const char* made : {"\nM28 ", "\nM83 "})
            EXPECT_EQ(proto.find(made), std::string::npos) << made + 1;
    }
    std::string gsb;
};

// Each message the run said when its text began with one of these (the
// fake texts begin with their numbers), in order; with the two grid files
// as they were on the disk at that moment ("earlier", "new" or "none").
struct SaidWith {
    std::string text;
    std::string ascii, binary;
    bool operator==(const SaidWith&) const = default;
};
void PrintTo(const SaidWith& s, std::ostream* os)
{
    *os << "{" << s.text << " | " << s.ascii << ", " << s.binary << "}";
}

// A success is said only for files that have their names: with the binary
// grid asked for, the ASCII file's success (28) and the binary grid's hint
// (83) come once both files are the new ones, after the hint that the
// binary grid is made (81), in the order of the run without the binary grid;
// the protocol holds them in the same order. Without the binary grid the
// success follows the ASCII file's name.
TEST_F(GridPairTest, TheFilesAreSaidMadeOnlyOnceTheyHaveTheirNames)
{
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "with the binary grid" : "ASCII only");
        writeBytes(ntv2, kEarlierAscii);
        writeBytes(gsb, kEarlierBinary);
        host.checks["CHECKERZEUGEGSB"] = binary;
        host.messages.clear();
        std::filesystem::remove(tmp.file("protocol_lsx.log"));
        const auto state = [](const std::string& path, const std::string& earlier) {
            if (!std::filesystem::exists(path))
                return std::string("none");
            return readBytes(path) == earlier ? std::string("earlier") : std::string("new");
        };
        std::vector<SaidWith> said;
        host.onMessage = [&](const FakeHost::Message& m) {
            for (const char* n : {"M28 ", "M81 ", "M83 "})
                if (m.text.rfind(n, 0) == 0)
                    said.push_back({m.kind + " " + m.text.substr(0, 3), state(ntv2, kEarlierAscii),
                                    state(gsb, kEarlierBinary)});
        };
        engine.NTV2BERECHNEN();
        EXPECT_TRUE(host.errors().empty());
        if (binary) {
            EXPECT_EQ(said, (std::vector<SaidWith>{{"hint M81", "earlier", "earlier"},
                                                   {"success M28", "new", "new"},
                                                   {"hint M83", "new", "new"}}));
            const std::string proto = protocol();
            EXPECT_NE(proto.find("\r\nM28 " + ntv2 + "\r\n\r\nM83 " + gsb + "\r\n\r\n"),
                      std::string::npos)
                << proto;
        } else {
            EXPECT_EQ(said, (std::vector<SaidWith>{{"success M28", "new", "earlier"}}));
            EXPECT_NE(protocol().find("\r\nM28 " + ntv2 + "\r\n\r\n"), std::string::npos);
        }
    }
}

// A disk with room for the ASCII file but not for the binary one: both
// earlier files stay, and the error names the file, the reason and that
// the run left no result. No quality check follows.
TEST_F(GridPairTest, ABinaryGridThatCannotBeWrittenKeepsTheEarlierPair)
{
    host.checks["CHECKPRUEFEGSB"] = true;
    std::optional<lsxtest::FileSizeLimit> full;
    host.onMessage = [&](const FakeHost::Message& m) {
        if (m.text.rfind("M81 ", 0) == 0)
            full.emplace(10000); // the binary grid takes about 60 KB
    };
    engine.NTV2BERECHNEN();
    full.reset();
    EXPECT_EQ(host.errors(), std::vector<std::string>{"M82 #\r\nM197 " + gsb + "\r\nM29 #"});
    expectEarlierPair();
    expectNoFileSaidMade();
    EXPECT_TRUE(host.successes().empty());
    const std::string proto = protocol();
    EXPECT_NE(proto.find("M82 #\r\nM197 " + gsb + "\r\nM29 #\r\n\r\n"), std::string::npos);
    EXPECT_EQ(proto.find("M101"), std::string::npos);
    EXPECT_EQ(host.captions["BUTBERECHNEN"], "M80 #");
}

// An earlier pair its owner may write but not read (made write-only, 0200)
// is replaced as any other: the binary grid is made from the new ASCII
// grid while it is written, and both new files keep the earlier ones'
// bits. (Run under an ordinary account: root reads every file.)
TEST_F(GridPairTest, AnEarlierPairItsOwnerCannotReadIsReplaced)
{
    const lsxtest::UnprivilegedAccount account = lsxtest::unprivilegedAccount();
    if (!account.available)
        GTEST_SKIP() << account.why;
    for (const std::string& path : {tmp.str(), ntv2, gsb})
        ASSERT_EQ(::chown(path.c_str(), account.uid, account.gid), 0) << path;
    ASSERT_EQ(::chmod(ntv2.c_str(), 0200), 0);
    ASSERT_EQ(::chmod(gsb.c_str(), 0200), 0);
    const std::string said = lsxtest::runUnprivileged(account, [&] {
        // The forked child has none of the process's kept workers: the run
        // computes on its own thread.
        engine.computeThreads = 1;
        engine.NTV2BERECHNEN();
        std::string errors;
        for (const std::string& e : host.errors())
            errors += e + "|";
        for (const std::string& m : host.successes())
            errors += m + "|";
        return errors;
    });
    // No error; the grid said written (the binary grid is said made in a
    // hint).
    EXPECT_EQ(said, "M28 " + ntv2 + "|");
    EXPECT_FALSE(fileText() == kEarlierAscii);
    EXPECT_EQ(fileText().rfind("NUM_OREC", 0), 0u);
    EXPECT_FALSE(readBytes(gsb) == kEarlierBinary);
    for (const std::string& path : {ntv2, gsb}) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0200u) << path;
    }
}

// A cancel while the binary grid is made ends the run with the cancel
// message; the earlier pair stays and nothing says a file was made. The
// click comes in while the hint that the binary grid is made waits for the
// popups, or while the binary grid is made (taken by the pump before the
// files take their names). Until then the window offers the cancel.
TEST_F(GridPairTest, ACancelBeforeThePairTakesItsNamesIsHonoured)
{
    host.checks["CHECKPRUEFEGSB"] = true;
    for (const bool inPump : {false, true}) {
        SCOPED_TRACE(inPump ? "in the pump after hint 81" : "at hint 81");
        host.messages.clear();
        host.onPump = nullptr;
        std::filesystem::remove(tmp.file("protocol_lsx.log"));
        bool offered = false;
        const auto click = [&] {
            offered = host.enabled("BUTBERECHNEN") && host.caption("BUTBERECHNEN") == "M76 #";
            engine.lAbbruch = true;
        };
        host.onMessage = [&](const FakeHost::Message& m) {
            if (m.text.rfind("M81 ", 0) != 0)
                return;
            if (!inPump)
                click();
            else
                host.onPump = [&](long) {
                    host.onPump = nullptr;
                    click();
                };
        };
        host.sounds.clear();
        engine.NTV2BERECHNEN();
        EXPECT_TRUE(offered);
        EXPECT_EQ(host.errors(), std::vector<std::string>{"M78 #"});
        expectEarlierPair();
        expectNoFileSaidMade();
        EXPECT_TRUE(host.successes().empty());
        // The entry ends as that of every failed or cancelled run.
        const std::string proto = protocol();
        EXPECT_TRUE(proto.ends_with("M78 #\r\nM29 #\r\n\r\n")) << proto;
        EXPECT_EQ(host.sounds, std::vector<std::string>{"SystemHand"});
        EXPECT_EQ(proto.find("M101"), std::string::npos);
        EXPECT_FALSE(engine.lBeschaeftigt);
    }
}

// Once the files have their names the window no longer offers a cancel:
// the button is off with its normal caption (the quality check, or the
// success message without a binary grid, may wait for the popups). The new
// files stay.
TEST_F(GridPairTest, NoCancelIsOfferedOnceTheFilesHaveTheirNames)
{
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "with the binary grid" : "ASCII only");
        host.checks["CHECKERZEUGEGSB"] = host.checks["CHECKPRUEFEGSB"] = binary;
        host.enables["BUTBERECHNEN"] = true;
        const std::vector<std::string> after =
            binary ? std::vector<std::string>{"M28 ", "M83 ", "M86 "}
                   : std::vector<std::string>{"M28 "};
        std::vector<std::string> offered;
        std::size_t seen = 0;
        host.onMessage = [&](const FakeHost::Message& m) {
            for (const std::string& a : after)
                if (m.text.rfind(a, 0) == 0) {
                    ++seen;
                    if (host.enabled("BUTBERECHNEN") || host.caption("BUTBERECHNEN") != "M80 #")
                        offered.push_back(a);
                }
        };
        engine.NTV2BERECHNEN();
        EXPECT_EQ(offered, std::vector<std::string>{});
        EXPECT_GE(seen, after.size());
        EXPECT_TRUE(host.errors().empty());
        EXPECT_EQ(nodeRecordTexts(fileText()).size(), 61u * 61u);
        EXPECT_EQ(readBytes(gsb) != kEarlierBinary, binary);
    }
}

// A run killed at any moment leaves the earlier pair or the new one, never
// one of each: a child process runs the grid and is killed with SIGKILL,
// in half of the rounds at a random moment of the whole run, in the other
// half at a random moment after the ASCII file is complete.
TEST_F(GridPairTest, AKilledRunLeavesOneWholePair)
{
    subgrid(50.0, 51.0, 8.0, 9.0, 24.0, 24.0); // 151 x 151 nodes
    // The worker threads of the process are not in a forked child: the run
    // computes on its own thread.
    engine.computeThreads = 1;
    // The new pair, and the times of a whole run and of its binary part.
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now(), ascii;
    host.onMessage = [&](const FakeHost::Message& m) {
        if (m.text.rfind("M81 ", 0) == 0)
            ascii = Clock::now();
    };
    engine.NTV2BERECHNEN();
    const auto whole = Clock::now() - start, binaryPart = Clock::now() - ascii;
    const std::string newAscii = fileText(), newBinary = readBytes(gsb);
    ASSERT_EQ(nodeRecordTexts(newAscii).size(), 151u * 151u);
    ASSERT_GT(newBinary.size(), 151u * 151u * 16u);

    std::mt19937 random(20261213);
    int earlier = 0, renewed = 0;
    for (int round = 0; round < 40; ++round) {
        writeBytes(ntv2, kEarlierAscii);
        writeBytes(gsb, kEarlierBinary);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const bool late = round % 2 == 1;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            host.onMessage = [&](const FakeHost::Message& m) {
                if (m.text.rfind("M81 ", 0) == 0 && ::write(ready[1], "!", 1) != 1)
                    ::_exit(2);
            };
            engine.NTV2BERECHNEN();
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        if (late) {
            ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        }
        ::close(ready[0]);
        const auto span = late ? binaryPart * 2 : whole * 3 / 2;
        std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(
            span * std::uniform_real_distribution<double>(0.0, 1.0)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        const std::string a = fileText(), b = readBytes(gsb);
        if (a == kEarlierAscii && b == kEarlierBinary) {
            ++earlier;
            continue;
        }
        // The binary grid takes its name first and the ASCII file right
        // after it: a kill between those two renames (a few microseconds of
        // a run of a fraction of a second) is the one moment that leaves the new
        // binary grid beside the earlier ASCII file.
        if (a == kEarlierAscii && b == newBinary)
            continue;
        EXPECT_TRUE(a == newAscii) << "round " << round;
        EXPECT_TRUE(b == newBinary) << "round " << round;
        ++renewed;
    }
    RecordProperty("earlier", earlier);
    RecordProperty("renewed", renewed);
}

// ---- the node loop's event pump, served by time ---------------------------

// A run with the product's throttled pump, on a clock that moves a
// millisecond whenever it is read: the loop pumps at its first node and
// then once per interval, far less often than once per node; the file is
// the one a run that pumps after every node writes, and a cancel taken in
// one of the loop's pumps stops the run at that node.
//
// Every pump counted here must be the node loop's: the run computes on its
// own thread, whose pipeline never waits for another (a wait for a slow
// worker pumps too, whenever the machine lets it get slow).
TEST_F(GridRunTest, ThrottledPumpServesTheLoopByTimeAndCancelsAtOnce)
{
    engine.computeThreads = 1;
    subgrid(50.0, 51.0, 8.0, 9.0, 60.0, 60.0);
    ASSERT_EQ(engine.grid.GS_COUNT, 61 * 61);
    long loopPumps = 0;
    host.onPump = [&](long) { loopPumps += host.statusTimerStarts > 0 ? 1 : 0; };
    engine.NTV2BERECHNEN();
    ASSERT_EQ(host.errors(), std::vector<std::string>{});
    const std::string everyNode = fileText();
    EXPECT_EQ(loopPumps, engine.grid.GS_COUNT);

    using namespace std::chrono;
    engine.nodePumpInterval = CalcEngine::kNodePumpInterval;
    steady_clock::time_point t{};
    std::vector<steady_clock::time_point> pumpTimes;
    engine.nodePumpClock = [&] { return t += 1ms; };
    host.onPump = [&](long) {
        if (host.statusTimerStarts > 0)
            pumpTimes.push_back(t);
    };
    std::filesystem::remove(ntv2);
    host.statusTimerStarts = 0;
    engine.NTV2BERECHNEN();
    ASSERT_EQ(host.errors(), std::vector<std::string>{});
    EXPECT_TRUE(fileText() == everyNode);
    ASSERT_GT(pumpTimes.size(), 1u);
    EXPECT_LT(pumpTimes.size() * 5, static_cast<std::size_t>(engine.grid.GS_COUNT));
    EXPECT_EQ(pumpTimes[0], steady_clock::time_point{} + 1ms); // the first node's
    for (std::size_t k = 1; k < pumpTimes.size(); ++k) {
        EXPECT_GE(pumpTimes[k] - pumpTimes[k - 1], engine.nodePumpInterval) << k;
        EXPECT_LE(pumpTimes[k] - pumpTimes[k - 1], 2 * engine.nodePumpInterval) << k;
    }

    // The cancel in the loop's third pump: the nodes passed are those up to
    // it (the one clock read per node moves the clock 1 ms, so the pumps
    // come at nodes 1, 11 and 21).
    host.messages.clear();
    host.statusTimerStarts = 0;
    t = {};
    long pumps = 0;
    host.onPump = [&](long) {
        if (host.statusTimerStarts > 0 && ++pumps == 3)
            engine.lAbbruch = true;
    };
    engine.NTV2BERECHNEN();
    EXPECT_EQ(host.errors(), std::vector<std::string>{"M78 #"});
    EXPECT_TRUE(fileText() == everyNode); // the earlier file stays
    const auto hints = host.hints();
    EXPECT_NE(std::find_if(hints.begin(), hints.end(),
                           [](const std::string& h) { return h.rfind("M144 21 ", 0) == 0; }),
              hints.end())
        << ::testing::PrintToString(hints);
}

// A full disk while the nodes are written: the run stops at the first write
// that fails (long before the last node), says which file could not be
// written, claims no success, and the earlier grid files stay as they were.
TEST_F(GridTest, AFullDiskStopsTheRunAndKeepsTheEarlierFiles)
{
    model("RADIOHELM");
    usePoints(gridPoints(), gridPoints());
    subgrid(50.0, 51.0, 8.0, 9.0, 12.0, 12.0); // 301 x 301 nodes, about 3.8 MB
    host.checks["CHECKERZEUGEGSB"] = true;
    const std::string gsb = tmp.file("grid.gsb");
    writeBytes(gsb, "earlier binary grid");
    writeBytes(ntv2, "earlier ASCII grid");
    long pumps = 0;
    host.onPump = [&pumps](long call) { pumps = call; };
    {
        lsxtest::FileSizeLimit full(200000);
        ASSERT_TRUE(full.active());
        engine.NTV2BERECHNEN();
    }
    EXPECT_EQ(engine.grid.GS_COUNT, 301 * 301);
    EXPECT_LT(pumps, engine.grid.GS_COUNT / 2);
    EXPECT_EQ(host.errors(), std::vector<std::string>{"M197 " + ntv2});
    EXPECT_TRUE(host.successes().empty());
    EXPECT_EQ(fileText(), "earlier ASCII grid");
    EXPECT_EQ(readBytes(gsb), "earlier binary grid");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.str()), {}), 3);
    EXPECT_NE(protocol().find("M29 #"), std::string::npos);
    // The summary of the nodes stays in the protocol; as a note after the
    // error it would read as if the grid had been made.
    EXPECT_NE(protocol().find("M144 "), std::string::npos);
    EXPECT_EQ(summaryHint(host), "");
}

// A folder the file cannot be written to is said before any point is read.
TEST_F(GridRunTest, AnUnwritableFolderIsSaidBeforeThePointsAreRead)
{
    writeBytes(tmp.file("plain"), "a file, not a folder");
    ntv2 = tmp.file("plain/grid.gsa");
    host.files.ntv2 = ntv2;
    host.texts["DATEINAMEN"] = ntv2;
    engine.lAnalyseGueltig = false; // the points would be read from the files
    host.files.source = tmp.file("missing-source.txt");
    host.files.target = tmp.file("missing-target.txt");
    engine.NTV2BERECHNEN();
    EXPECT_EQ(host.errors(), std::vector<std::string>{"M197 " + ntv2});
}

// With 20 to 39 nodes every node is sampled; a status tick shows the
// progress hint once and is cleared.
// In a shared sticky folder (such as /tmp) another user plants a link
// under the binary grid's name, pointing at a file of the user. A run that
// writes the ASCII grid there does not follow the link: the user's file and
// the link stay byte for byte, no grid takes its name, and the failure
// names the binary grid and says what holds its name.
TEST_F(GridPairTest, ABinaryGridLinkAnotherUserPlantedIsNotFollowed)
{
    const lsxtest::UnprivilegedAccount account = lsxtest::unprivilegedAccount();
    if (const std::string why = lsxtest::whyNoOtherAccount(account); !why.empty())
        GTEST_SKIP() << why;
    engine.aTexte[197] = "M197 #: #";
    engine.aTexte[95] = "M95";
    const std::string shared = tmp.file("shared");
    ASSERT_TRUE(lsxtest::makeSharedFolder(shared));
    const std::string victim = tmp.file("victim");
    writeBytes(victim, kEarlierBinary);
    const std::string planted = shared + "/x.gsb";
    ASSERT_EQ(lsxtest::plantLink(account, victim, planted), "");
    ntv2 = host.files.ntv2 = host.texts["DATEINAMEN"] = shared + "/x.gsa";
    engine.NTV2BERECHNEN();
    EXPECT_TRUE(readBytes(victim) == kEarlierBinary);
    EXPECT_EQ(std::filesystem::read_symlink(planted), victim);
    EXPECT_FALSE(std::filesystem::exists(ntv2));
    const std::string said = "M197 " + planted + ": M95 (Permission denied)";
    const auto errors = host.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(said), std::string::npos) << errors[0];
    EXPECT_NE(protocol().find(said), std::string::npos);
}

TEST_F(GridRunTest, SamplesEveryNodeOfASmallGridAndShowsProgressOnTheTick)
{
    subgrid(50.0, 51.0, 8.0, 9.0, 900.0, 900.0);
    ASSERT_EQ(engine.grid.GS_COUNT, 25);
    // The node loop starts the status timer and then pumps once per node
    // on one thread (a grid this small is not shared out): its third pump
    // is the third node's.
    long running = 0;
    host.onPump = [&](long) {
        if (host.statusTimerStarts > 0 && ++running == 3)
            engine.lStatusTakt = true;
    };
    engine.NTV2BERECHNEN();
    const std::string proto = protocol();
    for (int k = 1; k <= 25; ++k)
        EXPECT_NE(proto.find("M75 # " + std::to_string(k) + ": "), std::string::npos) << k;
    EXPECT_NE(proto.find("M26 #\r\nM115 #\r\nM75 # 1: "), std::string::npos);
    int progress = 0;
    for (const auto& m : host.messages)
        if (m.text == "M72 3") { // the fake text has one "#"
            EXPECT_EQ(m.sound, "");
            ++progress;
        }
    EXPECT_EQ(progress, 1);
    EXPECT_FALSE(engine.lStatusTakt);
    EXPECT_EQ(host.statusTimerStarts, 1);
    // The inputs, limits and mesh-count blocks precede the header copies.
    EXPECT_NE(
        proto.find("M59 #\r\nS_LAT    [M136 #] 50.0000000000\r\nN_LAT    [M136 #] 51.0000000000\r\n"
                   "W_LONG   [M136 #] 8.0000000000\r\nE_LONG   [M136 #] 9.0000000000\r\n"
                   "LAT_INC  [M146 #] 900.0000000000\r\nLONG_INC [M146 #] 900.0000000000\r\n"),
        std::string::npos)
        << proto;
    EXPECT_NE(
        proto.find("M64 #\r\nGS_COUNT 25 (M61 #)\r\nMashLat  4 (M62 #)\r\nMashLon  4 (M63 #)\r\n"),
        std::string::npos);
    EXPECT_NE(proto.find("M23 #\r\nNUM_OREC 11\r\n"), std::string::npos);
}

// A selected point that cannot be made geocentric (a longitude beyond 180)
// ends the node loop with message 25 naming its place in the selection.
TEST_F(GridTest, PointThatCannotBeMadeGeocentricEndsTheLoop)
{
    std::vector<TestPoint> q = {{179.9, 50.0, 0.0},  {179.95, 50.1, 0.0}, {180.1, 50.05, 0.0},
                                {179.85, 49.9, 0.0}, {179.8, 50.1, 0.0},  {179.9, 50.2, 0.0}};
    model("RADIOHELM");
    usePoints(q, q);
    subgrid(50.0, 51.0, 179.0, 180.0, 1800.0, 1800.0);
    host.messages.clear(); // the all-points estimate of the set-up fails alike
    engine.NTV2BERECHNEN();
    EXPECT_EQ(host.errors(), std::vector<std::string>{"M25 3"});
    const std::string d = fileText();
    EXPECT_TRUE(nodeRecordTexts(d).empty());
    EXPECT_EQ(d.find("END"), std::string::npos);
    EXPECT_NE(protocol().find("M27 #\r\nM25 3\r\n"), std::string::npos);
}

// The check of the binary grid needs a binary grid made by the same run.
TEST_F(GridRunTest, QualityCheckOnlyAfterABinaryGridOfThisRun)
{
    host.checks["CHECKPRUEFEGSB"] = true;
    engine.NTV2BERECHNEN();
    EXPECT_EQ(protocol().find("M101"), std::string::npos);

    // A folder in the binary grid's place: the binary grid fails, the
    // earlier ASCII file stays (no success is said for it) and nothing is
    // checked.
    const std::string earlierAscii = fileText();
    std::filesystem::create_directory(tmp.file("grid.gsb"));
    host.checks["CHECKERZEUGEGSB"] = true;
    host.messages.clear();
    engine.NTV2BERECHNEN();
    ASSERT_EQ(host.errors().size(), 1u);
    EXPECT_EQ(host.errors()[0].rfind("M82 #\r\n", 0), 0u);
    EXPECT_EQ(host.successes().size(), 0u);
    EXPECT_TRUE(fileText() == earlierAscii);
    EXPECT_EQ(protocol().find("M101"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(tmp.file("grid.gsb")));

    // With the binary grid made, the check runs and finds every point.
    std::filesystem::remove(tmp.file("grid.gsb"));
    engine.NTV2BERECHNEN();
    const std::string p = protocol();
    EXPECT_NE(p.find("M101 #\r\n"), std::string::npos);
    EXPECT_NE(p.find("M102 9\r\nM103 9\r\nM104 0\r\n"), std::string::npos) << p;
}

TEST_F(GridRunTest, DeclinedOverwriteChangesNothing)
{
    writeBytes(ntv2, "keep me");
    host.answers = {false};
    engine.NTV2BERECHNEN();
    EXPECT_EQ(host.questions, std::vector<std::string>{"M90 #"});
    EXPECT_EQ(readBytes(ntv2), "keep me");
    EXPECT_EQ(host.errors(), std::vector<std::string>{"M78 #"});
    EXPECT_EQ(host.controlsOff, 0);
    EXPECT_FALSE(std::filesystem::exists(tmp.file("protocol_lsx.log")));
}

// The form may show the chosen file by its name alone, blanks around it.
TEST_F(GridRunTest, NameShownWithoutItsFolderIsTheChosenFile)
{
    host.texts["DATEINAMEN"] = " grid.gsa ";
    engine.NTV2BERECHNEN();
    EXPECT_TRUE(host.errors().empty());
    EXPECT_EQ(host.successes().size(), 1u);
    EXPECT_EQ(nodeRecordTexts(fileText()).size(), 9u);
}

// Each refusal reports one error, writes no file and ends the protocol
// entry with the warnings and message 29.
struct Refusal {
    const char* refusal;
    const char* error;
};

class GridRefusalTest : public GridRunTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(GridRefusalTest, RefusesTheRunBeforeAnyFileIsWritten)
{
    const std::string refusal = GetParam().refusal;
    std::string target = ntv2;
    if (refusal == "no_file_name") {
        host.texts["DATEINAMEN"] = "  ";
    } else if (refusal == "file_name_of_line_ends") {
        host.texts["DATEINAMEN"] = " \r\n\t";
    } else if (refusal == "mesh_count_empty") {
        host.texts["MASHLAT"] = "";
        engine.lBreiteGueltig = false; // only the first failing check reports
    } else if (refusal == "axes_invalid") {
        engine.lLaengeGueltig = false;
    } else if (refusal == "no_model") {
        host.checks["RADIOHELM"] = false;
    } else if (refusal == "two_models") {
        host.checks["RADIOZWANG"] = true;
    } else if (refusal == "binary_name") {
        // The binary form of a ".gsb" name is the file itself.
        target = host.files.ntv2 = host.texts["DATEINAMEN"] = tmp.file("grid.gsb");
    } else if (refusal == "stale_choice") {
        // The name shown belongs to another file than the one chosen.
        target = host.files.ntv2 = tmp.file("other.gsa");
    } else if (refusal == "point_file") {
        // The output would replace a point file.
        host.files.source = ntv2;
    } else if (refusal == "point_file_by_another_name") {
        // Neither on disk yet and named otherwise, but one file: refused as
        // the window refuses such a point file.
        host.files.source = tmp.file("nowhere/../grid.gsa");
    } else if (refusal == "binary_is_point_file") {
        // The binary form of the output would replace a point file.
        host.checks["CHECKERZEUGEGSB"] = true;
        host.files.target = tmp.file("grid.gsb");
    } else if (refusal == "increment_zero") {
        engine.grid.LAT_INC = 1e-11;
    } else if (refusal == "too_many_nodes") {
        engine.grid.MashLat = engine.grid.MashLon = 5000;
        engine.grid.GS_COUNT = 5001 * 5001;
    } else if (refusal == "counts_disagree") {
        engine.grid.GS_COUNT = 10;
    } else if (refusal == "grid_name_line_end") {
        // A line end would break the header record (and the converter
        // would refuse the file).
        host.texts["GITTERNAME"] = "G\r\nEND";
    } else if (refusal == "beyond_the_pole") {
        engine.grid.N_LAT = 90.5;
    } else if (refusal == "up_to_the_pole") {
        // The pole row would have no longitude shift.
        engine.grid.N_LAT = 90.0;
    } else if (refusal == "beyond_the_antimeridian") {
        // The geodesy layer computes no node there.
        engine.grid.E_LON = 180.5;
    } else if (refusal == "mesh_width_emptied") {
        // The edit keeps the grid silently; the run names the field.
        host.captions["TEXT24"] = "Mesh width in longitude (LON_INC)";
        host.texts["LON_INC"] = "";
        engine.NTV2LONCALC("LON_INC");
    } else if (refusal == "limit_emptied") {
        host.texts["N_LAT"] = " ";
        engine.NTV2LATCALC("N_LAT");
    } else if (refusal == "refused_value_left") {
        // Not even two meshes: refused by the edit, whose message is not
        // the run's.
        host.captions["TEXT23"] = "Mesh width in latitude (LAT_INC)";
        host.texts["LAT_INC"] = "1800.001";
        engine.NTV2LATCALC("LAT_INC");
        host.messages.clear();
    } else if (refusal == "text_never_refitted") {
        // A text the edit did not see (typed while the window was hidden).
        host.texts["W_LON"] = "7.5";
    } else if (refusal == "system_name_control") {
        host.texts["SYSTEMZ"] = std::string("ETRS\0", 5);
    } else if (refusal.rfind("loaded_", 0) == 0) {
        // A configuration loaded: its fields replace the grid and are refit
        // from their low limits; the axis the refit refuses gets no mesh
        // count, and the run says what the refit said.
        if (refusal == "loaded_width_refused")
            host.texts["LON_INC"] = "0";
        else if (refusal == "loaded_limits_reversed")
            host.texts["N_LAT"] = "49.0000000000";
        else if (refusal == "loaded_limits_beyond_the_poles") {
            // 648 meshes, 0.2 degrees more than the limits hold.
            host.texts["S_LAT"] = "-89.9000000000";
            host.texts["N_LAT"] = "89.9000000000";
            host.texts["LAT_INC"] = "1000";
        }
        host.texts["MASHLAT"] = host.texts["MASHLON"] = "";
        engine.grid = GridDefinition{};
        engine.lBreiteGueltig = engine.lLaengeGueltig = false;
        engine.NTV2LATCALC("S_LAT");
        engine.NTV2LONCALC("W_LON");
        EXPECT_EQ(host.errors(), std::vector<std::string>{GetParam().error}) << "by the refit";
        host.messages.clear();
    }
    engine.NTV2BERECHNEN();
    EXPECT_EQ(host.errors(), std::vector<std::string>{GetParam().error});
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(ntv2));
    const std::string proto = protocol();
    EXPECT_NE(proto.find(std::string("M27 #\r\n") + GetParam().error + "\r\n"), std::string::npos)
        << proto;
    EXPECT_NE(proto.find("M29 #\r\n"), std::string::npos);
    EXPECT_EQ(proto.find("M91"), std::string::npos); // no inputs block
    EXPECT_FALSE(engine.lBeschaeftigt);
    EXPECT_EQ(host.controlsOn, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridRefusalTest,
    ::testing::Values(
        Refusal{"no_file_name", "M6 #"}, Refusal{"file_name_of_line_ends", "M6 #"},
        Refusal{"mesh_count_empty", "M65 #"}, Refusal{"axes_invalid", "M68 #"},
        Refusal{"no_model", "M193 #"}, Refusal{"two_models", "M193 #"},
        Refusal{"binary_name", "M190 #"}, Refusal{"stale_choice", "M195 #"},
        Refusal{"point_file", "M196 #"}, Refusal{"point_file_by_another_name", "M196 #"},
        Refusal{"binary_is_point_file", "M196 #"}, Refusal{"increment_zero", "M192 #"},
        Refusal{"too_many_nodes", "M191 9999999"}, Refusal{"counts_disagree", "M68 #"},
        Refusal{"grid_name_line_end", "M200 #"}, Refusal{"system_name_control", "M200 #"},
        Refusal{"beyond_the_pole", "M66 #"}, Refusal{"up_to_the_pole", "M66 #"},
        Refusal{"beyond_the_antimeridian", "M66 #"},
        Refusal{"mesh_width_emptied", "M135 #\r\nMesh width in longitude (LON_INC)"},
        Refusal{"limit_emptied", "M135 #\r\nN_LAT"},
        Refusal{"refused_value_left", "M68 #\r\nMesh width in latitude (LAT_INC)"},
        Refusal{"text_never_refitted", "M68 #\r\nW_LON"}, Refusal{"loaded_width_refused", "M67 #"},
        Refusal{"loaded_limits_reversed", "M66 #"},
        Refusal{"loaded_limits_beyond_the_poles", "M66 #\r\nS_LAT: -90.1000000000"}),
    [](const auto& info) { return std::string(info.param.refusal); });

// A protocol that cannot be written: the run still runs, and says once
// which file it could not write.
TEST_F(GridRunTest, AnUnwritableProtocolIsSaidOnce)
{
    writeBytes(tmp.file("plain"), "a file, not a folder");
    host.files.protocolFolder = tmp.file("plain") + "/";
    engine.NTV2BERECHNEN();
    EXPECT_EQ(host.errors(), std::vector<std::string>{});
    EXPECT_EQ(host.successes(), std::vector<std::string>{"M28 " + ntv2});
    const auto hints = host.hints();
    EXPECT_EQ(
        std::count(hints.begin(), hints.end(), "M197 " + tmp.file("plain") + "/protocol_lsx.log"),
        1);
    // The next task says it again.
    host.messages.clear();
    engine.NTV2BERECHNEN();
    const auto again = host.hints();
    EXPECT_EQ(
        std::count(again.begin(), again.end(), "M197 " + tmp.file("plain") + "/protocol_lsx.log"),
        1);
}

// An analysis under the validity-area model estimated no all-points
// parameters; a grid-wide run on that cache estimates them from the cached
// points instead of using zeros.
TEST_F(GridTest, CacheWithoutParametersIsCompletedForTheGridWideModel)
{
    std::vector<TestPoint> q, z;
    for (int k = 0; k < 12; ++k) {
        const double l = 7.0 + 0.1 * (k % 4), b = 49.0 + 0.1 * (k / 4);
        q.push_back({l, b, 0.0});
        z.push_back({l - 0.001, b + 0.0005, 0.0});
    }
    model("RADIOPOLY");
    usePoints(q, z);
    engine.aHelmert = {}; // what the validity-area analysis leaves
    model("RADIOHELM");   // loaded settings switch the model, the cache stays valid
    subgrid(49.0, 50.0, 7.0, 8.0, 900.0, 900.0);
    engine.NTV2BERECHNEN();
    EXPECT_EQ(host.errors(), std::vector<std::string>{});
    EXPECT_EQ(engine.analysisModel, 1);
    EXPECT_NE(engine.aHelmert[0], 0.0);
    // The north-western corner is far from every point: it takes the
    // all-points shift, about +1.8" north and +3.6" west (zero without
    // parameters).
    const auto recordLines = nodeRecordTexts(fileText());
    ASSERT_EQ(recordLines.size(), 25u);
    EXPECT_NEAR(field(recordLines[24], 0), 1.8, 0.05);
    EXPECT_NEAR(field(recordLines[24], 1), 3.6, 0.05);
}

// The validity-area model needs the all-points parameters too: they carry a
// nearest point's shift to its node. An analysis under this model estimated
// none; the run estimates them from the cached points as the other models
// do, and a failed estimate stops the run as it does there.
class ValidityAreaParametersTest : public GridTest {
protected:
    // Eight points on Bessel 1841 (height 0) and their targets on GRS 80
    // by the fixtures' Helmert transformation, scaled about the geocentre
    // by ppm on top; the cache as a validity-area analysis leaves it.
    void fillCache(double ppm)
    {
        std::vector<TestPoint> source;
        for (int k = 0; k < 8; ++k)
            source.push_back(
                {8.02 + 0.23 * (k % 4) + 0.01 * k, 50.03 + 0.31 * (k / 4) + 0.02 * k, 0.0});
        const auto target = enginetest::cct(kBesselToGrs80, source);
        ASSERT_EQ(target.size(), source.size()) << "cct is needed";
        KOORDBLOCK scaled = block({target.begin(), target.end()});
        uint32_t failing = 0;
        ASSERT_TRUE(BLH2KAT(scaled.data(), scaled.data(), kGrs80, 8, failing));
        for (std::size_t k = 1; k <= 24; ++k)
            scaled.at(k) *= 1.0 + ppm * 1e-6;
        ASSERT_TRUE(KAT2BLH(scaled.data(), scaled.data(), kGrs80, 8, failing));
        model("RADIOPOLY");
        usePoints(source, {target.begin(), target.end()}, kBessel, kGrs80);
        engine.pKoordZiel = scaled;
        engine.aHelmert = {};
        host.messages.clear();
        subgrid(50.0, 51.0, 8.0, 9.0, 900.0, 900.0);
        nodes.clear();
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j)
                nodes.push_back({9.0 - j * 0.25, 50.0 + i * 0.25, 0.0});
    }
    std::vector<TestPoint> nodes;
};

TEST_F(ValidityAreaParametersTest, RunEstimatesThemAndCarriesNearestPointsExactly)
{
    ASSERT_NO_FATAL_FAILURE(fillCache(0.0));
    host.checks["CHECKQUALITAET"] = true;
    engine.NTV2BERECHNEN();
    ASSERT_EQ(host.errors(), std::vector<std::string>{});
    EXPECT_NEAR(engine.aHelmert[0], 598.1, 1e-3);
    const auto records = nodeRecordTexts(fileText());
    ASSERT_EQ(records.size(), 25u);
    const auto proj = enginetest::cct(kBesselToGrs80, nodes);
    ASSERT_EQ(proj.size(), nodes.size());
    int withinHalfMesh = 0; // nodes from points within half a mesh
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (field(records[k], 2) == -99.0)
            continue;
        withinHalfMesh += field(records[k], 2) == 0.75 || field(records[k], 2) == 1.0;
        EXPECT_NEAR(field(records[k], 0), (proj[k][1] - nodes[k][1]) * 3600.0, 2e-6) << k;
        EXPECT_NEAR(field(records[k], 1), (nodes[k][0] - proj[k][0]) * 3600.0, 2e-6) << k;
    }
    EXPECT_GT(withinHalfMesh, 3);
}

TEST_F(ValidityAreaParametersTest, FailedEstimateStopsTheRun)
{
    // A scale of 1000.5 ppm is beyond what the estimate accepts.
    ASSERT_NO_FATAL_FAILURE(fillCache(1000.5));
    engine.NTV2BERECHNEN();
    EXPECT_EQ(host.errors(), std::vector<std::string>{"M87 #"});
    EXPECT_NE(protocol().find("M29 #"), std::string::npos);
    EXPECT_TRUE(nodeRecordTexts(fileText()).empty());
}

} // namespace
