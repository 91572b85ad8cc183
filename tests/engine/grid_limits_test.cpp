// Grid limits at the bounds of the globe: an axis refitted after an edit
// keeps a limit on the 180th meridian or close to a pole, points within a
// hair of the meridian count as on it, and the proposed mesh width rounds
// exact halves of a thousandth of an arc second away from zero.
#include "tests/engine/gridtest.h"
#include "tests/engine/proj_tools.h"

#include <cmath>
#include <cstdio>
#include <sstream>

using namespace gridtest;

namespace {

class GridLimitsTest : public GridTest {
protected:
    GridLimitsTest()
    {
        pointFiles(tmp.file("quelle.txt"), tmp.file("ziel.txt"), kGrs80, kGrs80);
        engine.lAnalyseGueltig = false;
        engine.lBreiteGueltig = engine.lLaengeGueltig = false;
    }

    // Writes both point files (format 3) with every digit a double holds;
    // the target points lie 1" north of the source points.
    void writePointFiles(const std::vector<TestPoint>& p)
    {
        std::ostringstream q, z;
        q.imbue(std::locale::classic());
        z.imbue(std::locale::classic());
        q.precision(17);
        z.precision(17);
        for (const TestPoint& x : p) {
            q << x[0] << ' ' << x[1] << ' ' << x[2] << '\n';
            z << x[0] << ' ' << x[1] + 1.0 / 3600.0 << ' ' << x[2] << '\n';
        }
        enginetest::writeBytes(host.files.source, q.str());
        enginetest::writeBytes(host.files.target, z.str());
    }

    // A grid run with the quality check of the binary grid, which finds
    // every one of the 30 points inside the grid.
    void createAndCheck()
    {
        host.checks["CHECKERZEUGEGSB"] = true;
        host.checks["CHECKPRUEFEGSB"] = true;
        const std::size_t before = protocol().size();
        engine.NTV2BERECHNEN();
        EXPECT_EQ(host.errors(), std::vector<std::string>{});
        const std::string p = protocol().substr(before);
        EXPECT_NE(p.find("M102 30\r\nM103 30\r\nM104 0\r\n"), std::string::npos) << p;
    }

    // Sets one axis's fields (the other axis's count 3) and refits it after
    // an edit of `edited`.
    void refit(bool lon, const char* low, const char* high, const char* inc, const char* edited)
    {
        host.texts[lon ? "W_LON" : "S_LAT"] = low;
        host.texts[lon ? "E_LON" : "N_LAT"] = high;
        host.texts[lon ? "LON_INC" : "LAT_INC"] = inc;
        host.texts[lon ? "MASHLAT" : "MASHLON"] = "3";
        if (lon)
            engine.NTV2LONCALC(edited);
        else
            engine.NTV2LATCALC(edited);
    }
};

// Each row is refitted after an edit of each of the axis's three fields.
// Where the Part's fitting keeps both limits within the globe it holds as
// it is, near a bound too; where it would move a limit beyond 180 degrees
// or onto a pole, that limit stays where it was given and the other one
// takes the whole growth.
TEST_F(GridLimitsTest, ALimitAtTheGlobesBoundStaysWhicheverFieldIsEdited)
{
    struct Fitted {
        const char* low;
        const char* high;
    };
    const struct Row {
        const char* name;
        bool lon;
        const char* low;
        const char* high;
        const char* inc;
        int meshes;
        Fitted afterLow, afterHigh, afterWidth;
    } rows[] = {
        // An interior grid: the Part's three fits.
        {"interior",
         false,
         "50",
         "51",
         "700",
         6,
         {"50.0000000000", "51.1666666667"},
         {"49.8333333333", "51.0000000000"},
         {"49.9166666667", "51.0833333333"}},
        // Close to the meridian, but the even growth stays short of it.
        {"near 180, within",
         true,
         "179",
         "179.9",
         "700",
         5,
         {"179.0000000000", "179.9722222222"},
         {"178.9277777778", "179.9000000000"},
         {"178.9638888889", "179.9361111111"}},
        // The analysis's proposal with the mesh width typed over: 6 meshes
        // of 500" end on 180.
        {"on 180, proposed",
         true,
         "179.1853250000",
         "180.0000000000",
         "500",
         6,
         {"179.1666666667", "180.0000000000"},
         {"179.1666666667", "180.0000000000"},
         {"179.1666666667", "180.0000000000"}},
        {"on 180, typed",
         true,
         "179.2",
         "180",
         "600",
         5,
         {"179.1666666667", "180.0000000000"},
         {"179.1666666667", "180.0000000000"},
         {"179.1666666667", "180.0000000000"}},
        {"on 180, half a mesh short",
         true,
         "178.5",
         "180",
         "1200",
         5,
         {"178.3333333333", "180.0000000000"},
         {"178.3333333333", "180.0000000000"},
         {"178.3333333333", "180.0000000000"}},
        {"on -180",
         true,
         "-180",
         "-179.2",
         "600",
         5,
         {"-180.0000000000", "-179.1666666667"},
         {"-180.0000000000", "-179.1666666667"},
         {"-180.0000000000", "-179.1666666667"}},
        // Three meshes of 700" from 89.96 N reach beyond the pole.
        {"north pole",
         false,
         "89.5",
         "89.96",
         "700",
         3,
         {"89.3766666667", "89.9600000000"},
         {"89.3766666667", "89.9600000000"},
         {"89.3766666667", "89.9600000000"}},
        {"south pole",
         false,
         "-89.96",
         "-89.5",
         "700",
         3,
         {"-89.9600000000", "-89.3766666667"},
         {"-89.9600000000", "-89.3766666667"},
         {"-89.9600000000", "-89.3766666667"}},
    };
    for (const Row& r : rows) {
        const struct {
            const char* field;
            Fitted expected;
        } edits[] = {{r.lon ? "W_LON" : "S_LAT", r.afterLow},
                     {r.lon ? "E_LON" : "N_LAT", r.afterHigh},
                     {r.lon ? "LON_INC" : "LAT_INC", r.afterWidth}};
        for (const auto& e : edits) {
            SCOPED_TRACE(std::string(r.name) + ", " + e.field + " edited");
            host.messages.clear();
            refit(r.lon, r.low, r.high, r.inc, e.field);
            EXPECT_TRUE(host.errors().empty());
            EXPECT_TRUE(r.lon ? engine.lLaengeGueltig : engine.lBreiteGueltig);
            EXPECT_EQ(host.texts[r.lon ? "W_LON" : "S_LAT"], e.expected.low);
            EXPECT_EQ(host.texts[r.lon ? "E_LON" : "N_LAT"], e.expected.high);
            EXPECT_EQ(host.texts[r.lon ? "MASHLON" : "MASHLAT"], std::to_string(r.meshes));
            EXPECT_EQ(r.lon ? engine.grid.MashLon : engine.grid.MashLat, r.meshes);
            // The grid kept is the one shown, and the run takes it.
            EXPECT_EQ(engine.gridFieldNotKept(), "");
            const griddef::Axis axis = r.lon ? griddef::Axis::Longitude : griddef::Axis::Latitude;
            EXPECT_EQ(engine.grid.fault(griddef::Checks::Kept, axis), griddef::Fault::None);
        }
    }
}

// Meshes that pass the far bound too, whichever limit stays: refused, the
// message naming the limit that would have to move out of the globe and
// where to; nothing changes.
TEST_F(GridLimitsTest, MeshesThatNoPlaceOnTheGlobeHoldsAreRefusedNamingTheLimit)
{
    const struct {
        bool lon;
        const char* low;
        const char* high;
        const char* inc;
        const char* edited;
        const char* error;
    } rows[] = {
        // 186 meshes of 7000" are more than a turn.
        {true, "-179.9", "180", "7000", "W_LON", "M66 #\r\nW_LON: -181.6666666667"},
        {true, "-179.9", "180", "7000", "LON_INC", "M66 #\r\nW_LON: -181.6666666667"},
        {true, "-179.9", "180", "7000", "E_LON", "M66 #\r\nE_LON: 181.7666666667"},
        // Three meshes of 300 000" from pole to pole and beyond.
        {false, "-89.5", "89.96", "300000", "S_LAT", "M66 #\r\nS_LAT: -160.0400000000"},
        {false, "-89.5", "89.96", "300000", "N_LAT", "M66 #\r\nN_LAT: 160.5000000000"},
        // Limits typed beyond the globe: the message alone, as before.
        {true, "179.9", "180.1", "360", "LON_INC", "M66 #"},
        {false, "89.9", "90", "150", "LAT_INC", "M66 #"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.low) + " " + r.high + " " + r.inc + ", " + r.edited);
        host.messages.clear();
        engine.grid = GridDefinition{};
        bool& valid = r.lon ? engine.lLaengeGueltig : engine.lBreiteGueltig;
        valid = true;
        const char* count = r.lon ? "MASHLON" : "MASHLAT";
        host.texts[count] = "77";
        refit(r.lon, r.low, r.high, r.inc, r.edited);
        EXPECT_EQ(host.errors(), std::vector<std::string>{r.error});
        EXPECT_FALSE(valid);
        EXPECT_EQ(host.texts[r.lon ? "W_LON" : "S_LAT"], r.low);
        EXPECT_EQ(host.texts[r.lon ? "E_LON" : "N_LAT"], r.high);
        EXPECT_EQ(host.texts[count], "77");
        EXPECT_EQ(engine.grid.MashLat, 0);
        EXPECT_EQ(engine.grid.MashLon, 0);
    }
}

// 27 points at 179.32..179.99 E and three written -180: the analysis
// proposes a grid ending on 180; a wider mesh typed afterwards keeps it
// there, and a grid run takes the edited grid.
TEST_F(GridLimitsTest, AProposedGridOn180KeepsItsLimitWhenTheMeshWidthIsTyped)
{
    std::vector<TestPoint> p;
    for (int k = 0; k < 27; ++k)
        p.push_back({179.3211041667 + (179.99 - 179.3211041667) * k / 26.0,
                     50.0 + (k * 7 % 27) / 26.0, 0.0});
    for (int k = 0; k < 3; ++k)
        p.push_back({-180.0, 50.2 + 0.3 * k, 0.0});
    writePointFiles(p);
    engine.NTV2ANALYSIEREN();
    ASSERT_TRUE(host.errors().empty()) << host.errors().front();
    EXPECT_EQ(host.texts["W_LON"], "179.1853250000");
    EXPECT_EQ(host.texts["E_LON"], "180.0000000000");
    EXPECT_EQ(host.texts["LON_INC"], "488.8050000000");
    EXPECT_EQ(host.texts["MASHLON"], "6");

    host.texts["LON_INC"] = "500";
    engine.NTV2LONCALC("LON_INC");
    EXPECT_TRUE(host.errors().empty());
    EXPECT_TRUE(engine.lLaengeGueltig);
    EXPECT_EQ(host.texts["W_LON"], "179.1666666667");
    EXPECT_EQ(host.texts["E_LON"], "180.0000000000");
    EXPECT_EQ(host.texts["MASHLON"], "6");

    createAndCheck();
}

// Points written on the meridian in projected coordinates come back a
// fraction of a millimetre either side of it. Among points east of 0 they
// are on the meridian (the grid's eastern limit), not a set on both sides
// of it; a point a few millimetres west of the meridian's far side is not.
TEST_F(GridLimitsTest, PointsWithinAHairOfTheMeridianLieOnIt)
{
    const double eastOfMeridian = -179.9999999955; // 0.5 mm beyond 180
    const double westOfMeridian = 179.9999999955;
    std::vector<TestPoint> p;
    for (int k = 0; k < 27; ++k)
        p.push_back({179.3 + 0.69 * k / 26.0, 50.0 + (k * 7 % 27) / 26.0, 0.0});
    p.push_back({eastOfMeridian, 50.1, 0.0});
    p.push_back({eastOfMeridian, 50.6, 0.0});
    p.push_back({westOfMeridian, 50.9, 0.0});
    writePointFiles(p);
    engine.NTV2ANALYSIEREN();
    ASSERT_TRUE(host.errors().empty()) << host.errors().front();
    EXPECT_EQ(host.texts["E_LON"], "180.0000000000");
    // The cache holds the placed longitudes the run uses.
    EXPECT_EQ(engine.pKoordQuelle.first(28), 180.0);
    EXPECT_EQ(engine.pKoordQuelle.first(29), 180.0);
    EXPECT_EQ(engine.pKoordQuelle.first(30), westOfMeridian);
    createAndCheck();

    // Five millimetres beyond 180: a point west of 0, so the set lies on
    // both sides.
    p[27][0] = -179.99999995;
    writePointFiles(p);
    host.messages.clear();
    host.texts["MASHLAT"] = host.texts["MASHLON"] = "";
    engine.NTV2ANALYSIEREN();
    EXPECT_EQ(host.errors(), std::vector<std::string>{"M185 #"});
}

// The same from UTM zone 60: 27 points at 179.3 .. 179.99 E and three on
// 180 exactly, their eastings and northings written to the millimetre, come
// back from the conversion a fraction of a millimetre either side of the
// meridian. The grid ends on 180 and holds every point.
TEST_F(GridLimitsTest, UtmPointsWrittenFromTheMeridianLieOnIt)
{
    std::vector<std::array<double, 3>> geo;
    for (int k = 0; k < 27; ++k)
        geo.push_back({179.3 + 0.69 * k / 26.0, 50.0 + (k * 7 % 27) / 26.0, 0.0});
    for (int k = 0; k < 3; ++k)
        geo.push_back({180.0, 50.2 + 0.3 * k, 0.0});
    const auto utm = enginetest::cct({"+proj=utm", "+zone=60", "+ellps=GRS80"}, geo);
    ASSERT_EQ(utm.size(), geo.size()) << "cct did not run";
    std::string q, z;
    for (std::size_t k = 0; k < geo.size(); ++k) {
        q += "60" + lsx::fixedText(utm[k][0], 3) + " " + lsx::fixedText(utm[k][1], 3) + " 0\n";
        z += lsx::fixedText(geo[k][0], 12) + " " + lsx::fixedText(geo[k][1] + 1.0 / 3600.0, 12) +
             " 0\n";
    }
    enginetest::writeBytes(host.files.source, q);
    enginetest::writeBytes(host.files.target, z);
    host.selections["COMFORMQ"] = 19; // UTM north, 8-digit easting with the zone
    engine.NTV2ANALYSIEREN();
    ASSERT_EQ(host.errors(), std::vector<std::string>{});
    EXPECT_EQ(host.texts["E_LON"], "180.0000000000");
    createAndCheck();
    // A typed grid up to 180, the points read anew by the run.
    engine.lAnalyseGueltig = false;
    subgrid(49.5, 51.5, 179.0, 180.0, 1800.0, 1800.0);
    ASSERT_EQ(host.errors(), std::vector<std::string>{});
    createAndCheck();
}

// The m-th part of the extent in whole thousandths of an arc second,
// halves away from zero.
TEST(GridMeshWidthTest, ThePartOfAnExtentRoundsHalvesAwayFromZero)
{
    const struct {
        long long thousandths, m, part;
    } rows[] = {
        {177903786, 12, 14825316}, // 14 825.3155"
        {-177903786, 12, -14825316},
        {177903785, 12, 14825315},   // .41 down
        {-177903787, 12, -14825316}, // .58 away from zero
        {5, 2, 3},
        {-5, 2, -3},
        {3, 2, 2},
        {1, 3, 0},
        {0, 7, 0},
        {1296000000, 250, 5184000},
    };
    for (const auto& r : rows)
        EXPECT_EQ(griddef::partInThousandths(r.thousandths, r.m), r.part)
            << r.thousandths << " / " << r.m;
}

// 150 points (12 meshes) from -89.93 to -40.5122816667: 177 903.786" in
// twelve parts of 14 825.3155", an exact half, proposed as 14 825.316".
TEST_F(GridLimitsTest, AnExactHalfThousandthOfMeshWidthIsRoundedUp)
{
    std::vector<TestPoint> p = {{10.0, -89.93, 0.0}, {11.0, -40.5122816667, 0.0}};
    for (int k = 2; k < 150; ++k)
        p.push_back({10.0 + (k % 11) / 10.0, -80.0 + (k * 37 % 149) * 0.25, 0.0});
    writePointFiles(p);
    engine.NTV2ANALYSIEREN();
    ASSERT_TRUE(host.errors().empty()) << host.errors().front();
    // The field is too narrow for it (the overflow form).
    EXPECT_EQ(lsx::fixedText(engine.grid.latIncSeconds(), 6), "14825.316000");
    EXPECT_EQ(host.texts["S_LAT"], "-89.9300000000");
    EXPECT_EQ(host.texts["MASHLAT"], "13");
}

} // namespace
