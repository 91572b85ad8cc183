// Pens as other programs' metafiles make them: plain pens of every width
// drawn with round ends and round joins once wider than a pixel, extended
// pens with their own ends and joins, mitred joins bevelled beyond the
// miter limit the file sets, pens far wider than the surface, and widths
// of many logical units under a mapping that shrinks them.
#include "tests/graphics/pictures/foreign_metafile.h"
#include "tests/graphics/probe.h"

#include <gtest/gtest.h>

#include <QPoint>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace foreign_emf;

// A red pen made by CREATEPEN, selected.
void plainPen(const Append& append, EMFHANDLES* eht, uint32_t style, int32_t width)
{
    selectPen(append, eht, style, width, U_RGB(255, 0, 0));
}

// A red geometric pen made by EXTCREATEPEN, selected.
void extendedPen(const Append& append, EMFHANDLES* eht, uint32_t style, uint32_t width)
{
    selectGeometricPen(append, eht, style, width, U_RGB(255, 0, 0));
}

void polyline(const Append& append, std::vector<U_POINTL> pts)
{
    append(U_EMRPOLYLINE_set(box(0, 0, 100, 100), static_cast<uint32_t>(pts.size()), pts.data()));
}

// A line from (30, 50) to (70, 50).
void across(const Append& append)
{
    polyline(append, {pointl_set(30, 50), pointl_set(70, 50)});
}

// Two lines meeting at (80, 50) from the left, spread apart by 40 at their
// starts: their miter reaches 3.2 pen widths past the vertex.
void sharpJoin(const Append& append)
{
    polyline(append, {pointl_set(20, 30), pointl_set(80, 50), pointl_set(20, 70)});
}

// A right angle at (70, 70): right along row 70, then up.
void rightAngle(const Append& append)
{
    polyline(append, {pointl_set(30, 70), pointl_set(70, 70), pointl_set(70, 30)});
}

// A line from (30, 50) to (70, 50) on the surface under a mapping of
// 10 000 logical units to a pixel, drawn with a pen of the given width in
// logical units (flat ends for the extended pen).
void mappedLine(const Append& append, EMFHANDLES* eht, uint32_t width, bool extended)
{
    append(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
    append(U_EMRSETWINDOWEXTEX_set(sizel_set(10000, 10000)));
    append(U_EMRSETVIEWPORTEXTEX_set(sizel_set(1, 1)));
    if (extended)
        extendedPen(append, eht, U_PS_ENDCAP_FLAT, width);
    else
        plainPen(append, eht, U_PS_SOLID, static_cast<int32_t>(width));
    polyline(append, {pointl_set(300000, 500000), pointl_set(700000, 500000)});
}

struct Row {
    const char* name;
    std::function<void(const Append&, EMFHANDLES*)> body;
    std::vector<QPoint> red, white;
    std::string skipped = {}; // the play report's text
};

TEST(ForeignPens, PensAreDrawnAsTheReferenceDeviceDrawsThem)
{
    const Row rows[] = {
        // One pixel: the line's pixels, its end left out.
        {"CREATEPEN 1 wide",
         [](const Append& a, EMFHANDLES* e) {
             plainPen(a, e, U_PS_SOLID, 1);
             across(a);
         },
         {{30, 50}, {69, 50}},
         {{29, 50}, {70, 50}, {50, 49}, {50, 51}}},
        {"CREATEPEN 1 wide, dashed: dashes of one pixel pens stay",
         [](const Append& a, EMFHANDLES* e) {
             plainPen(a, e, U_PS_DASH, 1);
             polyline(a, {pointl_set(0, 50), pointl_set(99, 50)});
         },
         {{0, 50}, {17, 50}},
         {{18, 50}, {23, 50}}},
        {"CREATEPEN 2 wide: two rows",
         [](const Append& a, EMFHANDLES* e) {
             plainPen(a, e, U_PS_SOLID, 2);
             across(a);
         },
         {{50, 50}, {50, 51}},
         {{50, 49}, {50, 52}, {26, 50}, {74, 50}}},
        // Five wide: a square end would ink (28, 48), two pixels back and
        // two up, which lies 2.8 from the end point.
        {"CREATEPEN 5 wide: round ends",
         [](const Append& a, EMFHANDLES* e) {
             plainPen(a, e, U_PS_SOLID, 5);
             across(a);
         },
         {{50, 48}, {50, 52}, {28, 50}, {72, 50}},
         {{28, 48}, {72, 52}, {50, 46}, {50, 54}}},
        {"CREATEPEN 5 wide, dashed: solid",
         [](const Append& a, EMFHANDLES* e) {
             plainPen(a, e, U_PS_DASH, 5);
             polyline(a, {pointl_set(0, 50), pointl_set(99, 50)});
         },
         {{20, 50}, {40, 50}, {60, 50}, {80, 50}},
         {}},
        // Twenty wide: a square end would ink (21, 41), 12.7 from the end
        // point; a mitred corner (79, 79), as far from the vertex.
        {"CREATEPEN 20 wide: round ends",
         [](const Append& a, EMFHANDLES* e) {
             plainPen(a, e, U_PS_SOLID, 20);
             across(a);
         },
         {{22, 50}, {30, 42}, {78, 50}},
         {{21, 41}, {79, 59}, {50, 38}}},
        {"CREATEPEN 20 wide: round joins",
         [](const Append& a, EMFHANDLES* e) {
             plainPen(a, e, U_PS_SOLID, 20);
             rightAngle(a);
         },
         {{78, 70}, {70, 78}, {76, 76}},
         {{79, 79}}},
        {"CREATEPEN 20 wide: a rectangle's corners are round",
         [](const Append& a, EMFHANDLES* e) {
             plainPen(a, e, U_PS_SOLID, 20);
             a(selectobject_set(U_NULL_BRUSH, e));
             a(U_EMRRECTANGLE_set(box(30, 30, 70, 70)));
         },
         {{21, 50}, {50, 21}, {24, 24}},
         {{21, 21}, {78, 78}, {50, 50}}},
        {"CREATEPEN 20 wide inside the frame: round outer corners",
         [](const Append& a, EMFHANDLES* e) {
             plainPen(a, e, U_PS_INSIDEFRAME, 20);
             a(selectobject_set(U_NULL_BRUSH, e));
             a(U_EMRRECTANGLE_set(box(20, 20, 80, 80)));
         },
         {{20, 50}, {50, 20}, {29, 29}},
         {{20, 20}, {79, 79}, {50, 50}}},
        // Extended pens keep their own ends and joins.
        {"EXTCREATEPEN 20 wide, square ends",
         [](const Append& a, EMFHANDLES* e) {
             extendedPen(a, e, U_PS_ENDCAP_SQUARE, 20);
             across(a);
         },
         {{21, 41}, {79, 59}},
         {{19, 50}, {81, 50}}},
        {"EXTCREATEPEN 20 wide, flat ends",
         [](const Append& a, EMFHANDLES* e) {
             extendedPen(a, e, U_PS_ENDCAP_FLAT, 20);
             across(a);
         },
         {{31, 41}, {69, 59}},
         {{28, 50}, {72, 50}}},
        {"EXTCREATEPEN 20 wide, mitred joins",
         [](const Append& a, EMFHANDLES* e) {
             extendedPen(a, e, U_PS_ENDCAP_FLAT | U_PS_JOIN_MITER, 20);
             rightAngle(a);
         },
         {{79, 79}, {76, 76}},
         {}},
        // A bevel cuts the corner along x + y = 151 (pixel centres).
        {"EXTCREATEPEN 20 wide, bevelled joins",
         [](const Append& a, EMFHANDLES* e) {
             extendedPen(a, e, U_PS_ENDCAP_FLAT | U_PS_JOIN_BEVEL, 20);
             rightAngle(a);
         },
         {{73, 73}, {78, 66}, {66, 78}},
         {{78, 78}, {77, 75}}},
        // Mitred joins by the miter limit: the sharp join's miter is 3.2
        // pen widths long, and reaches (90, 50) with a pen 10 wide.
        {"miter 3.2 widths under the first limit (10): mitred",
         [](const Append& a, EMFHANDLES* e) {
             extendedPen(a, e, U_PS_ENDCAP_FLAT | U_PS_JOIN_MITER, 10);
             sharpJoin(a);
         },
         {{78, 50}, {90, 50}},
         {}},
        {"SETMITERLIMIT 3: bevelled",
         [](const Append& a, EMFHANDLES* e) {
             a(U_EMRSETMITERLIMIT_set(3));
             extendedPen(a, e, U_PS_ENDCAP_FLAT | U_PS_JOIN_MITER, 10);
             sharpJoin(a);
         },
         {{78, 50}},
         {{90, 50}}},
        {"SETMITERLIMIT 4: mitred",
         [](const Append& a, EMFHANDLES* e) {
             a(U_EMRSETMITERLIMIT_set(4));
             extendedPen(a, e, U_PS_ENDCAP_FLAT | U_PS_JOIN_MITER, 10);
             sharpJoin(a);
         },
         {{78, 50}, {90, 50}},
         {}},
        {"SETMITERLIMIT 0 is refused: the limit stays",
         [](const Append& a, EMFHANDLES* e) {
             a(U_EMRSETMITERLIMIT_set(0));
             extendedPen(a, e, U_PS_ENDCAP_FLAT | U_PS_JOIN_MITER, 10);
             sharpJoin(a);
         },
         {{78, 50}, {90, 50}},
         {}},
        {"SETMITERLIMIT 3 after SAVEDC is undone by RESTOREDC",
         [](const Append& a, EMFHANDLES* e) {
             a(U_EMRSAVEDC_set());
             a(U_EMRSETMITERLIMIT_set(3));
             a(U_EMRRESTOREDC_set(-1));
             extendedPen(a, e, U_PS_ENDCAP_FLAT | U_PS_JOIN_MITER, 10);
             sharpJoin(a);
         },
         {{78, 50}, {90, 50}},
         {}},
        {"SETMITERLIMIT 3, round joins: not mitred at all",
         [](const Append& a, EMFHANDLES* e) {
             a(U_EMRSETMITERLIMIT_set(3));
             extendedPen(a, e, U_PS_ENDCAP_FLAT | U_PS_JOIN_ROUND, 10);
             sharpJoin(a);
         },
         {{78, 50}, {84, 50}},
         {{90, 50}}},
        // Pens wider than the surface: the whole surface, or (flat ends)
        // the columns of the line, whatever their width.
        {"CREATEPEN 40 000 wide: the whole surface",
         [](const Append& a, EMFHANDLES* e) {
             plainPen(a, e, U_PS_SOLID, 40000);
             across(a);
         },
         {{0, 0}, {99, 0}, {0, 99}, {99, 99}, {50, 50}},
         {}},
        {"CREATEPEN 2^31 - 1 wide: the whole surface",
         [](const Append& a, EMFHANDLES* e) {
             plainPen(a, e, U_PS_SOLID, 0x7FFFFFFF);
             across(a);
         },
         {{0, 0}, {99, 99}},
         {}},
        {"EXTCREATEPEN 40 000 wide, flat ends, dashed: the line's columns",
         [](const Append& a, EMFHANDLES* e) {
             extendedPen(a, e, U_PS_ENDCAP_FLAT | U_PS_DASH, 40000);
             across(a);
         },
         {{32, 0}, {68, 99}, {50, 50}},
         {{28, 0}, {72, 99}, {0, 50}}},
        {"EXTCREATEPEN 40 000 wide, round ends, dashed: the whole surface",
         [](const Append& a, EMFHANDLES* e) {
             extendedPen(a, e, U_PS_DASH, 40000);
             across(a);
         },
         {{0, 0}, {99, 99}},
         {}},
        {"EXTCREATEPEN 2^32 - 1 wide, flat ends: the line's columns",
         [](const Append& a, EMFHANDLES* e) {
             extendedPen(a, e, U_PS_ENDCAP_FLAT, 0xFFFFFFFFu);
             across(a);
         },
         {{32, 0}, {68, 99}},
         {{28, 0}, {72, 99}}},
        // Widths are held on the surface, not in logical units: under the
        // mapping 100 000 units are 10 pixels (rows 46 .. 55, as a pen
        // 2 wide inks rows 50 and 51).
        {"EXTCREATEPEN 100 000 units at 10 000 a pixel: 10 wide",
         [](const Append& a, EMFHANDLES* e) { mappedLine(a, e, 100000, true); },
         {{50, 46}, {50, 55}},
         {{50, 45}, {50, 56}}},
        {"EXTCREATEPEN 200 000 units at 10 000 a pixel: 20 wide",
         [](const Append& a, EMFHANDLES* e) { mappedLine(a, e, 200000, true); },
         {{50, 41}, {50, 60}},
         {{50, 40}, {50, 61}}},
        {"EXTCREATEPEN 400 000 units at 10 000 a pixel: 40 wide",
         [](const Append& a, EMFHANDLES* e) { mappedLine(a, e, 400000, true); },
         {{50, 31}, {50, 70}},
         {{50, 30}, {50, 71}}},
        {"CREATEPEN 400 000 units at 10 000 a pixel: 40 wide",
         [](const Append& a, EMFHANDLES* e) { mappedLine(a, e, 400000, false); },
         {{50, 31}, {50, 70}},
         {{50, 30}, {50, 71}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Play p = play(metafile(row.body));
        EXPECT_TRUE(p.played);
        EXPECT_FALSE(p.report.stoppedAtBrokenRecord);
        EXPECT_EQ(p.report.skippedText(), row.skipped);
        for (const QPoint& q : row.red)
            EXPECT_EQ(p.at(q.x(), q.y()), kRed) << "at " << q.x() << ", " << q.y();
        for (const QPoint& q : row.white)
            EXPECT_EQ(p.at(q.x(), q.y()), kWhite) << "at " << q.x() << ", " << q.y();
    }
}

TEST(ForeignPens, WidePensInkEveryPixelNearAnEllipsesOutline)
{
    // ELLIPSE under pens wider than the figure's turn: every pixel within
    // half the width of the outline is inked (a circle under a pen wider
    // than it is a disk, not a ring), none farther. The outline runs through
    // the centres of the box's outermost pixels (right and bottom edges
    // left out).
    struct Case {
        const char* name;
        std::function<void(const Append&, EMFHANDLES*)> pen;
        int width;
        U_RECTL box;
    };
    const Case cases[] = {
        {"CREATEPEN 30 wide, radius 10",
         [](const Append& a, EMFHANDLES* e) { plainPen(a, e, U_PS_SOLID, 30); }, 30,
         box(40, 40, 61, 61)},
        {"EXTCREATEPEN 30 wide, round, radius 10",
         [](const Append& a, EMFHANDLES* e) {
             extendedPen(a, e, U_PS_ENDCAP_ROUND | U_PS_JOIN_ROUND, 30);
         },
         30, box(40, 40, 61, 61)},
        {"EXTCREATEPEN 30 wide, flat ends, bevelled joins, radius 10",
         [](const Append& a, EMFHANDLES* e) {
             extendedPen(a, e, U_PS_ENDCAP_FLAT | U_PS_JOIN_BEVEL, 30);
         },
         30, box(40, 40, 61, 61)},
        {"CREATEPEN 200 wide, (0, 0, 100, 100): the whole surface",
         [](const Append& a, EMFHANDLES* e) { plainPen(a, e, U_PS_SOLID, 200); }, 200,
         box(0, 0, 100, 100)},
        {"CREATEPEN 6 wide, radius 30",
         [](const Append& a, EMFHANDLES* e) { plainPen(a, e, U_PS_SOLID, 6); }, 6,
         box(20, 20, 81, 81)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Play p = play(metafile([&](const Append& a, EMFHANDLES* e) {
            c.pen(a, e);
            a(U_EMRELLIPSE_set(c.box));
        }));
        expectWhole(p, c.name);
        const double radius = (c.box.right - c.box.left - 1) / 2.0;
        const QPointF centre(c.box.left + 0.5 + radius, c.box.top + 0.5 + radius);
        const probe::StrokeBand band = probe::ellipseStrokeBand(p.img, fw::RGB(255, 0, 0), centre,
                                                                radius, radius, c.width / 2.0);
        EXPECT_EQ(band.missing, 0);
        EXPECT_EQ(band.stray, 0);
    }
}

TEST(ForeignPens, UserDashesFinerThanAPixelInkTheirShareOfTheFigure)
{
    // A line across a picture of 1000 x 1000 units under a flat pen 600
    // units wide (a stroke) or 1 unit wide (a line of pixels), dashes of 1
    // unit and gaps of 2, played onto surfaces on which a dash is a
    // fraction of a pixel, and onto one on which it is a pixel: a pixel
    // whose centre falls in a dash is inked, so that the dashes ink their
    // third of what the solid pen inks on every surface, never none of it
    // and never all; the gaps, opaque or not, ink nothing.
    const QSize picture(1000, 1000);
    const auto line = [&](uint32_t style, uint32_t width, std::vector<U_STYLEENTRY> dashes,
                          uint32_t bkMode) {
        return metafileOf(picture, [&](const Append& append, EMFHANDLES* eht) {
            append(U_EMRSETBKMODE_set(bkMode));
            PU_EXTLOGPEN elp = extlogpen_set(
                U_PS_GEOMETRIC | U_PS_ENDCAP_FLAT | style, width, U_BS_SOLID, U_RGB(255, 0, 0), 0,
                static_cast<U_NUM_STYLEENTRY>(dashes.size()), dashes.data());
            uint32_t ih = 0;
            append(extcreatepen_set(&ih, eht, nullptr, 0, nullptr, elp));
            append(selectobject_set(ih, eht));
            std::free(elp);
            const U_POINTL pts[] = {pointl_set(0, 0), pointl_set(picture.width() - 1, 377)};
            append(U_EMRPOLYLINE_set(box(0, 0, picture.width() - 1, picture.height() - 1), 2, pts));
        });
    };
    const auto redPixels = [](const std::string& bytes, int side) {
        fw::DC dc(QSize(side, side));
        EXPECT_TRUE(playEnhancedMetafile(bytes, dc, QRect(0, 0, side, side)));
        long long red = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                red += dc.image()->pixel(x, y) == kRed.rgb();
        return red;
    };
    for (const uint32_t width : {600u, 1u})
        for (const uint32_t bkMode : {U_TRANSPARENT, U_OPAQUE}) {
            const std::string dashed = line(U_PS_USERSTYLE, width, {1, 2}, bkMode);
            const std::string solid = line(U_PS_SOLID, width, {}, bkMode);
            for (const int side : {200, 300, 450, 1000}) {
                SCOPED_TRACE(std::to_string(width) + " wide, " +
                             (bkMode == U_OPAQUE ? "opaque, " : "transparent, ") +
                             std::to_string(side) + " pixels a side");
                const double share =
                    double(redPixels(dashed, side)) / double(redPixels(solid, side));
                EXPECT_NEAR(share, 1.0 / 3.0, 0.01);
            }
        }
}

} // namespace
