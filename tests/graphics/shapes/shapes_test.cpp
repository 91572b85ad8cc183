// Shapes drawn through the context on fake devices: exact pixels where the
// raster rules fix them, probes and bounding boxes elsewhere. Expected
// positions are worked by hand from the world-to-device conversion.
#include "graphics/context/graphics.h"
#include "graphics/shapes/objectshape.h"
#include "tests/graphics/memory.h"
#include "tests/graphics/probe.h"
#include "testing/fake_device.h"

#include <gtest/gtest.h>

namespace {

using fw::RGB;
constexpr fw::COLORREF kWhite = RGB(255, 255, 255);
constexpr fw::COLORREF kBlack = RGB(0, 0, 0);
constexpr fw::COLORREF kRed = RGB(255, 0, 0);
constexpr fw::COLORREF kGreen = RGB(0, 255, 0);

class Shapes : public ::testing::Test {
protected:
    void SetUp() override { SETCOLORARRAY(); }
};

TEST_F(Shapes, RectangleOutlineAndFill)
{
    Memory m(QSize(20, 20));
    m.g.PAINTRECTANGLE(2, 3, 5, 4);
    EXPECT_EQ(probe::count(m.img(), kBlack), 18); // columns 2..7, rows 3..7, outline only
    EXPECT_EQ(probe::changedBox(m.img(), kWhite), QRect(2, 3, 6, 5));
    EXPECT_EQ(probe::at(m.img(), 4, 5), kWhite);

    Memory f(QSize(20, 20));
    f.g.SETFILLCOLOR(12).PAINTRECTANGLE(2, 3, 5, 4, 1);
    EXPECT_EQ(probe::count(f.img(), kBlack), 18);
    EXPECT_EQ(probe::count(f.img(), kRed), 12); // columns 3..6, rows 4..6
    EXPECT_EQ(probe::colours(f.img(), QRect(3, 4, 4, 3)), std::set<fw::COLORREF>{kRed});
}

TEST_F(Shapes, RectangleOnOnePixelSetsIt)
{
    Memory m(QSize(20, 20));
    m.g.SETLINECOLOR(12).SETFILLCOLOR(10).PAINTRECTANGLEALIGNED(5, 5, 5, 5, 1);
    EXPECT_EQ(probe::count(m.img(), kRed), 1);
    EXPECT_EQ(probe::at(m.img(), 5, 5), kRed);
    EXPECT_EQ(probe::count(m.img(), kGreen), 0);
}

TEST_F(Shapes, RectangleCornersInAnyOrderAndAnchors)
{
    Memory a(QSize(40, 40)), b(QSize(40, 40)), c(QSize(40, 40)), d(QSize(40, 40));
    a.g.PAINTRECTANGLEALIGNED(10, 20, 0, 5);
    b.g.PAINTRECTANGLEALIGNED(0, 5, 10, 20);
    EXPECT_EQ(a.img(), b.img());
    // Anchor 10 with size (4, 2) moves the point by (-2, -1).
    c.g.PAINTRECTANGLE(20, 20, 4, 2, 0, 10);
    d.g.PAINTRECTANGLE(18, 19, 4, 2);
    EXPECT_EQ(c.img(), d.img());
}

TEST_F(Shapes, FillCodes)
{
    struct Case {
        int code;
        std::set<fw::COLORREF> interior;
    };
    const Case cases[] = {
        {0x20, {kGreen}},         // solid fill colour
        {0x04, {kBlack, kGreen}}, // hatch, gaps in the fill colour
        {0x84, {kBlack}},         // hatch, gaps untouched (black below)
        {0xA0, {kBlack}},         // no fill
        {0x40, {kRed}},           // pattern
        {0xC0, {kRed}},           // pattern ignores transparency
        {0x10, {kBlack}},         // names no brush: what lay below shows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Memory m(QSize(40, 40));
        // A black field below the figure (no brush must leave it black).
        m.g.SETLINECOLOR(16).SETFILLCOLOR(16).PAINTRECTANGLE(4, 4, 30, 30, 1);
        m.g.SETFILLCOLOR(10).SETFILLHATCHCOLOR(16).SETLINECOLOR(9);
        m.g.SETFILLPATTERN(std::vector<std::vector<ColourArg>>(8, std::vector<ColourArg>(8, 12)));
        m.g.SETFILLHATCH(c.code).PAINTRECTANGLE(4, 4, 30, 30, 1);
        EXPECT_EQ(probe::colours(m.img(), QRect(5, 5, 29, 29)), c.interior);
        EXPECT_EQ(probe::at(m.img(), 4, 4), RGB(0, 0, 255)); // outline in the line colour
    }
}

TEST_F(Shapes, PatternTilesShowTheirTopRowOnTop)
{
    Memory m(QSize(32, 32));
    m.g.SETLINECOLOR(12)
        .SETFILLPATTERN({{12, 12, 12, 12, 12, 12, 12, 12}})
        .SETFILLHATCH(FILL_BITMAP);
    m.g.PAINTRECTANGLE(0, 0, 31, 31, 1);
    // Device rows 0, 8, 16, 24 (the top row of each tile) are red inside.
    for (int r = 1; r < 31; ++r)
        EXPECT_EQ(fw::fromQRgb(m.img().pixel(10, r)), r % 8 == 0 ? kRed : kWhite) << r;
}

TEST_F(Shapes, WindowDrawsIntoTheRefreshImageOnce)
{
    FakeDevice dev(DEVICE_WINDOW, QSize(60, 40));
    GRAPHICS g(&dev);
    dev.clearDirty();
    const int draws = dev.drawCalls();
    // Under XOR a second drawing into the same image would cancel the first.
    g.SETRASTERMODE(7).SETLINECOLOR(15).SETFILLCOLOR(15).PAINTRECTANGLE(10, 10, 9, 9, 1);
    const QImage& img = *g.refreshImage();
    EXPECT_EQ(probe::count(img, kBlack), 100); // white XOR white
    EXPECT_EQ(probe::changedBox(img, kWhite), QRect(10, 10, 10, 10));
    EXPECT_TRUE(dev.dirty().contains(QRect(10, 40 - 1 - 19, 10, 10))); // the window repaints it
    EXPECT_EQ(dev.drawCalls(), draws + 1); // one paint operation, one Draw
}

TEST_F(Shapes, OnlyKnownDeviceTypesDraw)
{
    FakeDevice printer(DEVICE_PRINTER, QSize(30, 30));
    GRAPHICS p(&printer);
    p.SETFILLCOLOR(12).PAINTRECTANGLE(1, 1, 5, 5, 1);
    EXPECT_EQ(p.refreshImage(), nullptr);
    EXPECT_GT(probe::count(printer.image(), kRed), 0);

    FakeDevice odd(7, QSize(30, 30));
    GRAPHICS o(&odd);
    o.SETFILLCOLOR(12).PAINTRECTANGLE(1, 1, 5, 5, 1).PAINTERASECANVAS();
    EXPECT_EQ(probe::count(odd.image(), kWhite), 900);
}

TEST_F(Shapes, SettingsPutBackAfterEveryShape)
{
    Memory m(QSize(40, 40));
    fw::DC& dc = m.dev.surface();
    const fw::DC::State before = dc.state();
    m.g.SETRASTERMODE(7).SETFILLHATCH(2).SETLINEPATTERN(1).SETLINEWIDTH(3);
    m.g.PAINTRECTANGLE(2, 2, 10, 10, 1)
        .PAINTLINE(0, 0, 30, 30)
        .PAINTPOLYGON({{1, 1}, {20, 1}, {5, 9}}, 1);
    m.g.PAINTPOINTGROUP({{3, 3}}).PAINTLINEGROUP({{0, 0}, {5, 5}});
    EXPECT_EQ(dc.state(), before);
}

TEST_F(Shapes, PointGroupCarriesColoursForward)
{
    Memory m(QSize(10, 10));
    m.g.PAINTPOINTGROUP({{0, 0, 12}, {1, 0}, {2, 0, 4}, {3, 0, QColor(1, 2, 3)}, {4, 0}});
    EXPECT_EQ(probe::at(m.img(), 0, 0), kRed);
    EXPECT_EQ(probe::at(m.img(), 1, 0), kRed);
    EXPECT_EQ(probe::at(m.img(), 2, 0), RGB(160, 0, 0));
    EXPECT_EQ(probe::at(m.img(), 3, 0), RGB(1, 2, 3));
    EXPECT_EQ(probe::at(m.img(), 4, 0), RGB(1, 2, 3));

    Memory o(QSize(60, 60));
    o.g.SETWORLDSYSTEM(2.0, 2.0).PAINTPOINTGROUP({{1, 1}}, 10, 20);
    EXPECT_EQ(probe::at(o.img(), 22, 42), kBlack);
    EXPECT_EQ(probe::count(o.img(), kBlack), 1);
}

TEST_F(Shapes, LargeAndEmptyPointGroups)
{
    Memory m(QSize(300, 300));
    POINTARRAY points;
    for (int i = 0; i < 70000; ++i)
        points.push_back({double(i % 300), double(i / 300)});
    m.g.PAINTPOINTGROUP(points).PAINTPOINTGROUP({}).PAINTLINEGROUP({}).PAINTPOLYGON({}, 1);
    EXPECT_EQ(probe::count(m.img(), kBlack), 70000); // beyond 65,535 points, all drawn
}

TEST_F(Shapes, FiguresReachingFarOffTheCanvas)
{
    // World points far beyond the canvas draw the part of the figure that
    // lies on it, in its true direction, and cost no more than the canvas.
    struct Case {
        const char* name;
        double originX;
        int pattern;
        double x1, y1, x2, y2;
        bool rectangle;
        int fill;
        QRect box; // logical x, y (bottom row), w, h of the black pixels
        int black;
    };
    const Case cases[] = {
        {"to the far right", 0, 0, 0, 50, 1e12, 50, false, 0, QRect(0, 50, 100, 1), 100},
        {"origin at the centre", 50, 0, 0, 0, 1e12, 0, false, 0, QRect(50, 0, 50, 1), 50},
        {"from far left to far right", 0, 0, -1e9, 20, 1e9, 20, false, 0, QRect(0, 20, 100, 1),
         100},
        {"dotted across", 0, 2, -1e9, 20, 1e9, 20, false, 0, QRect(0, 20, 99, 1), 50},
        {"diagonal", 0, 0, -1e9, -1e9, 1e9, 1e9, false, 0, QRect(0, 0, 100, 100), 100},
        {"zero-width rectangle", 0, 0, 10, -1e9, 0, 2e9, true, 0, QRect(10, 0, 1, 100), 100},
        {"filled rectangle round the canvas", 0, 0, -1e12, -1e12, 2e12, 2e12, true, 1,
         QRect(0, 0, 100, 100), 100 * 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Memory m(QSize(100, 100));
        m.g.SETWORLDORIGIN(c.originX, 0).SETLINEPATTERN(c.pattern).SETFILLCOLOR(16);
        if (c.rectangle)
            m.g.PAINTRECTANGLE(c.x1, c.y1, c.x2, c.y2, c.fill);
        else
            m.g.PAINTLINE(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(probe::changedBox(m.img(), kWhite), c.box);
        EXPECT_EQ(probe::count(m.img(), kBlack), c.black);
    }
}

TEST_F(Shapes, LineGroupMixesPointsAndSegments)
{
    Memory m(QSize(50, 50));
    m.g.PAINTLINEGROUP({{0, 0}, {10, 0}, {20, 20, 30, 30}, {40, 0}});
    EXPECT_EQ(probe::at(m.img(), 5, 0), kBlack);
    EXPECT_EQ(probe::at(m.img(), 25, 25), kBlack);
    EXPECT_EQ(probe::at(m.img(), 35, 15), kBlack); // from the segment's end (30, 30) to (40, 0)
    EXPECT_EQ(probe::at(m.img(), 15, 10), kWhite);
    EXPECT_EQ(probe::at(m.img(), 10, 0), kWhite); // the polyline's end pixel is left out
    EXPECT_EQ(probe::at(m.img(), 15, 0), kWhite); // no line from (10, 0) to the segment

    Memory first(QSize(50, 50));
    first.g.PAINTLINEGROUP({{20, 20, 30, 30, 99}, {40, 20}}); // extra values ignored
    EXPECT_EQ(probe::at(first.img(), 35, 25), kBlack);
}

TEST_F(Shapes, PolygonFill)
{
    const POINTARRAY triangle{{5, 5}, {35, 5}, {20, 35}};
    struct Case {
        int fill;
        int code;
        fw::COLORREF centre;
    };
    const Case cases[] = {{1, FILL_SOLID, kRed}, {1, FILL_NONE, kRed}, {0, FILL_SOLID, kWhite}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Memory m(QSize(40, 40));
        m.g.SETFILLCOLOR(12).SETFILLHATCH(c.code).PAINTPOLYGON(triangle, c.fill);
        EXPECT_EQ(probe::at(m.img(), 20, 15), c.centre);
        EXPECT_EQ(probe::at(m.img(), 5, 5), kBlack);
        EXPECT_EQ(probe::at(m.img(), 5, 30), kWhite);
    }
}

TEST_F(Shapes, DashedWideLineKeepsGaps)
{
    Memory m(QSize(200, 20));
    m.g.SETBACKGROUNDCOLOR(10).PAINTERASECANVAS();
    m.g.SETLINEPATTERN(1).SETLINEWIDTH(3).PAINTLINE(10, 10, 190, 10);
    int green = 0, black = 0;
    for (int x = 20; x < 180; ++x)
        (probe::at(m.img(), x, 10) == kGreen ? green : black)++;
    EXPECT_GT(green, 0);
    EXPECT_GT(black, 0);
    EXPECT_EQ(probe::colours(m.img(), QRect(0, 0, 200, 20)),
              (std::set<fw::COLORREF>{kGreen, kBlack}));
}

TEST_F(Shapes, ClipRegionFieldsAndPixels)
{
    struct Case {
        int type;
        int topSpace;
    };
    const Case cases[] = {{DEVICE_MEMORY, 0}, {DEVICE_WINDOW, 0}, {DEVICE_WINDOW, 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.topSpace);
        FakeDevice dev(c.type, QSize(400, 300 + c.topSpace));
        dev.setToolBarHeight(c.topSpace);
        GRAPHICS g(&dev);
        g.SETCLIPREGION();
        EXPECT_EQ(g.state().NCLIPWIDTH_, 400);
        EXPECT_EQ(g.state().NCLIPHEIGHT_, 300);
        g.SETCLIPREGION(10, 20, 100, 50).SETBACKGROUNDCOLOR(12).PAINTERASECANVAS();
        const QImage& img = c.type == DEVICE_WINDOW ? *g.refreshImage() : dev.image();
        // One row above and one column beyond: columns 10..110, rows 20..70.
        EXPECT_EQ(probe::count(img, kRed), 101 * 51);
        EXPECT_EQ(probe::changedBox(img, kWhite), QRect(10, 20, 101, 51));
    }
}

TEST_F(Shapes, ClipRegionUnitsAnchorsAndPrinters)
{
    FakeDevice printer(DEVICE_PRINTER, QSize(500, 1000));
    GRAPHICS p(&printer);
    p.SETCLIPREGION(10, 20, 100, 50);
    ASSERT_TRUE(printer.surface().clipRect().has_value());
    EXPECT_EQ(*printer.surface().clipRect(), QRect(QPoint(10, 929), QPoint(110, 979)));

    FakeDevice dev(DEVICE_MEMORY, QSize(400, 300));
    GRAPHICS g(&dev);
    g.SETWORLDSYSTEM(2.0, 2.0).SETCLIPREGION(5, 5, 10, 10, 1);
    EXPECT_EQ(std::vector<int>({g.state().NCLIPX_, g.state().NCLIPY_, g.state().NCLIPWIDTH_,
                                g.state().NCLIPHEIGHT_}),
              std::vector<int>({10, 10, 20, 20}));
    g.SETCLIPREGION(100, 100, 20, 10, 0, 10);
    EXPECT_EQ(std::vector<int>({g.state().NCLIPX_, g.state().NCLIPY_, g.state().NCLIPWIDTH_,
                                g.state().NCLIPHEIGHT_}),
              std::vector<int>({90, 95, 20, 10}));
}

TEST_F(Shapes, EraseCanvasCoversTheArea)
{
    FakeDevice dev(DEVICE_MEMORY, QSize(50, 40));
    GRAPHICS area(&dev, 10, 5, 20, 15);
    area.SETBACKGROUNDCOLOR(12).PAINTERASECANVAS();
    EXPECT_EQ(probe::count(dev.image(), kRed), 20 * 15);
    EXPECT_EQ(probe::changedBox(dev.image(), kWhite), QRect(10, 5, 20, 15));
}

TEST_F(Shapes, GradientBands)
{
    // Intensity 10 (step factor 1), bottom-up, black to (200, 100, 0):
    // band i = (2i, i, 0).
    Memory m(QSize(30, 100));
    m.g.SETBACKGROUNDCOLOR(16).SETGRADIENTCOLOR(QColor(200, 100, 0)).PAINTGRADIENTCANVAS(10.0, 1);
    EXPECT_EQ(probe::at(m.img(), 0, 99), RGB(200, 100, 0));
    EXPECT_EQ(probe::at(m.img(), 29, 0), RGB(2, 1, 0));
    for (int y = 1; y < 100; ++y) {
        EXPECT_GE(fw::GetRValue(probe::at(m.img(), 5, y)),
                  fw::GetRValue(probe::at(m.img(), 5, y - 1)));
        EXPECT_EQ(fw::GetBValue(probe::at(m.img(), 5, y)), 0);
    }

    // Intensity 6 (step 2.6), top-down, white to black over 100 rows: the
    // bottom row is 255 - whole(255 * 100 / 260) = 157, the top row 254.
    Memory w(QSize(10, 100));
    w.g.PAINTGRADIENTCANVAS(6.0, 0);
    EXPECT_EQ(probe::at(w.img(), 3, 0), RGB(157, 157, 157));
    EXPECT_EQ(probe::at(w.img(), 3, 99), RGB(254, 254, 254));
}

TEST_F(Shapes, GradientIntensityLimits)
{
    for (double low : {0.05, -3.0}) {
        Memory m(QSize(20, 20));
        m.g.SETBACKGROUNDCOLOR(12).PAINTGRADIENTCANVAS(low, 0);
        EXPECT_EQ(probe::count(m.img(), kRed), 400);
    }
    Memory at25(QSize(20, 100)), at20(QSize(20, 100));
    at25.g.PAINTGRADIENTCANVAS(25.0, 1);
    at20.g.PAINTGRADIENTCANVAS(20.0, 1);
    EXPECT_EQ(at25.img(), at20.img());
    // Step factor 0.1: black from the tenth band on.
    for (int y = 9; y < 100; ++y)
        EXPECT_EQ(probe::at(at20.img(), 0, y), kBlack) << y;
    EXPECT_NE(probe::at(at20.img(), 0, 8), kBlack);
}

TEST_F(Shapes, GradientDirections)
{
    Memory left(QSize(40, 10)), right(QSize(40, 10)), wide(QSize(40, 10));
    left.g.PAINTGRADIENTCANVAS(10.0, 3);
    right.g.PAINTGRADIENTCANVAS(10.0, 2);
    EXPECT_GT(fw::GetRValue(probe::at(left.img(), 0, 5)),
              fw::GetRValue(probe::at(left.img(), 39, 5)));
    EXPECT_LT(fw::GetRValue(probe::at(right.img(), 0, 5)),
              fw::GetRValue(probe::at(right.img(), 39, 5)));
    // Codes of 4 and above count H bands and paint the H rightmost columns.
    wide.g.SETBACKGROUNDCOLOR(12).PAINTERASECANVAS().PAINTGRADIENTCANVAS(10.0, 4);
    EXPECT_EQ(probe::changedBox(wide.img(), kRed), QRect(30, 0, 10, 10));
}

TEST_F(Shapes, GradientInBlackAndWhite)
{
    Memory m(QSize(10, 50));
    m.g.SETBACKGROUNDCOLOR(12).SETBLACKANDWHITE();
    m.g.SETBACKGROUNDCOLOR(12);
    const fw::COLORREF grey = m.g.state().NBACKGRCOLOR_;
    m.g.PAINTGRADIENTCANVAS(15.0, 1);
    EXPECT_EQ(m.g.state().NBACKGRCOLOR_, grey); // put back
    // From white at intensity 5 (step 3): the first band is nearly white.
    EXPECT_GE(fw::GetRValue(probe::at(m.img(), 0, 0)), 250);
}

TEST_F(Shapes, SavedAreaPaintsBackElsewhere)
{
    FakeDevice dev(DEVICE_WINDOW, QSize(100, 100));
    GRAPHICS g(&dev);
    g.PAINTSAVEDAREA(50, 50, 10, 10); // nothing saved yet
    EXPECT_EQ(probe::count(*g.refreshImage(), kWhite), 100 * 100);

    g.SETLINECOLOR(12).SETFILLCOLOR(12).PAINTRECTANGLE(10, 10, 9, 9, 1);
    g.SETSAVEAREA(10, 10, 10, 10).PAINTERASECANVAS();
    g.PAINTSAVEDAREA(50, 50, 10, 10).PAINTSAVEDAREA(70, 20, 10, 10);
    const QImage& img = *g.refreshImage();
    EXPECT_EQ(probe::at(img, 55, 55), kRed);
    EXPECT_EQ(probe::at(img, 75, 25), kRed);
    EXPECT_EQ(probe::at(img, 15, 15), kWhite);
    // Anchor 4 (top-right corner): the block lies left of and below (50, 50).
    g.PAINTERASECANVAS().PAINTSAVEDAREA(50, 50, 10, 10, 4);
    EXPECT_EQ(probe::at(img, 45, 45), kRed);
    EXPECT_EQ(probe::at(img, 55, 55), kWhite);

    // A second saved area replaces the first.
    g.PAINTERASECANVAS().SETSAVEAREA(80, 80, 10, 10).PAINTSAVEDAREA(50, 50, 10, 10);
    EXPECT_EQ(probe::count(img, kRed), 0);

    FakeDevice memory(DEVICE_MEMORY, QSize(20, 20));
    GRAPHICS m(&memory);
    m.SETSAVEAREA(0, 0, 5, 5);
    EXPECT_EQ(m.state().PSAVEMEMDC_, nullptr); // no refresh image to save from
}

// An erased area, a stretched picture and a saved area painted back are
// placed alike: the world point moved by the anchor for the device size,
// halves away from zero. 7 x 5 pixels at (30, 30): the centre anchor moves
// by 3.5 and 2.5, to (26.5, 27.5), made (27, 28). The saved area is copied
// with a block transfer to that point, whose block covers the rows above
// it (y + 1 .. y + H).
TEST_F(Shapes, AnchoredAreasAndPicturesArePlacedAlike)
{
    struct Row {
        int anchor;
        QPoint corner; // the lower-left pixel, worked by hand
    };
    const Row rows[] = {{0, {30, 30}}, {10, {27, 28}}, {4, {23, 25}}};
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::green);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.anchor);
        Memory erased(QSize(60, 60));
        erased.g.SETBACKGROUNDCOLOR(12).PAINTERASEAREA(30, 30, 7, 5, r.anchor);
        EXPECT_EQ(probe::changedBox(erased.img(), kWhite).topLeft(), r.corner);

        Memory stretched(QSize(60, 60));
        stretched.g.PAINTBMPSTRETCHED(30, 30, 7, 5, picture, r.anchor);
        EXPECT_EQ(probe::changedBox(stretched.img(), kWhite), QRect(r.corner, QSize(7, 5)));

        FakeDevice window(DEVICE_WINDOW, QSize(60, 60));
        GRAPHICS g(&window);
        g.SETLINECOLOR(12).SETFILLCOLOR(12).PAINTRECTANGLE(0, 0, 20, 20, 1);
        g.SETSAVEAREA(0, 0, 7, 5).PAINTERASECANVAS().PAINTSAVEDAREA(30, 30, 7, 5, r.anchor);
        EXPECT_EQ(probe::changedBox(*g.refreshImage(), kWhite),
                  QRect(r.corner + QPoint(0, 1), QSize(7, 5)));
    }
}

TEST_F(Shapes, ControlHaloStar)
{
    FakeDevice dev(DEVICE_WINDOW, QSize(300, 200));
    GRAPHICS g(&dev);
    g.SETWORLDORIGIN(7, 3).SETWORLDSYSTEM(2.0, 3.0);
    g.SETFILLCOLOR(12).PAINTCONTROL(100, 50, 40, 20, 3, 1);
    const QImage& img = *g.refreshImage();
    // Centre (120, 60); outer radius 40 cos 30 = 34.64: top vertex at (120, 94.64).
    EXPECT_NE(probe::at(img, 120, 92), kWhite);
    EXPECT_EQ(probe::at(img, 120, 97), kWhite);
    EXPECT_EQ(probe::at(img, 120, 60), kRed);
    EXPECT_EQ(g.state().NORIGINX_, 7);
    EXPECT_DOUBLE_EQ(g.state().FFACTORY_, 3.0);
    EXPECT_EQ(g.deviceX(0), 7);
}

TEST_F(Shapes, ControlHaloOnlyOnWindowsAndKnownForms)
{
    FakeDevice printer(DEVICE_PRINTER, QSize(300, 200));
    GRAPHICS p(&printer);
    p.SETWORLDORIGIN(5, 5).PAINTCONTROL(100, 50, 40, 20, 3, 1);
    EXPECT_EQ(probe::count(printer.image(), kWhite), 300 * 200);
    EXPECT_DOUBLE_EQ(p.GETPHYSCOORDX(0), 5.0);

    FakeDevice dev(DEVICE_WINDOW, QSize(300, 200));
    GRAPHICS g(&dev);
    g.PAINTCONTROL(100, 50, 40, 20, 5, 1);
    EXPECT_EQ(probe::count(*g.refreshImage(), kWhite), 300 * 200);
}

} // namespace
