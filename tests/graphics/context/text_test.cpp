// Text painters and the spot area, checked against the plain operations
// they are made of (so no glyph pixel is hard-coded). Offsets are worked by
// hand: d = distance / 2, or |distance| percent of the pixel height, halved.
#include "graphics/context/graphics.h"
#include "tests/graphics/memory.h"
#include "tests/graphics/probe.h"
#include "testing/fake_device.h"

#include <gtest/gtest.h>

namespace {

using fw::RGB;

// A memory context drawing 20-pixel text without antialiasing.
struct TextMemory : Memory {
    // Defaults to a 300 x 150 canvas; every test that compares two images builds both from this
    // same constructor, so size and font match.
    explicit TextMemory(QSize size = QSize(300, 150)) : Memory(size)
    {
        g.SETSTRINGFONT("Arial", 0.0, 20.0, 0, 2, 0.0, 3); // 20 px, no antialiasing
    }
};

class Text : public ::testing::Test {
protected:
    // Loads the colour table before each test, so index 12 comes out as red and 8 as the grey 128
    // that the checks below expect.
    void SetUp() override { SETCOLORARRAY(); }
};

TEST_F(Text, ShadowDirections)
{
    // Sign of the shadow copy's offset by direction code; the text lies opposite.
    struct Case {
        int direction;
        int sx, sy;
    };
    // A shadow distance of 4 gives d = 2: for direction 7 the shadow copy lands at (102, 48) and
    // the text at (98, 52).
    const Case cases[] = {{7, 1, -1}, {0, 1, -1}, {2, -1, -1}, {4, -1, -1},
                          {1, -1, 1}, {5, -1, 1}, {3, 1, 1},   {6, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        TextMemory shadow, pair;
        shadow.g.SETSTRINGSHADOW(4.0, 8, c.direction).SETSTRINGCOLOR(12);
        shadow.g.PAINTSTRINGSHADOW(100, 50, "Text");
        // The text colour in effect before the shadow is painted is in force again afterwards.
        EXPECT_EQ(shadow.g.state().NTEXTCOLOR_, RGB(255, 0, 0)); // put back
        // The shadow is painted first and the text second, so the text covers the overlap;
        // reversing the two calls would give a different image.
        pair.g.SETSTRINGCOLOR(8).PAINTSTRING(100 + 2 * c.sx, 50 + 2 * c.sy, "Text", 0, 10);
        pair.g.SETSTRINGCOLOR(12).PAINTSTRING(100 - 2 * c.sx, 50 - 2 * c.sy, "Text", 0, 10);
        EXPECT_EQ(shadow.img(), pair.img());
        // Guards against the equality passing on two images where nothing was drawn.
        EXPECT_GT(probe::count(shadow.img(), RGB(128, 128, 128)), 0);
    }
}

TEST_F(Text, ShadowKeepsItsPixelDistanceInAnyWorldScale)
{
    TextMemory shadow, pair;
    // With no SETSTRINGSHADOW call the shadow lies one unit right and down in colour 8, and the
    // text one unit the other way in colour 16.
    shadow.g.SETWORLDSYSTEM(2.0, 2.0).PAINTSTRINGSHADOW(100, 50, "Text");
    pair.g.SETWORLDSYSTEM(2.0, 2.0).SETSTRINGCOLOR(8).PAINTSTRING(101, 49, "Text");
    pair.g.SETSTRINGCOLOR(16).PAINTSTRING(99, 51, "Text");
    EXPECT_EQ(shadow.img(), pair.img());

    // Distance -20 with a font 30 px high: d = 3.
    TextMemory share, apart;
    // A negative distance counts in percent: 20 percent of 30 is 6, halved is 3, so the copies sit
    // at (103, 47) and (97, 53).
    share.g.SETSTRINGFONT({}, 0.0, 30.0, 0, 2)
        .SETSTRINGSHADOW(-20, 8, 7)
        .PAINTSTRINGSHADOW(100, 50, "Text");
    apart.g.SETSTRINGFONT({}, 0.0, 30.0, 0, 2).SETSTRINGCOLOR(8).PAINTSTRING(103, 47, "Text");
    apart.g.SETSTRINGCOLOR(16).PAINTSTRING(97, 53, "Text");
    EXPECT_EQ(share.img(), apart.img());
}

TEST_F(Text, ThreeDimensionalCopies)
{
    TextMemory solid, copies;
    solid.g.PAINTSTRING3D(100, 50, "Text");
    copies.g.SETSTRINGCOLOR(8);
    // Four copies step one unit at a time from the shadow position: (102, 48), (101, 49), (100,
    // 50), (99, 51).
    for (int i = 0; i < 4; ++i)
        copies.g.PAINTSTRING(102 - i, 48 + i, "Text");
    copies.g.SETSTRINGCOLOR(16).PAINTSTRING(98, 52, "Text");
    EXPECT_EQ(solid.img(), copies.img());

    TextMemory none, plain;
    // With distance 0 no copies are drawn, only the text in the current colour.
    none.g.SETSTRINGSHADOW(0, 8, 7).PAINTSTRING3D(100, 50, "Text");
    plain.g.PAINTSTRING(100, 50, "Text");
    EXPECT_EQ(none.img(), plain.img());
}

TEST_F(Text, ThreeDimensionalFirstCopyNearZero)
{
    // The first copy lies at world x -0.5 (floor -1): it is drawn like any
    // other first copy.
    TextMemory solid, copies;
    solid.g.SETWORLDORIGIN(100, 0).PAINTSTRING3D(-2.5, 50, "Text");
    copies.g.SETWORLDORIGIN(100, 0).SETSTRINGCOLOR(8);
    for (int i = 0; i < 4; ++i)
        copies.g.PAINTSTRING(-0.5 - i, 48 + i, "Text");
    copies.g.SETSTRINGCOLOR(16).PAINTSTRING(-4.5, 52, "Text");
    EXPECT_EQ(solid.img(), copies.img());
}

TEST_F(Text, Metrics)
{
    TextMemory m;
    EXPECT_EQ(m.g.GETSTRINGWIDTH(""), 0.0);
    const double width = m.g.GETSTRINGWIDTH("Lattice");
    const double height = m.g.GETSTRINGHEIGHT("Lattice");
    EXPECT_GT(width, 20.0);
    EXPECT_GT(height, 15.0);
    // Scale factors divide the measured extents: x by 2 for the width, y by 4 for the height.
    m.g.SETWORLDSYSTEM(2.0, 4.0);
    EXPECT_DOUBLE_EQ(m.g.GETSTRINGWIDTH("Lattice"), width / 2.0);
    EXPECT_DOUBLE_EQ(m.g.GETSTRINGHEIGHT("Lattice"), height / 4.0);
}

TEST_F(Text, PointColourComesFromTheRefreshImage)
{
    TextMemory m;
    // A memory context answers with all bits set, while the window context below reads its pixel
    // back.
    EXPECT_EQ(m.g.GETPOINTCOLOR(5, 5), 0xFFFFFFFFu);
    FakeDevice dev(DEVICE_WINDOW, QSize(50, 50));
    GRAPHICS g(&dev);
    g.SETLINECOLOR(12).PAINTPOINT(5, 5);
    // The colour reads as 0x00BBGGRR, so red is 0xFF in the lowest byte.
    EXPECT_EQ(g.GETPOINTCOLOR(5, 5), 0x000000FFu);
    EXPECT_EQ(g.GETPOINTCOLOR(6, 5), 0x00FFFFFFu);
}

TEST_F(Text, SpotAreaBeforeAnyClipLeavesDrawingVisible)
{
    TextMemory m(QSize(100, 100));
    m.g.SETGRADIENTCOLOR(9).PAINTSPOTAREA(10, 10, 20, 20, 15, 0, 7);
    const QRect spot = probe::changedBox(m.img(), RGB(255, 255, 255));
    // The box may be one line wider than the area, as the gradient area paints one line beyond its
    // start edge.
    EXPECT_TRUE(QRect(10, 10, 21, 21).contains(spot))
        << spot.x() << "," << spot.y() << " " << spot.width();
    m.g.SETLINECOLOR(12).SETFILLCOLOR(12).PAINTRECTANGLE(60, 60, 10, 10, 1);
    EXPECT_EQ(probe::at(m.img(), 65, 65), RGB(255, 0, 0));
    // A clip width of 0 means no clip is stored, so the spot area left none behind.
    EXPECT_EQ(m.g.state().NCLIPWIDTH_, 0);
}

TEST_F(Text, SpotAreaPutsTheClipBack)
{
    TextMemory m(QSize(100, 100));
    m.g.SETCLIPREGION(-5, 40, 60, 50);
    // The spot area narrows the clip while it paints; afterwards the four stored clip values must
    // come back unchanged.
    m.g.SETWORLDSYSTEM(2.0, 2.0).PAINTSPOTAREA(5, 5, 10, 10, 15, 0, 7);
    EXPECT_EQ(std::vector<int>({m.g.state().NCLIPX_, m.g.state().NCLIPY_, m.g.state().NCLIPWIDTH_,
                                m.g.state().NCLIPHEIGHT_}),
              std::vector<int>({-5, 40, 60, 50}));
    m.g.SETWORLDSYSTEM(1.0, 1.0).SETBACKGROUNDCOLOR(12).PAINTERASECANVAS();
    EXPECT_EQ(probe::changedBox(m.img(), RGB(255, 0, 0)).isEmpty(), false);
    // (10, 60) lies inside the clip at x -5 to 55, y 40 to 90; (80, 60) lies outside it.
    EXPECT_EQ(probe::at(m.img(), 10, 60), RGB(255, 0, 0));
    EXPECT_NE(probe::at(m.img(), 80, 60), RGB(255, 0, 0));
}

} // namespace
