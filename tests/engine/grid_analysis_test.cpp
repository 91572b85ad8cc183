// The grid analysis (NTV2ANALYSIEREN, BUTANALYSIEREN) on point files, and
// the refitting of one axis after an edit (NTV2LATCALC, NTV2LONCALC).
#include "tests/common/pipe_watchdog.h"
#include "tests/engine/gridtest.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>

using namespace gridtest;

namespace {

class GridAnalysisTest : public GridTest {
protected:
    GridAnalysisTest()
    {
        pointFiles(tmp.file("quelle.txt"), tmp.file("ziel.txt"), kGrs80, kGrs80);
        engine.lAnalyseGueltig = false;
        engine.lBreiteGueltig = engine.lLaengeGueltig = false;
        // The messages that name a point: its name, its line, its file.
        for (const int m : {186, 187})
            engine.aTexte[static_cast<std::size_t>(m)] = "M" + std::to_string(m) + " # # #";
    }

    // Writes both point files (format 3: longitude, latitude, height); the
    // target points lie 1" north of the source points.
    void writePointFiles(const std::vector<TestPoint>& p)
    {
        std::ostringstream q, z;
        q.imbue(std::locale::classic());
        z.imbue(std::locale::classic());
        q.precision(12);
        z.precision(12);
        for (const TestPoint& x : p) {
            q << x[0] << ' ' << x[1] << ' ' << x[2] << '\n';
            z << x[0] << ' ' << x[1] + 1.0 / 3600.0 << ' ' << x[2] << '\n';
        }
        enginetest::writeBytes(host.files.source, q.str());
        enginetest::writeBytes(host.files.target, z.str());
    }

    // n points spread between the given extremes (the first two carry them).
    static std::vector<TestPoint> spread(int n, double s, double nn, double w, double e)
    {
        std::vector<TestPoint> p = {{w, s, 0.0}, {e, nn, 0.0}};
        for (int k = 2; k < n; ++k)
            p.push_back({w + (e - w) * ((k * 37) % 101) / 101.0,
                         s + (nn - s) * ((k * 59) % 103) / 103.0, 0.0});
        return p;
    }

    std::string field(const char* name) { return host.texts[name]; }
};

// 100 points spanning 50.1234567..51.7654321 N and 6.5..9.2512345 E.
TEST_F(GridAnalysisTest, ProposesTheGridOfTheWorkedExample)
{
    writePointFiles(spread(100, 50.1234567, 51.7654321, 6.5, 9.2512345));
    engine.BUTANALYSIEREN();
    EXPECT_EQ(host.errors(), std::vector<std::string>{});
    EXPECT_EQ(field("S_LAT"), "49.9592591667");
    EXPECT_EQ(field("N_LAT"), "51.9296291667");
    EXPECT_EQ(field("W_LON"), "6.2248766667");
    EXPECT_EQ(field("E_LON"), "9.5263566667");
    EXPECT_EQ(field("LAT_INC"), "591.1110000000");
    EXPECT_EQ(field("LON_INC"), "990.4440000000");
    EXPECT_EQ(field("MASHLAT"), "12");
    EXPECT_EQ(field("MASHLON"), "12");
    EXPECT_EQ(field("POINTCOUNT"), "169");
    EXPECT_EQ(engine.grid.MashLat, 12);
    EXPECT_EQ(engine.grid.GS_COUNT, 169);
    EXPECT_TRUE(engine.lAnalyseGueltig && engine.lBreiteGueltig && engine.lLaengeGueltig);
    EXPECT_EQ(engine.nPunkte, 100u);
    EXPECT_EQ(engine.pKoordQuelle.points(), 100u);
    EXPECT_EQ(engine.analysisModel, 1);
    EXPECT_EQ(host.successes(), std::vector<std::string>{"M58 #\r\n"});
    EXPECT_EQ(host.captions["BUTANALYSIEREN"], "M79 #");
    EXPECT_FALSE(engine.lBeschaeftigt || engine.lAnalyseLaeuft);

    const std::string proto = protocol();
    EXPECT_NE(proto.find("M74 100\r\n"), std::string::npos);
    EXPECT_NE(proto.find("M59 #\r\nS_LAT    [M136 #] 49.9592591667\r\n"), std::string::npos)
        << proto;
    EXPECT_NE(proto.find("LONG_INC [M146 #] 990.4440000000\r\n"), std::string::npos);
    EXPECT_NE(proto.find("GS_COUNT 169 (M61 #)\r\nMashLat  12 (M62 #)\r\nMashLon  12 (M63 #)\r\n"
                         "IdPoint  100 (M84 #)\r\n"),
              std::string::npos);

    // The grid run that follows takes the cached points.
    host.messages.clear();
    engine.NTV2BERECHNEN();
    EXPECT_EQ(host.errors(), std::vector<std::string>{});
    for (const std::string& h : host.hints())
        EXPECT_NE(h.rfind("M137 ", 0), 0u) << "the run read the point files";
    EXPECT_EQ(nodeRecordTexts(fileText()).size(), 169u);
}

// A named pipe given as a point file is refused at once with its name and
// the system's reason: the analysis never waits for a writer (the window
// would stop answering), and it ends as after any failed read.
TEST_F(GridAnalysisTest, APipeAsPointFileEndsTheAnalysisAtOnce)
{
    engine.aTexte[198] = "M198 #: #";
    const std::string pipe = tmp.file("pipe.txt");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const bool source : {true, false}) {
        SCOPED_TRACE(source ? "source" : "target");
        pointFiles(tmp.file("quelle.txt"), tmp.file("ziel.txt"), kGrs80, kGrs80);
        writePointFiles(spread(100, 50.1234567, 51.7654321, 6.5, 9.2512345));
        (source ? host.files.source : host.files.target) = pipe;
        host.messages.clear();
        {
            lsxtest::PipeWatchdog watchdog(pipe);
            engine.BUTANALYSIEREN();
            EXPECT_FALSE(watchdog.fired()) << "the analysis waited on the pipe";
        }
        EXPECT_EQ(host.errors(), std::vector<std::string>{"M198 " + pipe + ": Invalid argument"});
        EXPECT_FALSE(engine.lAnalyseGueltig);
        EXPECT_FALSE(engine.lBeschaeftigt || engine.lAnalyseLaeuft);
        EXPECT_EQ(host.captions["BUTANALYSIEREN"], "M79 #");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

TEST_F(GridAnalysisTest, MeshCountFollowsTheNumberOfPoints)
{
    const struct {
        int pointCount;
        const char* meshes;
        const char* nodes;
    } cases[] = {{5, "4", "25"}, {30, "7", "64"}, {62251, "252", "64009"}};
    for (const auto& f : cases) {
        SCOPED_TRACE(f.pointCount);
        writePointFiles(spread(f.pointCount, 50.0, 51.0, 8.0, 9.0));
        host.texts["MASHLAT"] = host.texts["MASHLON"] = "";
        engine.BUTANALYSIEREN();
        EXPECT_EQ(field("MASHLAT"), f.meshes);
        EXPECT_EQ(field("MASHLON"), f.meshes);
        EXPECT_EQ(field("POINTCOUNT"), f.nodes);
    }
    EXPECT_TRUE(host.questions.empty());
}

TEST_F(GridAnalysisTest, PointsOnOneParallelSpanNoArea)
{
    std::vector<TestPoint> p;
    for (int k = 0; k < 8; ++k)
        p.push_back({8.0 + 0.1 * k, 50.0 + 1e-9 * k, 0.0}); // all round to one 0.001"
    writePointFiles(p);
    host.texts["S_LAT"] = "1";
    engine.BUTANALYSIEREN();
    EXPECT_EQ(host.errors(), std::vector<std::string>{"M21 #"});
    EXPECT_EQ(field("S_LAT"), "");
    EXPECT_EQ(field("MASHLAT"), "");
    EXPECT_EQ(engine.grid.GS_COUNT, 0);
    EXPECT_FALSE(engine.lAnalyseGueltig || engine.lBreiteGueltig || engine.lLaengeGueltig);
    EXPECT_TRUE(engine.pKoordQuelle.isNull());
    EXPECT_EQ(host.sounds, std::vector<std::string>{"SystemHand"});
    const std::string proto = protocol();
    EXPECT_NE(proto.find("M27 #\r\nM21 #\r\n"), std::string::npos);
    EXPECT_NE(proto.find("M29 #\r\n"), std::string::npos);
}

// Points a few centimetres apart: the increments would round to zero.
TEST_F(GridAnalysisTest, IncrementThatRoundsToZeroIsRefused)
{
    std::vector<TestPoint> p;
    for (int k = 0; k < 100; ++k)
        p.push_back({8.0 + 1e-7 * (k % 10), 50.0 + 1e-7 * (k / 10), 0.0});
    writePointFiles(p);
    engine.BUTANALYSIEREN();
    EXPECT_EQ(host.errors(), std::vector<std::string>{"M192 #"});
    EXPECT_FALSE(engine.lBreiteGueltig);
    EXPECT_EQ(engine.grid.LAT_INC, 0.0);
}

// Points within one mesh of the antimeridian or of a pole: the margin that
// would leave the globe is not added (the meshes then end at the points'
// outermost limit), and every model computes the grid the analysis
// proposed. Each node has its computed shift, the 1" northwards of the
// points, or (validity-area model, nodes out of the points' reach) the
// model's own zero shift with accuracy -99, which its summary says.
TEST_F(GridAnalysisTest, PointsAtTheEdgesOfTheGlobeGiveAGridEveryModelComputes)
{
    const struct {
        const char* name;
        double s, n, w, e; // the points' extent
        const char* field; // the limit that stays at the points' extent
        const char* limit; // its text
    } sets[] = {
        {"antimeridian east", 10.0, 11.0, 179.3, 179.99, "E_LON", "179.9900000000"},
        {"antimeridian west", 10.0, 11.0, -179.99, -179.3, "W_LON", "-179.9900000000"},
        {"on the antimeridian", 10.0, 11.0, 179.31, 180.0, "E_LON", "180.0000000000"},
        {"south pole", -89.95, -89.3, 10.0, 11.0, "S_LAT", "-89.9500000000"},
        {"north pole", 89.3, 89.95, 10.0, 11.0, "N_LAT", "89.9500000000"},
    };
    host.checks["CHECKQUALITAET"] = true;
    for (const auto& set : sets)
        for (const char* radio : {"RADIOHELM", "RADIOPOLY", "RADIOZWANG"}) {
            SCOPED_TRACE(std::string(set.name) + " " + radio);
            model(radio);
            writePointFiles(spread(30, set.s, set.n, set.w, set.e));
            host.texts["MASHLAT"] = host.texts["MASHLON"] = "";
            host.messages.clear();
            std::filesystem::remove(ntv2);
            engine.BUTANALYSIEREN();
            ASSERT_EQ(host.errors(), std::vector<std::string>{});
            EXPECT_EQ(field(set.field), set.limit);
            // One mesh of margin on the three other sides: 5 + 1 meshes.
            EXPECT_TRUE(field("MASHLAT") == "6" || field("MASHLON") == "6");
            EXPECT_TRUE(field("MASHLAT") == "7" || field("MASHLON") == "7");

            engine.NTV2BERECHNEN();
            ASSERT_EQ(host.errors(), std::vector<std::string>{});
            const std::vector<std::string> records = nodeRecordTexts(fileText());
            ASSERT_EQ(records.size(), static_cast<std::size_t>(engine.grid.GS_COUNT));
            int outside = 0;
            long fallbacks = 0; // records of the model's fallback: accuracy 0 or -99
            for (std::size_t k = 0; k < records.size(); ++k) {
                SCOPED_TRACE(records[k]);
                const double dphi = std::stod(records[k].substr(0, 10));
                const double dlam = std::stod(records[k].substr(10, 10));
                const double q = std::stod(records[k].substr(20, 10));
                fallbacks += q <= 0.0 ? 1 : 0;
                if (q == -99.0) {
                    ++outside;
                    EXPECT_EQ(std::string(radio), "RADIOPOLY");
                    continue;
                }
                const double phi = engine.grid.latitudeOfRow(
                    static_cast<int32_t>(k / static_cast<std::size_t>(engine.grid.columns())));
                EXPECT_NEAR(dphi, 1.0, 0.01);
                // A longitude shift [arc seconds] scaled to its length on
                // the parallel. A Helmert transformation only nears a shift
                // of 1" northwards; near a pole its extrapolation to the
                // margin is off by some decimetres (0.012").
                EXPECT_NEAR(dlam * std::cos(phi * M_PI / 180.0), 0.0, 0.03);
            }
            // The summary counts exactly those records.
            EXPECT_EQ(summaryFallbacks(host), fallbacks);
            if (outside > 0) {
                EXPECT_NE(summaryHint(host).find(" M98 "), std::string::npos);
            }
        }
}

// Points on a pole leave no grid the run could compute (the pole row has no
// longitude shift): the analysis names the first one and proposes none.
// (Points beyond the antimeridian or a pole never reach it: the
// normalisation refuses them.)
TEST_F(GridAnalysisTest, PointsOnAPoleGiveNoGrid)
{
    writePointFiles(spread(30, -90.0, -89.0, 10.0, 11.0));
    engine.BUTANALYSIEREN();
    EXPECT_EQ(host.errors(), std::vector<std::string>{"M187 1 1 " + host.files.source});
    EXPECT_EQ(field("S_LAT"), "");
    EXPECT_EQ(field("MASHLON"), "");
    EXPECT_EQ(engine.grid.GS_COUNT, 0);
    EXPECT_FALSE(engine.lAnalyseGueltig || engine.lBreiteGueltig || engine.lLaengeGueltig);
}

// A grid cannot cross the 180th meridian. Points that lie within less than
// a half turn across it have no grid: the analysis says so instead of
// proposing one round the globe (the long way, with its meshes over the
// gap). Points spread round the globe, and points up to the meridian on
// one side, get their grid from the westernmost to the easternmost point.
TEST_F(GridAnalysisTest, PointsOnBothSidesOfTheMeridianGiveNoGrid)
{
    const auto alternating = [](int n, double lat, double east, double west) {
        std::vector<TestPoint> p;
        for (int k = 0; k < n; ++k)
            p.push_back({k % 2 == 0 ? east : west, lat + 0.001 * k, 0.0});
        return p;
    };
    const struct {
        const char* name;
        std::vector<TestPoint> points;
        bool across;
    } sets[] = {
        {"0.3 degrees across", alternating(120, -16.5, 179.8, -179.9), true},
        {"150 degrees across", spread(40, 10.0, 11.0, 100.0, 250.0), true}, // see below
        {"on 180 and east of it", alternating(20, 10.0, 179.9, 180.0), false},
        {"on -180 and west of it", alternating(20, 10.0, -179.9, -180.0), false},
        {"round the globe", spread(40, 10.0, 11.0, -170.0, 170.0), false},
        {"two groups a half turn apart", alternating(20, 10.0, 90.0, -90.0), false},
    };
    for (const auto& set : sets) {
        SCOPED_TRACE(set.name);
        std::vector<TestPoint> points = set.points;
        for (TestPoint& x : points) // 100 .. 250 east as -180 .. 180
            if (x[0] > 180.0)
                x[0] -= 360.0;
        writePointFiles(points);
        host.texts["MASHLAT"] = host.texts["MASHLON"] = "";
        host.messages.clear();
        host.sounds.clear();
        const std::size_t before = protocol().size();
        engine.BUTANALYSIEREN();
        if (!set.across) {
            EXPECT_EQ(host.errors(), std::vector<std::string>{});
            double west = 180.0, east = -180.0;
            for (const TestPoint& x : points) {
                west = std::min(west, x[0]);
                east = std::max(east, x[0]);
            }
            EXPECT_LE(engine.grid.W_LON, west);
            EXPECT_GE(engine.grid.E_LON, east);
            continue;
        }
        EXPECT_EQ(host.errors(), std::vector<std::string>{"M185 #"});
        EXPECT_EQ(host.successes(), std::vector<std::string>{});
        for (const char* f : {"S_LAT", "N_LAT", "W_LON", "E_LON", "LAT_INC", "LON_INC",
                              "POINTCOUNT", "MASHLAT", "MASHLON"})
            EXPECT_EQ(field(f), "") << f;
        EXPECT_EQ(engine.grid.GS_COUNT, 0);
        EXPECT_FALSE(engine.lAnalyseGueltig || engine.lBreiteGueltig || engine.lLaengeGueltig);
        EXPECT_TRUE(engine.pKoordQuelle.isNull());
        EXPECT_EQ(host.sounds, std::vector<std::string>{"SystemHand"});
        const std::string proto = protocol().substr(before);
        EXPECT_NE(proto.find("M27 #\r\nM185 #\r\n"), std::string::npos) << proto;
        EXPECT_NE(proto.find("M29 #\r\n"), std::string::npos);
        EXPECT_EQ(proto.find("M59 #"), std::string::npos) << "a grid was proposed";
    }
}

// A longitude of 180 or -180 is the 180th meridian, which the other points
// touch from one side, whichever sign it is written with: the grid ends on
// it, the run computes the grid, and the quality check of the binary grid
// finds every point. Points strictly on both sides still get no grid, and
// points on the meridian alone (of either sign) span no area.
TEST_F(GridAnalysisTest, PointsOnTheMeridianCountOnTheSideOfTheOthers)
{
    const auto withMeridian = [](std::vector<TestPoint> p, std::vector<double> lons) {
        for (std::size_t k = 0; k < lons.size(); ++k)
            p.push_back({lons[k], 10.1 + 0.3 * static_cast<double>(k), 0.0});
        return p;
    };
    const auto alternating = [](int n, double east, double west) {
        std::vector<TestPoint> p;
        for (int k = 0; k < n; ++k)
            p.push_back({k % 2 == 0 ? east : west, 10.0 + 0.01 * k, 0.0});
        return p;
    };
    const std::vector<TestPoint> east = spread(27, 10.0, 11.0, 179.3, 179.99);
    const std::vector<TestPoint> west = spread(27, 10.0, 11.0, -179.99, -179.3);
    const struct {
        const char* name;
        std::vector<TestPoint> points;
        const char* error; // "" for a grid
        const char* field; // the limit on the meridian
        const char* limit;
    } sets[] = {
        {"east, three on -180", withMeridian(east, {-180.0, -180.0, -180.0}), "", "E_LON",
         "180.0000000000"},
        {"west, three on 180", withMeridian(west, {180.0, 180.0, 180.0}), "", "W_LON",
         "-180.0000000000"},
        {"east, on 180 and -180", withMeridian(east, {180.0, -180.0, -180.0}), "", "E_LON",
         "180.0000000000"},
        {"179.9 east, every other one on -180", alternating(20, 179.9, -180.0), "", "E_LON",
         "180.0000000000"},
        {"179.9 east and 179.9 west", alternating(20, 179.9, -179.9), "M185 #", "", ""},
        {"on the meridian alone, both signs", alternating(20, 180.0, -180.0), "M21 #", "", ""},
    };
    host.checks["CHECKERZEUGEGSB"] = true;
    host.checks["CHECKPRUEFEGSB"] = true;
    for (const auto& set : sets)
        for (const char* radio : {"RADIOHELM", "RADIOPOLY", "RADIOZWANG"}) {
            SCOPED_TRACE(std::string(set.name) + " " + radio);
            model(radio);
            writePointFiles(set.points);
            host.texts["MASHLAT"] = host.texts["MASHLON"] = "";
            host.messages.clear();
            const std::size_t before = protocol().size();
            engine.BUTANALYSIEREN();
            if (*set.error != '\0') {
                EXPECT_EQ(host.errors(), std::vector<std::string>{set.error});
                EXPECT_EQ(field("W_LON"), "");
                EXPECT_FALSE(engine.lAnalyseGueltig);
                continue;
            }
            ASSERT_EQ(host.errors(), std::vector<std::string>{});
            EXPECT_EQ(field(set.field), set.limit);
            engine.NTV2BERECHNEN();
            ASSERT_EQ(host.errors(), std::vector<std::string>{});
            const std::string given = std::to_string(set.points.size());
            const std::string p = protocol().substr(before);
            EXPECT_NE(p.find("M102 " + given + "\r\nM103 " + given + "\r\nM104 0\r\n"),
                      std::string::npos)
                << p;
        }
}

// Values that are no geographic coordinates (a longitude of 540, a
// latitude of 95, an easting and northing read with a geographic format, a
// longitude of 185 counted from 0 to 360) are refused in every model before
// anything uses them, naming the point, its line and its file: by the
// analysis and by a grid run that reads the files. A source point that no
// grid short of the pole can hold is named alike by the analysis. Neither
// is said in words about the meridian or about limits the user never
// typed.
TEST_F(GridAnalysisTest, PointsThatNoGridCanHoldAreNamed)
{
    // Format 4: a point-number column, longitude, latitude, height; the
    // first line is a comment, so the point on line k + 1 is "Pk".
    const auto write = [this](const std::vector<TestPoint>& q, const std::vector<TestPoint>& z) {
        for (const auto& [path, points] :
             {std::pair{host.files.source, q}, {host.files.target, z}}) {
            std::ostringstream o;
            o.imbue(std::locale::classic());
            o.precision(15);
            o << "# identical points\n";
            for (std::size_t k = 0; k < points.size(); ++k)
                o << 'P' << k + 1 << ' ' << points[k][0] << ' ' << points[k][1] << ' '
                  << points[k][2] << '\n';
            enginetest::writeBytes(path, o.str());
        }
    };
    const std::vector<TestPoint> base = spread(30, 50.0, 51.0, 8.0, 9.0);
    // The points with one value (0 longitude, 1 latitude) of point k set to v.
    const auto change = [](std::vector<TestPoint> p, int k, int value, double v) {
        p[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(value)] = v;
        return p;
    };
    const auto with = [&](int k, int value, double v) { return change(base, k, value, v); };
    std::vector<TestPoint> projected = base; // easting, northing [m]
    for (TestPoint& x : projected)
        x = {3400000.0 + 70000.0 * (x[0] - 8.0), 5540000.0 + 110000.0 * (x[1] - 50.0), x[2]};
    const double hairFromPole = 90.0 - 0.00004 / 3600.0;
    const struct {
        const char* name;
        std::vector<TestPoint> source, target;
        const char* message;
        bool inTarget; // the point is in the target file
        int point;
        bool runRefuses; // a grid run on the files refuses them alike
    } sets[] = {
        {"longitude 540", with(5, 0, 540.0), base, "M186", false, 5, true},
        {"latitude 95", with(7, 1, 95.0), base, "M186", false, 7, true},
        {"easting and northing", projected, projected, "M186", false, 1, true},
        {"target longitude 185 (0..360)", base, with(9, 0, 185.0), "M186", true, 9, true},
        {"0.00004\" from the north pole", with(3, 1, hairFromPole), with(3, 1, hairFromPole),
         "M187", false, 3, false},
        {"0.00004\" from the south pole", with(4, 1, -hairFromPole), with(4, 1, -hairFromPole),
         "M187", false, 4, false},
        // The first point refused is named, not the one nearest a pole.
        {"near the south pole, then on the north pole",
         change(with(3, 1, -hairFromPole), 6, 1, 90.0),
         change(with(3, 1, -hairFromPole), 6, 1, 90.0), "M187", false, 3, false},
        {"near the north pole, then on it", change(with(2, 1, hairFromPole), 8, 1, 90.0),
         change(with(2, 1, hairFromPole), 8, 1, 90.0), "M187", false, 2, false},
    };
    for (const auto& set : sets)
        for (const char* radio : {"RADIOHELM", "RADIOPOLY", "RADIOZWANG"}) {
            SCOPED_TRACE(std::string(set.name) + " " + radio);
            model(radio);
            host.selections["COMFORMQ"] = host.selections["COMFORMZ"] = 4;
            write(set.source, set.target);
            const std::string named = std::string(set.message) + " P" + std::to_string(set.point) +
                                      " " + std::to_string(set.point + 1) + " " +
                                      (set.inTarget ? host.files.target : host.files.source);
            host.texts["MASHLAT"] = host.texts["MASHLON"] = "";
            host.messages.clear();
            engine.BUTANALYSIEREN();
            EXPECT_EQ(host.errors(), std::vector<std::string>{named});
            EXPECT_EQ(host.successes(), std::vector<std::string>{});
            EXPECT_EQ(field("W_LON"), "");
            EXPECT_FALSE(engine.lAnalyseGueltig || engine.lBreiteGueltig);
            EXPECT_TRUE(engine.pKoordQuelle.isNull());
            if (!set.runRefuses)
                continue;
            subgrid(50.0, 51.0, 8.0, 9.0, 900.0, 900.0);
            std::filesystem::remove(ntv2);
            host.messages.clear();
            engine.NTV2BERECHNEN();
            EXPECT_EQ(host.errors(), std::vector<std::string>{named});
            EXPECT_FALSE(std::filesystem::exists(ntv2));
        }
}

// Cartesian points (format 2) that are no place on the ellipsoid, or a
// pole: each refusal names the point, its line and its file, in every
// model, on either side. A point closer to the centre than half the
// semi-minor axis (thousands of kilometres beneath the surface: at the
// centre, or where the latitude has no single value or none is found) is
// refused as its file is read, by the analysis and by a grid run alike. A
// point on the polar axis at or above the surface is the pole; in the
// source file alone it is named as the pole no grid can hold, before the
// estimate it would spoil.
TEST_F(GridAnalysisTest, CartesianPointsThatAreNoPlaceAreNamed)
{
    engine.aTexte[94] = "M94 # # #";
    engine.aTexte[96] = "M96 # # # # # #";
    const double b = kGrs80[1];
    const std::vector<TestPoint> base = spread(30, 50.0, 51.0, 8.0, 9.0);
    // The points as X, Y, Z [m] on GRS 80, the target points 1" north.
    const auto cartesian = [&base](double north) {
        std::vector<TestPoint> xyz;
        for (const TestPoint& p : base) {
            TestPoint c{};
            const double place[3] = {p[0], p[1] + north, 100.0};
            uint32_t failing = 0;
            EXPECT_TRUE(BLH2KAT(place, c.data(), kGrs80, 1, failing));
            xyz.push_back(c);
        }
        return xyz;
    };
    const std::vector<TestPoint> sourceXyz = cartesian(0.0), targetXyz = cartesian(1.0 / 3600.0);
    // Format 2 after a comment line: the point on line k + 1 is "Pk".
    const auto write = [](const std::string& path, const std::vector<TestPoint>& points) {
        std::ostringstream o;
        o.imbue(std::locale::classic());
        o.precision(15);
        o << "# X Y Z\n";
        for (std::size_t k = 0; k < points.size(); ++k)
            o << 'P' << k + 1 << ' ' << points[k][0] << ' ' << points[k][1] << ' ' << points[k][2]
              << '\n';
        enginetest::writeBytes(path, o.str());
    };
    const struct {
        const char* what;
        TestPoint xyz;
        bool inTarget;
        const char* message;
    } rows[] = {
        {"the centre", {0.0, 0.0, 0.0}, false, "M94"},
        {"1 mm from the centre", {0.001, 0.0, 0.0}, false, "M94"},
        {"1 mm up the axis", {0.0, 0.0, 0.001}, true, "M94"},
        {"1 m from the centre", {0.6, -0.8, 0.0}, false, "M94"},
        {"40 km from the centre", {40000.0, 0.0, 0.0}, true, "M94"},
        {"50 km from the centre", {30000.0, 0.0, 40000.0}, false, "M94"},
        {"930 km from the centre", {0.0, -930000.0, 0.0}, false, "M94"},
        {"just inside half the minor axis", {0.0, 0.0, b / 2.0 - 0.001}, true, "M94"},
        {"the north pole", {0.0, 0.0, b}, false, "M187"},
        {"the south pole", {0.0, 0.0, -b}, false, "M187"},
        {"on the axis 1 km above the pole", {0.0, 0.0, b + 1000.0}, false, "M187"},
        {"the north pole, in the target file", {0.0, 0.0, b}, true, "M96"},
        {"the south pole, in the target file", {0.0, 0.0, -b}, true, "M96"},
        {"on the equator, in the target file", {kGrs80[0], 0.0, 0.0}, true, "M96"},
        {"on the equator, in the source file", {kGrs80[0], 0.0, 0.0}, false, "M96"},
    };
    const int k = 7; // the point replaced
    for (const auto& row : rows)
        for (const char* radio : {"RADIOHELM", "RADIOPOLY", "RADIOZWANG"}) {
            SCOPED_TRACE(std::string(row.what) + " " + radio);
            model(radio);
            host.selections["COMFORMQ"] = host.selections["COMFORMZ"] = 2;
            std::vector<TestPoint> q = sourceXyz, z = targetXyz;
            (row.inTarget ? z : q)[k - 1] = row.xyz;
            write(host.files.source, q);
            write(host.files.target, z);
            const std::string line = " " + std::to_string(k + 1) + " ";
            // A pair that spoils the Helmert estimate is named in both files,
            // with its distance from where the others place it (thousands of
            // kilometres here).
            const bool pair = std::string(row.message) == "M96";
            const std::string named =
                std::string(row.message) + " P" + std::to_string(k) + line +
                (pair ? host.files.source + line + host.files.target + " "
                      : (row.inTarget ? host.files.target : host.files.source));
            const auto namedAlone = [&named, pair](const std::vector<std::string>& errors) {
                if (!pair)
                    return errors == std::vector<std::string>{named};
                return errors.size() == 1 && errors[0].starts_with(named) &&
                       std::stod(errors[0].substr(named.size())) > 1e6;
            };
            host.texts["MASHLAT"] = host.texts["MASHLON"] = "";
            host.messages.clear();
            engine.BUTANALYSIEREN();
            // The validity-area model estimates no Helmert transformation
            // in the analysis: a spoiling pair is met when the grid is made.
            const bool analysed = pair && std::string(radio) == "RADIOPOLY";
            if (!analysed) {
                EXPECT_TRUE(namedAlone(host.errors())) << testing::PrintToString(host.errors());
                EXPECT_EQ(field("W_LON"), "");
                EXPECT_FALSE(engine.lAnalyseGueltig);
            }
            if (std::string(row.message) == "M187")
                continue;
            subgrid(50.0, 51.0, 8.0, 9.0, 900.0, 900.0);
            std::filesystem::remove(ntv2);
            host.messages.clear();
            engine.NTV2BERECHNEN();
            EXPECT_TRUE(namedAlone(host.errors())) << testing::PrintToString(host.errors());
            EXPECT_FALSE(std::filesystem::exists(ntv2));
        }
}

// Where the analysis adds no margin (towards a pole, towards the meridian),
// the limit is the outermost point's own, rounded away from the points:
// a point at 89.945516769 N (323803.8603684") gets the northern limit
// 323803.861", not 323803.860" (1 cm short of it).
TEST_F(GridAnalysisTest, ALimitWithoutMarginLiesBeyondTheOutermostPoint)
{
    std::vector<TestPoint> p = spread(30, 89.3, 89.945516769, 10.0, 11.0);
    for (TestPoint& x : p)
        x[0] = std::min(x[0], 179.999999876); // 647999.9995536" at most
    p[1][0] = 179.999999876;
    writePointFiles(p);
    engine.BUTANALYSIEREN();
    ASSERT_EQ(host.errors(), std::vector<std::string>{});
    EXPECT_EQ(field("N_LAT"), "89.9455169444");
    EXPECT_EQ(griddef::headerSeconds(griddef::arcSeconds(engine.grid.N_LAT)), 323803.861);
    EXPECT_EQ(field("E_LON"), "180.0000000000");
}

// Random point sets near the poles and the 180th meridian: every point lies
// inside the grid the analysis proposes, as the grid run and the quality
// check find it (its limits at the NTv2 header's 6 decimals of an arc
// second, a millionth of an arc second of tolerance), and the proposal
// passes the checks of the grid it is (the grid run's and an edit's).
TEST_F(GridAnalysisTest, EveryPointLiesInsideTheProposedGrid)
{
    std::mt19937 random(53);
    const auto uniform = [&random](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(random);
    };
    // A distance from an edge [deg]: from a thousandth of an arc second
    // (closer to a pole, no limit short of it lies beyond the point at the
    // proposal's precision) to half a degree, spread evenly over its orders
    // of magnitude.
    const auto nearEdge = [&]() { return std::pow(10.0, uniform(-6.5, -0.3)); };
    std::string outside, refused;
    for (int c = 0; c < 80; ++c) {
        const int n = std::uniform_int_distribution<int>(5, 70)(random);
        const double latSpan = uniform(0.002, 2.0), lonSpan = uniform(0.002, 2.0);
        // Towards the north or south pole, the eastern or western end of
        // the longitudes, or both, or neither.
        const int latEdge = c % 3, lonEdge = (c / 3) % 3; // 0: none, 1: high, 2: low
        double s = uniform(-60.0, 60.0), w = uniform(-170.0, 168.0);
        if (latEdge == 1) // the targets lie 1" north of the points
            s = 90.0 - 2.0 / 3600.0 - nearEdge() - latSpan;
        else if (latEdge == 2)
            s = -90.0 + nearEdge();
        if (lonEdge == 1)
            w = 180.0 - nearEdge() - lonSpan;
        else if (lonEdge == 2)
            w = -180.0 + nearEdge();
        std::vector<TestPoint> p = spread(n, s, s + latSpan, w, w + lonSpan);
        writePointFiles(p);
        host.texts["MASHLAT"] = host.texts["MASHLON"] = "";
        host.messages.clear();
        engine.BUTANALYSIEREN();
        const std::string name = "set " + std::to_string(c) + " (" + std::to_string(n) +
                                 " points from " + lsx::fixedText(s, 10) + " " +
                                 lsx::fixedText(w, 10) + ")";
        ASSERT_EQ(host.errors(), std::vector<std::string>{}) << name;
        const GridDefinition& g = engine.grid;
        const auto header = [](double degrees) {
            return griddef::headerSeconds(griddef::arcSeconds(degrees));
        };
        const double tolerance = griddef::kToleranceSeconds;
        for (uint32_t k = 1; k <= engine.pKoordQuelle.points(); ++k) {
            const double lon = griddef::arcSeconds(engine.pKoordQuelle.first(k));
            const double lat = griddef::arcSeconds(engine.pKoordQuelle.second(k));
            if (lat < header(g.S_LAT) - tolerance || lat > header(g.N_LAT) + tolerance ||
                lon < header(g.W_LON) - tolerance || lon > header(g.E_LON) + tolerance)
                outside += name + ": point " + std::to_string(k) + "\n";
        }
        for (const griddef::Axis axis : {griddef::Axis::Latitude, griddef::Axis::Longitude})
            for (const griddef::Checks checks : {griddef::Checks::Typed, griddef::Checks::Kept})
                if (g.fault(checks, axis) != griddef::Fault::None)
                    refused += name + "\n";
        // The limits are whole meshes apart.
        EXPECT_NEAR(header(g.N_LAT) - header(g.S_LAT), g.MashLat * header(g.LAT_INC), 1e-6);
        EXPECT_NEAR(header(g.E_LON) - header(g.W_LON), g.MashLon * header(g.LON_INC), 1e-6);
    }
    EXPECT_EQ(outside, "");
    EXPECT_EQ(refused, "");
}

// The same from the grid run's side: sets near the edges, analysed and
// computed with the quality check of the binary grid, which finds every
// point inside it.
TEST_F(GridAnalysisTest, TheQualityCheckFindsEveryPointOfTheProposedGrid)
{
    const struct {
        double s, n, w, e;
    } sets[] = {
        {89.3, 89.945516769, 10.0, 11.0},           // the issue's pole's edge
        {-89.945516769, -89.3, 10.0, 11.0},         // and the south pole's
        {10.0, 11.0, 179.123456789, 179.999999876}, // rounds inwards at the meridian
        {10.0, 11.0, -179.999999876, -179.123456789},
        {89.3, 89.945516769, 179.123456789, 179.9999876}, // both
    };
    host.checks["CHECKERZEUGEGSB"] = true;
    host.checks["CHECKPRUEFEGSB"] = true;
    for (const auto& set : sets) {
        SCOPED_TRACE(lsx::fixedText(set.n, 9) + " " + lsx::fixedText(set.e, 9));
        writePointFiles(spread(30, set.s, set.n, set.w, set.e));
        host.texts["MASHLAT"] = host.texts["MASHLON"] = "";
        host.messages.clear();
        const std::size_t before = protocol().size();
        engine.BUTANALYSIEREN();
        ASSERT_EQ(host.errors(), std::vector<std::string>{});
        engine.NTV2BERECHNEN();
        ASSERT_EQ(host.errors(), std::vector<std::string>{});
        const std::string p = protocol().substr(before);
        EXPECT_NE(p.find("M102 30\r\nM103 30\r\nM104 0\r\n"), std::string::npos) << p;
    }
}

TEST_F(GridAnalysisTest, DeclinedQuestionKeepsTheGridButLeavesTheCacheStale)
{
    writePointFiles(spread(20, 50.0, 51.0, 8.0, 9.0));
    engine.BUTANALYSIEREN();
    ASSERT_TRUE(engine.lAnalyseGueltig);
    const std::string before = field("S_LAT");
    host.answers = {false};
    engine.BUTANALYSIEREN();
    EXPECT_EQ(host.questions, std::vector<std::string>{"M85 #"});
    EXPECT_EQ(host.errors(), std::vector<std::string>{"M78 #"});
    EXPECT_EQ(field("S_LAT"), before);
    EXPECT_FALSE(engine.lAnalyseGueltig);
    EXPECT_EQ(engine.pKoordQuelle.points(), 20u); // blocks stay, stale
    EXPECT_TRUE(engine.lBreiteGueltig);
}

TEST_F(GridAnalysisTest, PressWhileBusyOnlyAsksToCancel)
{
    engine.lBeschaeftigt = true;
    engine.lAnalyseGueltig = true;
    engine.BUTANALYSIEREN();
    EXPECT_TRUE(engine.lAbbruch);
    EXPECT_FALSE(engine.lAnalyseGueltig);
    EXPECT_EQ(host.hides, 0);
}

// ---- mesh widths too wide for their field ----------------------------------

// A mesh width of 10 000" or more needs 16 characters: its field shows the
// overflow form, 15 stars, and the stars hold the width the grid keeps, for
// Create, for an edit of the other fields and for the checks. The protocol
// has no field: the analysis and the run write the width there.
TEST_F(GridAnalysisTest, StarsInAMeshWidthFieldHoldTheKeptWidth)
{
    const std::string stars(15, '*');
    // The width in the protocol's last limits block [arc seconds].
    const auto protocolWidth = [&] {
        const std::string proto = protocol();
        const std::size_t at = proto.rfind("LONG_INC [M146 #] ");
        return at == std::string::npos ? std::string("(no limits block)")
                                       : proto.substr(at, proto.find("\r\n", at) - at);
    };
    // Create writes the grid with the width in its header [arc seconds].
    const auto create = [&](const char* step, const char* width, const char* written) {
        SCOPED_TRACE(step);
        host.messages.clear();
        std::filesystem::remove(ntv2);
        engine.NTV2BERECHNEN();
        EXPECT_EQ(host.errors(), std::vector<std::string>{});
        EXPECT_EQ(nodeRecordTexts(fileText()).size(),
                  static_cast<std::size_t>(engine.grid.GS_COUNT));
        EXPECT_NE(fileText().find(std::string("\r\nLONG_INC") + width + "\r\n"), std::string::npos);
        EXPECT_EQ(protocolWidth(), std::string("LONG_INC [M146 #] ") + written);
    };
    // Points over 60 degrees of longitude: 5 meshes of 12 degrees
    // (43 200") and one of margin on either side.
    writePointFiles(spread(30, 10.0, 12.0, 0.0, 60.0));
    engine.BUTANALYSIEREN();
    ASSERT_EQ(host.errors(), std::vector<std::string>{});
    EXPECT_EQ(field("LON_INC"), stars);
    EXPECT_EQ(field("LAT_INC"), "1440.0000000000");
    EXPECT_EQ(field("W_LON"), "-12.0000000000");
    EXPECT_EQ(field("E_LON"), "72.0000000000");
    EXPECT_EQ(field("MASHLON"), "7");
    EXPECT_EQ(engine.gridFieldNotKept(), "");
    EXPECT_EQ(protocolWidth(), "LONG_INC [M146 #] 43200.0000000000");
    create("analysed", "   43200.000000", "43200.0000000000");

    // A width typed as 3 degrees: 84 degrees are 28 meshes of it.
    host.texts["LON_INC"] = "10800";
    engine.NTV2LONCALC("LON_INC");
    EXPECT_EQ(host.errors(), std::vector<std::string>{});
    EXPECT_EQ(field("LON_INC"), stars);
    EXPECT_EQ(field("MASHLON"), "28");
    EXPECT_NEAR(engine.grid.lonIncSeconds(), 10800.0, 1e-9);
    create("typed 10800", "   10800.000000", "10800.0000000000");

    // An edit of W_LON keeps the width behind the stars: 73 degrees need
    // 25 meshes of 3 degrees, and E_LON moves to -1 + 75.
    host.texts["W_LON"] = "-1";
    engine.NTV2LONCALC("W_LON");
    EXPECT_EQ(host.errors(), std::vector<std::string>{});
    EXPECT_EQ(field("E_LON"), "74.0000000000");
    EXPECT_EQ(field("MASHLON"), "25");
    EXPECT_EQ(field("LON_INC"), stars);
    EXPECT_NEAR(engine.grid.lonIncSeconds(), 10800.0, 1e-9);
    EXPECT_TRUE(engine.lLaengeGueltig);
    create("W_LON edited", "   10800.000000", "10800.0000000000");

    // Stars that do not stand for the kept width are no width: the edit
    // refuses them (67) and Create names the field.
    host.texts["LAT_INC"] = stars;
    host.messages.clear();
    engine.NTV2LATCALC("S_LAT");
    EXPECT_EQ(host.errors(), std::vector<std::string>{"M67 #"});
    EXPECT_EQ(engine.gridFieldNotKept(), "LAT_INC");
}

// Whatever grid the analysis proposes, each field it fills reads back as
// the value the grid keeps or shows the overflow form of it, so Create
// takes the grid as proposed; and refitting an axis from the fields as
// shown (an edit that changes nothing, a configuration saved and loaded)
// keeps the grid.
TEST_F(GridAnalysisTest, EveryProposedFieldReadsBackAsTheKeptValue)
{
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // An extent of 0.01 to 150 degrees (evenly on a log scale) within the
    // bounds given.
    const auto extent = [&](double lowest, double highest) {
        const double width = std::min(0.01 * std::pow(15000.0, unit(random)), highest - lowest);
        const double low = lowest + (highest - lowest - width) * unit(random);
        return std::pair{low, low + width};
    };
    bool overflow = false, inField = false;
    for (int k = 0; k < 80; ++k) {
        const auto [s, n] = extent(-85.0, 85.0);
        const auto [w, e] = extent(-175.0, 175.0);
        const int points = 5 + static_cast<int>(unit(random) * 40);
        char name[160];
        std::snprintf(name, sizeof name, "%d points, %.6f..%.6f N, %.6f..%.6f E", points, s, n, w,
                      e);
        SCOPED_TRACE(name);
        writePointFiles(spread(points, s, n, w, e));
        host.texts["MASHLAT"] = host.texts["MASHLON"] = "";
        host.messages.clear();
        engine.BUTANALYSIEREN();
        if (!host.errors().empty())
            continue; // no grid proposed, no field filled
        std::map<std::string, std::string> shown;
        for (const griddef::Field& f : griddef::kFields) {
            SCOPED_TRACE(f.name);
            const std::string text = field(f.name);
            const double kept = engine.grid.shown(f);
            shown[f.name] = text;
            if (text == std::string(15, '*')) {
                overflow = true;
                EXPECT_GE(std::fabs(kept), 9999.99999999995);
                EXPECT_EQ(griddef::fieldValue(f, text, engine.grid), kept);
            } else {
                inField = true;
                // 10 decimals of a degree or of an arc second.
                EXPECT_NEAR(lsx::readNumber(text), kept, 0.51e-10);
            }
        }
        EXPECT_EQ(engine.gridFieldNotKept(), "");
        const GridDefinition proposed = engine.grid;
        for (const griddef::Field& f : griddef::kFields) {
            SCOPED_TRACE(std::string("refitted from ") + f.name);
            if (f.axis == griddef::Axis::Latitude)
                engine.NTV2LATCALC(f.name);
            else
                engine.NTV2LONCALC(f.name);
            EXPECT_EQ(host.errors(), std::vector<std::string>{});
            EXPECT_EQ(engine.grid.MashLat, proposed.MashLat);
            EXPECT_EQ(engine.grid.MashLon, proposed.MashLon);
            EXPECT_NEAR(engine.grid.latIncSeconds(), proposed.latIncSeconds(), 1e-9);
            EXPECT_NEAR(engine.grid.lonIncSeconds(), proposed.lonIncSeconds(), 1e-9);
            EXPECT_TRUE(engine.lBreiteGueltig && engine.lLaengeGueltig);
            for (const griddef::Field& g : griddef::kFields)
                EXPECT_EQ(field(g.name), shown[g.name]) << g.name;
            EXPECT_EQ(engine.gridFieldNotKept(), "");
        }
    }
    // The proposals took in both forms.
    EXPECT_TRUE(overflow);
    EXPECT_TRUE(inField);
}

// ---- refitting one axis --------------------------------------------------

class GridAxisTest : public GridTest {
protected:
    void axis(const char* s, const char* n, const char* inc, const char* mashlon = "3")
    {
        host.texts["S_LAT"] = s;
        host.texts["N_LAT"] = n;
        host.texts["LAT_INC"] = inc;
        host.texts["MASHLON"] = mashlon;
    }
};

// S_LAT 50, N_LAT 51, LAT_INC 700": the extent of 3600" needs 6 meshes.
TEST_F(GridAxisTest, EditedFieldDecidesWhichLimitMoves)
{
    const struct {
        const char* field;
        const char* s;
        const char* n;
    } cases[] = {{"S_LAT", "50.0000000000", "51.1666666667"},
                 {"N_LAT", "49.8333333333", "51.0000000000"},
                 {"LAT_INC", "49.9166666667", "51.0833333333"},
                 {"MASHLAT", "50.0000000000", "51.0000000000"}};
    for (const auto& f : cases) {
        SCOPED_TRACE(f.field);
        axis("50", "51", "700");
        engine.NTV2LATCALC(f.field);
        EXPECT_EQ(host.texts["S_LAT"], f.s);
        EXPECT_EQ(host.texts["N_LAT"], f.n);
        EXPECT_EQ(host.texts["LAT_INC"], "700.0000000000");
        EXPECT_EQ(host.texts["MASHLAT"], "6");
        EXPECT_EQ(host.texts["POINTCOUNT"], "28");
        EXPECT_EQ(engine.grid.MashLat, 6);
        EXPECT_EQ(engine.grid.MashLon, 3);
        EXPECT_TRUE(engine.lBreiteGueltig);
    }
}

// Rows of either axis: the latitude's fields S_LAT, N_LAT, LAT_INC, or with
// lon set the longitude's W_LON, E_LON, LON_INC.
TEST_F(GridAxisTest, RefusedAxesLeaveEverythingAsItWas)
{
    const struct {
        const char* low;
        const char* high;
        const char* inc;
        const char* error; // nullptr: accepted
        const char* otherCount = "3";
        bool lon = false;
    } cases[] = {
        {"50", "51", "1800", nullptr},     // two meshes
        {"50", "51", "1800.001", "M67 #"}, // not even two
        {"50", "50", "700", "M66 #"},      // no extent
        {"50", "51", "0", "M67 #"},
        {"50", "51", "0.0000004", "M192 #"},    // 0.000000" in the NTv2 header
        {"50", "51", "0.0001", "M191 9999999"}, // 36 million meshes
        // Two meshes of 0.35" whose northern limit was stored with 10
        // decimals: 0.69999984" apart, still two meshes.
        {"50", "50.0001944444", "0.35", nullptr},
        // A count for the other axis beyond any grid is refused, not wrapped.
        {"50", "51", "1800", "M191 9999999", "99999999999999999999"},
        // Short of a pole, not up to it: a pole row has no longitude shift
        // (the run refuses such a grid). Typed there or beyond (a fitting
        // that would move a limit there keeps it instead:
        // grid_limits_test.cpp).
        {"89.8", "89.9", "180", nullptr},
        {"-89.9", "-89.8", "180", nullptr},
        {"89.9", "90", "180", "M66 #"},
        {"-90", "-89.9", "180", "M66 #"},
        {"89.9", "90.1", "360", "M66 #"},
        {"-90.1", "-89.9", "360", "M66 #"},
        {"89.9", "90", "150", "M66 #"},
        // Longitudes from -180 to 180 degrees, both included; none beyond
        // (the geodesy layer computes no node there).
        {"179", "180", "1800", nullptr, "3", true},
        {"-180", "-179", "1800", nullptr, "3", true},
        {"179", "181", "3600", "M66 #", "3", true},
        {"-181", "-179", "3600", "M66 #", "3", true},
        {"179.9", "180.1", "360", "M66 #", "3", true},
    };
    for (const auto& f : cases) {
        SCOPED_TRACE(std::string(f.lon ? "lon " : "lat ") + f.low + " " + f.high + " " + f.inc);
        host.messages.clear();
        bool& valid = f.lon ? engine.lLaengeGueltig : engine.lBreiteGueltig;
        int32_t& meshes = f.lon ? engine.grid.MashLon : engine.grid.MashLat;
        const char* countField = f.lon ? "MASHLON" : "MASHLAT";
        valid = true;
        meshes = 77;
        host.texts[countField] = "77";
        host.texts[f.lon ? "W_LON" : "S_LAT"] = f.low;
        host.texts[f.lon ? "E_LON" : "N_LAT"] = f.high;
        host.texts[f.lon ? "LON_INC" : "LAT_INC"] = f.inc;
        host.texts[f.lon ? "MASHLAT" : "MASHLON"] = f.otherCount;
        if (f.lon)
            engine.NTV2LONCALC("W_LON");
        else
            engine.NTV2LATCALC("S_LAT");
        if (f.error) {
            EXPECT_EQ(host.errors(), std::vector<std::string>{f.error});
            EXPECT_FALSE(valid);
            EXPECT_EQ(meshes, 77);
            EXPECT_EQ(host.texts[countField], "77");
        } else {
            EXPECT_TRUE(host.errors().empty());
            EXPECT_TRUE(valid);
            EXPECT_EQ(meshes, 2);
        }
    }
}

TEST_F(GridAxisTest, EmptyFieldChangesNothingAndEmptyCountGivesOneMesh)
{
    axis("50", "", "700");
    engine.lBreiteGueltig = true;
    engine.NTV2LATCALC("S_LAT");
    EXPECT_TRUE(engine.lBreiteGueltig);
    EXPECT_TRUE(host.texts["MASHLAT"].empty());

    axis("50", "51", "700", "");
    engine.NTV2LATCALC("S_LAT");
    EXPECT_EQ(engine.grid.MashLon, 1);
    EXPECT_EQ(host.texts["POINTCOUNT"], "14");
}

// A configuration saved after an edit holds the limits with 10 decimals of
// a degree; loading it refits the axis from the southern limit. Whichever
// field was edited, the reloaded axis keeps its mesh count and its southern
// limit, and its northern limit moves by no more than the last decimal.
TEST_F(GridAxisTest, SavedLimitsReadBackWithTheSameMeshCount)
{
    const char* const south[] = {"50", "-33.1234567", "47.9592591667"};
    const double incs[] = {700.0, 591.111, 0.35, 990.444};
    const char* const fields[] = {"S_LAT", "N_LAT", "LAT_INC"};
    std::string deviating, textChanged;
    for (const char* s : south)
        for (const double inc : incs)
            for (const char* field : fields)
                for (int m = 2; m <= 60; ++m) {
                    // A northern limit half a mesh short of m meshes (two
                    // meshes exactly, since fewer than two are refused).
                    char n[40], i[40];
                    const double share = m == 2 ? 2.0 : m - 0.5;
                    std::snprintf(n, sizeof n, "%.10f", std::stod(s) + share * inc / 3600.0);
                    std::snprintf(i, sizeof i, "%.10f", inc);
                    axis(s, n, i);
                    engine.NTV2LATCALC(field);
                    const std::string saved[] = {host.texts["S_LAT"], host.texts["N_LAT"],
                                                 host.texts["LAT_INC"]};
                    const std::string meshes = host.texts["MASHLAT"];
                    axis(saved[0].c_str(), saved[1].c_str(), saved[2].c_str());
                    engine.NTV2LATCALC("S_LAT");
                    const double nBefore = std::stod(saved[1]);
                    const double nAfter = std::stod(host.texts["N_LAT"]);
                    if (meshes != std::to_string(m) || host.texts["MASHLAT"] != meshes ||
                        host.texts["S_LAT"] != saved[0] || std::fabs(nAfter - nBefore) > 1.5e-10)
                        deviating += std::string(s) + " " + i + " " + field + " m " +
                                     std::to_string(m) + ": " + meshes + " -> " +
                                     host.texts["MASHLAT"] + " N " + saved[1] + " -> " +
                                     host.texts["N_LAT"] + "\n";
                    // The reloaded limits show the texts they were saved with.
                    if (host.texts["S_LAT"] != saved[0] || host.texts["N_LAT"] != saved[1])
                        textChanged += std::string(s) + " " + i + " " + field + " m " +
                                       std::to_string(m) + ": N " + saved[1] + " -> " +
                                       host.texts["N_LAT"] + "\n";
                }
    EXPECT_EQ(deviating, "");
    EXPECT_EQ(textChanged, "");
    EXPECT_TRUE(host.errors().empty());
}

// Limits stored with 10 decimals of a degree are not exact multiples of
// the increment; their quotient within a millionth of an arc second of a
// whole number of meshes keeps that number (not one more).
TEST_F(GridAxisTest, LimitsStoredWithTenDecimalsKeepTheirMeshCount)
{
    axis("49.9592591667", "51.9296291667", "591.1110000000", "12");
    engine.NTV2LATCALC("S_LAT");
    EXPECT_EQ(host.texts["MASHLAT"], "12");
    EXPECT_EQ(host.texts["N_LAT"], "51.9296291667");
    host.texts["W_LON"] = "6.2248766667";
    host.texts["E_LON"] = "9.5263566667";
    host.texts["LON_INC"] = "990.4440000000";
    host.texts["MASHLAT"] = "12";
    engine.NTV2LONCALC("W_LON");
    EXPECT_EQ(host.texts["MASHLON"], "12");
    EXPECT_EQ(host.texts["POINTCOUNT"], "169");
    EXPECT_TRUE(engine.lLaengeGueltig);
}

} // namespace
