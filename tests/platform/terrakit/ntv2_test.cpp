// NTv2 conversion and grid look-ups. The binary files we write must be read
// by PROJ (hgridshift) and GDAL with the node values of the ASCII file.
#include "platform/terrakit/terrakit.h"
#include "tests/common/pipe_watchdog.h"
#include "tests/platform/terrakit/tool_runner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using tktest::lastError;
using tktest::numberRows;
using tktest::readFile;
using tktest::runTool;
using tktest::str;
using tktest::TempDir;
using tktest::writeFile;

// Formats one double with a printf format into a 64-byte buffer; the resulting text is what the
// ASCII grid holds.
std::string fmt(const char* format, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// A grid from 47 to 48 deg north (0.25 deg) and 7 to 8.5 deg east (0.5 deg):
// 5 rows of 4 nodes. Node (row i from the south, column j from the east).
constexpr int kRows = 5, kCols = 4;
// Latitudes 47 to 48 in 0.25-degree steps give 5 rows, and longitudes 7 to 8.5 in 0.5-degree steps
// give 4 columns: 20 nodes in all.
constexpr double kSouth = 47.0, kNorth = 48.0, kWest = 7.0, kEast = 8.5;
constexpr double kLatInc = 0.25, kLonInc = 0.5;
// The node without a local estimate (validity area): row 2, column 1.
constexpr int kHoleRow = 2, kHoleCol = 1;

struct Node {
    double dlat, dlon, accuracy; // arc seconds (dlon west-positive)
};

// The hole node gets zero shifts and accuracy -99. Every other node gets shifts that vary
// non-linearly with i and j, so a wrong row, column or interpolation shows up. Accuracies are 1,
// 0.5 or 1/3, depending on (i + j) % 3.
Node node(int i, int j)
{
    if (i == kHoleRow && j == kHoleCol)
        return {0.0, 0.0, -99.0};
    return {-0.5 + 0.1 * i + 0.03 * j * j - 0.0123456 * i * j, 1.2 - 0.07 * i * j + 0.2 * j,
            1.0 / (1 + (i + j) % 3)};
}

// Column 0 is the east limit and columns run west, e.g. j = 3 gives 7.0.
double nodeLon(int j)
{
    return kEast - j * kLonInc;
}
// Row 0 is the south limit, e.g. i = 4 gives 48.0.
double nodeLat(int i)
{
    return kSouth + i * kLatInc;
}

// The ASCII grid laid out record by record as the grid run writes it.
std::string asciiGrid()
{
    std::vector<std::string> lines = {
        "NUM_OREC 11",
        "NUM_SREC 11",
        "NUM_FILE  1",
        "GS_TYPE SECONDS ",
        "VERSION NTv2.0  ",
        "SYSTEM_FSOURCE  ",
        "SYSTEM_TTARGET  ",
        "MAJOR_F " + fmt("%12.3f", 6377397.155),
        "MINOR_F " + fmt("%12.3f", 6356078.963),
        "MAJOR_T " + fmt("%12.3f", 6378137.0),
        "MINOR_T " + fmt("%12.3f", 6356752.314),
        "SUB_NAMEGRID_1  ",
        "PARENT  NONE    ",
        "CREATED 20261212",
        "UPDATED 20261212",
        "S_LAT   " + fmt("%15.6f", kSouth * 3600),
        "N_LAT   " + fmt("%15.6f", kNorth * 3600),
        "E_LONG  " + fmt("%15.6f", -kEast * 3600),
        "W_LONG  " + fmt("%15.6f", -kWest * 3600),
        "LAT_INC " + fmt("%15.6f", kLatInc * 3600),
        "LONG_INC" + fmt("%15.6f", kLonInc * 3600),
        "GS_COUNT" + fmt("%6.0f", kRows * kCols),
    };
    // Nodes go row by row from the south, each row from east to west. Each line is four
    // 10-character fields plus CRLF, 42 bytes; BadAsciiFilesFail relies on this to cut after whole
    // nodes.
    for (int i = 0; i < kRows; ++i)
        for (int j = 0; j < kCols; ++j) {
            const Node n = node(i, j);
            lines.push_back(fmt("%10.6f", n.dlat) + fmt("%10.6f", n.dlon) +
                            fmt("%10.6f", n.accuracy) + fmt("%10.6f", n.accuracy));
        }
    lines.push_back("END             ");
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    return text;
}

// The node values as the ASCII file holds them (rounded to 6 decimals).
Node asciiNode(int i, int j)
{
    // Values pass through "%.6f" and back, so expectations match the rounded numbers in the file
    // rather than node's exact values.
    const Node n = node(i, j);
    return {std::stod(fmt("%.6f", n.dlat)), std::stod(fmt("%.6f", n.dlon)),
            std::stod(fmt("%.6f", n.accuracy))};
}

// Every test gets a fresh temporary folder holding grid.gsa and its conversion grid.gsb, so a test
// may rewrite or break both.
class Ntv2 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(terrakit::setdllinit());
        ascii = dir.path("grid.gsa");
        binary = dir.path("grid.gsb");
        writeFile(ascii, asciiGrid());
        ASSERT_TRUE(terrakit::convntvascii2bin(ascii, binary)) << lastError();
    }

    // (lon', lat') of points through PROJ's hgridshift on our binary file.
    std::vector<std::vector<double>> projShift(const std::vector<std::pair<double, double>>& points)
    {
        // One cct input line per point: lon, lat, height 0, time 0.
        std::string input;
        for (const auto& [lon, lat] : points)
            input += str(lon) + " " + str(lat) + " 0 0\n";
        // cct prints twelve decimals, and each output row starts with lon' and lat'.
        return numberRows(
            runTool({"cct", "-d", "12", "+proj=hgridshift", "+grids=" + binary}, input));
    }

    TempDir dir;
    std::string ascii, binary;
};

// float32 storage of values below 10": well within 2e-5".
constexpr double kArcsecTol = 2e-5;

TEST_F(Ntv2, BinaryLayoutHasTheStandardRecords)
{
    const std::string bytes = readFile(binary);
    // Records are 16 bytes: 11 + 11 header records, 20 nodes of four float32 each, and one END
    // record, so 43 * 16 = 688 bytes.
    ASSERT_EQ(bytes.size(), std::size_t(16 * (11 + 11 + kRows * kCols + 1)));
    // A record is an 8-byte key followed by its value. Here the value is a count stored as a
    // 4-byte little-endian integer: 11 here, 20 for GS_COUNT.
    EXPECT_EQ(bytes.substr(0, 12), std::string("NUM_OREC\x0b\0\0\0", 12));
    // GS_COUNT is record 21 counting from 0, after the 11 overview records and the ten sub-grid
    // records before it.
    EXPECT_EQ(bytes.substr(16 * 21, 12), std::string("GS_COUNT\x14\0\0\0", 12));
    // Only the key of the END record is checked, not its last 8 bytes.
    EXPECT_EQ(bytes.substr(bytes.size() - 16, 8), "END     ");
}

TEST_F(Ntv2, ProjReadsTheAsciiNodeValues)
{
    std::vector<std::pair<double, double>> nodes;
    for (int i = 0; i < kRows; ++i)
        for (int j = 0; j < kCols; ++j)
            nodes.push_back({nodeLon(j), nodeLat(i)});
    const auto out = projShift(nodes);
    ASSERT_EQ(out.size(), nodes.size());
    for (int i = 0; i < kRows; ++i)
        for (int j = 0; j < kCols; ++j) {
            SCOPED_TRACE(testing::Message() << "node " << i << ", " << j);
            const auto& row = out[std::size_t(i * kCols + j)];
            const Node n = asciiNode(i, j);
            // The latitude shift is new minus old. The longitude shift is old minus new, because
            // the grid counts longitude west-positive.
            EXPECT_NEAR((row.at(1) - nodeLat(i)) * 3600, n.dlat, kArcsecTol);
            EXPECT_NEAR((nodeLon(j) - row.at(0)) * 3600, n.dlon, kArcsecTol);
            // Our own look-up at the node, validity areas off.
            double lon = 0, lat = 0;
            // The grid is opened again for each node. Every look-up in this file calls coordtrans4
            // with these same arguments, and that call fails once no grid is open (see
            // PositionsOutsideTheGridFail).
            ASSERT_TRUE(terrakit::setntvbinaryfile(binary));
            ASSERT_TRUE(
                terrakit::coordtrans4(nodeLon(j), nodeLat(i), 6, 208, &lon, &lat, 6, 209, 0));
            EXPECT_NEAR((lat - nodeLat(i)) * 3600, n.dlat, kArcsecTol);
            EXPECT_NEAR((nodeLon(j) - lon) * 3600, n.dlon, kArcsecTol);
        }
}

TEST_F(Ntv2, GdalReadsTheAsciiNodeValues)
{
    const std::string info = runTool({"gdalinfo", binary});
    EXPECT_NE(info.find("Size is 4, 5"), std::string::npos) << info;
    EXPECT_NE(info.find("SUB_NAME=GRID_1"), std::string::npos);
    EXPECT_NE(info.find("SYSTEM_F=SOURCE"), std::string::npos);
    EXPECT_NE(info.find("MAJOR_F=6377397.155"), std::string::npos);
    // Bands: latitude shift, longitude shift, and their accuracies; one line
    // "lon lat value" per node.
    for (int band = 1; band <= 3; ++band) {
        SCOPED_TRACE(testing::Message() << "band " << band);
        // XYZ output goes to standard output through /vsistdout/, one "lon lat value" row per node
        // of the chosen band.
        const auto rows = numberRows(runTool({"gdal_translate", "-q", "-of", "XYZ", "-b",
                                              std::to_string(band), binary, "/vsistdout/"}));
        ASSERT_EQ(rows.size(), std::size_t(kRows * kCols));
        for (const auto& row : rows) {
            // The node is recovered from its coordinates, e.g. lon 7.5 and lat 47.75 give j = 2
            // and i = 3.
            const int j = static_cast<int>(std::lround((kEast - row.at(0)) / kLonInc));
            const int i = static_cast<int>(std::lround((row.at(1) - kSouth) / kLatInc));
            ASSERT_TRUE(i >= 0 && i < kRows && j >= 0 && j < kCols);
            const Node n = asciiNode(i, j);
            // Band 1 holds the latitude shift, band 2 the longitude shift, and band 3 the latitude
            // accuracy, which node sets equal to the longitude one.
            const double expected = band == 1 ? n.dlat : band == 2 ? n.dlon : n.accuracy;
            EXPECT_NEAR(row.at(2), expected, kArcsecTol) << "node " << i << ", " << j;
        }
    }
}

TEST_F(Ntv2, LookupAgreesWithProjBetweenNodes)
{
    ASSERT_TRUE(terrakit::setntvbinaryfile(binary));
    std::vector<std::pair<double, double>> points;
    // Steps of a third of the latitude increment, and of 1/3.5 of the longitude increment, put
    // most points inside cells rather than on nodes. The 1e-9 lets the loop reach the north limit
    // despite rounding that accumulates in lat.
    for (double lat = kSouth; lat <= kNorth + 1e-9; lat += kLatInc / 3)
        for (double lon = kWest; lon <= kEast + 1e-9; lon += kLonInc / 3.5)
            points.push_back({lon, lat});
    // The limits themselves belong to the grid.
    points.push_back({kWest, kNorth});
    // The longitude loop stops at about 8.4286, short of 8.5, so the east limit only enters
    // through these two added corners.
    points.push_back({kEast, kSouth});
    const auto out = projShift(points);
    ASSERT_EQ(out.size(), points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        SCOPED_TRACE(testing::Message() << str(points[k].first) << " " << str(points[k].second));
        double lon = 0, lat = 0;
        ASSERT_TRUE(
            terrakit::coordtrans4(points[k].first, points[k].second, 6, 208, &lon, &lat, 6, 209, 0))
            << lastError();
        // The tolerance is converted from arc seconds to degrees.
        EXPECT_NEAR(lon, out[k].at(0), kArcsecTol / 3600);
        EXPECT_NEAR(lat, out[k].at(1), kArcsecTol / 3600);
    }
}

TEST_F(Ntv2, PositionsOutsideTheGridFail)
{
    ASSERT_TRUE(terrakit::setntvbinaryfile(binary));
    // Each position lies 0.001 degree beyond one of the four limits, and the last is a longitude
    // far away.
    const std::pair<double, double> outside[] = {{7.5, kSouth - 0.001},
                                                 {7.5, kNorth + 0.001},
                                                 {kWest - 0.001, 47.5},
                                                 {kEast + 0.001, 47.5},
                                                 {-172, 47.5}};
    for (const auto& [lon0, lat0] : outside) {
        double lon = -1, lat = -1;
        EXPECT_FALSE(terrakit::coordtrans4(lon0, lat0, 6, 208, &lon, &lat, 6, 209, 0))
            << lon0 << " " << lat0;
        // A failed look-up leaves its outputs unwritten.
        EXPECT_EQ(lon, -1);
        EXPECT_FALSE(lastError().empty());
    }
    // After closing, the same look-up fails with exactly this message.
    ASSERT_TRUE(terrakit::closentvbinaryfile());
    double lon, lat;
    EXPECT_FALSE(terrakit::coordtrans4(7.5, 47.5, 6, 208, &lon, &lat, 6, 209, 0));
    EXPECT_EQ(lastError(), "No binary NTv2 grid is open.");
}

// A position may be written on either side of the antimeridian (180.25 or
// -179.75): a look-up takes it on the grid's branch and hands the result
// back on the position's own. The grid's nodes moved to other limits: the
// east limit and the longitude increment as given, the west limit the
// three meshes beyond.
TEST_F(Ntv2, LookupsTakeTheLongitudeOnTheGridsBranch)
{
    const std::string bytes = readFile(binary);
    // Rewrites the value halves of E_LONG (record 17), W_LONG (record 18) and LONG_INC (record 20)
    // in a copy of the binary file. The limits are negated because the file counts longitude
    // west-positive, and the west limit is three increments west of the east limit.
    const auto moved = [&](double east, double increment) {
        std::string b = bytes;
        const double eLong = -east * 3600, wLong = -(east - (kCols - 1) * increment) * 3600,
                     longInc = increment * 3600;
        std::memcpy(&b[16 * 17 + 8], &eLong, sizeof eLong);
        std::memcpy(&b[16 * 18 + 8], &wLong, sizeof wLong);
        std::memcpy(&b[16 * 20 + 8], &longInc, sizeof longInc);
        return b;
    };
    const double row1 = nodeLat(1);
    constexpr double kOutside = -1;
    // column is (east - lon) / increment, with lon taken on the grid's branch. For the grid ending
    // at 180 E, -181 is 179, giving (180 - 179) / 0.5 = 2, while -179.25 is 180.75, beyond the
    // east limit. On the whole turn (east 180, west -180, increment 120), lon 0 gives 1.5.
    const struct {
        const char* grid;
        double east, increment; // [deg]
        double lon;             // [deg], on the latitude of row 1
        double column;          // where the grid holds it, kOutside: nowhere
    } cases[] = {
        {"ends at 180 E", 180.0, kLonInc, 180.0, 0},
        {"ends at 180 E", 180.0, kLonInc, -180.0, 0},
        {"ends at 180 E", 180.0, kLonInc, -181.0, 2},
        {"ends at 180 E", 180.0, kLonInc, -179.25, kOutside},
        {"ends at 180 E", 180.0, kLonInc, 178.25, kOutside},
        {"starts at 180 W", -178.5, kLonInc, 180.0, 3},
        {"starts at 180 W", -178.5, kLonInc, -180.0, 3},
        {"starts at 180 W", -178.5, kLonInc, 181.0, 1},
        {"starts at 180 W", -178.5, kLonInc, 179.75, kOutside},
        {"from 179.5 to 181 E", 181.0, kLonInc, -179.5, 1},
        {"from 179.5 to 181 E", 181.0, kLonInc, -179.0, 0},
        {"from 179.5 to 181 E", 181.0, kLonInc, 179.75, 2.5},
        {"from 179.5 to 181 E", 181.0, kLonInc, 180.0, 2},
        {"from 179.5 to 181 E", 181.0, kLonInc, -180.0, 2},
        {"from 179.5 to 181 E", 181.0, kLonInc, -178.75, kOutside},
        {"from 181 to 179.5 W", -179.5, kLonInc, 179.5, 2},
        {"from 181 to 179.5 W", -179.5, kLonInc, 180.0, 1},
        {"from 181 to 179.5 W", -179.5, kLonInc, -179.75, 0.5},
        {"the whole turn", 180.0, 120.0, 180.0, 0},
        {"the whole turn", 180.0, 120.0, -180.0, 3},
        {"the whole turn", 180.0, 120.0, 0.0, 1.5},
        {"the whole turn", 180.0, 120.0, -120.0, 2.5},
    };
    // One file path is rewritten and reopened for each case.
    const std::string file = dir.path("moved.gsb");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.grid << ", at " << str(c.lon));
        writeFile(file, moved(c.east, c.increment));
        ASSERT_TRUE(terrakit::setntvbinaryfile(file)) << lastError();
        double lon = 0, lat = 0;
        const bool found = terrakit::coordtrans4(c.lon, row1, 6, 208, &lon, &lat, 6, 209, 0) != 0;
        // A look-up must succeed exactly when the position lies on the grid.
        ASSERT_EQ(found, c.column != kOutside) << lastError();
        if (!found)
            continue;
        // Bilinear between the row's two nodes about the column.
        const int j = std::min(static_cast<int>(c.column), kCols - 2);
        const double f = c.column - j;
        const Node a = asciiNode(1, j), b = asciiNode(1, j + 1);
        EXPECT_NEAR((lat - row1) * 3600, (1 - f) * a.dlat + f * b.dlat, kArcsecTol);
        // The shift is c.lon minus the result with no 360-degree correction, so it only matches
        // when the result is on the same branch as the input.
        EXPECT_NEAR((c.lon - lon) * 3600, (1 - f) * a.dlon + f * b.dlon, kArcsecTol);
    }
}

TEST_F(Ntv2, ValidityAreas)
{
    ASSERT_TRUE(terrakit::setntvbinaryfile(binary));
    // The hole node lies at 8.0 E, 47.5 N.
    const double holeLon = nodeLon(kHoleCol), holeLat = nodeLat(kHoleRow);
    // The ±0.1 offsets fall into the four cells sharing the hole node. Moving -0.6 reaches column
    // 2.2, and +0.3 reaches 47.8 N, both in cells clear of the hole. The last case lies on column
    // 2's line, which bounds both a cell touching the hole and one that does not, and it must be
    // accepted.
    const struct {
        const char* what;
        double lon, lat;
        bool inside;
    } cases[] = {
        {"on the node", holeLon, holeLat, false},
        {"north-east cell", holeLon + 0.1, holeLat + 0.1, false},
        {"north-west cell", holeLon - 0.1, holeLat + 0.1, false},
        {"south-east cell", holeLon + 0.1, holeLat - 0.1, false},
        {"south-west cell", holeLon - 0.1, holeLat - 0.1, false},
        {"cell two columns away", holeLon - 0.6, holeLat + 0.1, true},
        {"cell two rows away", holeLon + 0.1, holeLat + 0.3, true},
        {"on the neighbouring node", holeLon + kLonInc, holeLat, true},
        {"on the far edge of a neighbouring cell", holeLon - kLonInc, holeLat + 0.1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double lon = 0, lat = 0, lonOff = 0, latOff = 0;
        // Validity is switched on in every pass because the second half of each pass switches it
        // off.
        ASSERT_TRUE(terrakit::setntvpolyvalid(1));
        EXPECT_EQ(terrakit::coordtrans4(c.lon, c.lat, 6, 208, &lon, &lat, 6, 209, 0) != 0,
                  c.inside);
        if (!c.inside) {
            EXPECT_NE(lastError().find("area of validity"), std::string::npos) << lastError();
        }
        // Validity areas off: every position inside the limits is transformed.
        ASSERT_TRUE(terrakit::setntvpolyvalid(0));
        EXPECT_TRUE(terrakit::coordtrans4(c.lon, c.lat, 6, 208, &lonOff, &latOff, 6, 209, 0));
        if (c.inside) {
            // Where both look-ups succeed, the results must be equal bit for bit.
            EXPECT_EQ(lon, lonOff);
            EXPECT_EQ(lat, latOff);
        }
    }
}

TEST_F(Ntv2, BigEndianFilesAreReadToo)
{
    std::string bytes = readFile(binary);
    // Reverses n bytes starting at offset at.
    auto swap = [&](std::size_t at, std::size_t n) {
        for (std::size_t k = 0; k < n / 2; ++k)
            std::swap(bytes[at + k], bytes[at + n - 1 - k]);
    };
    // Records holding integers: NUM_OREC, NUM_SREC, NUM_FILE and GS_COUNT.
    const int integers[] = {0, 1, 2, 21};
    // Records holding doubles: the four ellipsoid axes (7 to 10) and the limits and increments (15
    // to 20). Keys and text values keep their byte order.
    const int doubles[] = {7, 8, 9, 10, 15, 16, 17, 18, 19, 20};
    for (int r : integers)
        swap(16 * r + 8, 4);
    for (int r : doubles)
        swap(16 * r + 8, 8);
    // Every float32 of the node records, from record 22 up to but not including END.
    for (std::size_t at = 16 * 22; at < bytes.size() - 16; at += 4)
        swap(at, 4);
    const std::string big = dir.path("big.gsb");
    writeFile(big, bytes);
    ASSERT_TRUE(terrakit::setntvbinaryfile(big)) << lastError();
    double lon = 0, lat = 0;
    // Node (4, 3), the north-west corner at 7.0 E, 48.0 N.
    ASSERT_TRUE(terrakit::coordtrans4(nodeLon(3), nodeLat(4), 6, 208, &lon, &lat, 6, 209, 0));
    EXPECT_NEAR((lat - nodeLat(4)) * 3600, asciiNode(4, 3).dlat, kArcsecTol);
    EXPECT_NEAR((nodeLon(3) - lon) * 3600, asciiNode(4, 3).dlon, kArcsecTol);
}

// Replaces the first occurrence of what in text.
std::string edit(std::string text, const std::string& what, const std::string& by)
{
    const std::size_t at = text.find(what);
    // A search text that has gone stale fails the test here instead of silently leaving the text
    // unchanged.
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos)
        text.replace(at, what.size(), by);
    return text;
}

TEST_F(Ntv2, BadAsciiFilesFailAndKeepTheEarlierBinary)
{
    const std::string good = asciiGrid();
    const std::string earlier = readFile(binary);
    const std::size_t firstNode = good.find("GS_COUNT");
    const std::size_t tenthNode = good.find("\r\n", firstNode) + 2 + 10 * 42;
    // A header for 40 001 x 50 001 nodes, followed by a single node record.
    const std::string hugeHeader =
        edit(edit(edit(good, "LAT_INC " + fmt("%15.6f", kLatInc * 3600),
                       "LAT_INC " + fmt("%15.6f", 0.09)),
                  "LONG_INC" + fmt("%15.6f", kLonInc * 3600), "LONG_INC" + fmt("%15.6f", 0.108)),
             "GS_COUNT    20", "GS_COUNT2000090001");
    const std::string oneNodeOfTwoBillion =
        hugeHeader.substr(0, hugeHeader.find("\r\n", hugeHeader.find("GS_COUNT")) + 2 + 42);
    const struct {
        const char* what;
        std::string text;
        const char* message; // part of the expected error text
    } cases[] = {
        {"no closing record", edit(good, "END             \r\n", ""),
         "line 43: the closing record END is missing"},
        {"cut after ten nodes", good.substr(0, tenthNode), "line 33: the file ends early"},
        {"one node of two billion", oneNodeOfTwoBillion, "line 24: the file ends early"},
        {"GS_COUNT too large", edit(good, "GS_COUNT    20", "GS_COUNT    21"),
         "line 22: GS_COUNT 21 does not match the 5 x 4 nodes"},
        {"node field not a number", edit(good, "  0.500000", "  0.5OOOOO"),
         "line 24: a node record"},
        {"two signs", edit(good, " -0.500000", "+-0.500000"), "line 23: a node record"},
        {"short node record", edit(good, "-99.000000\r\n", "-99.00000\r\n"),
         "line 32: a node record"},
        {"misspelt key", edit(good, "NUM_SREC", "NUM_SRCE"),
         "line 2: expected the record \"NUM_SREC\""},
        {"two sub-grids", edit(good, "NUM_FILE  1", "NUM_FILE  2"), "line 3: only one sub-grid"},
        {"minutes", edit(good, "GS_TYPE SECONDS ", "GS_TYPE MINUTES "),
         "line 4: only grids in seconds"},
        {"minor axis above the major one",
         edit(good, "MINOR_F  6356078.963", "MINOR_F  6387397.155"),
         "line 9: the ellipsoid axes are invalid"},
        {"limits not a whole number of steps",
         edit(good, "N_LAT     172800.000000", "N_LAT     172900.000000"),
         "line 22: the limits and increments do not form a grid"},
        {"empty file", "", "line 1: the file ends early"},
        {"limits beyond the north pole",
         edit(edit(good, "S_LAT     169200.000000", "S_LAT     323100.000000"),
              "N_LAT     172800.000000", "N_LAT     326700.000000"),
         "line 22: the limits lie beyond the poles"},
    };
    // In the pole case, S_LAT 323100" is 89.75 degrees and N_LAT 326700" is 90.75 degrees.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(ascii, c.text);
        EXPECT_FALSE(terrakit::convntvascii2bin(ascii, binary));
        const std::string error = lastError();
        // Each message names the input file and contains the expected text with its line number.
        EXPECT_NE(error.find(ascii), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(readFile(binary), earlier) << "the earlier binary file stays untouched";
    }
    // No temporary file is left behind.
    std::size_t files = 0;
    // The folder holds only grid.gsa and grid.gsb, so two regular files mean no failed conversion
    // left another file behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path("")))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 2u);

    // A missing input, a folder as input, and an output inside a folder that does not exist are
    // each refused, and each message names the path.
    EXPECT_FALSE(terrakit::convntvascii2bin(dir.path("missing.gsa"), binary));
    EXPECT_NE(lastError().find("missing.gsa"), std::string::npos);
    const std::string folder = dir.path("folder.gsa");
    std::filesystem::create_directory(folder);
    EXPECT_FALSE(terrakit::convntvascii2bin(folder, binary));
    EXPECT_NE(lastError().find("Cannot read the file \"" + folder + "\""), std::string::npos)
        << lastError();
    writeFile(ascii, good);
    EXPECT_FALSE(terrakit::convntvascii2bin(ascii, dir.path("no/such/folder.gsb")));
    EXPECT_NE(lastError().find("folder.gsb"), std::string::npos);
}

// The conversion into memory reads the grid from one path and names it as
// told: the bytes are those of the binary file, a defect names the given
// name, and a failure hands back no bytes.
TEST_F(Ntv2, ConversionIntoMemoryNamesTheGridAsTold)
{
    const std::string copy = dir.path("copy.tmp");
    writeFile(copy, asciiGrid());
    std::vector<char> bytes;
    // Reads copy but names the grid ascii; the bytes must equal those the file conversion wrote.
    ASSERT_TRUE(terrakit::convntvascii2mem(copy, ascii, bytes)) << lastError();
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == readFile(binary));

    writeFile(copy, edit(asciiGrid(), "END             \r\n", ""));
    EXPECT_FALSE(terrakit::convntvascii2mem(copy, ascii, bytes));
    EXPECT_TRUE(bytes.empty());
    const std::string error = lastError();
    // The message names ascii together with the line number and never the path actually read.
    EXPECT_NE(error.find(ascii + "\", line 43"), std::string::npos) << error;
    EXPECT_EQ(error.find("copy.tmp"), std::string::npos) << error;
}

// A key line without its value (the bare key, or the key padded to 8
// characters) is a refused file with its own message, never an exception
// out of the library.
TEST_F(Ntv2, KeyLinesWithoutTheirValueAreRefused)
{
    const std::string good = asciiGrid();
    const std::string earlier = readFile(binary);
    const char* keys[] = {"NUM_OREC", "NUM_SREC", "NUM_FILE", "MAJOR_F", "MINOR_F",
                          "MAJOR_T",  "MINOR_T",  "S_LAT",    "N_LAT",   "E_LONG",
                          "W_LONG",   "LAT_INC",  "LONG_INC", "GS_COUNT"};
    for (const char* key : keys)
        for (const bool padded : {false, true}) {
            SCOPED_TRACE(std::string(key) + (padded ? " padded" : " bare"));
            // For NUM_OREC on the first line no "\n" precedes the key, so find gives npos, and
            // npos + 1 wraps to 0, the start of the file.
            const std::size_t at = good.find(std::string("\n") + key) + 1;
            // end points at the line's CRLF, which good.substr(end) keeps.
            const std::size_t end = good.find("\r\n", at);
            std::string bare = key;
            // The padded form is the key filled with blanks to 8 characters, the full key width.
            if (padded)
                bare.resize(8, ' ');
            writeFile(ascii, good.substr(0, at) + bare + good.substr(end));
            EXPECT_FALSE(terrakit::convntvascii2bin(ascii, binary));
            const std::string error = lastError();
            EXPECT_NE(error.find("the record " + std::string(key) + " has no value"),
                      std::string::npos)
                << error;
            EXPECT_EQ(readFile(binary), earlier);
        }
}

// A number in the ASCII file is the whole field, one finite number in the
// decimal or exponent form other NTv2 tools write; anything else makes the
// file defective. The same grammar holds for node fields (10 columns) and
// header values, and the number read is the one the binary file holds.
TEST_F(Ntv2, NumbersAreWholeFieldsInDecimalOrExponentForm)
{
    const std::string good = asciiGrid();
    // The first node line begins right after the GS_COUNT line, and its first field is the
    // latitude shift of node (0, 0).
    const std::size_t firstNode = good.find("\r\n", good.find("GS_COUNT")) + 2;
    ASSERT_EQ(good.substr(firstNode, 10), " -0.500000");
    // The first node's latitude shift, stored as float32 after the 22
    // header records.
    const auto storedShift = [&] {
        const std::string bytes = readFile(binary);
        float f = 0;
        std::memcpy(&f, bytes.data() + 16 * 22, sizeof f);
        return double(f);
    };
    const struct {
        const char* field; // 10 characters
        bool accepted;
        double value;
    } fields[] = {
        {"  -1.25   ", true, -1.25}, {"-1.250000 ", true, -1.25}, {"   1.5E-01", true, 0.15},
        {" 1.5e-01  ", true, 0.15},  {"     +0.25", true, 0.25},  {"       .5 ", true, 0.5},
        {"       5. ", true, 5.0},   {"          ", false, 0},    {"      1.2x", false, 0},
        {"       1,5", false, 0},    {"         .", false, 0},    {"       --1", false, 0},
        {"       1 2", false, 0},    {"     +-0.5", false, 0},    {"       inf", false, 0},
        {"       nan", false, 0},    {"    1e9999", false, 0},    {"      0x10", false, 0},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(std::string("node field \"") + f.field + "\"");
        std::string text = good;
        text.replace(firstNode, 10, f.field);
        writeFile(ascii, text);
        // Read before each call, because every accepted field rewrites the binary file.
        const std::string earlier = readFile(binary);
        EXPECT_EQ(terrakit::convntvascii2bin(ascii, binary), f.accepted) << lastError();
        if (f.accepted) {
            // The 1e-7 allows for float32 storage, since 0.15, for example, has no exact float
            // value.
            EXPECT_NEAR(storedShift(), f.value, 1e-7);
        } else {
            EXPECT_NE(lastError().find("line 23: a node record"), std::string::npos) << lastError();
            EXPECT_EQ(readFile(binary), earlier);
        }
    }

    // A header value: the major axis of the target ellipsoid (record 10).
    const std::string majorT = "MAJOR_T " + fmt("%12.3f", 6378137.0);
    ASSERT_NE(good.find(majorT), std::string::npos);
    const auto storedMajorT = [&] {
        const std::string bytes = readFile(binary);
        double v = 0;
        // MAJOR_T is record 9 counting from 0, and its double value sits at byte 16 * 9 + 8 = 152.
        std::memcpy(&v, bytes.data() + 16 * 9 + 8, sizeof v);
        return v;
    };
    for (const char* value : {" 6.378137E+06", "  +6378137.", " 6378137 "}) {
        SCOPED_TRACE(value);
        writeFile(ascii, edit(good, majorT, std::string("MAJOR_T ") + value));
        EXPECT_TRUE(terrakit::convntvascii2bin(ascii, binary)) << lastError();
        // Each accepted form must give exactly 6378137.0, which a double holds exactly.
        EXPECT_EQ(storedMajorT(), 6378137.0);
    }
    for (const char* value : {" 6378137,0", " 6378137.0m", " 6378 137"}) {
        SCOPED_TRACE(value);
        writeFile(ascii, edit(good, majorT, std::string("MAJOR_T ") + value));
        EXPECT_FALSE(terrakit::convntvascii2bin(ascii, binary));
        // The message quotes the value without the blank that separates it from the key.
        EXPECT_NE(
            lastError().find("line 10: \"" + std::string(value).substr(1) + "\" is not a number"),
            std::string::npos)
            << lastError();
    }
}

// Replacing a binary grid through a symbolic link writes the link's target
// and keeps the link and the file's permissions; a link whose target does
// not exist yet is followed too (the target is created), never replaced by
// a plain file.
TEST_F(Ntv2, ReplacingAGridKeepsItsLinkAndPermissions)
{
    namespace fs = std::filesystem;
    const std::string real = dir.path("real.gsb");
    const std::string link = dir.path("link.gsb");
    writeFile(real, "old");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    // The link's target is relative, so it is resolved against the link's own folder.
    fs::create_symlink("real.gsb", link);
    ASSERT_TRUE(terrakit::convntvascii2bin(ascii, link)) << lastError();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(real), readFile(binary));
    // Only the permission bits are compared: the owner-only read and write must survive the
    // replacement.
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    const std::string dangling = dir.path("dangling.gsb");
    // The link is made before sub exists. sub is created next, so the target's folder exists but
    // the file does not yet.
    fs::create_symlink("sub/new.gsb", dangling);
    fs::create_directory(dir.path("sub"));
    ASSERT_TRUE(terrakit::convntvascii2bin(ascii, dangling)) << lastError();
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(readFile(dir.path("sub/new.gsb")), readFile(binary));

    // A folder in the way is not replaced.
    const std::string folder = dir.path("folder.gsb");
    fs::create_directory(folder);
    EXPECT_FALSE(terrakit::convntvascii2bin(ascii, folder));
    EXPECT_TRUE(fs::is_directory(folder));
}

// GS_TYPE with blanks around its value is accepted and written as binary
// readers expect it ("SECONDS " in the value's 8 bytes).
TEST_F(Ntv2, GsTypeIsWrittenInItsStandardForm)
{
    // A tab before the value and no trailing blank.
    writeFile(ascii, edit(asciiGrid(), "GS_TYPE SECONDS ", "GS_TYPE \tSECONDS"));
    ASSERT_TRUE(terrakit::convntvascii2bin(ascii, binary)) << lastError();
    // Record 3 must hold "SECONDS " filling its 8-byte value.
    EXPECT_EQ(readFile(binary).substr(16 * 3, 16), "GS_TYPE SECONDS ");
    EXPECT_TRUE(terrakit::setntvbinaryfile(binary)) << lastError();
}

TEST_F(Ntv2, ConversionOntoItsOwnInputIsRefused)
{
    // Input and output are the same path, and the ASCII file must stay unchanged.
    EXPECT_FALSE(terrakit::convntvascii2bin(ascii, ascii));
    EXPECT_EQ(readFile(ascii), asciiGrid());
}

// A pipe given as the ASCII grid to convert or as the binary grid to open
// is refused at once, naming it with the reason, instead of waiting for a
// writer; the earlier binary grid stays, and no grid is open afterwards.
TEST_F(Ntv2, APipeIsRefusedAtOnceAsEitherGrid)
{
    const std::string pipe = dir.path("pipe.gsa");
    // A named pipe that only the owner may read and write.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string earlier = readFile(binary);
    const std::string said = "Cannot read the file \"" + pipe + "\": Invalid argument";
    {
        lsxtest::PipeWatchdog watchdog(pipe);
        EXPECT_FALSE(terrakit::convntvascii2bin(pipe, binary));
        EXPECT_NE(lastError().find(said), std::string::npos) << lastError();
        // A good grid is opened first, so the failing look-up at the end shows that the refused
        // pipe also left no grid open.
        ASSERT_TRUE(terrakit::setntvbinaryfile(binary)) << lastError();
        EXPECT_FALSE(terrakit::setntvbinaryfile(pipe));
        EXPECT_NE(lastError().find(said), std::string::npos) << lastError();
        EXPECT_FALSE(watchdog.fired()) << "a grid reader waited on the pipe";
    }
    EXPECT_EQ(readFile(binary), earlier);
    double lon, lat;
    EXPECT_FALSE(terrakit::coordtrans4(7.5, 47.5, 6, 208, &lon, &lat, 6, 209, 0));
}

TEST_F(Ntv2, UnusableBinaryFilesLeaveNoGridOpen)
{
    const std::string bytes = readFile(binary);
    // A latitude increment so small that no whole number of rows fits, with
    // GS_COUNT set to one row's nodes.
    std::string tinyIncrement = bytes;
    const double tiny = 1e-300;
    const int32_t oneRow = kCols;
    std::memcpy(&tinyIncrement[16 * 19 + 8], &tiny, sizeof tiny);
    // LAT_INC is record 19 and GS_COUNT record 21: one row of 4 nodes against an increment of
    // 1e-300".
    std::memcpy(&tinyIncrement[16 * 21 + 8], &oneRow, sizeof oneRow);
    auto withDouble = [&](std::string b, int record, double v) {
        std::memcpy(&b[16 * record + 8], &v, sizeof v);
        return b;
    };
    auto withText = [&](std::string b, int record, const char* v) {
        return b.replace(16 * record + 8, 8, v);
    };
    auto withFloat = [&](std::string b, int node, int field, float v) {
        // Node n's record is 22 + n, and field selects one of its four float32 values, 4 bytes
        // apart.
        std::memcpy(&b[16 * (22 + node) + 4 * field], &v, sizeof v);
        return b;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        std::string content;
        // With the default empty message, find returns 0 and never npos, so such cases only check
        // that the file is named.
        const char* message = ""; // part of the expected error text
    } cases[] = {
        {"truncated nodes", bytes.substr(0, bytes.size() - 100)},
        {"increment too small for the node count", tinyIncrement},
        {"header only", bytes.substr(0, 100)},
        {"not a grid", "NUM_OREC is a text file, not a grid\n"},
        {"shifts in minutes", withText(bytes, 3, "MINUTES "), "only grids in seconds"},
        {"NaN latitude shift", withFloat(bytes, 7, 0, std::numeric_limits<float>::quiet_NaN()),
         "node 8 of sub-grid 1 holds a value that is not a finite number"},
        {"infinite longitude shift", withFloat(bytes, 0, 1, -inf), "node 1 of sub-grid 1"},
        {"infinite accuracy", withFloat(bytes, 19, 3, inf), "node 20 of sub-grid 1"},
        {"no END record", bytes.substr(0, bytes.size() - 16), "END is missing"},
        {"limits not a whole number of increments", withDouble(bytes, 16, kNorth * 3600 + 100),
         "the limits and increments do not form a grid"},
        {"NaN limit", withDouble(bytes, 17, nan), "do not form a grid"},
        {"limits beyond the poles",
         withDouble(withDouble(bytes, 15, 323100.0), 16, 323100.0 + 3600.0), "beyond the poles"},
    };
    // The NaN case plants its value in node 7 counting from 0, which the message calls node 8.
    // Records 15 and 16 are S_LAT and N_LAT: 323100" is 89.75 degrees, so a north limit one degree
    // farther lies beyond the pole.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The good grid is reopened in each pass, so every failed open must also close it; the
        // failing look-up below checks this.
        ASSERT_TRUE(terrakit::setntvbinaryfile(binary));
        const std::string broken = dir.path("broken.gsb");
        writeFile(broken, c.content);
        EXPECT_FALSE(terrakit::setntvbinaryfile(broken));
        EXPECT_NE(lastError().find("broken.gsb"), std::string::npos) << lastError();
        EXPECT_NE(lastError().find(c.message), std::string::npos) << lastError();
        double lon, lat;
        EXPECT_FALSE(terrakit::coordtrans4(7.5, 47.5, 6, 208, &lon, &lat, 6, 209, 0));
    }
    // A missing file and a folder are refused as binary grids too.
    EXPECT_FALSE(terrakit::setntvbinaryfile(dir.path("missing.gsb")));
    const std::string folder = dir.path("folder.gsb");
    std::filesystem::create_directory(folder);
    EXPECT_FALSE(terrakit::setntvbinaryfile(folder));
    EXPECT_NE(lastError().find("folder.gsb"), std::string::npos) << lastError();
}

} // namespace
