// The quality check of a binary grid (NTV2QUALITY): the report against
// deviations made by hand on a grid without shift, and the statistics of a
// real run against an independent computation with PROJ's cct and geod.
#include "tests/engine/gridtest.h"
#include "tests/engine/proj_tools.h"

#include <cmath>
#include <functional>
#include <sstream>

using namespace gridtest;
using enginetest::readBytes;
using enginetest::writeBytes;

namespace {

// Meridian radius of curvature of GRS 80 [m] at latitude phi [deg]: a point
// moved north by d metres lies d / M radians further north (to 1e-12 of d
// for millimetres).
double meridianRadius(double phi)
{
    const double a = kGrs80[0], b = kGrs80[1];
    const double e2 = (a * a - b * b) / (a * a);
    const double s = std::sin(phi * M_PI / 180.0);
    return a * (1.0 - e2) / std::pow(1.0 - e2 * s * s, 1.5);
}

class GridQualityTest : public GridTest {
protected:
    GridQualityTest()
    {
        engine.aTexte[114] = "M114 # # #"; // name, line number, deviation
        // A binary grid of zero shift over 8..9 E, 50..51 N.
        const std::string gsa = tmp.file("null.gsa");
        std::string t =
            "NUM_OREC 11\r\nNUM_SREC 11\r\nNUM_FILE  1\r\nGS_TYPE SECONDS \r\nVERSION NTv2.0  \r\n"
            "SYSTEM_FSOURCE  \r\nSYSTEM_TTARGET  \r\nMAJOR_F  6378137.000\r\nMINOR_F  "
            "6356752.314\r\n"
            "MAJOR_T  6378137.000\r\nMINOR_T  6356752.314\r\nSUB_NAMEGRID_1  \r\nPARENT  NONE    "
            "\r\n"
            "CREATED 20260101\r\nUPDATED 20260101\r\nS_LAT     180000.000000\r\nN_LAT     "
            "183600.000000\r\n"
            "E_LONG    -32400.000000\r\nW_LONG    -28800.000000\r\nLAT_INC     3600.000000\r\n"
            "LONG_INC    3600.000000\r\nGS_COUNT     4\r\n";
        for (int k = 0; k < 4; ++k)
            t += "  0.000000  0.000000  1.000000  1.000000\r\n";
        t += "END             \r\n";
        writeBytes(gsa, t);
        gsb = tmp.file("null.gsb");
        EXPECT_TRUE(terrakit::convntvascii2bin(gsa, gsb));
    }

    // A point at (lon, lat) whose target lies d millimetres further north.
    void point(double lon, double lat, double mm)
    {
        source.push_back({lon, lat, 0.0});
        target.push_back({lon, lat + mm / 1000.0 / meridianRadius(lat) * 180.0 / M_PI, 0.0});
    }

    void check()
    {
        PointFileRows rows;
        for (uint32_t i = 1; i <= source.size(); ++i)
            rows.push_back({"P" + std::to_string(i), 10 + i});
        engine.NTV2QUALITY(gsb, block(source), block(target), rows,
                           static_cast<uint32_t>(source.size()), kGrs80);
    }

    std::string gsb;
    std::vector<TestPoint> source, target;
};

// Ten points, two outside the grid, eight 8 mm off: one class line with
// the largest deviation as its upper bound, and a mean over all ten.
TEST_F(GridQualityTest, ReportOfEightMeasuredAndTwoFailedPoints)
{
    for (int k = 0; k < 8; ++k)
        point(8.1 + 0.1 * k, 50.2 + 0.05 * k, 8.0);
    point(10.0, 50.5, 1.0);
    point(8.5, 49.0, 1.0);
    check();
    const std::string p = protocol();
    // A computed 8 mm carries noise (a latitude near 50 degrees is stored
    // to about a nanometre), which the report does not show.
    const std::string statistics = gsb + "\r\nM102 10\r\nM103 8\r\nM104 2\r\n\r\nM105 #\r\n"
                                         "8 M106 # > 5.0 <= 8.0 M107 #";
    EXPECT_NE(p.find(statistics), std::string::npos) << p;
    EXPECT_NE(p.find(" M107 # = 100.00%\r\nM145 #: 6.40 M107 #\r\n\r\n"), std::string::npos);
    // Both lists hold all eight measured points, none of the failed ones.
    for (const char* heading : {"M112 #\r\n", "M147 #\r\n"}) {
        const std::size_t a = p.find(heading);
        ASSERT_NE(a, std::string::npos);
        const std::string list = p.substr(a, p.find("\r\n\r\n", a) - a);
        for (int k = 1; k <= 10; ++k) {
            const std::string entryText =
                "M114 P" + std::to_string(k) + " " + std::to_string(10 + k) + " 8.0";
            EXPECT_EQ(list.find(entryText) != std::string::npos, k <= 8) << heading << k;
        }
    }
    EXPECT_NE(p.find("M109 #\r\n\r\n\r\n"), std::string::npos);
    EXPECT_EQ(host.successes(), std::vector<std::string>{"M109 #\r\nM111 #"});
    EXPECT_EQ(host.hints(), std::vector<std::string>{"M86 " + gsb});
}

// Points on the grid's limits whose coordinates were written to the
// millimetre in UTM or as geocentric X, Y, Z: converted back, they lie a
// fraction of a millimetre either side of the limit, and the grid holds
// them as it holds the limit itself (each deviates by nothing).
TEST_F(GridQualityTest, PointsOnTheLimitsWrittenToTheMillimetreAreChecked)
{
    const std::vector<TestPoint> onLimits = {
        {8.0, 50.0, 0.0}, {9.0, 50.0, 0.0}, {8.0, 51.0, 0.0}, {9.0, 51.0, 0.0},
        {8.5, 50.0, 0.0}, {8.5, 51.0, 0.0}, {8.0, 50.5, 0.0}, {9.0, 50.5, 0.0},
        {8.3, 50.0, 0.0}, {8.7, 51.0, 0.0}, {8.0, 50.2, 0.0}, {9.0, 50.8, 0.0},
    };
    const auto toMillimetres = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    struct Conversion {
        const char* name;
        std::function<std::vector<TestPoint>(const std::vector<TestPoint>&)> there, back;
    };
    const Conversion conversions[] = {
        {"UTM zone 32",
         [](const std::vector<TestPoint>& p) {
             return enginetest::cct({"+proj=utm", "+zone=32", "+ellps=GRS80"}, p);
         },
         [](const std::vector<TestPoint>& p) {
             std::vector<TestPoint> q = p;
             for (TestPoint& r : q)
                 r[0] += 32000000.0; // the zone in front
             uint32_t failing = 0;
             std::string error;
             KOORDBLOCK b = block(q);
             EXPECT_TRUE(UTM2G(b.data(), b.data(), false, kGrs80, b.points(), failing, error));
             for (uint32_t i = 1; i <= b.points(); ++i)
                 q[i - 1] = {b.first(i), b.second(i), b.third(i)};
             return q;
         }},
        {"X, Y, Z",
         [](const std::vector<TestPoint>& p) {
             KOORDBLOCK b = block(p);
             uint32_t failing = 0;
             EXPECT_TRUE(BLH2KAT(b.data(), b.data(), kGrs80, b.points(), failing));
             std::vector<TestPoint> q;
             for (uint32_t i = 1; i <= b.points(); ++i)
                 q.push_back({b.first(i), b.second(i), b.third(i)});
             return q;
         },
         [](const std::vector<TestPoint>& p) {
             KOORDBLOCK b = block(p);
             uint32_t failing = 0;
             EXPECT_TRUE(KAT2BLH(b.data(), b.data(), kGrs80, b.points(), failing));
             std::vector<TestPoint> q;
             for (uint32_t i = 1; i <= b.points(); ++i)
                 q.push_back({b.first(i), b.second(i), b.third(i)});
             return q;
         }},
    };
    for (const Conversion& c : conversions) {
        SCOPED_TRACE(c.name);
        std::vector<TestPoint> written = c.there(onLimits);
        ASSERT_EQ(written.size(), onLimits.size()) << "cct is needed";
        for (TestPoint& r : written)
            r = {toMillimetres(r[0]), toMillimetres(r[1]), toMillimetres(r[2])};
        source = c.back(written);
        target = source;
        const std::size_t before = protocol().size();
        check();
        const std::string p = protocol().substr(before);
        EXPECT_NE(p.find("M102 12\r\nM103 12\r\nM104 0\r\n"), std::string::npos) << p;
    }
}

// The lists show each deviation with two significant decimals (below 1 mm
// counted from the first non-zero decimal), and none of the noise of a
// computed distance: 10 mm computes as 10.00000036 mm here.
TEST_F(GridQualityTest, ListsShowTwoSignificantDecimalsWithoutNoise)
{
    point(8.5, 50.5, 10.0);
    point(8.4, 50.4, 12.3456);
    point(8.6, 50.3, 0.3);
    point(8.3, 50.2, 0.0012);
    point(8.7, 50.1, 1.04);
    check();
    const std::string p = protocol();
    const std::size_t a = p.find("M112 #\r\n");
    ASSERT_NE(a, std::string::npos) << p;
    EXPECT_EQ(p.substr(a, p.find("\r\n\r\n", a) + 2 - a),
              "M112 #\r\nM114 P2 12 12.35\r\nM114 P1 11 10.00\r\nM114 P5 15 1.04\r\n"
              "M114 P3 13 0.30\r\nM114 P4 14 0.0012\r\n");
    // The highest class's bound is the largest deviation without its zeros.
    EXPECT_NE(p.find("1 M106 # > 10.0 <= 12.35 M107 #"), std::string::npos) << p;
}

// A deviation of exactly 0 falls into the first class (">="); one of 6 km
// into the last, whose bound then shows it; classes in between keep their
// table bounds; the largest come first, the smallest first in their list.
TEST_F(GridQualityTest, ClassesFromZeroToBeyondTheLastBound)
{
    point(8.5, 50.5, 0.0);
    point(8.4, 50.4, 0.3);
    point(8.6, 50.3, 6000000.0);
    check();
    const std::string p = protocol();
    EXPECT_NE(p.find("1 M106 # >= 0.0 <= 0.000005 M107 # = 33.33%\r\n"
                     "1 M106 # > 0.1 <= 0.5 M107 # = 33.33%\r\n"
                     "1 M106 # > 1000000.0 <= 60000"),
              std::string::npos)
        << p;
    EXPECT_NE(p.find("M145 #: ****** M107 #"), std::string::npos); // 2 km do not fit
    EXPECT_NE(p.find("M112 #\r\nM114 P3 13 60000"), std::string::npos);
    EXPECT_NE(p.find("M114 P2 12 0.30\r\nM114 P1 11 0.0"), std::string::npos);
    EXPECT_NE(p.find("M147 #\r\nM114 P1 11 0.0"), std::string::npos);
}

// Twenty-two points on one spot (so equal deviations are equal to the last
// bit): twenty of 5 mm fill both lists; a 21st of 5 mm enters neither; a
// 4 mm one enters only the list of the smallest, in place of its first
// point.
TEST_F(GridQualityTest, FullListsGiveWayOnlyToAStrictlyBetterDeviation)
{
    for (int k = 0; k < 21; ++k)
        point(8.5, 50.5, 5.0);
    point(8.5, 50.5, 4.0);
    check();
    const std::string p = protocol();
    auto list = [&](const char* heading) {
        const std::size_t a = p.find(heading);
        return a == std::string::npos ? std::string() : p.substr(a, p.find("\r\n\r\n", a) - a);
    };
    const std::string largest = list("M112 #\r\n"), smallest = list("M147 #\r\n");
    ASSERT_FALSE(largest.empty() || smallest.empty()) << p;
    EXPECT_EQ(smallest.find("M114 P22 32 4.0"), 8u) << smallest; // first line
    for (int k = 1; k <= 22; ++k) {
        const std::string entryText =
            "M114 P" + std::to_string(k) + " " + std::to_string(10 + k) + " ";
        EXPECT_EQ(largest.find(entryText) != std::string::npos, k <= 20) << k;
        EXPECT_EQ(smallest.find(entryText) != std::string::npos, (k >= 2 && k <= 20) || k == 22)
            << k;
    }
}

TEST_F(GridQualityTest, MissingBinaryGridWritesOnlyTheOutcome)
{
    point(8.5, 50.5, 1.0);
    gsb = tmp.file("missing.gsb");
    check();
    const std::string p = protocol();
    EXPECT_NE(p.find("M101 #\r\n\r\nM110 #\r\n\r\n\r\n"), std::string::npos) << p;
    EXPECT_EQ(p.find("M102"), std::string::npos);
    EXPECT_EQ(host.errors(), std::vector<std::string>{"M110 #"});
    EXPECT_TRUE(host.hints().empty());
}

// A grid run with binary grid and check: the class counts and the mean of
// the report equal those computed from cct (the points through the binary
// grid) and geod (their distance to the target points on GRS 80).
TEST_F(GridQualityTest, StatisticsOfARunAgreeWithProj)
{
    std::vector<TestPoint> q, z;
    for (int k = 0; k < 60; ++k) {
        const double l = 8.05 + 0.9 * ((k * 37) % 61) / 61.0,
                     b = 50.05 + 0.9 * ((k * 23) % 59) / 59.0;
        q.push_back({l, b, 0.0});
        z.push_back({l + 2e-5 + 3e-7 * std::sin(40 * l), b - 1e-5 + 3e-7 * std::cos(30 * b), 0.0});
    }
    model("RADIOHELM");
    usePoints(q, z);
    subgrid(50.0, 51.0, 8.0, 9.0, 240.0, 240.0);
    host.checks["CHECKERZEUGEGSB"] = true;
    host.checks["CHECKPRUEFEGSB"] = true;
    engine.NTV2BERECHNEN();
    const std::string bin = tmp.file("grid.gsb");
    ASSERT_TRUE(std::filesystem::exists(bin));

    const auto through = enginetest::cct({"+proj=hgridshift", "+grids=" + bin}, q);
    ASSERT_EQ(through.size(), q.size()) << "cct is needed";
    std::ostringstream inputText;
    inputText.imbue(std::locale::classic());
    inputText.precision(15);
    for (std::size_t k = 0; k < q.size(); ++k)
        inputText << z[k][1] << ' ' << z[k][0] << ' ' << through[k][1] << ' ' << through[k][0]
                  << '\n';
    const auto offState = enginetest::runTool(
        {"geod", "-I", "-f", "%.12f", "-F", "%.9f", "+ellps=GRS80"}, inputText.str());
    ASSERT_TRUE(offState.has_value()) << "geod is needed";
    std::istringstream rows(*offState);
    rows.imbue(std::locale::classic());
    const double limits[] = {0.000005, 0.00001, 0.00005, 0.0001, 0.0005, 0.001, 0.005,
                             0.01,     0.05,    0.1,     0.5,    1,      5,     10,
                             50,       100,     500,     1000,   5000,   10000, 50000,
                             100000,   500000,  1000000, 5000000};
    int classes[25] = {};
    double sum = 0.0;
    std::string az1, az2;
    double m = 0.0;
    int counted = 0;
    while (rows >> az1 >> az2 >> m) {
        const double mm = m * 1000.0;
        sum += mm;
        int c = 0;
        while (c < 24 && limits[c] < mm)
            ++c;
        ++classes[c];
        ++counted;
    }
    ASSERT_EQ(counted, 60);
    const std::string p = protocol();
    EXPECT_NE(p.find("M102 60\r\nM103 60\r\nM104 0\r\n"), std::string::npos) << p;
    for (int c = 0; c < 25; ++c) {
        const std::string row = std::to_string(classes[c]) + " M106 # " + (c == 0 ? ">=" : ">");
        if (classes[c] > 0) {
            EXPECT_NE(p.find(row), std::string::npos) << "class " << c + 1 << ": " << row;
        }
    }
    const std::size_t a = p.find("M145 #: ");
    ASSERT_NE(a, std::string::npos);
    EXPECT_NEAR(std::stod(p.substr(a + 8, 8)), sum / 60.0, 0.0051);
}

} // namespace
