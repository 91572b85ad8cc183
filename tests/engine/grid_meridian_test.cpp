// Grid runs on the 180th meridian: identical points on it whose target
// longitude is written on its other side (180.0 in the source,
// -179.99984329 in the target: the same place 0.56" east), and nodes whose
// transformed position lies beyond it (180.00016). The reference is the
// same point set turned 79 degrees west about the polar axis, where no
// longitude comes near the meridian: shifts, local estimates and the
// residual correction do not change under such a turn, so every node must
// carry the same record there.
#include "tests/engine/gridtest.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace gridtest;

namespace {

// Coordinates in whole units of 1e-8 degree, written as the point files
// hold them (8 decimals), so that both copies of the fixture read the same
// digits behind the point.
constexpr int64_t kUnit = 100000000; // 1 degree
constexpr int64_t kShiftLon = 15671; // 0.00015671 deg = 0.564156" east
constexpr int64_t kShiftLat = 10000; // 0.0001 deg = 0.36" north

std::string degreesText(int64_t units)
{
    const int64_t a = units < 0 ? -units : units;
    char s[48];
    std::snprintf(s, sizeof s, "%s%" PRId64 ".%08" PRId64, units < 0 ? "-" : "", a / kUnit,
                  a % kUnit);
    return s;
}

// A longitude written the way a file beyond the meridian writes it: in
// -180 .. 180 (180.00015671 as -179.99984329).
int64_t writtenLongitude(int64_t units)
{
    return units > 180 * kUnit ? units - 360 * kUnit : units;
}

// The fixture, with its eastern edge on the longitude east (in units):
// a lattice of 1/32 degree in longitude and 1/16 degree in latitude (exact
// in binary) over 51.5 .. 52 N and east - 0.5 .. east, without the points
// that lie within 0.2 meshes of a node of the 1/8-degree grid, so that
// every node but the corners has at least six points within half a mesh
// and a local estimate (a corner has five and takes the nearest one's
// shift); and two points on nodes of the eastern edge, which those nodes
// snap to. Every target is the source moved 0.00015671 deg east and
// 0.0001 deg north, plus a few centimetres of deterministic scatter (the
// residuals that the correction distributes), except on the two snapped
// points. Format 3: longitude, latitude, height.
struct Fixture {
    std::string source, target;
};

Fixture fixture(int64_t east)
{
    const int64_t lonStep = kUnit / 32, latStep = kUnit / 16;
    const int64_t south = 515 * kUnit / 10;
    Fixture f;
    int k = 0;
    for (int b = 0; b <= 8; ++b)
        for (int a = 0; a <= 16; ++a) {
            const bool onNode = a % 4 == 0 && b % 2 == 0;
            const bool snapped = a == 0 && (b == 4 || b == 8);
            if (onNode && !snapped)
                continue;
            const int64_t lon = east - a * lonStep, lat = south + b * latStep;
            const int64_t scatterLon = snapped ? 0 : (k * 37) % 101 - 50;
            const int64_t scatterLat = snapped ? 0 : (k * 53) % 89 - 44;
            ++k;
            f.source += degreesText(writtenLongitude(lon)) + " " + degreesText(lat) + " 0.0\n";
            f.target += degreesText(writtenLongitude(lon + kShiftLon + scatterLon)) + " " +
                        degreesText(lat + kShiftLat + scatterLat) + " 0.0\n";
        }
    return f;
}

double field(const std::string& record, int k)
{
    return std::stod(record.substr(10 * static_cast<std::size_t>(k), 10));
}

class GridMeridianTest : public GridTest {
protected:
    // Runs the fixture with its eastern edge at east degrees, the grid
    // 51.5 .. 52 N, east - 0.5 .. east in meshes of 450" (5 x 5 nodes);
    // the node records, or none when the run reported an error.
    std::vector<std::string> run(int east, bool correct)
    {
        const Fixture f = fixture(east * kUnit);
        const std::string name = std::to_string(east);
        enginetest::writeBytes(tmp.file("src" + name + ".txt"), f.source);
        enginetest::writeBytes(tmp.file("tgt" + name + ".txt"), f.target);
        pointFiles(tmp.file("src" + name + ".txt"), tmp.file("tgt" + name + ".txt"), kGrs80,
                   kGrs80);
        subgrid(51.5, 52.0, east - 0.5, east, 450.0, 450.0);
        host.checks["CHECKQUALITAET"] = true;
        host.checks["CHECKKLAFFUNGEN"] = correct;
        host.messages.clear();
        engine.NTV2BERECHNEN();
        EXPECT_EQ(host.errors(), std::vector<std::string>{}) << "edge at " << east;
        if (!host.errors().empty())
            return {};
        return nodeRecordTexts(fileText());
    }
};

// The nodes on the two meridian points take those points' own shift, 0.36"
// north and 0.564156" east (west-positive: -0.564156), in every model; every
// other node agrees with the same grid away from the meridian.
TEST_F(GridMeridianTest, PointsWrittenAcrossTheMeridianKeepTheirShift)
{
    for (const char* m : {"RADIOHELM", "RADIOPOLY", "RADIOZWANG"}) {
        SCOPED_TRACE(m);
        model(m);
        const std::vector<std::string> atMeridian = run(180, false);
        const std::vector<std::string> away = run(101, false);
        ASSERT_EQ(atMeridian.size(), 25u);
        ASSERT_EQ(away.size(), 25u);
        // Rows from the south, each from the east: node (i, 0) is 5 i.
        for (std::size_t node : {10u, 20u})
            EXPECT_EQ(atMeridian[node], "  0.360000 -0.564156  1.000000  1.000000") << node;
        for (std::size_t k = 0; k < 25; ++k) {
            SCOPED_TRACE("node " + std::to_string(k) + ": " + atMeridian[k] + " / " + away[k]);
            EXPECT_NEAR(field(atMeridian[k], 0), field(away[k], 0), 2e-6);
            EXPECT_NEAR(field(atMeridian[k], 1), field(away[k], 1), 2e-6);
            EXPECT_EQ(atMeridian[k].substr(20), away[k].substr(20));
        }
    }
}

// With residual correction the nodes of the eastern column whose local
// estimate is transformed beyond the meridian are corrected as the same
// column away from it, and as their neighbours one column west.
TEST_F(GridMeridianTest, TheColumnOnTheMeridianIsCorrectedLikeItsNeighbour)
{
    for (const char* m : {"RADIOHELM", "RADIOPOLY", "RADIOZWANG"}) {
        SCOPED_TRACE(m);
        model(m);
        const std::vector<std::string> plain = run(180, false);
        const std::vector<std::string> atMeridian = run(180, true);
        const std::vector<std::string> away = run(101, true);
        ASSERT_EQ(plain.size(), 25u);
        ASSERT_EQ(atMeridian.size(), 25u);
        ASSERT_EQ(away.size(), 25u);
        for (std::size_t k = 0; k < 25; ++k) {
            SCOPED_TRACE("node " + std::to_string(k) + ": " + atMeridian[k] + " / " + away[k]);
            EXPECT_NEAR(field(atMeridian[k], 0), field(away[k], 0), 2e-6);
            EXPECT_NEAR(field(atMeridian[k], 1), field(away[k], 1), 2e-6);
        }
        // The correction moves the meridian's nodes without a point of
        // their own (rows 1 and 3) as it moves those one column west.
        for (std::size_t node : {5u, 15u, 6u, 16u}) {
            const double moved = std::hypot(field(atMeridian[node], 0) - field(plain[node], 0),
                                            field(atMeridian[node], 1) - field(plain[node], 1));
            EXPECT_GT(moved, 1e-4) << "node " << node << " not corrected";
        }
    }
}

} // namespace

namespace {

// A longitude of exactly 180 or -180 is one meridian, and a point written
// with either sign beside points that all lie on one side of 0 belongs to
// their grid's edge. 27 points over 10..11 N and 179.3..179.99 E (or the
// mirror image west) plus three on the meridian, written with the sign of
// `written`; every point has its own shift, the three on the meridian
// about 3" north and 0.8" beyond it (or, with targetOnMeridian, exactly
// on it, written with the same sign as the source), so that the nodes
// near the meridian show whether those points took part.
Fixture sideWithMeridian(double side, double written, bool targetOnMeridian)
{
    const auto line = [](double lon, double lat) {
        char s[80];
        std::snprintf(s, sizeof s, "%.10f %.10f 0.0\n", lon, lat);
        return std::string(s);
    };
    Fixture f;
    for (int k = 0; k < 27; ++k) {
        const double lon = side * (k == 0   ? 179.3
                                   : k == 1 ? 179.99
                                            : 179.3 + 0.69 * ((k * 37) % 101) / 101.0);
        const double lat = k == 0 ? 10.0 : k == 1 ? 11.0 : 10.0 + ((k * 59) % 103) / 103.0;
        const double dlat = (1.0 + 0.05 * ((k * 13) % 7 - 3)) / 3600.0;
        const double dlon = side * (0.3 + 0.02 * ((k * 11) % 5)) / 3600.0;
        f.source += line(lon, lat);
        f.target += line(lon + dlon, lat + dlat);
    }
    for (const double lat : {10.2, 10.5, 10.8}) {
        // 0.8" beyond the meridian, written on the other side of it.
        const double beyond = -side * (180.0 - 0.8 / 3600.0);
        f.source += line(written, lat);
        f.target += line(targetOnMeridian ? written : beyond, lat + 3.0 / 3600.0);
    }
    return f;
}

class MeridianSignTest : public GridTest {
protected:
    MeridianSignTest()
    {
        pointFiles(tmp.file("source.txt"), tmp.file("target.txt"), kGrs80, kGrs80);
        host.checks["CHECKERZEUGEGSB"] = true;
        host.checks["CHECKPRUEFEGSB"] = true;
    }

    // What a set gives: the written grid file after an analysis and the
    // run on its points, the same after a run that reads the point files
    // itself (on the analysed grid), and the quality check's protocol
    // after each.
    struct Outcome {
        std::string limit; // the limit on the meridian, as proposed
        std::string analysedGrid, readGrid;
        std::string analysedQuality, readQuality;
    };

    Outcome outcome(const Fixture& f, const char* limitField)
    {
        enginetest::writeBytes(host.files.source, f.source);
        enginetest::writeBytes(host.files.target, f.target);
        Outcome o;
        host.texts["MASHLAT"] = host.texts["MASHLON"] = "";
        engine.lAnalyseGueltig = false;
        engine.lBreiteGueltig = engine.lLaengeGueltig = false;
        host.messages.clear();
        // The analysis writes the list of the points as read; the runs write
        // none, so that the first takes the analysis's points.
        host.checks["CHECKGEOOUT"] = true;
        engine.BUTANALYSIEREN();
        host.checks["CHECKGEOOUT"] = false;
        EXPECT_EQ(host.errors(), std::vector<std::string>{});
        o.limit = host.texts[limitField];
        runInto(o.analysedGrid, o.analysedQuality);
        engine.lAnalyseGueltig = false;
        runInto(o.readGrid, o.readQuality);
        return o;
    }

private:
    void runInto(std::string& grid, std::string& quality)
    {
        std::filesystem::remove(ntv2);
        const std::size_t before = protocol().size();
        host.messages.clear();
        engine.NTV2BERECHNEN();
        EXPECT_EQ(host.errors(), std::vector<std::string>{});
        grid = fileText();
        const std::string p = protocol().substr(before);
        const std::size_t title = p.find("M101");
        EXPECT_NE(title, std::string::npos) << p;
        quality = title == std::string::npos ? std::string() : p.substr(title);
    }
};

// The same set with the meridian's points written as -180 or as 180 gives
// the same grid file, byte for byte, and the same quality check, by the
// analysis's points and by a run that reads the files itself; on either
// side of the meridian, in every model, with and without the residual
// correction. The list of the points read keeps the sign as written.
TEST_F(MeridianSignTest, TheMeridianWrittenWithEitherSignGivesTheSameGrid)
{
    const struct {
        const char* name;
        double side;       // +1: the other points east of 0; -1: west
        double other;      // the sign the meridian's points are written with
        bool targetOnIt;   // their targets lie on the meridian too
        const char* field; // the limit on the meridian
        const char* limit;
    } sets[] = {
        {"east, three written -180", 1.0, -180.0, false, "E_LON", "180.0000000000"},
        {"east, three written -180, targets too", 1.0, -180.0, true, "E_LON", "180.0000000000"},
        {"west, three written 180", -1.0, 180.0, false, "W_LON", "-180.0000000000"},
        {"west, three written 180, targets too", -1.0, 180.0, true, "W_LON", "-180.0000000000"},
    };
    for (const auto& set : sets)
        for (const char* radio : {"RADIOHELM", "RADIOPOLY", "RADIOZWANG"})
            for (const bool correct : {false, true}) {
                SCOPED_TRACE(std::string(set.name) + " " + radio + (correct ? " corrected" : ""));
                model(radio);
                host.checks["CHECKKLAFFUNGEN"] = correct;
                const Outcome own = outcome(
                    sideWithMeridian(set.side, set.side * 180.0, set.targetOnIt), set.field);
                const Outcome other =
                    outcome(sideWithMeridian(set.side, set.other, set.targetOnIt), set.field);
                EXPECT_EQ(own.limit, set.limit);
                EXPECT_EQ(other.limit, set.limit);
                ASSERT_FALSE(own.analysedGrid.empty());
                EXPECT_EQ(own.readGrid, own.analysedGrid);
                EXPECT_EQ(other.analysedGrid, own.analysedGrid);
                EXPECT_EQ(other.readGrid, own.readGrid);
                EXPECT_EQ(other.analysedQuality, own.analysedQuality);
                EXPECT_EQ(other.readQuality, own.readQuality);
                const std::string list =
                    enginetest::readBytes(tmp.file("LSX_GeoSource_202612090047.txt"));
                EXPECT_NE(list.find(" " + lsx::fixedText(set.other, 8) + " "), std::string::npos)
                    << list;
            }
}

} // namespace
