// Transformations, UTM and geodesic distances against PROJ's cct and geod.
#include "platform/terrakit/terrakit.h"
#include "tests/platform/terrakit/tool_runner.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <thread>

namespace {

using tktest::lastError;
using tktest::numberRows;
using tktest::runTool;
using tktest::str;

// Semi-major axis a and semi-minor axis b in metres. Most constants below compute b as a·(1 −
// 1/inverse flattening); the Clarke 1866 one gives b directly.
struct Axes {
    double a, b;
};
const Axes kBessel{6377397.155, 6377397.155 * (1.0 - 1.0 / 299.1528128)};
const Axes kGrs80{6378137.0, 6378137.0 * (1.0 - 1.0 / 298.257222101)};
const Axes kWgs84{6378137.0, 6378137.0 * (1.0 - 1.0 / 298.257223563)};
const Axes kIntl{6378388.0, 6378388.0 * (1.0 - 1.0 / 297.0)};
const Axes kClarke66{6378206.4, 6356583.8};

// A geographic position in degrees, longitude first, the column order cct reads and prints here.
struct Point {
    double lon, lat;
};

// Builds one PROJ geodetic-to-geocentric step for the ellipsoid as a single string. Callers split
// it into words, because runTool passes each argv entry to the program unchanged.
std::string cart(const Axes& e)
{
    return "+proj=cart +a=" + str(e.a) + " +b=" + str(e.b);
}

// cct's output (lon, lat) for the points through a pipeline.
std::vector<Point> cct(const std::vector<std::string>& pipeline, const std::vector<Point>& points)
{
    // "-d 12" makes cct print 12 decimals, finer than kDegTol. Each input row gives height 0 and
    // time 0, so only the horizontal result is compared.
    std::vector<std::string> argv = {"cct", "-d", "12"};
    argv.insert(argv.end(), pipeline.begin(), pipeline.end());
    std::string input;
    for (const Point& p : points)
        input += str(p.lon) + " " + str(p.lat) + " 0 0\n";
    std::vector<Point> out;
    for (const auto& row : numberRows(runTool(argv, input)))
        out.push_back({row.at(0), row.at(1)});
    // A short result is reported here but not fatal. Callers bound their loops by both sizes, so
    // the missing rows are never indexed.
    EXPECT_EQ(out.size(), points.size());
    return out;
}

// Splits at single spaces. For "a b" it finds the space at 1, pushes "a", resumes at 2, finds none
// and pushes "b". Two adjacent spaces give an empty word; a trailing space gives none, because the
// loop stops when i reaches the size.
std::vector<std::string> split(const std::string& s)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t j = s.find(' ', i);
        words.push_back(s.substr(i, j - i));
        if (j == std::string::npos)
            break;
        i = j + 1;
    }
    return words;
}

class Terrakit : public ::testing::Test {
protected:
    // Failing initialisation aborts the test before any transformation runs.
    void SetUp() override { ASSERT_TRUE(terrakit::setdllinit()); }
};

// ~1e-5 m on the ground.
constexpr double kDegTol = 1e-10;

struct HelmertCase {
    const char* what;
    Axes source, target;
    // The seven parameters, in the order both setuserrefsys and the helmert step take them: x, y,
    // z shifts in metres, rx, ry, rz rotations in arc seconds, and scale s in parts per million
    // (position-vector convention).
    double p[7];
    std::vector<Point> points;
};

TEST_F(Terrakit, UserSystemMatchesProjHelmertPipeline)
{
    const HelmertCase cases[] = {
        {"Bessel to GRS 80, full set",
         kBessel,
         kGrs80,
         {598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7},
         {{8, 50}, {6.5, 47.3}, {13.9, 54.7}, {10.123456789, 51.987654321}}},
        {"International to WGS 84, shifts only",
         kIntl,
         kWgs84,
         {-87, -98, -121, 0, 0, 0, 0},
         {{-3.7, 40.4}, {-20, -33}, {30, -10}, {0, 0}}},
        {"Clarke 1866 to WGS 84, large rotations",
         kClarke66,
         kWgs84,
         {-8, 160, 176, 1.5, -2.2, 3.1, -4.2},
         {{-100, 40}, {-75.5, 45.25}, {-40, 89.9}, {120, -89.5}, {-179.5, 12}}},
    };
    for (const HelmertCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both user ellipsoids and the user system are set anew for each case, because coordtrans4
        // with system 1000 on both sides reads this library-wide state.
        ASSERT_TRUE(terrakit::setuserellsource(1000, c.source.a, c.source.b));
        ASSERT_TRUE(terrakit::setuserelltarget(1000, c.target.a, c.target.b));
        ASSERT_TRUE(
            terrakit::setuserrefsys(1, c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], c.p[6]));
        // Reference: source geodetic to geocentric, Helmert in geocentric space, then the inverse
        // cartesian step onto the target ellipsoid.
        std::vector<std::string> pipeline = {"+proj=pipeline", "+step"};
        for (const std::string& w : split(cart(c.source)))
            pipeline.push_back(w);
        pipeline.insert(pipeline.end(),
                        {"+step", "+proj=helmert", "+x=" + str(c.p[0]), "+y=" + str(c.p[1]),
                         "+z=" + str(c.p[2]), "+rx=" + str(c.p[3]), "+ry=" + str(c.p[4]),
                         "+rz=" + str(c.p[5]), "+s=" + str(c.p[6]), "+convention=position_vector",
                         "+step", "+inv"});
        for (const std::string& w : split(cart(c.target)))
            pipeline.push_back(w);
        const std::vector<Point> expected = cct(pipeline, c.points);
        for (std::size_t i = 0; i < c.points.size() && i < expected.size(); ++i) {
            double lon = 0, lat = 0;
            // Stops at the first refused point and attaches the library's error text.
            ASSERT_TRUE(terrakit::coordtrans4(c.points[i].lon, c.points[i].lat, 6, 1000, &lon, &lat,
                                              6, 1000, 0))
                << lastError();
            EXPECT_NEAR(lon, expected[i].lon, kDegTol) << i;
            EXPECT_NEAR(lat, expected[i].lat, kDegTol) << i;
        }
    }
}

TEST_F(Terrakit, EllipsoidChangeMatchesProjCartPipeline)
{
    // cct -d 12 +proj=pipeline +step +proj=cart +a=6377397.155 +b=... +step +inv
    //     +proj=cart +a=6378137.0 +b=6356752.31425  gives 7 50.000589124724 at (7, 50).
    ASSERT_TRUE(terrakit::setuserellsource(1000, kBessel.a, kBessel.b));
    ASSERT_TRUE(terrakit::setuserelltarget(1000, 6378137.0, 6356752.31425));
    // The user system must play no part in 1150.
    ASSERT_TRUE(terrakit::setuserrefsys(1, 100, 200, 300, 1, 2, 3, 4));
    double lon = 0, lat = 0;
    ASSERT_TRUE(terrakit::coordtrans4(7, 50, 6, 1150, &lon, &lat, 6, 1150, 0));
    // X and Y pass between the two cartesian steps unchanged, so atan2(Y, X) gives the same
    // longitude; hence the tighter bound.
    EXPECT_NEAR(lon, 7.0, 1e-12);
    EXPECT_NEAR(lat, 50.000589124724, kDegTol);

    // Points in the south, near the equator, across the antimeridian side and 0.01° from the pole.
    const std::vector<Point> points = {{7, 50}, {-70, -45}, {150, 0.5}, {0, 89.99}};
    std::vector<std::string> pipeline = {"+proj=pipeline", "+step"};
    for (const std::string& w : split(cart(kBessel)))
        pipeline.push_back(w);
    pipeline.insert(pipeline.end(),
                    {"+step", "+inv", "+proj=cart", "+a=6378137", "+b=6356752.31425"});
    const std::vector<Point> expected = cct(pipeline, points);
    for (std::size_t i = 0; i < points.size() && i < expected.size(); ++i) {
        // Input code 1 here, while the single check above used 6; both are compared with output of
        // the same pipeline.
        ASSERT_TRUE(
            terrakit::coordtrans4(points[i].lon, points[i].lat, 1, 1150, &lon, &lat, 1, 1150, 0));
        EXPECT_NEAR(lon, expected[i].lon, kDegTol) << i;
        EXPECT_NEAR(lat, expected[i].lat, kDegTol) << i;
    }
}

TEST_F(Terrakit, LongitudeStaysOnTheBranchOfTheInput)
{
    // rz = +1" moves points eastwards by about 31 m at the equator.
    ASSERT_TRUE(terrakit::setuserrefsys(1, 0, 0, 0, 0, 0, 1.0, 0));
    // An rz of 1" turns longitudes east by about 0.00028°. 179.9999 should give about 180.00018,
    // above 180, not −179.99982; −180 should give about −179.99972. EXPECT_GT catches a wrap to
    // the west, and the 0.001° bound catches one of +360.
    for (const double lon : {179.9999, -180.0}) {
        double out = 0, lat = 0;
        ASSERT_TRUE(terrakit::coordtrans4(lon, -17, 6, 1000, &out, &lat, 6, 1000, 0));
        EXPECT_GT(out, lon);
        EXPECT_LT(out - lon, 0.001) << "no jump by 360 degrees";
    }
}

TEST_F(Terrakit, ThreadSafeHelmertEqualsCoordtrans4BitForBit)
{
    // The same parameters and ellipsoids as the first Helmert case.
    const double p[7] = {598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7};
    const double src[2] = {kBessel.a, kBessel.b}, tgt[2] = {kGrs80.a, kGrs80.b};
    ASSERT_TRUE(terrakit::setuserellsource(1000, src[0], src[1]));
    ASSERT_TRUE(terrakit::setuserelltarget(1000, tgt[0], tgt[1]));
    ASSERT_TRUE(terrakit::setuserrefsys(1, p[0], p[1], p[2], p[3], p[4], p[5], p[6]));
    constexpr int kPoints = 2000;
    // Computed on this thread before any worker starts, so the workers only read it.
    std::vector<double> reference(2 * kPoints);
    // Point i lies at lon 5 + 0.005·i, lat 47 + 0.004·i; i = 1999 gives 14.995, 54.996.
    for (int i = 0; i < kPoints; ++i)
        ASSERT_TRUE(terrakit::coordtrans4(5 + i * 0.005, 47 + i * 0.004, 6, 1000, &reference[2 * i],
                                          &reference[2 * i + 1], 6, 1000, 0));
    // One counter per thread, written only by that thread and read after join, so no locking is
    // needed.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPoints; ++i) {
                double lon = 0, lat = 0, lon4 = 0, lat4 = 0;
                // helmerttrans takes the ellipsoids and parameters as arguments, while coordtrans4
                // reads the shared user settings; both run concurrently here.
                const bool ok =
                    terrakit::helmerttrans(5 + i * 0.005, 47 + i * 0.004, src, p, tgt, &lon, &lat);
                const bool ok4 = terrakit::coordtrans4(5 + i * 0.005, 47 + i * 0.004, 6, 1000,
                                                       &lon4, &lat4, 6, 1000, 0);
                // bit_cast compares exact bit patterns, so a last-bit rounding difference or a
                // different sign of zero counts. coordtrans4 is compared with ==, under which two
                // NaNs also count as a mismatch.
                if (!ok || !ok4 ||
                    std::bit_cast<uint64_t>(lon) != std::bit_cast<uint64_t>(reference[2 * i]) ||
                    std::bit_cast<uint64_t>(lat) != std::bit_cast<uint64_t>(reference[2 * i + 1]) ||
                    lon4 != lon || lat4 != lat)
                    ++mismatches[t];
            }
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST_F(Terrakit, RejectedUserSystemKeepsTheLastOne)
{
    ASSERT_TRUE(terrakit::setuserrefsys(1, 100, 0, 0, 0, 0, 0, 0));
    double lon0 = 0, lat0 = 0;
    // Baseline with a 100 m x shift only.
    ASSERT_TRUE(terrakit::coordtrans4(7, 50, 6, 1000, &lon0, &lat0, 6, 1000, 0));
    // System number 2 and a NaN scale are both expected to be refused, with an error text set.
    EXPECT_FALSE(terrakit::setuserrefsys(2, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(
        terrakit::setuserrefsys(1, 0, 0, 0, 0, 0, 0, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(lastError().empty());
    double lon = 0, lat = 0;
    ASSERT_TRUE(terrakit::coordtrans4(7, 50, 6, 1000, &lon, &lat, 6, 1000, 0));
    // Exact equality: the surviving parameters must give identical results.
    EXPECT_EQ(lon, lon0);
    EXPECT_EQ(lat, lat0);
}

TEST_F(Terrakit, Coordtrans4RejectsBadArguments)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        double x, y;
        int16_t csIn, rsIn, csOut, rsOut, flag;
    } cases[] = {
        {"unknown pair", 7, 50, 6, 1000, 6, 1150, 0},
        {"reversed grid pair", 7, 50, 6, 209, 6, 208, 0},
        {"UTM input code", 7, 50, 3, 1000, 6, 1000, 0},
        {"unknown output code", 7, 50, 6, 1000, 2, 1000, 0},
        {"latitude above 90", 7, 90.5, 6, 1000, 6, 1000, 0},
        {"longitude beyond 180", 181, 50, 6, 1000, 6, 1000, 0},
        {"not a number", nan, 50, 6, 1150, 6, 1150, 0},
        {"reserved flag", 7, 50, 6, 1000, 6, 1000, 1},
        {"no open grid", 7, 50, 6, 208, 6, 209, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Preset to −1 so that any write on failure shows.
        double lon = -1, lat = -1;
        EXPECT_FALSE(
            terrakit::coordtrans4(c.x, c.y, c.csIn, c.rsIn, &lon, &lat, c.csOut, c.rsOut, c.flag));
        EXPECT_FALSE(lastError().empty());
        EXPECT_EQ(lon, -1) << "outputs are written only on success";
        EXPECT_EQ(lat, -1);
    }
    // Left uninitialised and never read; both calls are expected to fail before writing.
    double lon, lat;
    EXPECT_FALSE(terrakit::coordtrans4(7, 50, 6, 4711, &lon, &lat, 6, 4711, 0));
    EXPECT_EQ(lastError(), "Unsupported reference system pair 4711 -> 4711.");
    EXPECT_FALSE(terrakit::coordtrans4(7, 50, 6, 1000, nullptr, &lat, 6, 1000, 0));
}

struct UtmCase {
    // Zone number times 1e6 plus the easting within the zone: 32500000 is zone 32, easting 500000
    // m.
    double easting; // 8-digit form
    double northing;
    bool south;
    Axes ellipsoid;
};

TEST_F(Terrakit, UtmInverseMatchesProj)
{
    const UtmCase cases[] = {
        {32500000, 5500000, false, kBessel},
        {32350000.123, 5321000.5, false, kBessel},
        {33400000, 6200000, true, kGrs80},
        {60500000, 100000, false, kWgs84},
        {60700000, 9000000, true, kWgs84},
        {1166021.44, 0, false, kIntl},
        {31500000, 10000000, true, kGrs80},
        {32500000, 5500000, false, kGrs80}, // same zone, other ellipsoid
    };
    std::vector<std::vector<double>> expected;
    for (const UtmCase& c : cases) {
        // Truncating division takes the zone: 32350000.123 gives 32, 1166021.44 gives 1.
        const int zone = static_cast<int>(c.easting / 1e6);
        std::vector<std::string> argv = {"cct", "-d",        "12",
                                         "-I",  "+proj=utm", "+zone=" + std::to_string(zone)};
        if (c.south)
            argv.push_back("+south");
        argv.push_back("+a=" + str(c.ellipsoid.a));
        argv.push_back("+b=" + str(c.ellipsoid.b));
        const auto rows = numberRows(
            runTool(argv, str(c.easting - zone * 1e6) + " " + str(c.northing) + " 0 0\n"));
        ASSERT_EQ(rows.size(), 1u);
        expected.push_back(rows[0]);
    }
    // Twice, in both orders, so that a cached projection of one case cannot
    // stand in for another.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            // The second pass walks backwards, so k = 0 gives the last case. That case repeats the
            // first one's coordinates on another ellipsoid, so a projection reused across cases
            // would fail one of them.
            const std::size_t at = pass == 0 ? k : std::size(cases) - 1 - k;
            const UtmCase& c = cases[at];
            SCOPED_TRACE(testing::Message() << (c.south ? "south " : "north ") << str(c.easting)
                                            << " " << str(c.northing));
            ASSERT_TRUE(terrakit::setuserellsource(1000, c.ellipsoid.a, c.ellipsoid.b));
            double lon = 0, lat = 0;
            // Code 60 for southern points, 3 for northern. The 0 after the system number gives no
            // zone, so the zone comes from the easting's leading digits.
            ASSERT_TRUE(terrakit::coordtrans3(c.easting, c.northing, c.south ? 60 : 3, 1000, 0,
                                              &lon, &lat, 1, 1000, 0, 0))
                << lastError();
            EXPECT_NEAR(lon, expected[at].at(0), kDegTol);
            EXPECT_NEAR(lat, expected[at].at(1), kDegTol);
        }
    }
    // A zone given explicitly takes a plain easting, and must match an 8-digit one.
    double lon8 = 0, lat8 = 0, lon6 = 0, lat6 = 0;
    // Uses the last ellipsoid set in the loop: on the second pass at = 0, the Bessel case.
    ASSERT_TRUE(terrakit::coordtrans3(32500000, 5500000, 3, 1000, 0, &lon8, &lat8, 1, 1000, 0, 0));
    ASSERT_TRUE(terrakit::coordtrans3(500000, 5500000, 3, 1000, 32, &lon6, &lat6, 1, 1000, 0, 0));
    EXPECT_EQ(lon6, lon8);
    EXPECT_EQ(lat6, lat8);
    // An easting whose digits name zone 33 is refused when zone 32 is given, with both zones in
    // the message.
    EXPECT_FALSE(
        terrakit::coordtrans3(33500000, 5500000, 3, 1000, 32, &lon6, &lat6, 1, 1000, 0, 0));
    EXPECT_EQ(lastError(), "The easting 33500000 m lies in UTM zone 33, not in the given zone 32.");
}

TEST_F(Terrakit, UtmRejectsBadInput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row breaks one rule: zone 61, nothing left after removing 32·1e6, a northing out of
    // range, NaN, or a code the test names as wrong.
    const struct {
        const char* what;
        double e, n;
        int16_t cs, rs, csOut;
    } cases[] = {
        {"no zone digits", 500000, 5500000, 3, 1000, 1},
        {"zone 61", 61500000, 5500000, 3, 1000, 1},
        {"easting 0 in its zone", 32000000, 5500000, 3, 1000, 1},
        {"negative northing", 32500000, -1, 3, 1000, 1},
        {"northing beyond 10000 km", 32500000, 10000001, 60, 1000, 1},
        {"not a number", 32500000, nan, 3, 1000, 1},
        {"geographic input code", 32500000, 5500000, 6, 1000, 1},
        {"other reference system", 32500000, 5500000, 3, 208, 1},
        {"UTM output code", 32500000, 5500000, 3, 1000, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double lon = -1, lat = -1;
        EXPECT_FALSE(
            terrakit::coordtrans3(c.e, c.n, c.cs, c.rs, 0, &lon, &lat, c.csOut, 1000, 0, 0));
        EXPECT_FALSE(lastError().empty());
        EXPECT_EQ(lon, -1);
    }
    // The catalogue's sphere has no UTM system.
    ASSERT_TRUE(terrakit::setuserellsource(1000, 6370997.0, 6370997.0));
    double lon = -1, lat = -1;
    EXPECT_FALSE(terrakit::coordtrans3(32500000, 5500000, 3, 1000, 0, &lon, &lat, 1, 1000, 0, 0));
    EXPECT_EQ(
        lastError(),
        "UTM coordinates need an ellipsoid; the source ellipsoid is a sphere (a = b = 6370997 m).");
}

struct DistanceCase {
    // axes are the ones the test expects entry nr to hold; they are also handed to geod.
    int16_t nr; // catalogue entry, or 1000 for the target user ellipsoid
    Axes axes;
    double lon1, lat1, lon2, lat2;
};

TEST_F(Terrakit, DistanceMatchesGeod)
{
    // The target side's user ellipsoid is Clarke 1866, the source side's stays
    // GRS 80: ellipsoid 1000 of a distance is the target one.
    ASSERT_TRUE(terrakit::setuserelltarget(1000, kClarke66.a, kClarke66.b));
    // Includes a near-antipodal pair on the equator, pole to pole, a 0.2° step across the
    // antimeridian and a 1e-7° step.
    const DistanceCase cases[] = {
        {10, kGrs80, 8, 50, 8.2, 50.1},
        {4, kBessel, 13.4, 52.5, 2.35, 48.85},
        {15, kWgs84, 0, 0, 179.5, 0.5},
        {16, {6370997.0, 6370997.0}, -74, 40.7, 139.7, 35.7},
        {1000, kClarke66, -100, 40, -100.0000001, 40},
        {1000, kClarke66, -100, 40, -60, -30},
        {15, kWgs84, 0, 90, 0, -90},
        {15, kWgs84, 179.9, 10, -179.9, 10},
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nr << ": " << c.lon1 << " " << c.lat1 << " -> "
                                        << c.lon2 << " " << c.lat2);
        // geod -I solves the inverse problem. It reads latitude before longitude, hence the
        // swapped order, and prints forward azimuth, back azimuth and distance. -f and -F set
        // plain decimal formats that numberRows can parse.
        const auto rows = numberRows(runTool({"geod", "-I", "-f", "%.9f", "-F", "%.6f",
                                              "+a=" + str(c.axes.a), "+b=" + str(c.axes.b)},
                                             str(c.lat1) + " " + str(c.lon1) + " " + str(c.lat2) +
                                                 " " + str(c.lon2) + "\n"));
        ASSERT_EQ(rows.size(), 1u);
        double d = -1;
        ASSERT_TRUE(terrakit::distancegeo(c.lon1, c.lat1, c.lon2, c.lat2, &d, c.nr)) << lastError();
        // Column 2 is the distance in metres, printed to 6 decimals; 2e-6 m allows for that
        // rounding.
        EXPECT_NEAR(d, rows[0].at(2), 2e-6);
    }
    double d = -1;
    // Identical points must give exactly 0.
    ASSERT_TRUE(terrakit::distancegeo(8, 50, 8, 50, &d, 10));
    EXPECT_EQ(d, 0.0);
    // Latitude 91, an infinite longitude, entry 17 and a null output are each expected to be
    // refused.
    EXPECT_FALSE(terrakit::distancegeo(8, 91, 8, 50, &d, 10));
    EXPECT_FALSE(terrakit::distancegeo(8, 50, std::numeric_limits<double>::infinity(), 50, &d, 10));
    EXPECT_FALSE(terrakit::distancegeo(8, 50, 8, 50, &d, 17));
    EXPECT_FALSE(terrakit::distancegeo(8, 50, 8, 50, nullptr, 10));
}

} // namespace
