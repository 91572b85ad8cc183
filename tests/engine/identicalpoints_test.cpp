// Normalisation of the identical points, the all-points Helmert estimate,
// transformation and residual correction, and the outlier test and removal.
//
// The fixtures helm_*.txt and outl_tgt_geo.txt were made with PROJ's cct
// (make_helmert_fixtures.py): 20 points on Bessel 1841 carried to GRS 80 by
// a known position-vector Helmert transformation; the outlier target has
// blunders of 0.5 m (point 7) and 0.3 m (point 13).
#include <algorithm>
#include <cerrno>
#include <functional>
#include <sstream>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/engine/enginetest.h"
#include "tests/engine/proj_tools.h"
#include "platform/terrakit/terrakit.h"

using namespace enginetest;

namespace {

const EllipsoidAxes kBessel{6377397.155, 6356078.962818189};
const EllipsoidAxes kGrs80{6378137.0, 6356752.314140356};
// tx, ty, tz [m], rx, ry, rz ["], scale [ppm]: the transformation of the fixtures.
const HelmertParameters kKnown{598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7};

// Points of a fixture file "P<n> a b c" in file order.
std::vector<std::array<double, 3>> fixturePoints(const std::string& name)
{
    std::vector<std::array<double, 3>> rows;
    std::istringstream in(readBytes(dataPath(name)));
    in.imbue(std::locale::classic());
    std::string label;
    std::array<double, 3> r{};
    while (in >> label >> r[0] >> r[1] >> r[2])
        rows.push_back(r);
    return rows;
}

class IdenticalPointsTest : public EngineTest {
protected:
    void SetUp() override
    {
        terrakit::setdllinit();
        engine.aEllQuelle = {kGrs80, kBessel};
        engine.aEllZiel = {kBessel, kGrs80};
        engine.lEllUserQuelle = true;
        engine.lEllUserZiel = true;
        host.selections["COMELLQ"] = 2;
        host.selections["COMELLZ"] = 2;
        setFiles("helm_src_geo.txt", 4, "helm_tgt_geo.txt", 4);
        host.checks["RADIOHELM"] = true;
    }

    void setFiles(const std::string& source, int sourceFormat, const std::string& target,
                  int targetFormat)
    {
        host.files.source = dataPath(source);
        host.files.target = dataPath(target);
        host.texts["DATEINAMEQ"] = source;
        host.texts["DATEINAMEZ"] = target;
        host.selections["COMFORMQ"] = sourceFormat;
        host.selections["COMFORMZ"] = targetFormat;
    }

    bool normalise()
    {
        helmert.fill(std::numeric_limits<double>::quiet_NaN());
        error.clear();
        count = 0;
        return engine.NTV2NORMALKOORD(source, sourceAxes, sourceRows, target, targetAxes,
                                      targetRows, helmert, count, error);
    }

    static void expectKnownParameters(const HelmertParameters& p)
    {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], kKnown[k], 1e-3) << "translation " << k;
        for (int k = 3; k < 6; ++k)
            EXPECT_NEAR(p[k], kKnown[k], 1e-4) << "rotation " << k;
        EXPECT_NEAR(p[6], kKnown[6], 1e-3) << "scale";
    }

    // The geodesy library's user ellipsoid 1000 holds the run's axes: Bessel
    // on the source side, GRS 80 on the target side.
    static void expectRunEllipsoidsInLibrary()
    {
        double a = 0, b = 0;
        terrakit::getellsource(1000, a, b);
        EXPECT_EQ(a, kBessel[0]);
        terrakit::getelltarget(1000, a, b);
        EXPECT_EQ(a, kGrs80[0]);
    }

    std::vector<std::string> protocolLines() const
    {
        std::vector<std::string> lines;
        const std::string text = protocol();
        std::size_t from = 0;
        while (from < text.size()) {
            const std::size_t end = text.find("\r\n", from);
            if (end == std::string::npos)
                break;
            lines.push_back(text.substr(from, end - from));
            from = end + 2;
        }
        return lines;
    }

    KOORDBLOCK source, target;
    EllipsoidAxes sourceAxes{0, 0}, targetAxes{0, 0};
    PointFileRows sourceRows, targetRows;
    HelmertParameters helmert{};
    uint32_t count = 0;
    std::string error;
};

} // namespace

TEST_F(IdenticalPointsTest, AllPointsHelmertReproducesTheKnownTransformation)
{
    ASSERT_TRUE(normalise()) << error;
    EXPECT_EQ(count, 20u);
    EXPECT_EQ(sourceAxes, kBessel);
    EXPECT_EQ(targetAxes, kGrs80);
    expectKnownParameters(helmert);
    EXPECT_TRUE(host.errors().empty());
    // Both sides in decimal degrees: no conversion hint.
    EXPECT_EQ(host.hints(), (std::vector<std::string>{"M137 #", "M70 20", "M138 #", "M71 20"}));

    // The library's user ellipsoids are the run's.
    expectRunEllipsoidsInLibrary();
}

TEST_F(IdenticalPointsTest, CartesianAndUtmFilesAreNormalisedToGeographic)
{
    setFiles("helm_src_xyz.txt", 2, "helm_tgt_utm.txt", 20);
    ASSERT_TRUE(normalise()) << error;
    ASSERT_EQ(count, 20u);
    const auto sourceGeo = fixturePoints("helm_src_geo.txt");
    const auto targetGeo = fixturePoints("helm_tgt_geo.txt");
    ASSERT_EQ(sourceGeo.size(), 20u);
    for (uint32_t i = 1; i <= 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(source.first(i), sourceGeo[i - 1][0], 1e-10);
        EXPECT_NEAR(source.second(i), sourceGeo[i - 1][1], 1e-10);
        EXPECT_NEAR(source.third(i), sourceGeo[i - 1][2], 1e-5);
        EXPECT_NEAR(target.first(i), targetGeo[i - 1][0], 1e-9);
        EXPECT_NEAR(target.second(i), targetGeo[i - 1][1], 1e-9);
        EXPECT_EQ(target.third(i), targetGeo[i - 1][2]);
        EXPECT_EQ(sourceRows[i - 1].name, "P" + std::to_string(i));
        EXPECT_EQ(targetRows[i - 1].line, i);
    }
    expectKnownParameters(helmert);
    EXPECT_EQ(host.hints().back(), "M142 #");

    // Converting the UTM target left the user ellipsoids of both sides.
    expectRunEllipsoidsInLibrary();
}

TEST_F(IdenticalPointsTest, ModelWithoutHelmertLeavesTheParametersAlone)
{
    host.checks["RADIOHELM"] = false;
    host.checks["RADIOPOLY"] = true;
    ASSERT_TRUE(normalise()) << error;
    for (double p : helmert)
        EXPECT_TRUE(std::isnan(p));
    host.checks["RADIOZWANG"] = true;
    ASSERT_TRUE(normalise()) << error;
    expectKnownParameters(helmert);
}

TEST_F(IdenticalPointsTest, FailuresStopWithTheirMessage)
{
    // A point that cannot be converted is named: its name, line and file.
    engine.aTexte[11] = "M11 # # #";
    engine.aTexte[12] = "M12 # # #";
    engine.aTexte[88] = "M88 # # #";
    const std::string dir = tmp.str();
    writeBytes(dir + "four.txt", "P1 8 50 0\nP2 8.1 50 0\nP3 8 50.1 0\nP4 8.1 50.1 0\n");
    writeBytes(dir + "none.txt", "name lon lat h\n");
    std::string twentyOne = readBytes(dataPath("helm_tgt_geo.txt")) + "P21 8.5 50.5 100\n";
    writeBytes(dir + "more.txt", twentyOne);
    // Every target point at one place: no usable transformation.
    std::string onePlace;
    for (int i = 1; i <= 20; ++i)
        onePlace += "P" + std::to_string(i) + " 8 50 0\n";
    writeBytes(dir + "oneplace.txt", onePlace);
    writeBytes(dir + "dms.txt", "D1 80000 500000 0\nD2 80100 500000 0\nD3 76015 500000 0\n"
                                "D4 80000 500100 0\nD5 80100 500100 0\n");
    // Point C3 lies 3300 km from the centre of the flattest ellipsoid a user
    // may define, where the latitude's iteration finds no value.
    writeBytes(dir + "xyz.txt", "C1 6700000 0 0\nC2 0 6700000 0\nC3 1236202 0 3059707\n"
                                "C4 -6700000 0 0\nC5 0 0 6000000\n");
    writeBytes(dir + "utm.txt",
               "U1 32500000 5540000 0\nU2 32500100 5540000 0\nU3 500000 5540000 0\n"
               "U4 32500000 5540100 0\nU5 32500100 5540100 0\n");

    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string error;
    };
    const Case cases[] = {
        {"no source name", [&] { host.texts["DATEINAMEQ"] = ""; }, "M4 #"},
        {"no target name", [&] { host.texts["DATEINAMEZ"] = ""; }, "M5 #"},
        {"source ellipsoid invalid", [&] { engine.lEllUserQuelle = false; }, "M52 #"},
        {"target ellipsoid invalid", [&] { engine.lEllUserZiel = false; }, "M54 #"},
        {"source missing", [&] { host.files.source = dir + "missing.txt"; },
         "M198 " + dir + "missing.txt"}, // the file and the system's reason
        {"source without points", [&] { host.files.source = dir + "none.txt"; }, "M9 #"},
        // Fewer than 5 points: the target (missing here) is never opened.
        {"four points",
         [&] {
             host.files.source = dir + "four.txt";
             host.files.target = dir + "missing.txt";
         },
         "M10 #"},
        {"counts differ", [&] { host.files.target = dir + "more.txt"; }, "M13 #"},
        {"bad minutes",
         [&] {
             host.files.source = dir + "dms.txt";
             host.selections["COMFORMQ"] = 12;
         },
         "M11 D3 3 " + dir + "dms.txt"},
        {"no convergence",
         [&] {
             host.files.source = dir + "xyz.txt";
             host.selections["COMFORMQ"] = 2;
             engine.aEllQuelle[1] = {6700000.0, 6000000.0};
         },
         "M88 C3 3 " + dir + "xyz.txt"},
        {"bad easting",
         [&] {
             host.files.source = dir + "utm.txt";
             host.selections["COMFORMQ"] = 20;
         },
         "M12 U3 3 " + dir + "utm.txt\r\n"},
        {"no Helmert estimate", [&] { host.files.target = dir + "oneplace.txt"; }, "M87 #"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        host.messages.clear();
        c.arrange();
        EXPECT_FALSE(normalise());
        if (std::string(c.what) == "bad easting")
            EXPECT_EQ(error.substr(0, c.error.size()), c.error); // then the library's text
        else
            EXPECT_EQ(error, c.error);
        // Shown once, by the step that failed.
        const auto errors = host.errors();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), error);
        EXPECT_EQ(std::count(errors.begin(), errors.end(), error), 1);
        if (std::string(c.what) != "no Helmert estimate") {
            for (double p : helmert)
                EXPECT_TRUE(std::isnan(p));
        }
    }
}

// A Cartesian point at the centre of the ellipsoid or around it (closer to
// it than half the semi-minor axis) has no latitude and no longitude that
// any grid could use. It is refused as its file is read, on either side,
// naming the point, its line and its file, before it is converted or
// estimated from. Farther up the axis it is a pole, deep below it:
// converted, it spoils the estimate as any far blunder does, and the
// estimate names it.
TEST_F(IdenticalPointsTest, ACartesianPointAtTheCentreIsNamed)
{
    engine.aTexte[94] = "M94 # # #";
    engine.aTexte[96] = "M96 # # # # # #";
    const std::string xyz = readBytes(dataPath("helm_src_xyz.txt"));
    // The fixture with the coordinates of its point k replaced.
    const auto withPoint = [&xyz](int k, const std::string& coordinates) {
        std::string text = xyz;
        const std::string name = "P" + std::to_string(k) + " ";
        const std::size_t from = text.find(name) + name.size();
        return text.replace(from, text.find('\n', from) - from, coordinates);
    };
    const struct {
        const char* what;
        bool inTarget;
        int point;
        const char* coordinates;
        bool refused;
    } rows[] = {
        {"the origin", false, 5, "0 0 0", true},
        {"the origin with signs", true, 12, "-0.000 0 -0", true},
        {"a hair off the centre", false, 1, "0.0005 -0.0005 0.0009", true},
        {"a millimetre up the axis", false, 20, "0 0 0.001", true},
        {"half the minor axis up the axis", false, 20, "0 0 3178100", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        host.messages.clear();
        const std::string changed = tmp.file("changed.txt");
        writeBytes(changed, withPoint(r.point, r.coordinates));
        setFiles("helm_src_xyz.txt", 2, "helm_src_xyz.txt", 2);
        (r.inTarget ? host.files.target : host.files.source) = changed;
        host.checks["CHECKGEOOUT"] = true;
        EXPECT_FALSE(normalise());
        if (!r.refused) {
            // Converted and listed; what stops it is the estimate it spoils,
            // which names the pair in both files.
            const std::string line = " " + std::to_string(r.point) + " ";
            EXPECT_TRUE(error.starts_with("M96 P" + std::to_string(r.point) + line +
                                          host.files.source + line + host.files.target + " "))
                << error;
            EXPECT_TRUE(std::filesystem::exists(tmp.file("LSX_GeoSource_202612090047.txt")));
            continue;
        }
        const std::string named =
            "M94 P" + std::to_string(r.point) + " " + std::to_string(r.point) + " " + changed;
        EXPECT_EQ(error, named);
        EXPECT_EQ(host.errors(), std::vector<std::string>{named});
        // Nothing converted is listed.
        EXPECT_EQ(std::filesystem::exists(tmp.file("LSX_GeoSource_202612090047.txt")), r.inTarget);
        EXPECT_FALSE(std::filesystem::exists(tmp.file("LSX_GeoTarget_202612090047.txt")));
        std::filesystem::remove(tmp.file("LSX_GeoSource_202612090047.txt"));
    }
}

TEST_F(IdenticalPointsTest, TargetListAsReadIsWrittenBeforeTheCountCheck)
{
    std::string twentyOne = readBytes(dataPath("helm_tgt_geo.txt")) + "P21 8.5 50.5 100\n";
    writeBytes(tmp.file("more.txt"), twentyOne);
    host.files.target = tmp.file("more.txt");
    host.checks["CHECKORGOUT"] = true;
    EXPECT_FALSE(normalise());
    EXPECT_EQ(error, "M13 #");
    EXPECT_TRUE(std::filesystem::exists(tmp.file("LSX_OrgSource_202612090047.txt")));
    EXPECT_TRUE(std::filesystem::exists(tmp.file("LSX_OrgTarget_202612090047.txt")));
}

TEST_F(IdenticalPointsTest, PlantedOutliersAreReported)
{
    setFiles("helm_src_geo.txt", 4, "outl_tgt_geo.txt", 4);
    host.checks["CHECKAUSREISTEST"] = true;
    ASSERT_TRUE(normalise()) << error;
    EXPECT_EQ(count, 20u); // reported, not removed
    const auto lines = protocolLines();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 7),
              (std::vector<std::string>{"M15 #", "M16 #", "M18 2", "M19 #"}));
    EXPECT_EQ(lines[9], "");
    // "name, name, line, residual [m]": the residual of a blunder against
    // the estimate of all points is a share of the blunder.
    const auto value = [](const std::string& line, const std::string& prefix) {
        EXPECT_EQ(line.substr(0, prefix.size()), prefix);
        return std::stod(line.substr(prefix.size()));
    };
    const double first = value(lines[7], "P7, P7, 7, ");
    const double second = value(lines[8], "P13, P13, 13, ");
    EXPECT_GT(first, 0.3);
    EXPECT_LE(first, 0.5);
    EXPECT_GT(second, 0.15);
    EXPECT_LE(second, 0.3);
    EXPECT_EQ(lines[7].size(), std::string("P7, P7, 7, 0.47").size());
    const auto hints = host.hints();
    EXPECT_NE(std::find(hints.begin(), hints.end(), "M143 #"), hints.end());
    EXPECT_NE(std::find(hints.begin(), hints.end(), "M18 2"), hints.end());
    EXPECT_EQ(engine.cWarnungen, "M18 2\r\n");
}

TEST_F(IdenticalPointsTest, PlantedOutliersAreRemoved)
{
    setFiles("helm_src_geo.txt", 4, "outl_tgt_geo.txt", 4);
    host.checks["CHECKAUSREISTEST"] = true;
    host.checks["CHECKAUSREISOHNE"] = true;
    ASSERT_TRUE(normalise()) << error;
    ASSERT_EQ(count, 18u);
    EXPECT_EQ(source.points(), 18u);
    EXPECT_EQ(target.points(), 18u);
    ASSERT_EQ(sourceRows.size(), 18u);
    ASSERT_EQ(targetRows.size(), 18u);
    // The pairs after each removed one moved down and kept their partners.
    const auto sourceGeo = fixturePoints("helm_src_geo.txt");
    const std::vector<int> kept = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20};
    for (uint32_t i = 1; i <= 18; ++i) {
        const int k = kept[i - 1];
        EXPECT_EQ(sourceRows[i - 1].name, "P" + std::to_string(k));
        EXPECT_EQ(targetRows[i - 1].name, "P" + std::to_string(k));
        EXPECT_EQ(source.first(i), sourceGeo[static_cast<std::size_t>(k) - 1][0]);
    }
    // Without the blunders the estimate is the known one again.
    expectKnownParameters(helmert);
    // The removal's entry is its message with CR LF, like the report's lines.
    const auto lines = protocolLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"M8 2", ""}));
    EXPECT_EQ(engine.cWarnungen, "M18 2\r\nM8 2\r\n");
}

TEST_F(IdenticalPointsTest, CleanPointsHaveNoOutliers)
{
    host.checks["CHECKAUSREISTEST"] = true;
    host.checks["CHECKAUSREISOHNE"] = true;
    ASSERT_TRUE(normalise()) << error;
    EXPECT_EQ(count, 20u);
    EXPECT_EQ(protocolLines(),
              (std::vector<std::string>{host.files.protocolFolder + "protocol_lsx.log", "", "",
                                        "M15 #", "M16 #", "M73 #", ""}));
    const auto hints = host.hints();
    EXPECT_EQ(std::count(hints.begin(), hints.end(), "M18 #"), 0);
    EXPECT_EQ(engine.cWarnungen, "");
}

TEST_F(IdenticalPointsTest, GeocentricCopiesRunTheEventPumpPerPoint)
{
    ASSERT_TRUE(normalise()) << error;
    HelmertParameters p{};
    host.pumpCalls = 0;
    ASSERT_TRUE(engine.NTV2CREATEHELM(source.data(), target.data(), count, sourceAxes, targetAxes,
                                      p, error));
    EXPECT_EQ(host.pumpCalls, 2 * static_cast<long>(count)); // source and target copies

    host.pumpCalls = 0;
    std::vector<int32_t> outliers;
    ASSERT_TRUE(engine.NTV2AUSREISSER(source.data(), sourceAxes, sourceRows, target.data(),
                                      targetAxes, targetRows, count, outliers));
    EXPECT_TRUE(outliers.empty());
    EXPECT_EQ(host.pumpCalls, 2 * static_cast<long>(count));
}

TEST_F(IdenticalPointsTest, OutlierTestReportsAFailedGeocentricConversionAsSuch)
{
    ASSERT_TRUE(normalise()) << error;
    target.second(4) = 91.0;
    std::vector<int32_t> outliers;
    EXPECT_FALSE(engine.NTV2AUSREISSER(source.data(), sourceAxes, sourceRows, target.data(),
                                       targetAxes, targetRows, count, outliers));
    EXPECT_TRUE(outliers.empty());
    EXPECT_EQ(host.hints().back(), "M20 #:\r\nM184 4");
    EXPECT_EQ(engine.cWarnungen, "M20 #:\r\nM184 4\r\n");
    EXPECT_EQ(protocol(), ""); // no report after a failure
}

TEST_F(IdenticalPointsTest, RemovalTakesOnlyValidIndicesOnce)
{
    ASSERT_TRUE(normalise()) << error;
    uint32_t n = 10;
    ASSERT_TRUE(MEMREALLOC2(source, 240));
    ASSERT_TRUE(MEMREALLOC2(target, 240));
    sourceRows.resize(10);
    targetRows.resize(10);
    // Descending, repeated and out-of-range indices.
    EXPECT_TRUE(
        engine.NTV2AUSREISDEL(source, sourceRows, target, targetRows, n, {7, 3, 3, 0, -2, 11, 10}));
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(source.points(), 7u);
    EXPECT_EQ(target.points(), 7u);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < sourceRows.size(); ++i)
        names.push_back(sourceRows[i].name);
    EXPECT_EQ(names, (std::vector<std::string>{"P1", "P2", "P4", "P5", "P6", "P8", "P9"}));
    EXPECT_EQ(targetRows[5].name, "P8");
    EXPECT_EQ(host.hints().back(), "M8 3");

    // Removing every pair leaves no block at all, and no failure.
    EXPECT_TRUE(
        engine.NTV2AUSREISDEL(source, sourceRows, target, targetRows, n, {1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(source.isNull());
    EXPECT_TRUE(target.isNull());
    EXPECT_TRUE(sourceRows.empty());
    EXPECT_EQ(host.hints().back(), "M8 7");
}

TEST_F(IdenticalPointsTest, HelmertEstimateIsRejectedOnBadInputOrScale)
{
    ASSERT_TRUE(normalise()) << error;
    HelmertParameters p{};

    // A latitude beyond the pole in point 4.
    KOORDBLOCK bad = target;
    bad.second(4) = 91.0;
    EXPECT_FALSE(
        engine.NTV2CREATEHELM(source.data(), bad.data(), count, kBessel, kGrs80, p, error));
    EXPECT_EQ(error, "M25 4");
    EXPECT_EQ(host.errors().back(), "M25 4");

    // Targets scaled about the geocentre by 1000.5 ppm are refused; 999.5
    // ppm is accepted.
    for (double ppm : {1000.5, 999.5}) {
        SCOPED_TRACE(ppm);
        KOORDBLOCK scaled = source;
        uint32_t failing = 0;
        ASSERT_TRUE(BLH2KAT(scaled.data(), scaled.data(), kBessel, count, failing));
        for (std::size_t k = 1; k <= 3u * count; ++k)
            scaled.at(k) *= 1.0 + ppm * 1e-6;
        ASSERT_TRUE(KAT2BLH(scaled.data(), scaled.data(), kBessel, count, failing));
        error.clear();
        const bool ok =
            engine.NTV2CREATEHELM(source.data(), scaled.data(), count, kBessel, kBessel, p, error);
        EXPECT_EQ(ok, ppm < 1000.0);
        EXPECT_EQ(error, ok ? "" : "M87 #");
        EXPECT_NEAR(p[6], ppm, 1e-3);
    }

    // One target point at the north pole spoils the estimate alone: the
    // pair is named (by its running number, a block without rows) with its
    // distance from where the others place it.
    engine.aTexte[96] = "M96 # # # # # #";
    KOORDBLOCK pole = target;
    pole.second(4) = 90.0;
    error.clear();
    p = {};
    EXPECT_FALSE(
        engine.NTV2CREATEHELM(source.data(), pole.data(), count, kBessel, kGrs80, p, error));
    EXPECT_TRUE(error.starts_with("M96 4    ")) << error;
    EXPECT_GT(std::stod(error.substr(9)), 4e6) << error;
}

TEST_F(IdenticalPointsTest, TransformationOfOnePositionAgreesWithProj)
{
    ASSERT_TRUE(normalise()) << error;
    const auto expected =
        cct({"+proj=pipeline", "+step", "+proj=cart", "+ellps=bessel", "+step", "+proj=helmert",
             "+x=598.1", "+y=73.7", "+z=418.2", "+rx=0.202", "+ry=0.045", "+rz=-2.455", "+s=6.7",
             "+convention=position_vector", "+step", "+inv", "+proj=cart", "+ellps=GRS80"},
            {{8.0, 50.0, 0.0}, {7.5, 49.75, 0.0}});
    ASSERT_EQ(expected.size(), 2u) << "cct not available";
    const double inputs[2][2] = {{8.0, 50.0}, {7.5, 49.75}};
    for (int i = 0; i < 2; ++i) {
        double lon = -1, lat = -1;
        std::string text;
        ASSERT_TRUE(engine.NTV2TRANSHELM(inputs[i][0], inputs[i][1], kKnown, lon, lat, text))
            << text;
        EXPECT_NEAR(lon, expected[static_cast<std::size_t>(i)][0], 1e-9);
        EXPECT_NEAR(lat, expected[static_cast<std::size_t>(i)][1], 1e-9);
    }
    // A refused position leaves the outputs as they were.
    double lon = -1, lat = -2;
    std::string text;
    EXPECT_FALSE(engine.NTV2TRANSHELM(8.0, 95.0, kKnown, lon, lat, text));
    EXPECT_EQ(lon, -1);
    EXPECT_EQ(lat, -2);
    EXPECT_NE(text, "");
}

TEST_F(IdenticalPointsTest, ResidualCorrectionMovesAPointOntoItsTarget)
{
    setFiles("helm_src_geo.txt", 4, "outl_tgt_geo.txt", 4);
    ASSERT_TRUE(normalise()) << error;
    KOORDBLOCK src = source, tgt = target;
    uint32_t failing = 0;
    ASSERT_TRUE(BLH2KAT(src.data(), src.data(), kBessel, count, failing));
    ASSERT_TRUE(BLH2KAT(tgt.data(), tgt.data(), kGrs80, count, failing));

    // Point 7 carries a 0.5 m blunder: the transformed position is about
    // 0.5 m off its target, and the correction takes it there (1e-7 degrees
    // is about 1 cm).
    double lon = 0, lat = 0;
    std::string text;
    ASSERT_TRUE(engine.NTV2TRANSHELM(source.first(7), source.second(7), helmert, lon, lat, text));
    EXPECT_GT(std::fabs(lon - target.first(7)) + std::fabs(lat - target.second(7)), 1e-6);
    const long pumpsBefore = host.pumpCalls;
    ASSERT_TRUE(engine.NTV2KORRIGIEREN(lon, lat, src.data(), tgt.data(), count, helmert, kGrs80));
    EXPECT_EQ(host.pumpCalls - pumpsBefore, 2); // one per converted position, there and back
    EXPECT_NEAR(lon, target.first(7), 1e-7);
    EXPECT_NEAR(lat, target.second(7), 1e-7);

    // A position transformed beyond the 180th meridian is corrected as the
    // same place written within it, and stays on its own side.
    double beyondLon = 180.0002, beyondLat = 50.0, withinLon = -179.9998, withinLat = 50.0;
    ASSERT_TRUE(engine.NTV2KORRIGIEREN(withinLon, withinLat, src.data(), tgt.data(), count, helmert,
                                       kGrs80));
    ASSERT_TRUE(engine.NTV2KORRIGIEREN(beyondLon, beyondLat, src.data(), tgt.data(), count, helmert,
                                       kGrs80));
    EXPECT_NEAR(beyondLon, withinLon + 360.0, 1e-9);
    EXPECT_NE(beyondLon, 180.0002); // corrected, not left as it was
    EXPECT_EQ(beyondLat, withinLat);

    // A failing step leaves the position exactly as it was.
    double badLon = 8.0, badLat = 91.0;
    EXPECT_FALSE(
        engine.NTV2KORRIGIEREN(badLon, badLat, src.data(), tgt.data(), count, helmert, kGrs80));
    EXPECT_EQ(badLon, 8.0);
    EXPECT_EQ(badLat, 91.0);
}
