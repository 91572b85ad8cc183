// Reading shape files: files written by GDAL's ogr2ogr read back with the
// coordinates, part counts and boxes GDAL's ogrinfo reports; header checks;
// the record walk over hand-made and broken files.
#include "graphics/shapefile/shapehandle.h"
#include "tests/graphics/shapefile/shapefixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <set>

using namespace shapetest;

namespace {

// A refused header gives null, so each caller's ASSERT_TRUE(f) stops before it uses a file that
// failed to open.
std::unique_ptr<SHAPEFILE> openFile(const std::string& path, ShapeCanvas* canvas = nullptr)
{
    auto f = std::make_unique<SHAPEFILE>("T", nullptr, canvas, path);
    if (!f->READFILEHEADER())
        return nullptr;
    return f;
}

// All parts of a query's coordinates as lists of points.
std::vector<std::vector<ShapeXY>> partsOf(const ShapeCoordinates& c)
{
    // A single point becomes one part of one point, and a multipoint becomes one part per point.
    // Parts lists pass through unchanged, so every type compares against ogrinfo's parts in the
    // same way.
    if (const auto* p = std::get_if<ShapeXY>(&c))
        return {{*p}};
    if (const auto* rows = std::get_if<ShapePointRows>(&c)) {
        std::vector<std::vector<ShapeXY>> parts;
        for (const ShapeXY& p : *rows)
            parts.push_back({p}); // ogrinfo lists multipoints one group per point
        return parts;
    }
    return std::get<std::vector<ShapePointRows>>(c);
}

int typeOfKeyword(const std::string& keyword, bool multipatch)
{
    // An empty keyword is a null geometry, type 0. A multipatch file reports 31 whatever the
    // keyword says. Shape files have one polyline type and one polygon type, so the single and
    // multi forms share 3 and 5.
    if (keyword.empty())
        return 0;
    if (multipatch)
        return 31;
    if (keyword == "POINT")
        return 1;
    if (keyword == "MULTIPOINT")
        return 8;
    if (keyword == "LINESTRING" || keyword == "MULTILINESTRING")
        return 3;
    if (keyword == "POLYGON" || keyword == "MULTIPOLYGON")
        return 5;
    // -2 is none of the values returned for a known keyword, so an unlisted keyword fails the type
    // check.
    return -2;
}

// source is the input text, or null for the three GeoJSON cases built from sources. options go to
// ogr2ogr, and the type options are added to them according to headerType.
struct OgrCase {
    const char* name;
    const char* sourceName;
    const char* source;
    std::vector<std::string> options;
    std::int32_t headerType; // the shape type ogr2ogr writes into the header
};

const char* kFeatures = R"({"type":"FeatureCollection","features":[%s]})";

// Features are numbered 1, 2, ... in order. A geometry given as the text null yields a feature
// without geometry.
std::string geojson(const std::vector<std::string>& geometries)
{
    std::string features;
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        if (i)
            features += ",";
        features += R"({"type":"Feature","properties":{"id":)" + std::to_string(i + 1) +
                    R"(},"geometry":)" + geometries[i] + "}";
    }
    char buffer[4096];
    std::snprintf(buffer, sizeof buffer, kFeatures, features.c_str());
    return buffer;
}

} // namespace

TEST(ShapeFileGdal, EveryTypeReadsBackAsOgrinfoReportsIt)
{
    const std::vector<OgrCase> cases = {
        {"points", "points.geojson", nullptr, {}, 1},
        {"pointz", "pointz.csv",
         "id,wkt\n1,\"POINT Z (1.5 2.25 7)\"\n2,\"POINT Z (-3.125 40.5 8)\"\n3,\n", kCsvWkt, 11},
        {"multipointz", "multipointz.csv",
         "id,wkt\n1,\"MULTIPOINT Z ((1 2 3),(4 5 6),(-7 8.5 9))\"\n2,\n3,\"MULTIPOINT Z ((10 20 "
         "1))\"\n",
         kCsvWkt, 18},
        {"lines", "lines.geojson", nullptr, {}, 3},
        {"linesm", "linesm.csv",
         "id,wkt\n1,\"LINESTRING M (0 0 1,5 5 2)\"\n2,\"MULTILINESTRING M ((1 1 1,2 2 2),(3 3 "
         "3,4 4 4,5.5 5.5 5))\"\n",
         kCsvWkt, 23},
        {"polygons", "polygons.geojson", nullptr, {}, 5},
        {"polygonz", "polygonz.csv",
         "id,wkt\n1,\"POLYGON Z ((0 0 1,10 0 2,10 10 3,0 10 4,0 0 1),(2 2 0,2 4 0,4 4 0,2 2 "
         "0))\"\n2,\n",
         kCsvWkt, 15},
        {"multipatch", "multipatch.csv",
         "id,wkt\n1,\"TIN Z (((0 0 0,10 0 0,0 10 0,0 0 0)),((10 0 0,10 10 0,0 10 0,10 0 "
         "0)))\"\n2,\"POLYHEDRALSURFACE Z (((0 0 0,0 5 0,5 5 0,5 0 0,0 0 0)))\"\n",
         kCsvWkt, 31},
    };
    const std::string sources[] = {
        geojson({R"({"type":"Point","coordinates":[1.5,2.25]})", "null",
                 R"({"type":"Point","coordinates":[-3.125,40.5]})",
                 R"({"type":"Point","coordinates":[100,-20]})"}),
        geojson(
            {R"({"type":"LineString","coordinates":[[0,0],[1,1],[2,0.5]]})",
             R"({"type":"MultiLineString","coordinates":[[[10,10],[11,12]],[[20,20],[21,22],[23,21]],[[30,30],[31,30]]]})",
             "null"}),
        geojson(
            {R"({"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]],[[3,3],[3,7],[7,7],[7,3],[3,3]]]})",
             "null",
             R"({"type":"MultiPolygon","coordinates":[[[[20,0],[30,0],[30,5],[20,0]]],[[[40,0],[50,0],[50,5],[40,0]],[[45,1],[47,1],[47,2],[45,1]]]]})"}),
    };
    // Every type into one folder of shape files beside their sources, read
    // back by one ogrinfo.
    TempFolder folder;
    std::filesystem::create_directory(folder / "shp");
    for (const OgrCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        if (c.source)
            text = c.source;
        else if (std::string(c.name) == "points")
            text = sources[0];
        else if (std::string(c.name) == "lines")
            text = sources[1];
        else
            text = sources[2];
        folder.write(c.sourceName, text);
        std::vector<std::string> options = c.options;
        // The multipatch case needs a layer creation option, and the Z and M cases name their
        // geometry type. This is what makes ogr2ogr write the header types 31, 11, 18, 23 and 15.
        if (c.headerType == 31)
            options.insert(options.end(), {"-lco", "SHPT=MULTIPATCH"});
        else if (c.headerType == 11)
            options.insert(options.end(), {"-nlt", "POINTZ"});
        else if (c.headerType == 18)
            options.insert(options.end(), {"-nlt", "MULTIPOINTZ"});
        else if (c.headerType == 23)
            options.insert(options.end(), {"-nlt", "MULTILINESTRINGM"});
        else if (c.headerType == 15)
            options.insert(options.end(), {"-nlt", "POLYGONZ"});
        ASSERT_TRUE(ogr2ogr(folder, "shp/" + std::string(c.name), c.sourceName, options));
    }
    const auto layers = ogrLayers(folder / "shp");
    ASSERT_TRUE(layers);

    // For each layer the test checks the header type, the record count against the feature count,
    // and the file box against the extent within 1e-6. It then checks every record's type,
    // coordinates, box and part count.
    for (const OgrCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shp = folder / ("shp/" + std::string(c.name) + ".shp");
        const auto layer = layers->find(c.name);
        ASSERT_NE(layer, layers->end());
        const std::vector<OgrFeature>& features = layer->second.features;
        const std::vector<double>& extent = layer->second.extent;
        ASSERT_EQ(extent.size(), 4u);

        const auto file = openFile(shp);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->NSHAPETYPE_, c.headerType);
        std::uint32_t count = 0;
        std::optional<ShapeBox> box;
        file->GETSHAPEFILEBOX(count, box);
        ASSERT_EQ(count, features.size());
        ASSERT_TRUE(box);
        EXPECT_NEAR(box->min.x, extent[0], 1e-6);
        EXPECT_NEAR(box->min.y, extent[1], 1e-6);
        EXPECT_NEAR(box->max.x, extent[2], 1e-6);
        EXPECT_NEAR(box->max.y, extent[3], 1e-6);

        for (std::uint32_t p = 1; p <= count; ++p) {
            SCOPED_TRACE(p);
            const OgrFeature& expected = features[p - 1];
            std::int32_t number = -5, type = -5, parts = -5;
            std::optional<ShapeCoordinates> coords;
            file->GETSHAPEFIGCOORDREC(p, number, type, coords);
            EXPECT_EQ(number, static_cast<std::int32_t>(p)); // ogr2ogr numbers from 1
            EXPECT_EQ(type, typeOfKeyword(expected.keyword, c.headerType == 31));
            std::optional<ShapeBox> recordBox;
            file->GETSHAPEFIGBOXREC(p, number, type, recordBox, parts);
            // A feature without geometry has neither coordinates nor a box, and the remaining
            // checks are skipped for it.
            if (expected.keyword.empty()) {
                EXPECT_FALSE(coords);
                EXPECT_FALSE(recordBox);
                continue;
            }
            ASSERT_TRUE(coords && recordBox);
            EXPECT_EQ(partsOf(*coords), expected.parts);
            // The expected record box is the bounds of all expected points, and it is compared
            // exactly rather than within a tolerance.
            double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
            for (const auto& part : expected.parts)
                for (const ShapeXY& q : part) {
                    x0 = std::min(x0, q.x), y0 = std::min(y0, q.y);
                    x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
                }
            EXPECT_EQ(*recordBox, (ShapeBox{{x0, y0}, {x1, y1}}));
            // Polylines, polygons and multipatches report their part count, while points and
            // multipoints report 0.
            const bool hasParts = type == 3 || type == 5 || type == 31;
            EXPECT_EQ(parts, hasParts ? static_cast<std::int32_t>(expected.parts.size()) : 0);
        }
    }
}

TEST(ShapeFileHeader, BigEndianReader)
{
    // The four bytes are read most significant first and as a signed value, which is why the
    // second line gives -2. Fewer than four bytes give 0.
    EXPECT_EQ(GCHBIGENDTOL(std::string("\x00\x00\x27\x0A", 4)), 9994);
    EXPECT_EQ(GCHBIGENDTOL("\xFF\xFF\xFF\xFE"), -2);
    EXPECT_EQ(GCHBIGENDTOL("\x01\x02"), 0); // too short: nothing is read
}

TEST(ShapeFileHeader, RefusedHeaders)
{
    // After the records, mainFile takes the header box (xmin, ymin, xmax, ymax), the header type,
    // the file code and the length in words. wrongCode sets file code 9995.
    const std::string good = mainFile({{1, pointContent(5, 5)}});
    std::string wrongCode = mainFile({{1, pointContent(5, 5)}}, 0, 0, 100, 100, 1, 9995);
    struct Case {
        const char* name;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"good", good, true},
        {"truncated header", good.substr(0, 99), false},
        {"wrong file code", wrongCode, false},
        {"flat box", mainFile({{1, pointContent(5, 5)}}, 0, 5, 100, 5), false},
        {"box in the wrong order", mainFile({{1, pointContent(5, 5)}}, 100, 0, 0, 100), false},
        {"NaN box", mainFile({{1, pointContent(5, 5)}}, NAN, 0, 100, 100), false},
        {"unknown header type", mainFile({{1, pointContent(5, 5)}}, 0, 0, 100, 100, 77), true},
        {"empty file", "", false},
    };
    // A header of 99 bytes is one short of the 100 it needs. A flat box (ymin = ymax = 5), an x
    // range running from 100 down to 0 and a NaN corner are refused, while the unknown type 77 is
    // still accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.write("a.shp", c.bytes);
        SHAPEFILE f("A", nullptr, nullptr, folder / "a.shp");
        EXPECT_EQ(f.READFILEHEADER(), c.accepted);
        // Through the registry a refused file leaves no trace.
        SHAPEHANDLE registry(std::make_unique<RecordingCanvas>());
        registry.SETSHAPEFILEOBJECT("A", folder / "a.shp");
        std::uint32_t count = 99;
        std::optional<ShapeBox> box;
        registry.GETSHAPEFILEBOX("A", count, box);
        EXPECT_EQ(count, c.accepted ? 1u : 0u);
        EXPECT_EQ(registry.ANAMES_.size(), c.accepted ? 1u : 0u);
    }
    // A path that cannot be opened fails both the header read and the record walk.
    SHAPEFILE missing("A", nullptr, nullptr, "/nonexistent/a.shp");
    EXPECT_FALSE(missing.READFILEHEADER());
    EXPECT_FALSE(missing.RUNSHAPEFIRST(false));
}

TEST(ShapeFileWalk, EntriesOfEveryKindOfRecord)
{
    TempFolder folder;
    std::string twoBytes = "\x01\x00";
    folder.write("a.shp", mainFile({
                              {7, pointContent(5, 7)},
                              {8, pointContent(6, 8, 21)},     // point M
                              {8, std::string("\0\0\0\0", 4)}, // null shape
                              {9, ""},                         // content length 0
                              {10, pointContent(1, 1, 9)},     // unknown type 9
                              {11, twoBytes},                  // 2 bytes: null, stepped over
                              {12, pointContent(9, 9)},
                          }));
    const auto f = openFile(folder / "a.shp");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->RUNSHAPEFIRST(false));
    ASSERT_EQ(f->NRECORDS_, 7u);
    const ShapeRecordIndex& ix = f->index();
    EXPECT_EQ(ix[0].type, 1);
    // The first content starts after the 100-byte file header, the 8-byte record header and the
    // 4-byte type, at 112. Its length of 16 counts only the two coordinates.
    EXPECT_EQ(ix[0].offset, 100u + 8 + 4);
    EXPECT_EQ(ix[0].length, 16u);
    // The point M record, type 21, is indexed as type 1.
    EXPECT_EQ(ix[1].type, 1);
    // A null record keeps the place of its whole content.
    EXPECT_EQ(ix[2], (ShapeIndexEntry{100 + 2 * 28 + 8, 4, 0}));
    // A content length of 0 leaves an all-default entry.
    EXPECT_EQ(ix[3], ShapeIndexEntry{});
    // An unknown type (9) and a 2-byte content are both indexed as null, type 0.
    EXPECT_EQ(ix[4].type, 0);
    EXPECT_EQ(ix[5].type, 0);
    EXPECT_EQ(ix[6].type, 1);
    // Record numbers, boxes and part counts come from the file; no colour
    // is stored without a colour mode.
    struct Want {
        std::int32_t number, type;
        std::optional<ShapeBox> box;
    };
    // The record with content length 0 answers number 0 even though its header holds 9. Every
    // other record answers the number in its header.
    const Want want[] = {
        {7, 1, ShapeBox{{5, 7}, {5, 7}}},
        {8, 1, ShapeBox{{6, 8}, {6, 8}}},
        {8, 0, {}},
        {0, 0, {}},
        {10, 0, {}},
        {11, 0, {}},
        // After the 2-byte record the walk goes on at the next record header.
        {12, 1, ShapeBox{{9, 9}, {9, 9}}},
    };
    for (std::uint32_t p = 1; p <= 7; ++p) {
        SCOPED_TRACE(p);
        std::int32_t number = -5, type = -5, parts = -5;
        std::optional<ShapeBox> box;
        f->GETSHAPEFIGBOXREC(p, number, type, box, parts);
        EXPECT_EQ(number, want[p - 1].number);
        EXPECT_EQ(type, want[p - 1].type);
        EXPECT_EQ(box, want[p - 1].box);
        // Every record here, points and nulls alike, answers 0 parts from the box query.
        EXPECT_EQ(parts, 0);
        EXPECT_EQ(f->recordColour(p), -1);
        std::optional<ShapeCoordinates> coords;
        number = -5;
        f->GETSHAPEFIGCOORDREC(p, number, type, coords);
        EXPECT_EQ(number, want[p - 1].number);
        EXPECT_EQ(type, want[p - 1].type);
        // Coordinates come back exactly for the records whose type is non-zero.
        EXPECT_EQ(coords.has_value(), type != 0);
    }
}

TEST(ShapeFileWalk, BrokenRecordsAreNullAndReadNothingBeyondThemselves)
{
    const std::vector<ShapeXY> five = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    // A polyline's fixed part is the 4-byte type, the 32-byte box and the two 4-byte counts, 44
    // bytes in all. So a cut at 20 bytes falls inside the box, and a cut at 40 stops before the
    // counts.
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"point shorter than X and Y", pointContent(1, 2).substr(0, 12)},
        {"polyline shorter than its fixed part", partsContent(3, {0}, five).substr(0, 20)},
        {"polyline without its counts", partsContent(3, {0}, five).substr(0, 40)},
        {"NumParts past the record", partsContent(3, {0}, five, {}, 0x7FFFFFFF)},
        {"negative NumParts", partsContent(3, {0}, five, {}, -1)},
        {"NumPoints past the record", partsContent(5, {0}, five, {}, {}, 0x10000000)},
        {"NumPoints one too many", partsContent(5, {0}, five, {}, {}, 6)},
        {"part table decreasing", partsContent(5, {0, 4, 2}, five)},
        {"part table past NumPoints", partsContent(5, {0, 9}, five)},
        {"part table not starting at 0", partsContent(3, {1, 3}, five)},
        {"negative part start", partsContent(3, {0, -2}, five)},
        {"multipoint count past the record", multipointContent(five, 0x40000000)},
        {"multipatch without part types", partsContent(31, {0, 2}, five)},
    };
    // Each case puts a malformed record after a good point. The walk must still succeed, index the
    // malformed record as type 0 and paint only the point.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // The broken record is last, so that a read beyond it would run past
        // the end of the buffer (the sanitizer build catches that).
        folder.write("a.shp", mainFile({{1, pointContent(5, 5)}, {2, c.content}}));
        RecordingCanvas canvas;
        const auto f = openFile(folder / "a.shp", &canvas);
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->PAINTSHAPEFIGURES());
        ASSERT_EQ(f->NRECORDS_, 2u);
        EXPECT_EQ(f->index()[1].type, 0);
        ASSERT_EQ(canvas.calls.size(), 1u); // only the good point
        // number and type start at values the query must overwrite: 2 from the record header, and
        // 0 for the null.
        std::int32_t number = 0, type = 9;
        std::optional<ShapeCoordinates> coords;
        f->GETSHAPEFIGCOORDREC(2, number, type, coords);
        EXPECT_EQ(number, 2);
        EXPECT_EQ(type, 0);
        EXPECT_FALSE(coords);
    }
}

TEST(ShapeFileWalk, CoordinateReadersRefuseCountsBeyondTheirBytes)
{
    // The buffer is 36 bytes: NumParts 3, NumPoints 99, three part starts and two doubles, where
    // 99 points alone would need 1584 bytes. The view begins at NumParts.
    std::string part;
    le32(part, 3);  // NumParts
    le32(part, 99); // NumPoints
    le32(part, 0), le32(part, 1), le32(part, 2);
    f64(part, 1), f64(part, 2);
    std::optional<ShapeCoordinates> coords;
    EXPECT_FALSE(SHAPEFILE::COORDPOLYGON(ByteView(part), coords));
    EXPECT_FALSE(SHAPEFILE::COORDMULTIPATCH(ByteView(part), coords));
    // 15 bytes are one short of a point's two doubles.
    EXPECT_FALSE(SHAPEFILE::COORDPOINT(ByteView(part.substr(0, 15)), coords));
    EXPECT_FALSE(coords);
}

TEST(ShapeFileWalk, FailuresAreReportedAndLeaveTheFileNotIndexed)
{
    const std::string good = mainFile({{1, pointContent(5, 5)}, {2, pointContent(6, 6)}});
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        // The header's length claims four more bytes, which hold half a record header.
        {"record header cut short",
         mainFile({{1, pointContent(5, 5)}}, 0, 0, 100, 100, 1, 9994, (100 + 28 + 8) / 2) +
             std::string(4, '\0')},
        {"content runs past the file length",
         mainFile({{1, pointContent(5, 5)}, {2, pointContent(6, 6), 500}})},
        {"content cut short on disk", good.substr(0, good.size() - 6)},
        {"huge content length on a small file",
         mainFile({{1, pointContent(5, 5)}}, 0, 0, 100, 100, 1, 9994, 0x7FFFFFFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::string bytes = c.bytes;
        if (std::string(c.name) == "huge content length on a small file") {
            // Record 1 claims almost the whole (claimed) file.
            bytes[104] = '\x7F', bytes[105] = '\x00', bytes[106] = '\x00', bytes[107] = '\x00';
        }
        folder.write("a.shp", bytes);
        RecordingCanvas canvas;
        const auto f = openFile(folder / "a.shp", &canvas);
        ASSERT_TRUE(f);
        // A failed walk keeps no partial index: zero records, an empty index and a message saying
        // the file is not indexed. A box query after it answers count 0 and no box.
        EXPECT_FALSE(f->RUNSHAPEFIRST(true));
        EXPECT_EQ(f->NRECORDS_, 0u);
        EXPECT_TRUE(f->index().empty());
        EXPECT_NE(f->lastError().find("not indexed"), std::string::npos) << f->lastError();
        std::uint32_t count = 9;
        std::optional<ShapeBox> box;
        f->GETSHAPEFILEBOX(count, box);
        EXPECT_EQ(count, 0u);
        EXPECT_FALSE(box);
    }
}

TEST(ShapeFileWalk, ManyRecordsAreAllIndexed)
{
    // More records than the smallest fixed index block would hold.
    std::vector<HandRecord> records;
    for (int i = 0; i < 25000; ++i)
        records.push_back({i + 1, pointContent(i % 100, i / 250)});
    TempFolder folder;
    folder.write("a.shp", mainFile(records));
    const auto f = openFile(folder / "a.shp");
    ASSERT_TRUE(f);
    std::uint32_t count = 0;
    std::optional<ShapeBox> box;
    f->GETSHAPEFILEBOX(count, box);
    EXPECT_EQ(count, 25000u);
    std::int32_t number = 0, type = 0, parts = 0;
    // The last record, i = 24999, lies at (24999 % 100, 24999 / 250) = (99, 99) under integer
    // division.
    f->GETSHAPEFIGBOXREC(25000, number, type, box, parts);
    EXPECT_EQ(number, 25000);
    EXPECT_EQ(*box, (ShapeBox{{99, 99}, {99, 99}}));
}

TEST(ShapeFileWalk, RecordsOfEverySizeReadWholeInAnyOrder)
{
    // Records from a few bytes to more than a quarter megabyte, in a file of
    // some megabytes: they start and end anywhere against the blocks the
    // file is read in. Read with and without an index file, in file order
    // and backwards.
    std::vector<HandRecord> records;
    std::vector<std::vector<ShapeXY>> points;
    std::vector<std::pair<std::int32_t, std::int32_t>> entries;
    std::int64_t words = 50;
    for (int i = 0; i < 400; ++i) {
        // Every 50th record from i = 7 holds 17000 + i points. A polyline's content is 48 + 16 n
        // bytes, so 17007 points take 272160 bytes, over a quarter megabyte. The other records
        // hold 1 to 900 points.
        const int n = i % 50 == 7 ? 17000 + i : 1 + (i * 37) % 900;
        std::vector<ShapeXY> pts;
        for (int k = 0; k < n; ++k)
            pts.push_back({i + k * 1e-3, -i - k * 1e-4});
        records.push_back({i + 1, partsContent(3, {0}, pts)});
        // Offsets and lengths are kept in 16-bit words, as the index file stores them. The first
        // record starts at word 50, after the 100-byte header, and each record adds its 4 header
        // words.
        const auto contentWords = static_cast<std::int32_t>(records.back().content.size() / 2);
        entries.emplace_back(static_cast<std::int32_t>(words), contentWords);
        words += 4 + contentWords;
        points.push_back(std::move(pts));
    }
    // The file must exceed 4 MiB, so its records cross many read blocks.
    ASSERT_GT(words * 2, std::int64_t{4} << 20);
    for (const bool withIndex : {false, true}) {
        SCOPED_TRACE(withIndex);
        TempFolder folder;
        folder.write("a.shp", mainFile(records, -400, -400, 400, 400, 3));
        if (withIndex)
            folder.write("a.shx", indexFile(entries));
        const auto f = openFile(folder / "a.shp");
        ASSERT_TRUE(f);
        std::uint32_t count = 0;
        std::optional<ShapeBox> box;
        f->GETSHAPEFILEBOX(count, box);
        ASSERT_EQ(count, records.size());
        for (const bool backwards : {false, true}) {
            for (std::uint32_t k = 0; k < count; ++k) {
                // Backwards, p runs count, count - 1, ..., 1.
                const std::uint32_t p = backwards ? count - k : k + 1;
                std::int32_t number = 0, type = 0;
                std::optional<ShapeCoordinates> coords;
                f->GETSHAPEFIGCOORDREC(p, number, type, coords);
                ASSERT_EQ(number, static_cast<std::int32_t>(p));
                ASSERT_TRUE(coords);
                const auto& parts = std::get<std::vector<ShapePointRows>>(*coords);
                ASSERT_EQ(parts.size(), 1u);
                ASSERT_EQ(parts[0], points[p - 1]) << "record " << p;
            }
        }
    }
}

TEST(ShapeFileWalk, RecordsListedOutOfFileOrderWalkToTheSameRecords)
{
    // Points and polylines from a few bytes to more than a quarter megabyte
    // (more than the largest block read ahead), null records and records
    // whose counts do not fit their length, in a file of some megabytes. The
    // index file lists them in file order, backwards, shuffled, and in pairs
    // that follow each other but not the pair before. Every order indexes,
    // paints (walk and replay) and reads back the same records at the
    // positions it lists them in.
    std::vector<HandRecord> records;
    std::vector<std::vector<ShapeXY>> points; // empty for a record that paints nothing
    std::vector<std::pair<std::int32_t, std::int32_t>> entries;
    std::int64_t words = 50;
    for (int i = 0; i < 600; ++i) {
        std::vector<ShapeXY> pts;
        std::string content;
        // Seven records (i % 97 == 13) are null, and seven (i % 89 == 5) claim 900 points while
        // storing two; the two sets share no i below 600. Every third remaining record is a point
        // and the rest are polylines, four of which (i % 150 == 77) hold over 17000 points.
        if (i % 97 == 13) {
            content = pointContent(0, 0, 0); // a null record
        } else if (i % 89 == 5) {
            content = partsContent(3, {0}, {{1, 1}, {2, 2}}, {}, 1, 900); // counts too large
        } else if (i % 3 == 0) {
            pts = {{i * 0.5, -i * 0.25}};
            content = pointContent(pts[0].x, pts[0].y);
        } else {
            const int n = i % 150 == 77 ? 17000 + i : 1 + (i * 53) % 700;
            for (int k = 0; k < n; ++k)
                pts.push_back({i + k * 1e-3, -i - k * 1e-4});
            content = partsContent(3, {0}, pts);
        }
        records.push_back({i + 1, content});
        const auto contentWords = static_cast<std::int32_t>(content.size() / 2);
        entries.emplace_back(static_cast<std::int32_t>(words), contentWords);
        words += 4 + contentWords;
        points.push_back(std::move(pts));
    }
    const std::uint64_t fileBytes = static_cast<std::uint64_t>(words) * 2;
    ASSERT_GT(fileBytes, std::uint64_t{2} << 20);

    std::vector<std::size_t> inOrder(records.size());
    for (std::size_t k = 0; k < inOrder.size(); ++k)
        inOrder[k] = k;
    std::vector<std::size_t> reversed(inOrder.rbegin(), inOrder.rend());
    std::vector<std::size_t> shuffled = inOrder;
    // A fixed seed gives the same shuffle on every run with the same standard library.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(20));
    std::vector<std::size_t> pairs;
    // This takes reversed two at a time and swaps each pair: 598, 599, 596, 597, and so on. Within
    // a pair the second record follows the first in the file, and from one pair to the next the
    // listing jumps back.
    for (std::size_t k = 0; k + 1 < reversed.size(); k += 2)
        pairs.push_back(reversed[k + 1]), pairs.push_back(reversed[k]);

    struct Order {
        const char* name;
        const std::vector<std::size_t>& listed; // record (0-based, file order) by position
        bool noneFollows;                       // no record follows the one listed before it
    };
    // The first order, file order, fills this, so expected[r] is record r's entry. Each later
    // order must list the same entries at its own positions.
    ShapeRecordIndex expected;
    for (const Order& order :
         {Order{"in file order", inOrder, false}, Order{"backwards", reversed, true},
          Order{"shuffled", shuffled, true}, Order{"in pairs", pairs, false}}) {
        SCOPED_TRACE(order.name);
        std::vector<std::pair<std::int32_t, std::int32_t>> listedEntries;
        std::vector<std::vector<std::vector<ShapeXY>>> painted;
        // Records with no points, the null ones and the oversized ones, paint nothing and are left
        // out of the expected calls.
        for (std::size_t r : order.listed) {
            listedEntries.push_back(entries[r]);
            if (!points[r].empty())
                painted.push_back({points[r]});
        }
        TempFolder folder;
        folder.write("a.shp", mainFile(records, -600, -600, 600, 600, 3));
        folder.write("a.shx", indexFile(listedEntries));
        RecordingCanvas canvas;
        const auto f = openFile(folder / "a.shp", &canvas);
        ASSERT_TRUE(f);
        // The file handle's bytes and reads are counted before the first paint, which walks the
        // index file and indexes every record.
        const std::uint64_t before = f->PSHPHANDLE_.bytesRead();
        const std::uint64_t readsBefore = f->PSHPHANDLE_.fileReads();
        ASSERT_TRUE(f->PAINTSHAPEFIGURES()) << f->lastError();
        const std::uint64_t walked = f->PSHPHANDLE_.bytesRead() - before;
        const std::uint64_t walkReads = f->PSHPHANDLE_.fileReads() - readsBefore;
        ASSERT_EQ(f->NRECORDS_, records.size());
        if (expected.empty())
            expected = f->index();
        for (std::size_t k = 0; k < order.listed.size(); ++k)
            ASSERT_EQ(f->index()[k], expected[order.listed[k]]) << "position " << k + 1;
        ASSERT_TRUE(f->PAINTSHAPEFIGURES()) << f->lastError();
        // Two paints, the walk and the replay, each give the painted records in listed order, so
        // call k matches painted[k % size].
        ASSERT_EQ(canvas.calls.size(), 2 * painted.size());
        for (std::size_t k = 0; k < canvas.calls.size(); ++k)
            ASSERT_EQ(canvas.calls[k].parts, painted[k % painted.size()]) << "call " << k;
        const std::uint64_t queryReadsBefore = f->PSHPHANDLE_.fileReads();
        for (std::uint32_t p = 1; p <= f->NRECORDS_; ++p) {
            const std::size_t r = order.listed[p - 1];
            std::int32_t number = 0, type = 0;
            std::optional<ShapeCoordinates> coords;
            f->GETSHAPEFIGCOORDREC(p, number, type, coords);
            // Each position answers the number of the record it lists, r + 1, not the position
            // itself.
            ASSERT_EQ(number, static_cast<std::int32_t>(r + 1));
            if (points[r].empty()) {
                EXPECT_EQ(type, 0);
                continue;
            }
            ASSERT_TRUE(coords);
            // Points answer a single ShapeXY, and polylines answer a list of parts.
            if (points[r].size() == 1 && type == 1)
                ASSERT_EQ(std::get<ShapeXY>(*coords), points[r][0]);
            else
                ASSERT_EQ(std::get<std::vector<ShapePointRows>>(*coords)[0], points[r]);
        }
        // Where no record follows the one before, the walk reads each record
        // once, as direct reads of the headers and contents would, not a
        // block per record.
        if (order.noneFollows) {
            EXPECT_LT(walked, fileBytes + fileBytes / 4) << walked << " of " << fileBytes;
        }
        // A record's header and content come in one read; a walk against
        // file order, and the queries that follow it, read blocks.
        const std::uint64_t queryReads = f->PSHPHANDLE_.fileReads() - queryReadsBefore;
        // The walk makes at most one file read per record. Backwards it makes fewer than 60 reads,
        // and so do the queries after it, so each block serves many records.
        EXPECT_LE(walkReads, records.size());
        if (&order.listed == &reversed) {
            EXPECT_LT(walkReads, records.size() / 10);
            EXPECT_LT(queryReads, records.size() / 10);
        }
    }
}

TEST(ShapeFileIndexFile, PathOfTheIndexFile)
{
    TempFolder folder;
    folder.write("Roads.SHP", "");
    folder.write("Roads.SHX", "");
    folder.write("lower.shp", "");
    folder.write("lower.shx", "");
    folder.write("Mixed.Shp", "");
    folder.write("Mixed.shx", "");
    folder.write("alone.shp", "");
    folder.write("roads.dat", "");
    // The index file keeps the main file's letter case where such a file exists: .SHP finds .SHX
    // and .shp finds .shx. For Mixed.Shp the existing Mixed.shx is returned.
    EXPECT_EQ(indexFilePath(folder / "Roads.SHP"), folder / "Roads.SHX");
    EXPECT_EQ(indexFilePath(folder / "lower.shp"), folder / "lower.shx");
    EXPECT_EQ(indexFilePath(folder / "Mixed.Shp"), folder / "Mixed.shx");
    // A main file with no index file beside it gets an empty path.
    EXPECT_EQ(indexFilePath(folder / "alone.shp"), "");
    // Without the .shp extension there is no index file: never the main file itself.
    EXPECT_EQ(indexFilePath(folder / "roads.dat"), "");
    EXPECT_EQ(indexFilePath(folder / "x.shp.dat"), "");
}

TEST(ShapeFileIndexFile, MainFileWithoutShpExtensionIsNotItsOwnIndex)
{
    TempFolder folder;
    folder.write(
        "roads.dat",
        mainFile({{1, pointContent(5, 5)}, {2, pointContent(6, 6)}, {3, pointContent(7, 7)}}));
    const auto f = openFile(folder / "roads.dat");
    ASSERT_TRUE(f);
    // Without an index file the walk reads the main file itself and finds all three records.
    ASSERT_TRUE(f->RUNSHAPEFIRST(false));
    ASSERT_EQ(f->NRECORDS_, 3u);
    std::int32_t number = 0, type = 0, parts = 0;
    std::optional<ShapeBox> box;
    f->GETSHAPEFIGBOXREC(3, number, type, box, parts);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(box, (ShapeBox{{7, 7}, {7, 7}}));
}

TEST(ShapeFileIndexFile, IndexFileDecidesRecordsAndLengths)
{
    // Records at words 50 (4 + 10 words), 64 and 78.
    const std::string shp =
        mainFile({{1, pointContent(1, 1)}, {2, pointContent(2, 2)}, {3, pointContent(3, 3)}});
    // firstLength is the content in bytes less the 4-byte type. So 10 words, or 20 bytes, give 16,
    // and 12 words give 20.
    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, std::int32_t>> entries;
        std::uint32_t records;
        std::uint32_t firstLength; // variable-part bytes of record 1
    } cases[] = {
        {"all three", {{50, 10}, {64, 10}, {78, 10}}, 3, 16},
        {"fewer records than the main file", {{50, 10}, {64, 10}}, 2, 16},
        {"second record only", {{64, 10}}, 1, 16},
        {"index length that fits wins", {{50, 12}}, 1, 20},
        {"index length past the end loses", {{50, 900}}, 1, 16},
        {"incomplete last entry ends the walk", {{50, 10}}, 1, 16},
        // More entries than the main file has records: each is a record.
        {"one record listed many times",
         std::vector<std::pair<std::int32_t, std::int32_t>>(40, {64, 10}), 40, 16},
    };
    // The main file's records sit at words 50, 64 and 78, so two index entries yield two records
    // and one entry at 64 yields record 2 alone. A length of 12 words still ends inside the file,
    // so it is taken. A length of 900 words does not, and the main file's own 10 words are used.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.write("a.shp", shp);
        std::string shx = indexFile(c.entries);
        if (std::string(c.name) == "incomplete last entry ends the walk")
            shx += std::string("\0\0\0\x40", 4);
        folder.write("a.shx", shx);
        const auto f = openFile(folder / "a.shp");
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->RUNSHAPEFIRST(false));
        ASSERT_EQ(f->NRECORDS_, c.records);
        // Forty copies of the entry at word 64 make forty records.
        EXPECT_EQ(f->index()[0].length, c.firstLength);
    }
}

TEST(ShapeFileReplay, ASelectBoxReadsNothingOfALargeRecordOutsideIt)
{
    // The index keeps the records' boxes: a paint with a select box reads
    // nothing of a large record whose box misses it.
    std::vector<ShapeXY> far, near;
    for (int k = 0; k < 4000; ++k)
        far.push_back({100 + k * 1e-3, 100}), near.push_back({k * 1e-3, 0});
    // A polyline of 4000 points has 48 + 64000 bytes of content. The replay's allowance of 4000 *
    // 16 + 4096 bytes therefore leaves no room to read the far one.
    const std::string farContent = partsContent(3, {0}, far);
    TempFolder folder;
    folder.write("a.shp", mainFile({{1, partsContent(3, {0}, near)},
                                    {2, farContent},
                                    {3, pointContent(1, 1)},
                                    {4, pointContent(200, 200)}},
                                   0, 0, 200, 200, 3));
    RecordingCanvas canvas;
    const auto f = openFile(folder / "a.shp", &canvas);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->PAINTSHAPEFIGURES()); // the walk, which reads every record
    ASSERT_EQ(canvas.calls.size(), 4u);
    // The box 0..10 meets the near polyline (x from 0 to 3.999, y 0) and the point (1, 1). It
    // misses the far polyline at x 100 and the point at (200, 200).
    f->SETSHAPESELECTBOX(0, 0, 10, 10);
    canvas.calls.clear();
    const std::uint64_t before = f->PSHPHANDLE_.bytesRead();
    ASSERT_TRUE(f->PAINTSHAPEFIGURES()) << f->lastError();
    ASSERT_EQ(canvas.calls.size(), 2u);
    EXPECT_EQ(canvas.calls[0].parts.at(0), near);
    EXPECT_EQ(canvas.calls[1].parts.at(0), (std::vector<ShapeXY>{{1, 1}}));
    // The near record and the point inside the box, nothing of the far
    // record between them.
    EXPECT_LT(f->PSHPHANDLE_.bytesRead() - before, near.size() * 16 + 4096);
}

TEST(ShapeFileReplay, ASelectBoxReadsOnlyTheRecordsItMeets)
{
    // A map of many small records, a grid of points or of short polylines
    // whose edges a float cannot hold, and two far beyond a float's range.
    // A replay with a select box paints exactly the records whose box meets
    // it, also where its edges lie on the records' edges or a step beside
    // them, and reads no record whose box lies away from it.
    constexpr int kColumns = 200, kRows = 30; // a row of points spans more than a page
    constexpr double kReach = 0.07;           // a polyline's width and height
    // Column c starts at x 0.1 c and row r at y 0.1 r + 0.05. A polyline runs 0.07 up and to the
    // right from there, so neighbouring records are 0.03 apart.
    const auto x = [](int column) { return 0.1 * column; };
    const auto y = [](int row) { return 0.1 * row + 0.05; };
    const auto right = [&](int column) { return x(column) + kReach; };
    const auto top = [&](int row) { return y(row) + kReach; };
    // nextafter toward +infinity or -infinity gives the next double above or below, which puts an
    // edge one step off the records' edges.
    const double up = std::numeric_limits<double>::infinity();
    struct Record {
        std::vector<ShapeXY> points;
        int row; // the far records make a row of their own
    };
    std::vector<Record> grid;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            grid.push_back({{{x(c), y(r)}, {right(c), top(r)}}, r});
    // These two records lie at 1e300 and beyond, past a float's largest value, and sit in row
    // kRows of their own.
    grid.push_back({{{1e300, 1e300}, {2e300, 2e300}}, kRows});
    grid.push_back({{{-2e300, -2e300}, {-1e300, -1e300}}, kRows});

    struct Case {
        const char* name;
        ShapeBox select;
    } cases[] = {
        {"a gap between two columns", {{right(10) + 0.005, y(0)}, {x(11) - 0.005, top(kRows)}}},
        {"one record", {{x(50) - 0.01, y(7) - 0.01}, {x(50) + 0.01, y(7) + 0.01}}},
        {"a block of 5 x 5", {{x(20) - 0.01, y(10) - 0.01}, {x(24) + 0.01, y(14) + 0.01}}},
        {"a column", {{x(120) - 0.01, y(0)}, {x(120) + 0.01, top(kRows - 1)}}},
        {"edges on the records' edges", {{right(30), top(2)}, {x(31), y(5)}}},
        {"sides a step beside the records' sides",
         {{std::nextafter(right(30), up), y(3)}, {std::nextafter(x(32), -up), top(5)}}},
        {"top and bottom a step beside the records'",
         {{x(40), std::nextafter(top(2), up)}, {right(40), std::nextafter(y(6), -up)}}},
        {"the whole grid", {{x(0), y(0)}, {right(kColumns - 1), top(kRows - 1)}}},
        {"far beyond a float's range", {{0.5e300, 0.5e300}, {3e300, 3e300}}},
        {"far below a float's range", {{-3e300, -3e300}, {-0.5e300, -0.5e300}}},
    };
    // A record's points run from its box's lower left to its upper right.
    const auto meets = [](const ShapeBox& s, const std::vector<ShapeXY>& pts) {
        // Edges count: a record whose box only touches the select box meets it, since each
        // comparison is >= or <=.
        const ShapeXY low = pts.front(), high = pts.back();
        return high.x >= s.min.x && low.x <= s.max.x && high.y >= s.min.y && low.y <= s.max.y;
    };
    // Take one record as an example: x(50) ± 0.01 by y(7) ± 0.01 stays clear of the neighbours,
    // whose right edge is 4.97 and top edge 0.72, so only record (50, 7) paints. The gap between
    // two columns meets nothing, so that replay may read no bytes at all.
    for (const bool polylines : {false, true}) {
        std::vector<HandRecord> records;
        for (const Record& r : grid) {
            const std::vector<ShapeXY> pts =
                polylines ? r.points : std::vector<ShapeXY>{r.points.front()};
            records.push_back(
                {static_cast<std::int32_t>(records.size() + 1),
                 polylines ? partsContent(3, {0}, pts) : pointContent(pts[0].x, pts[0].y)});
        }
        // Every record in a run has the same content size, so the first record's size stands for
        // all of them.
        const std::size_t recordBytes = records.front().content.size();
        TempFolder folder;
        folder.write("a.shp", mainFile(records, -2e300, -2e300, 2e300, 2e300, polylines ? 3 : 1));
        RecordingCanvas canvas;
        const auto f = openFile(folder / "a.shp", &canvas);
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->PAINTSHAPEFIGURES()); // the walk, which reads every record
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(polylines ? "polylines, " : "points, ") + c.name);
            std::vector<std::vector<ShapeXY>> expected;
            std::set<int> rows;
            for (const Record& r : grid) {
                const std::vector<ShapeXY> pts =
                    polylines ? r.points : std::vector<ShapeXY>{r.points.front()};
                if (meets(c.select, pts))
                    expected.push_back(pts), rows.insert(r.row);
            }
            // Each case replaces the previous select box on the same file, so every case is a
            // replay of the one walk.
            f->SETSHAPESELECTBOX(c.select.min.x, c.select.min.y, c.select.max.x, c.select.max.y);
            canvas.calls.clear();
            const std::uint64_t before = f->PSHPHANDLE_.bytesRead();
            ASSERT_TRUE(f->PAINTSHAPEFIGURES()) << f->lastError();
            std::vector<std::vector<ShapeXY>> painted;
            for (const RecordingCanvas::Call& call : canvas.calls)
                painted.push_back(call.parts.at(0));
            EXPECT_EQ(painted, expected);
            // The records painted; on each row they lie on, the records
            // a step beside them and a first block read ahead (a page).
            EXPECT_LE(f->PSHPHANDLE_.bytesRead() - before,
                      expected.size() * recordBytes + rows.size() * (2 * recordBytes + 4096));
        }
    }
}

TEST(ShapeFileReplay, RecordsCutShortAfterIndexingAnswerAsUnreadable)
{
    // Three points indexed, the record numbers read; then the file loses
    // the last record's content or its header on disk. A paint stops there
    // and says why; queries of that record answer type -1.
    const std::string bytes =
        mainFile({{1, pointContent(1, 1)}, {2, pointContent(2, 2)}, {3, pointContent(3, 3)}});
    struct Case {
        const char* name;
        std::uintmax_t size;
        bool selectBox;
    } cases[] = {
        {"content cut", bytes.size() - 4, false},
        {"content cut, select box", bytes.size() - 4, true},
        {"header cut", bytes.size() - 24, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.write("a.shp", bytes);
        RecordingCanvas canvas;
        const auto f = openFile(folder / "a.shp", &canvas);
        ASSERT_TRUE(f);
        double position = 0;
        std::int32_t number = 0, type = 0, parts = 0;
        std::optional<ShapeBox> box;
        std::optional<ShapeCoordinates> coords;
        // The box query by number walks the file and indexes all three records, and position 3
        // confirms this before the file is cut.
        f->GETSHAPEFIGBOXID(3, position, type, box, parts);
        ASSERT_EQ(position, 3);
        // Cutting 4 bytes leaves record 3 with 16 of its 20 content bytes. Cutting 24 leaves only
        // 4 of its 8 header bytes.
        std::filesystem::resize_file(folder / "a.shp", c.size);
        if (c.selectBox)
            f->SETSHAPESELECTBOX(0, 0, 10, 3.5);

        EXPECT_FALSE(f->PAINTSHAPEFIGURES());
        EXPECT_NE(f->lastError().find("record 3 can no longer be read"), std::string::npos)
            << f->lastError();
        // Records 1 and 2 are drawn before the paint stops at record 3.
        EXPECT_EQ(canvas.calls.size(), 2u);
        // Queries read the file as the paint left it.
        f->GETSHAPEFIGBOXREC(3, number, type, box, parts);
        EXPECT_EQ(type, -1);
        EXPECT_EQ(number, 0);
        EXPECT_FALSE(box);
        f->GETSHAPEFIGCOORDREC(3, number, type, coords);
        EXPECT_EQ(type, -1);
        EXPECT_FALSE(coords);
        f->GETSHAPEFIGBOXID(3, position, type, box, parts);
        EXPECT_EQ(type, -1);
        EXPECT_FALSE(box);
        // Record 2, still whole on disk, answers as before.
        f->GETSHAPEFIGBOXREC(2, number, type, box, parts);
        EXPECT_EQ(type, 1);
        EXPECT_EQ(number, 2);
    }
}
