// Painting calls, selection, colour modes, extraction, queries and the
// registry, through a canvas that records what a shape file paints.
#include "graphics/shapefile/shapehandle.h"
#include "tests/graphics/shapefile/shapefixtures.h"

#include <gtest/gtest.h>

using namespace shapetest;

namespace {

// Five polygons, record numbers 1 .. 5, each a unit square at x = 10 i.
std::string fiveSquares()
{
    std::vector<HandRecord> records;
    for (int i = 0; i < 5; ++i) {
        // Each record is a closed ring of five points. With x = 10 i the squares span 0..1, 10..11
        // up to 40..41, so tests tell records apart by the x of their first point.
        const double x = 10.0 * i;
        records.push_back(
            {i + 1, partsContent(5, {0}, {{x, 0}, {x, 1}, {x + 1, 1}, {x + 1, 0}, {x, 0}})});
    }
    // The header box 0, 0 .. 41, 1 is exactly the squares' extent, and the header type is 5,
    // polygon.
    return mainFile(records, 0, 0, 41, 1, 5);
}

// The file is declared after the canvas it paints on, so it is destroyed first and never outlives
// that canvas.
struct Fixture {
    TempFolder folder;
    RecordingCanvas canvas;
    std::unique_ptr<SHAPEFILE> file;

    explicit Fixture(const std::string& bytes)
    {
        folder.write("a.shp", bytes);
        // The recording canvas receives every paint, so its calls and frames show what was drawn.
        file = std::make_unique<SHAPEFILE>("A", nullptr, &canvas, folder / "a.shp");
        EXPECT_TRUE(file->READFILEHEADER());
    }
    // The x of the first point of every painted record.
    std::vector<double> paintedX()
    {
        std::vector<double> xs;
        // at() throws on a call without parts or points, which fails the test instead of reading
        // past the end.
        for (const auto& c : canvas.calls)
            xs.push_back(c.parts.at(0).at(0).x);
        return xs;
    }
    std::vector<std::uint32_t> fillColours()
    {
        std::vector<std::uint32_t> v;
        // Entry k is the k-th call, which is record k only while no record is skipped.
        for (const auto& c : canvas.calls)
            v.push_back(c.fillColour);
        return v;
    }
};

} // namespace

// Record 1's part starts 0, 4 and 10 over 15 points give parts of 4, 6 and 5 points (4 - 0, 10 -
// 4, 15 - 10). Record 3 has no parts, and record 4 is a 3-point polyline split at 2.
TEST(ShapePaint, PartsGoToOneCallPerRecord)
{
    std::vector<ShapeXY> fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen.push_back({double(i), double(i % 3)});
    Fixture f(mainFile({{1, partsContent(5, {0, 4, 10}, fifteen)},
                        {2, partsContent(5, {0}, fifteen)},
                        {3, partsContent(5, {}, fifteen)},
                        {4, partsContent(3, {0, 2}, {{0, 0}, {1, 1}, {2, 2}})}},
                       0, 0, 14, 2, 5));
    ASSERT_TRUE(f.file->PAINTSHAPEFIGURES());
    ASSERT_EQ(f.canvas.calls.size(), 3u); // the record without parts draws nothing
    const auto& group = f.canvas.calls[0];
    EXPECT_EQ(group.what, "polygon");
    ASSERT_EQ(group.parts.size(), 3u);
    EXPECT_EQ(group.parts[0].size(), 4u);
    EXPECT_EQ(group.parts[1].size(), 6u);
    EXPECT_EQ(group.parts[2].size(), 5u);
    // Point 10 is (10, 10 % 3 = 1).
    EXPECT_EQ(group.parts[2][0], (ShapeXY{10, 1}));
    EXPECT_EQ(f.canvas.calls[1].parts.size(), 1u);
    EXPECT_EQ(f.canvas.calls[1].parts[0].size(), 15u);
    EXPECT_EQ(f.canvas.calls[2].what, "polyline");
    EXPECT_EQ(f.canvas.calls[2].parts.size(), 2u);
    // A new file is painted as outlines until a colour mode is chosen.
    EXPECT_EQ(group.fillMode, 0);
}

// Record 1's starts 0, 5, 10 with part types 0, 1, 3 make points 1..5 a strip, 6..10 a fan and
// 11..12 a ring. Record 2's starts 0, 2 with types 0, 3 make points 1..2 a strip and 3..12 a ring.
TEST(ShapePaint, MultipatchStripsFansAndRings)
{
    const std::vector<ShapeXY> pts = {{1, 0}, {2, 0}, {3, 0}, {4, 0},  {5, 0},  {6, 0},
                                      {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 1}};
    // Parts: strip of 5, fan of 5, strip of 2 (nothing), inner ring 3 of... none left.
    Fixture f(mainFile({{1, partsContent(31, {0, 5, 10}, pts, {0, 1, 3})},
                        {2, partsContent(31, {0, 2}, pts, {0, 3})}},
                       0, 0, 12, 1, 31));
    ASSERT_TRUE(f.file->PAINTSHAPEFIGURES());
    // Each triangle or ring call has a single part.
    auto xs = [](const RecordingCanvas::Call& c) {
        std::vector<double> v;
        for (const ShapeXY& p : c.parts[0])
            v.push_back(p.x);
        return v;
    };
    const auto& calls = f.canvas.calls;
    // A strip of n points gives n - 2 triangles of consecutive points, and a fan gives n - 2
    // triangles that share its first point. A ring is one polygon. That makes 3 + 3 + 1 calls for
    // record 1 and 0 + 1 for record 2.
    ASSERT_EQ(calls.size(), 3u + 3u + 1u + 1u);
    EXPECT_EQ(xs(calls[0]), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(xs(calls[1]), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(xs(calls[2]), (std::vector<double>{3, 4, 5}));
    EXPECT_EQ(xs(calls[3]), (std::vector<double>{6, 7, 8}));
    EXPECT_EQ(xs(calls[4]), (std::vector<double>{6, 8, 9}));
    EXPECT_EQ(xs(calls[5]), (std::vector<double>{6, 9, 10}));
    // The third part (a ring of 2 points, type 3) is one polygon; record 2's
    // strip of 2 draws nothing and its ring of 10 points is one polygon.
    EXPECT_EQ(xs(calls[6]), (std::vector<double>{11, 12}));
    EXPECT_EQ(calls[7].parts[0].size(), 10u);
}

TEST(ShapePaint, PointsAsPixelsOrCrossesAndMultipointsAsGroups)
{
    // Marker 1 paints the point record as a point, and markers 5 and 3 paint it as a cross. A
    // fresh Fixture for each value keeps the calls of one value apart from the next.
    for (int marker : {1, 5, 3}) {
        SCOPED_TRACE(marker);
        Fixture f(mainFile({{1, pointContent(5, 7)}, {2, multipointContent({{1, 1}, {2, 2}})}}));
        f.canvas.marker = marker;
        ASSERT_TRUE(f.file->PAINTSHAPEFIGURES());
        ASSERT_EQ(f.canvas.calls.size(), 2u);
        EXPECT_EQ(f.canvas.calls[0].what, marker == 1 ? "point" : "cross");
        EXPECT_EQ(f.canvas.calls[1].what, "group");
        EXPECT_EQ(f.canvas.calls[1].parts[0].size(), 2u);
    }
}

// The first paint maps the header box, with xmax 41, onto the canvas's own 200 by 100 area.
TEST(ShapePaint, FrameMapsTheSelectBoxOntoTheDrawArea)
{
    Fixture f(fiveSquares());
    ASSERT_TRUE(f.file->PAINTSHAPEFIGURES());
    ShapePaintFrame fr = f.canvas.frames.back();
    EXPECT_EQ(fr.areaWidth, 200);
    EXPECT_EQ(fr.areaHeight, 100);
    EXPECT_EQ(fr.xmax, 41);
    EXPECT_FALSE(fr.clip);
    // An area alone: no clip; an area and a box: clipped.
    f.file->SETSHAPESELECTAREA(10, 20, 50, 40);
    f.file->PAINTSHAPEFIGURES();
    EXPECT_FALSE(f.canvas.frames.back().clip);
    EXPECT_EQ(f.canvas.frames.back().areaX, 10);
    f.file->SETSHAPESELECTBOX(0, 0, 20, 1);
    f.file->PAINTSHAPEFIGURES();
    EXPECT_TRUE(f.canvas.frames.back().clip);
    // Without an area the device's current size is taken at every paint.
    f.file->SETSHAPEUNSELECTAREA();
    f.canvas.width = 300;
    f.file->PAINTSHAPEFIGURES();
    EXPECT_EQ(f.canvas.frames.back().areaWidth, 300);
    EXPECT_EQ(f.canvas.frames.back().areaX, 0);
}

TEST(ShapeSelection, SelectBoxTurnsTheTestOnOnlyWhenItCutsTheFileBox)
{
    Fixture f(fiveSquares());
    f.file->SETSHAPESELECTBOX(0, 0, 41, 1);
    EXPECT_TRUE(f.file->LSELECTBOX_);
    EXPECT_FALSE(f.file->LSELECTTEST_);
    f.file->SETSHAPESELECTBOX(0, 0, 40, 1);
    EXPECT_TRUE(f.file->LSELECTTEST_);
    f.file->SETSHAPESELECTBOX(0, 0, 41, 1);
    EXPECT_TRUE(f.file->LSELECTTEST_);
    // Touching boxes overlap.
    f.file->SETSHAPESELECTBOX(11, 0, 20, 1);
    EXPECT_TRUE(f.file->TESTSELECTION(0, 0, 11, 1));
    EXPECT_FALSE(f.file->TESTSELECTION(0, 0, 10.5, 1));
    // First paint (walk) and replay draw the same records: 10..11 and 20..21.
    f.file->PAINTSHAPEFIGURES();
    EXPECT_EQ(f.paintedX(), (std::vector<double>{10, 20}));
    f.canvas.calls.clear();
    f.file->PAINTSHAPEFIGURES();
    EXPECT_EQ(f.paintedX(), (std::vector<double>{10, 20}));
    f.file->SETSHAPEUNSELECTBOX();
    EXPECT_FALSE(f.file->LSELECTTEST_);
    // Dropping the box puts the select bounds back to the file box, whose xmax is 41.
    EXPECT_EQ(f.file->R8SELXMAX_, 41);
}

TEST(ShapeSelection, ExtractionListWithAndWithoutInvert)
{
    struct Case {
        std::vector<double> list;
        bool invert;
        bool box;
        std::vector<double> painted;
    } cases[] = {
        {{2, 4}, false, false, {10, 30}},
        {{2, 4}, true, false, {0, 20, 40}},
        {{2, 4}, false, true, {10}}, // the box keeps 0 .. 21 only
    };
    // The list {2, 4} keeps squares 10 and 30, and inverted it keeps 0, 20 and 40. The box 0..21
    // meets squares 0, 10 and 20, which leaves 10 alone.
    for (const Case& c : cases) {
        Fixture f(fiveSquares());
        f.file->SETSHAPEEXTRACTREC(c.list, c.invert);
        if (c.box)
            f.file->SETSHAPESELECTBOX(0, 0, 21, 1);
        for (int paint = 0; paint < 2; ++paint) { // walk, then replay
            f.canvas.calls.clear();
            ASSERT_TRUE(f.file->PAINTSHAPEFIGURES());
            EXPECT_EQ(f.paintedX(), c.painted);
        }
    }
    // Clearing the list, here an inverted one, paints all five squares again.
    Fixture f(fiveSquares());
    f.file->SETSHAPEEXTRACTREC({2}, true);
    f.file->SETSHAPEUNEXTRACTREC();
    f.file->PAINTSHAPEFIGURES();
    EXPECT_EQ(f.canvas.calls.size(), 5u);
}

// Colours go by position: records 1 and 2 take the array's two entries, records 3 to 5 lie past
// its end and take 0, and fill mode 1 is set.
TEST(ShapeColours, ColourArrayByPositionAndBlackBeyondIt)
{
    Fixture f(fiveSquares());
    f.file->SETSHAPECOLORARRAY(std::vector<std::uint32_t>{0x0000FF, 0x00FF00});
    ASSERT_TRUE(f.file->PAINTSHAPEFIGURES());
    EXPECT_EQ(f.fillColours(), (std::vector<std::uint32_t>{0x0000FF, 0x00FF00, 0, 0, 0}));
    EXPECT_EQ(f.canvas.calls[0].fillMode, 1);
    // The caller's colours are back after the paint.
    EXPECT_EQ(f.canvas.fillColour, 0u);
    // No array given keeps the previous one.
    f.file->SETSHAPECOLORARRAY(std::nullopt);
    // Position 2 gives the second colour. Position 0 and the fractional 1.5 give 0, just as a
    // position past the array does.
    EXPECT_EQ(f.file->GETSHAPECOLOR(2), 0x00FF00u);
    EXPECT_EQ(f.file->GETSHAPECOLOR(0), 0u);
    EXPECT_EQ(f.file->GETSHAPECOLOR(1.5), 0u);
}

// The box query walks all five records and, with an array set, stores each record's colour. The
// canvas fill colour set beforehand must be unchanged afterwards.
TEST(ShapeColours, AQueryWalkStoresColoursButLeavesTheContextsColoursAlone)
{
    Fixture f(fiveSquares());
    f.canvas.fillColour = 0x123456;
    f.file->SETSHAPECOLORARRAY(std::vector<std::uint32_t>{0x0000FF, 0x00FF00});
    std::uint32_t count = 0;
    std::optional<ShapeBox> box;
    f.file->GETSHAPEFILEBOX(count, box);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(f.canvas.fillColour, 0x123456u);
    EXPECT_EQ(f.file->recordColour(2), 0x00FF00);
    // The stored colours are the ones the next paint uses.
    f.file->SETSHAPECOLORARRAY(std::vector<std::uint32_t>{0xFF0000});
    f.file->PAINTSHAPEFIGURES();
    // The paint uses the colours the query walk stored, not the single colour set since.
    EXPECT_EQ(f.fillColours(), (std::vector<std::uint32_t>{0x0000FF, 0x00FF00, 0, 0, 0}));
}

TEST(ShapeColours, RandomColoursStayUntilNormalClearsThem)
{
    // The reset comes before the file is made, so the first random paint starts from the same
    // point whatever ran earlier.
    resetShapeRandomColours();
    Fixture f(fiveSquares());
    f.file->SETSHAPECOLORRANDOM();
    f.file->PAINTSHAPEFIGURES();
    const auto first = f.fillColours();
    f.canvas.calls.clear();
    // The second random paint reuses the colours the first one stored.
    f.file->PAINTSHAPEFIGURES();
    EXPECT_EQ(f.fillColours(), first);
    for (std::uint32_t c : first)
        EXPECT_LE(c / 0x010101u, 410u); // colour numbers 0 .. 410
    // Transparent mode: outlines in the caller's colours; the stored colours return.
    f.file->SETSHAPECOLORTRANS();
    f.canvas.calls.clear();
    f.file->PAINTSHAPEFIGURES();
    EXPECT_EQ(f.canvas.calls[0].fillMode, 0);
    EXPECT_EQ(f.fillColours(), std::vector<std::uint32_t>(5, 0));
    f.file->SETSHAPECOLORRANDOM();
    f.canvas.calls.clear();
    f.file->PAINTSHAPEFIGURES();
    EXPECT_EQ(f.fillColours(), first);
    // Normal clears them: the next random paint draws new ones.
    f.file->SETSHAPECOLORNORMAL();
    // After SETSHAPECOLORNORMAL every record answers -1, meaning no stored colour.
    for (std::uint32_t p = 1; p <= f.file->NRECORDS_; ++p)
        EXPECT_EQ(f.file->recordColour(p), -1);
    f.file->SETSHAPECOLORRANDOM();
    f.canvas.calls.clear();
    f.file->PAINTSHAPEFIGURES();
    EXPECT_NE(f.fillColours(), first);
}

// Positions 1..4 hold record numbers 4, 9, 9 and 6. They are a point at (5, 7), a 9-point polygon
// split at 5, a point, and a null shape of 4 bytes.
TEST(ShapeQueries, BoxesCoordinatesAndFailures)
{
    std::vector<ShapeXY> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back({double(i), double(-i)});
    Fixture f(mainFile({{4, pointContent(5, 7)},
                        {9, partsContent(5, {0, 5}, nine)},
                        {9, pointContent(1, 1)},
                        {6, std::string("\0\0\0\0", 4)}},
                       -1, -9, 9, 9, 5));
    // The outputs start at -5 so that any output a query never writes stands out.
    std::int32_t number = -5, type = -5, parts = -5;
    std::optional<ShapeBox> box;
    std::optional<ShapeCoordinates> coords;
    double position = -5;

    f.file->GETSHAPEFIGBOXREC(1, number, type, box, parts);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(number, 4);
    EXPECT_EQ(parts, 0);
    EXPECT_EQ(*box, (ShapeBox{{5, 7}, {5, 7}}));

    f.file->GETSHAPEFIGCOORDREC(2, number, type, coords);
    EXPECT_EQ(type, 5);
    const auto& polygon = std::get<std::vector<ShapePointRows>>(*coords);
    ASSERT_EQ(polygon.size(), 2u);
    EXPECT_EQ(polygon[0].size(), 5u);
    EXPECT_EQ(polygon[1].size(), 4u);
    EXPECT_EQ(polygon[1][0], (ShapeXY{5, -5}));

    // Positions 0 and -1 lie before position 1, and 5 lies past the four records.
    for (double outside : {0.0, 5.0, -1.0}) {
        number = 7, type = 7, parts = 7;
        f.file->GETSHAPEFIGCOORDREC(outside, number, type, coords);
        EXPECT_EQ(type, -1);
        EXPECT_EQ(number, 0);
        EXPECT_FALSE(coords);
        f.file->GETSHAPEFIGBOXREC(outside, number, type, box, parts);
        EXPECT_EQ(type, -1);
        EXPECT_FALSE(box);
        EXPECT_EQ(parts, 7); // left as it was
    }

    // The first record of a number; an absent number.
    f.file->GETSHAPEFIGCOORDID(9, position, type, coords);
    // Number 9 sits at positions 2 and 3, and the first of them, the 2-part polygon, answers.
    EXPECT_EQ(position, 2);
    EXPECT_EQ(type, 5);
    f.file->GETSHAPEFIGBOXID(9, position, type, box, parts);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(parts, 2);
    f.file->GETSHAPEFIGCOORDID(77, position, type, coords);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(type, -1);
    f.file->GETSHAPEFIGBOXID(77, position, type, box, parts);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(type, -1);

    // A null record is no failure.
    f.file->GETSHAPEFIGCOORDREC(4, number, type, coords);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(number, 6);
    EXPECT_FALSE(coords);
    // The value 42 shows that the box query on null record 6 leaves parts as it was.
    parts = 42;
    f.file->GETSHAPEFIGBOXID(6, position, type, box, parts);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(position, 4);
    EXPECT_FALSE(box);
    EXPECT_EQ(parts, 42);
}

// The files hold 1, 2 and 3 records, so a count tells which file a name reached. An unknown name
// answers 0 in place of the starting 99.
TEST(ShapeRegistry, OpenLookupAndClose)
{
    TempFolder folder;
    folder.write("a.shp", mainFile({{1, pointContent(1, 1)}}, 0, 0, 10, 10));
    folder.write("b.shp",
                 mainFile({{1, pointContent(1, 1)}, {2, pointContent(2, 2)}}, 0, 0, 20, 20));
    folder.write(
        "A.shp",
        mainFile({{1, pointContent(1, 1)}, {2, pointContent(2, 2)}, {3, pointContent(3, 3)}}, 0, 0,
                 30, 30));
    SHAPEHANDLE r(std::make_unique<RecordingCanvas>());
    auto count = [&](const std::string& name) {
        std::uint32_t n = 99;
        std::optional<ShapeBox> box;
        r.GETSHAPEFILEBOX(name, n, box);
        return n;
    };
    // The blanks around the path do not stop a.shp from opening, as the later count of 1 shows.
    r.SETSHAPEFILEOBJECT("ROADS", "  " + (folder / "a.shp") + " ");
    EXPECT_EQ(r.OCURRENT_, r.find("ROADS"));
    // A registered name keeps its file.
    r.SETSHAPEFILEOBJECT("ROADS", folder / "b.shp");
    EXPECT_EQ(count("ROADS"), 1u);
    EXPECT_EQ(count("ROAD"), 1u); // prefix
    EXPECT_EQ(count(""), 1u);     // the first file
    EXPECT_EQ(count("ROADSX"), 0u);
    r.SETSHAPEFILEOBJECT("rivers", folder / "b.shp");
    EXPECT_EQ(count("rivers"), 2u);
    // Names keep their letter case: paths differing in case are two files.
    r.SETSHAPEFILEOBJECT(folder / "a.shp", folder / "a.shp");
    r.SETSHAPEFILEOBJECT(folder / "A.shp", folder / "A.shp");
    EXPECT_EQ(count(folder / "a.shp"), 1u);
    EXPECT_EQ(count(folder / "A.shp"), 3u);
    EXPECT_EQ(count("roads"), 0u);
    // Closing one file leaves the others answering.
    r.SETSHAPEFILECLOSE("ROADS");
    EXPECT_EQ(r.OCURRENT_, nullptr);
    EXPECT_EQ(count("ROADS"), 0u);
    EXPECT_EQ(count("rivers"), 2u);
    EXPECT_EQ(count(folder / "A.shp"), 3u);
    r.SETSHAPEFILECLOSE("nothing");
    // The names left are rivers and the two paths.
    EXPECT_EQ(r.ANAMES_.size(), 3u);
    // Queries on an unknown name: type -1, other outputs untouched.
    std::int32_t number = 5, type = 5, parts = 5;
    std::optional<ShapeBox> box = ShapeBox{};
    r.GETSHAPEFIGBOXREC("none", 1, number, type, box, parts);
    EXPECT_EQ(type, -1);
    EXPECT_EQ(number, 5);
    EXPECT_TRUE(box);
}
