// Coordinate conversions of point blocks, checked against hand values and
// against PROJ's cct.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/geofunc.h"
#include "tests/engine/proj_tools.h"
#include "platform/terrakit/terrakit.h"

using enginetest::cct;

namespace {

using Row = std::array<double, 3>;

// Index 0 is the semi-major axis and index 1 the semi-minor axis, as cart passes them to PROJ as
// +a and +b.
const EllipsoidAxes kBessel{6377397.155, 6356078.962818189};
const EllipsoidAxes kGrs80{6378137.0, 6356752.314140356};
const EllipsoidAxes kHayford{6378388.0, 6356911.946127947};

std::vector<std::string> cart(const EllipsoidAxes& e)
{
    char a[64], b[64];
    // Nine decimals carry the minor axes to the nanometre, so PROJ and the engine work on the same
    // ellipsoid.
    std::snprintf(a, sizeof a, "+a=%.9f", e[0]);
    std::snprintf(b, sizeof b, "+b=%.9f", e[1]);
    // The first element names the projection; Utm2gAgreesWithProj drops it and keeps only the
    // axes.
    return {"+proj=cart", a, b};
}

std::vector<double> flat(const std::vector<Row>& rows)
{
    // Interleaves the rows into the block layout the conversions take: point i at 3i, 3i + 1 and
    // 3i + 2.
    std::vector<double> v;
    for (const Row& r : rows)
        v.insert(v.end(), r.begin(), r.end());
    return v;
}

class GeoFuncTest : public ::testing::Test {
protected:
    // terrakit::setdllinit runs once, before the first test of the suite.
    static void SetUpTestSuite() { terrakit::setdllinit(); }
};

} // namespace

TEST_F(GeoFuncTest, Gms2gUnpacksDegreesMinutesSeconds)
{
    struct Case {
        double packed;
        double degrees;
    };
    // Packed values read as DDDMMSS.ss. 73015.25 is 7 degrees, 30 minutes and 15.25 seconds, so 30
    // * 60 + 15.25 = 1815.25 seconds. The sign applies to the whole value.
    const Case cases[] = {
        {73015.25, 7.0 + 1815.25 / 3600.0},
        {-73015.25, -(7.0 + 1815.25 / 3600.0)},
        {73059.99, 7.0 + 1859.99 / 3600.0},
        {0.0, 0.0},
        {1000000.0, 100.0},
        {-1795959.5, -(179.0 + 3599.5 / 3600.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed);
        double block[3] = {c.packed, c.packed, 12.5};
        uint32_t failing = 99;
        // Input and output are the same array, so the conversion works in place. On success,
        // failing is reset from 99 to 0.
        ASSERT_TRUE(GMS2G(block, block, 1, failing));
        EXPECT_EQ(failing, 0u);
        EXPECT_NEAR(block[0], c.degrees, 1e-12);
        EXPECT_NEAR(block[1], c.degrees, 1e-12);
        // The third value of a point passes through unchanged.
        EXPECT_EQ(block[2], 12.5);
    }
}

TEST_F(GeoFuncTest, Gms2gStopsAtMinutesOrSecondsAbove59)
{
    // Point 2's latitude has 60 minutes: its longitude is converted already.
    double block[] = {73015.25, 501530.5, 1.0, 73015.25, 76015.0, 2.0, 73015.25, 501530.5, 3.0};
    uint32_t failing = 0;
    EXPECT_FALSE(GMS2G(block, block, 3, failing));
    // failing counts from 1: the first point is converted, and the second stops the run.
    EXPECT_EQ(failing, 2u);
    EXPECT_NEAR(block[0], 7.504236111111, 1e-11);
    EXPECT_NEAR(block[3], 7.504236111111, 1e-11);
    EXPECT_EQ(block[4], 76015.0);
    EXPECT_EQ(block[6], 73015.25); // after the failing point: untouched

    // 73060.0 has 60 seconds, -77515.0 has 75 minutes and 76000.0 has 60 minutes.
    for (double bad : {73060.0, -77515.0, 76000.0}) {
        SCOPED_TRACE(bad);
        double one[3] = {bad, 500000.0, 0.0};
        EXPECT_FALSE(GMS2G(one, one, 1, failing));
        EXPECT_EQ(failing, 1u);
        EXPECT_EQ(one[0], bad); // nothing of the point written
    }
}

TEST_F(GeoFuncTest, Blh2katAndKat2blhAgreeWithProj)
{
    const std::vector<Row> geographic = {
        {7.5, 50.0, 250.0}, {-122.25, 37.75, -30.0},         {179.999, -89.5, 4000.0},
        {0.0, 0.0, 0.0},    {-180.0, 12.3456789, 1234.5678}, {13.4, 52.5, 0.0},
    };
    for (const EllipsoidAxes& axes : {kBessel, kGrs80}) {
        // A result of the wrong size stops the test with the message that cct is not available.
        const auto expected = cct(cart(axes), geographic);
        ASSERT_EQ(expected.size(), geographic.size()) << "cct not available";
        std::vector<double> block = flat(geographic);
        uint32_t failing = 0;
        ASSERT_TRUE(BLH2KAT(block.data(), block.data(), axes, 6, failing));
        // The geocentric coordinates must match PROJ to a micrometre.
        for (std::size_t i = 0; i < geographic.size(); ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(block[3 * i + k], expected[i][k], 1e-6)
                    << "point " << i << " axis " << k;

        // And back, from PROJ's geocentric values.
        std::vector<double> back = flat(expected);
        ASSERT_TRUE(KAT2BLH(back.data(), back.data(), axes, 6, failing));
        for (std::size_t i = 0; i < geographic.size(); ++i) {
            SCOPED_TRACE(i);
            // Latitude is checked to 1e-10 degrees, about 0.01 mm on the earth.
            EXPECT_NEAR(back[3 * i + 1], geographic[i][1], 1e-10);
            // The height formula h = p / cos(lat) - N loses digits near the
            // poles: 0.1 mm at 89.5 degrees.
            EXPECT_NEAR(back[3 * i + 2], geographic[i][2], 1e-3);
            // A longitude of -180 is the same meridian as +180, so it is not compared.
            if (std::fabs(geographic[i][0]) < 180.0) {
                EXPECT_NEAR(back[3 * i], geographic[i][0], 1e-10);
            }
        }
    }
}

// The engine's way back from geocentric (KAT2BLH) and the geodesy layer's
// (its ellipsoid change 1150) are two methods: they must give one position.
TEST_F(GeoFuncTest, EllipsoidChangeAgreesWithTheGeodesyLayer)
{
    // User ellipsoid 1000 is set to Bessel on the source side and to GRS 80 on the target side of
    // the geodesy layer.
    ASSERT_TRUE(terrakit::setuserellsource(1000, kBessel[0], kBessel[1]));
    ASSERT_TRUE(terrakit::setuserelltarget(1000, kGrs80[0], kGrs80[1]));
    const std::vector<Row> points = {{7.5, 50.0, 0.0}, {-122.25, 37.75, 0.0}, {179.999, -89.5, 0.0},
                                     {0.0, 0.0, 0.0},  {-45.0, 89.999, 0.0},  {13.4, -52.5, 0.0}};
    std::vector<double> block = flat(points);
    uint32_t failing = 0;
    ASSERT_TRUE(BLH2KAT(block.data(), block.data(), kBessel, 6, failing));
    // Reading Bessel geocentric coordinates on GRS 80 changes the ellipsoid with no datum shift.
    // The heights are 0, and only longitude and latitude are compared.
    ASSERT_TRUE(KAT2BLH(block.data(), block.data(), kGrs80, 6, failing));
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        double lon = 0.0, lat = 0.0;
        ASSERT_TRUE(
            terrakit::coordtrans4(points[i][0], points[i][1], 6, 1150, &lon, &lat, 6, 1150, 0));
        EXPECT_NEAR(block[3 * i], lon, 1e-10);
        EXPECT_NEAR(block[3 * i + 1], lat, 1e-10);
    }
}

TEST_F(GeoFuncTest, Kat2blhSpecialPositions)
{
    const double a = kGrs80[0];
    const double b = kGrs80[1];
    struct Case {
        Row xyz;
        Row expected;
    };
    const Case cases[] = {
        {{a, 0.0, 0.0}, {0.0, 0.0, 0.0}},
        // The arc tangent gives -pi for Y = 0, X < 0.
        {{-a, 0.0, 0.0}, {-180.0, 0.0, 0.0}},
        {{0.0, a + 10.0, 0.0}, {90.0, 0.0, 10.0}},
        // On the polar axis: the pole and the height above it.
        {{0.0, 0.0, b + 100.0}, {0.0, 90.0, 100.0}},
        {{0.0, 0.0, -(b + 5.0)}, {0.0, -90.0, 5.0}},
        {{0.0, 0.0, b - 20.0}, {0.0, 90.0, -20.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xyz[0] << " " << c.xyz[1] << " " << c.xyz[2]);
        // A separate output row is needed because the input is const, so here the conversion
        // writes out of place.
        Row out{};
        uint32_t failing = 9;
        ASSERT_TRUE(KAT2BLH(c.xyz.data(), out.data(), kGrs80, 1, failing));
        EXPECT_EQ(failing, 0u);
        // Longitude is compared exactly, so the special cases must give 0, -180 or 90 without
        // rounding.
        EXPECT_EQ(out[0], c.expected[0]);
        EXPECT_NEAR(out[1], c.expected[1], 1e-12);
        EXPECT_NEAR(out[2], c.expected[2], 1e-6);
        EXPECT_FALSE(std::isnan(out[0]) || std::isnan(out[1]) || std::isnan(out[2]));
    }
}

// A point at the centre (within a millimetre of the polar axis and of the
// equator's plane) has no latitude: the conversion stops there. A
// millimetre up or down the axis it is a pole again.
TEST_F(GeoFuncTest, Kat2blhStopsAtTheCentre)
{
    const struct {
        Row xyz;
        bool centre;
    } cases[] = {
        {{0.0, 0.0, 0.0}, true},    {{-0.0, 0.0, -0.0}, true},   {{0.0007, 0.0007, -0.0009}, true},
        {{0.0, 0.0, 0.001}, false}, {{0.0, 0.0, -0.001}, false}, {{0.0008, 0.0, 0.002}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xyz[0] << " " << c.xyz[1] << " " << c.xyz[2]);
        // Both distances must be under a millimetre. 0.001 on the axis already counts as a pole,
        // and 0.0008 off the axis at 2 mm height is not the centre.
        EXPECT_EQ(atCentre(c.xyz[0], c.xyz[1], c.xyz[2]), c.centre);
        // The first point is valid, so a centre point shows as failing = 2, after the first point
        // was converted.
        double block[] = {kGrs80[0], 0.0, 0.0, c.xyz[0], c.xyz[1], c.xyz[2]};
        uint32_t failing = 9;
        // Otherwise both points convert and failing is 0.
        EXPECT_EQ(KAT2BLH(block, block, kGrs80, 2, failing), !c.centre);
        EXPECT_EQ(failing, c.centre ? 2u : 0u);
        if (c.centre) {
            EXPECT_EQ(block[3], c.xyz[0]); // untouched
        }
    }
}

// A point closer to the centre than half the semi-minor axis is no place on
// the ellipsoid, whichever way it lies; from there on it is one, the
// deepest place on the earth far beyond.
TEST_F(GeoFuncTest, FarInsideIsWithinHalfTheMinorAxis)
{
    // half is about 3178 km for GRS 80; a point at exactly that distance is not far inside.
    const double half = kGrs80[1] / 2.0;
    const struct {
        Row xyz;
        bool farInside;
    } cases[] = {
        {{0.0, 0.0, 0.0}, true},
        {{half - 0.001, 0.0, 0.0}, true},
        {{0.0, 0.0, -(half - 0.001)}, true},
        {{half * 0.6, -half * 0.8 + 0.001, 0.0}, true},
        {{0.0, 0.0, half}, false},
        {{half * 0.6, 0.0, half * 0.8 + 0.001}, false},
        {{0.0, kGrs80[1] - 11000.0, 0.0}, false},
        {{std::nan(""), 0.0, 0.0}, true},
    };
    // The point at 0.6 and -0.8 + 0.001 times half lies just under half away, since 0.6 squared
    // plus 0.8 squared is 1. A NaN coordinate counts as far inside.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xyz[0] << " " << c.xyz[1] << " " << c.xyz[2]);
        EXPECT_EQ(farInside(c.xyz[0], c.xyz[1], c.xyz[2], kGrs80), c.farInside);
    }
}

TEST_F(GeoFuncTest, Blh2katAcceptsTheLimitsAndStopsBeyondThem)
{
    // Longitude 180 and latitude -90 are the limits and still convert; 180.000001 lies beyond and
    // stops the run at point 2.
    double block[] = {180.0, -90.0, 0.0, 180.000001, 0.0, 0.0, 1.0, 1.0, 1.0};
    uint32_t failing = 0;
    EXPECT_FALSE(BLH2KAT(block, block, kGrs80, 3, failing));
    EXPECT_EQ(failing, 2u);
    EXPECT_NEAR(block[2], -kGrs80[1], 1e-6); // point 1 converted: the south pole
    EXPECT_EQ(block[3], 180.000001);         // point 2 untouched
    EXPECT_EQ(block[6], 1.0);                // point 3 untouched

    double latitude[] = {0.0, 90.000001, 0.0};
    // A latitude above 90 and a NaN coordinate are refused as well.
    EXPECT_FALSE(BLH2KAT(latitude, latitude, kGrs80, 1, failing));
    double nan[] = {std::nan(""), 0.0, 0.0};
    EXPECT_FALSE(BLH2KAT(nan, nan, kGrs80, 1, failing));
}

TEST_F(GeoFuncTest, ConversionsPumpOncePerPoint)
{
    int calls = 0;
    // The pump is called once per point of each conversion: 3 + 3 + 2 = 8.
    const EventPump pump = [&calls] { ++calls; };
    double block[] = {7.0, 50.0, 0.0, 8.0, 51.0, 0.0, 9.0, 52.0, 0.0};
    uint32_t failing = 0;
    ASSERT_TRUE(BLH2KAT(block, block, kGrs80, 3, failing, pump));
    ASSERT_TRUE(KAT2BLH(block, block, kGrs80, 3, failing, pump));
    double dms[] = {70000.0, 500000.0, 0.0, 80000.0, 510000.0, 0.0};
    ASSERT_TRUE(GMS2G(dms, dms, 2, failing, pump));
    EXPECT_EQ(calls, 8);
}

TEST_F(GeoFuncTest, Utm2gAgreesWithProj)
{
    struct Case {
        bool south;
        EllipsoidAxes axes;
        Row en; // 8/7-digit easting, northing, height
        int zone;
    };
    const Case cases[] = {
        {false, kGrs80, {32500000.0, 5540000.0, 120.0}, 32},
        {false, kBessel, {33450000.25, 5400000.75, 5.0}, 33},
        {false, kGrs80, {60500000.5, 5000000.0, 0.0}, 60},
        {false, kHayford, {1300000.0, 100000.0, 0.0}, 1},
        {true, kGrs80, {33500000.0, 4000000.0, 7.0}, 33},
        {true, kGrs80, {60700000.0, 6000000.0, 0.0}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.en[0] << " " << c.en[1]);
        std::vector<std::string> utm = {"+proj=utm", "+zone=" + std::to_string(c.zone)};
        if (c.south)
            utm.push_back("+south");
        const auto more = cart(c.axes);
        utm.insert(utm.end(), more.begin() + 1, more.end());
        // The zone digits are removed from the easting for PROJ. 32500000.0 in zone 32 becomes
        // 500000.0, and 1300000.0 in zone 1 becomes 300000.0.
        const double easting = c.en[0] - c.zone * 1000000.0;
        const auto expected = cct(utm, {{easting, c.en[1], 0.0}}, true);
        ASSERT_EQ(expected.size(), 1u) << "cct not available";

        Row block = c.en;
        uint32_t failing = 9;
        std::string error = "x";
        // On success, UTM2G resets failing from 9 and error from "x".
        ASSERT_TRUE(UTM2G(block.data(), block.data(), c.south, c.axes, 1, failing, error));
        EXPECT_EQ(failing, 0u);
        EXPECT_EQ(error, "");
        // Geographic results must match PROJ to 1e-9 degrees, and the height passes through.
        EXPECT_NEAR(block[0], expected[0][0], 1e-9);
        EXPECT_NEAR(block[1], expected[0][1], 1e-9);
        EXPECT_EQ(block[2], c.en[2]);
    }
}

TEST_F(GeoFuncTest, Utm2gFailsOnAnEastingWithoutZone)
{
    double block[] = {32500000.0, 5540000.0, 0.0, 500000.0, 5540000.0, 0.0};
    uint32_t failing = 0;
    std::string error;
    // 500000.0 carries no zone in front, so point 2 fails and an error text is set.
    EXPECT_FALSE(UTM2G(block, block, false, kGrs80, 2, failing, error));
    EXPECT_EQ(failing, 2u);
    EXPECT_NE(error, "");
    // Point 1 lies on the central meridian of zone 32, at 32 * 6 - 183 = 9 degrees east.
    EXPECT_NEAR(block[0], 9.0, 1e-9); // point 1 converted
    EXPECT_EQ(block[3], 500000.0);    // point 2 untouched
}

TEST_F(GeoFuncTest, Utm2gLeavesTheUserEllipsoidsAsTheyWere)
{
    ASSERT_TRUE(terrakit::setuserellsource(1000, kBessel[0], kBessel[1]));
    ASSERT_TRUE(terrakit::setuserelltarget(1000, kGrs80[0], kGrs80[1]));
    // With no points and with one, a UTM conversion on Hayford must leave user ellipsoid 1000 of
    // both sides as set above.
    for (uint32_t count : {0u, 1u}) {
        double block[] = {32500000.0, 5540000.0, 0.0};
        uint32_t failing = 0;
        std::string error;
        // A count of 0 still returns true.
        ASSERT_TRUE(UTM2G(block, block, false, kHayford, count, failing, error));
        double a = 0.0, b = 0.0;
        ASSERT_TRUE(terrakit::getellsource(1000, a, b));
        EXPECT_EQ(a, kBessel[0]);
        EXPECT_EQ(b, kBessel[1]);
        ASSERT_TRUE(terrakit::getelltarget(1000, a, b));
        EXPECT_EQ(a, kGrs80[0]);
        EXPECT_EQ(b, kGrs80[1]);
    }
}
