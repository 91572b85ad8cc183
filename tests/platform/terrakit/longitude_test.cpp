// The longitude rule of the program (platform/terrakit/longitude.h), which
// the geodesy layer's transformations and the engine share.
#include "platform/terrakit/longitude.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Longitudes on either side of the 180th meridian; each value by hand.
TEST(LongitudeTest, DifferencesGoTheShortWayAndPositionsKeepTheirBranch)
{
    struct Difference {
        double lon, lon0, expected;
    };
    const Difference differences[] = {
        {8.25, 8.0, 0.25},          // away from the meridian: as it is
        {-179.75, 180.0, 0.25},     // the same place as 180.25
        {179.75, -180.0, -0.25},    // and as -180.25
        {180.0, -180.0, 0.0},       // one meridian, two names
        {180.0, 0.0, 180.0},        // the half turn itself is +180
        {-180.0, 0.0, 180.0},       // from either side
        {0.0, 180.0, 180.0},        // and in either order
        {540.5, 0.0, 180.5 - 360.0} // more than a turn
    };
    for (const Difference& c : differences) {
        SCOPED_TRACE(std::to_string(c.lon) + " - " + std::to_string(c.lon0));
        EXPECT_EQ(terrakit::longitudeDifference(c.lon, c.lon0), c.expected);
    }
    EXPECT_TRUE(std::isnan(terrakit::longitudeDifference(std::nan(""), 0.0)));

    struct Position {
        double lon, principal;
    };
    const Position positions[] = {
        {180.25, -179.75}, {-180.25, 179.75}, {180.0, 180.0},
        {-180.0, -180.0},  {12.5, 12.5},      {540.0, 180.0},
    };
    for (const Position& c : positions) {
        SCOPED_TRACE(c.lon);
        EXPECT_EQ(terrakit::principalLongitude(c.lon), c.principal);
    }

    struct Near {
        double lon, reference, expected;
    };
    const Near near[] = {
        {-179.75, 180.0, 180.25},   // corrected as -179.75, given back beyond 180
        {179.75, -180.0, -180.25},  // and beyond -180
        {179.75, 180.0, 179.75},    // already on the branch
        {-179.75, -180.0, -179.75}, // on its branch too
        {-540.25, 0.0, 179.75},     // more than a turn
        // Half a turn off: kept, whichever side (a pole's longitude 0 near a
        // node on 180 stays 0, a longitude every conversion takes).
        {0.0, 180.0, 0.0},
        {0.0, -180.0, 0.0},
        {180.0, 0.0, 180.0},
        {-180.0, 0.0, -180.0},
        // Beyond it to a half turn: the fewest whole turns.
        {540.0, 0.0, 180.0},
        {-540.0, 0.0, -180.0},
        {900.0, 0.0, 180.0},
        {1e-20, 0.5, 1e-20}, // kept bit for bit (0.5 + (lon - 0.5) would be 0)
    };
    for (const Near& c : near) {
        SCOPED_TRACE(std::to_string(c.lon) + " near " + std::to_string(c.reference));
        EXPECT_EQ(terrakit::longitudeNear(c.lon, c.reference), c.expected);
    }
    EXPECT_TRUE(std::isnan(terrakit::longitudeNear(std::nan(""), 0.0)));
}

// A set's points on the 180th meridian take the side of the others; the
// values off the meridian never change.
TEST(LongitudeTest, TheMeridianLiesOnTheSideOfTheOtherPoints)
{
    const double nan = std::nan("");
    const struct {
        const char* name;
        std::vector<double> set;
        double onMeridian; // what 180 and -180 become (NaN: each stays as written)
    } sets[] = {
        {"others east", {179.3, 179.99, -180.0, 180.0}, 180.0},
        {"others west", {-179.3, -179.99, 180.0, -180.0}, -180.0},
        {"others on both sides", {179.9, -179.9, -180.0, 180.0}, nan},
        {"one other on 0", {179.9, 0.0, -180.0, 180.0}, nan},
        {"one other on -0", {179.9, -0.0, -180.0, 180.0}, nan},
        {"on the meridian alone", {-180.0, 180.0}, 180.0},
        {"one other NaN", {179.9, nan, -180.0, 180.0}, nan},
        {"others east, none on it", {1.0, 179.999}, 180.0},
    };
    for (const auto& c : sets) {
        SCOPED_TRACE(c.name);
        terrakit::MeridianSide side;
        for (const double lon : c.set)
            side.add(lon);
        for (const double lon : c.set) {
            SCOPED_TRACE(lon);
            const bool moves = std::fabs(lon) == 180.0 && !std::isnan(c.onMeridian);
            const double expected = moves ? c.onMeridian : lon;
            const double placed = side.place(lon);
            // Bit for bit: NaN stays NaN, a zero keeps its sign.
            EXPECT_EQ(std::isnan(placed), std::isnan(expected));
            if (!std::isnan(expected)) {
                EXPECT_EQ(placed, expected);
                EXPECT_EQ(std::signbit(placed), std::signbit(expected));
            }
        }
    }
}

// Longitudes within a hair of the meridian (a millimetre on the ground)
// lie on it: they take no side of their own, and one written on the far
// side comes to the set's edge, while one on the set's own side keeps its
// place. A little farther off they are points like any other.
TEST(LongitudeTest, LongitudesWithinAHairOfTheMeridianLieOnIt)
{
    const double e = terrakit::kOnMeridianDegrees;
    const double h = 0.9 * e; // within the tolerance, whatever the last bit
    const struct {
        const char* name;
        std::vector<double> set;
        std::vector<double> placed;
    } sets[] = {
        {"others east",
         {179.3, -179.9999999955, 179.9999999955, -180.0 + h, 180.0 - h},
         {179.3, 180.0, 179.9999999955, 180.0, 180.0 - h}},
        {"others west",
         {-179.3, 179.9999999955, -179.9999999955, 180.0 - h},
         {-179.3, -180.0, -179.9999999955, -180.0}},
        {"on the meridian alone", {-179.9999999955, 179.9999999955}, {180.0, 179.9999999955}},
        // Twice the tolerance off: a point of the other side.
        {"others on both sides",
         {179.3, -180.0 + 2 * e, -179.9999999955},
         {179.3, -180.0 + 2 * e, -179.9999999955}},
    };
    for (const auto& c : sets) {
        SCOPED_TRACE(c.name);
        terrakit::MeridianSide side;
        for (const double lon : c.set)
            side.add(lon);
        for (std::size_t k = 0; k < c.set.size(); ++k)
            EXPECT_EQ(side.place(c.set[k]), c.placed[k]) << k;
    }
    EXPECT_TRUE(terrakit::onMeridian(-180.0));
    EXPECT_TRUE(terrakit::onMeridian(180.0 - h));
    EXPECT_FALSE(terrakit::onMeridian(180.0 - 2 * e));
    EXPECT_FALSE(terrakit::onMeridian(std::nan("")));
}

} // namespace
