// Pixel operations, the light-spot canvas, gradient areas and text drawing
// of the drawing context, on off-screen devices. Expected values are worked
// by hand from the ramp and row rules (a 200-grey to black ramp at
// intensity 10 steps down by one per pixel of a 100-pixel canvas).
#include "tests/graphics/probe.h"
#include "platform/fw/fw_device.h"
#include "graphics/context/graphics.h"
#include "testing/fake_device.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using fw::COLORREF;
using fw::RGB;

// Pixel probes on logical coordinates (y counts upwards from the bottom row).
using probe::at;
using probe::changedBox;

// A memory canvas of 100 x 50 with a context on it.
struct Canvas {
    explicit Canvas(QSize size = {100, 50}, int type = DEVICE_MEMORY)
        : device(type, size), g(&device)
    {}
    const QImage& image() { return device.image(); }
    FakeDevice device;
    GRAPHICS g;
};

COLORREF grey(int v)
{
    return RGB(v, v, v);
}

} // namespace

// ---------------------------------------------------------------------------
// Spot canvas

TEST(WindowsSpotCanvas, RowsStartAtTheRampOffsetOfTheirCorner)
{
    // Background 200, gradient black, intensity 10: ramp step i is 200 - i.
    // The spot's row starts at strip pixel 0 (199). Rows j = 0 .. 50 have the
    // offsets 100 - whole(100 * sqrt(1 - ((50 - j) / 50)^2)): row j = 1 starts
    // at 80 (119), row j = 0 at 100 (99). Unflipped, row j lies on canvas row
    // j - 1 (j = 0 below the canvas); flipped, on row 49 - j (j = 50 below).
    struct Case {
        int style;
        int row;      // logical row probed
        int x;        // column probed
        int expected; // grey value
    };
    const Case cases[] = {
        {7, 49, 0, 199}, {7, 49, 99, 100}, {7, 0, 0, 119},
        {4, 49, 0, 100}, {4, 49, 99, 199}, {4, 0, 99, 119}, // mirrored
        {6, 0, 0, 199},  {6, 0, 99, 100},  {6, 49, 0, 99},  // flipped
        {5, 0, 99, 199}, {5, 0, 0, 100},   {5, 49, 99, 99}, // flipped and mirrored
        {9, 49, 0, 199}, {9, 0, 0, 119},                    // any other style acts as 7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " row " << c.row << " x " << c.x);
        Canvas canvas;
        canvas.g.SETBACKGROUNDCOLOR(QColor(200, 200, 200)).SETGRADIENTCOLOR(QColor(0, 0, 0));
        canvas.g.PAINTSPOTCANVAS(10.0, c.style);
        EXPECT_EQ(at(canvas.image(), c.x, c.row), grey(c.expected));
    }
}

TEST(WindowsSpotCanvas, TopRowIsTheRampAndEveryRowIsPainted)
{
    Canvas canvas;
    canvas.g.SETBACKGROUNDCOLOR(QColor(200, 200, 200)).SETGRADIENTCOLOR(QColor(0, 0, 0));
    canvas.g.PAINTSPOTCANVAS(10.0, 7);
    for (int x = 0; x < 100; ++x)
        ASSERT_EQ(at(canvas.image(), x, 49), grey(199 - x)) << x;
    // No row is left as the device's white.
    EXPECT_EQ(probe::count(canvas.image(), grey(255)), 0);
}

TEST(WindowsSpotCanvas, IntensityLimitsStylesAndChannels)
{
    auto paint = [](auto&& op) {
        Canvas canvas;
        canvas.g.SETBACKGROUNDCOLOR(QColor(200, 180, 40)).SETGRADIENTCOLOR(QColor(10, 20, 250));
        op(canvas.g);
        return canvas.image().copy();
    };
    // Below 0.1 (also negative): the background only.
    for (double low : {0.05, -3.0}) {
        const QImage image = paint([&](GRAPHICS& g) { g.PAINTSPOTCANVAS(low, 7); });
        EXPECT_EQ(probe::count(image, RGB(200, 180, 40)), 100 * 50) << low;
    }
    // Above 20 acts as 20; styles 0 to 3 are the straight gradients.
    EXPECT_EQ(paint([](GRAPHICS& g) { g.PAINTSPOTCANVAS(25.0, 7); }),
              paint([](GRAPHICS& g) { g.PAINTSPOTCANVAS(20.0, 7); }));
    EXPECT_EQ(paint([](GRAPHICS& g) { g.PAINTSPOTCANVAS(12.0, 2); }),
              paint([](GRAPHICS& g) { g.PAINTGRADIENTCANVAS(12.0, 2); }));
    // A channel equal in both colours never changes.
    Canvas canvas;
    canvas.g.SETBACKGROUNDCOLOR(QColor(255, 0, 0)).SETGRADIENTCOLOR(QColor(255, 0, 255));
    canvas.g.PAINTSPOTCANVAS(15.0, 5);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            const COLORREF c = at(canvas.image(), x, y);
            ASSERT_EQ(fw::GetRValue(c), 255);
            ASSERT_EQ(fw::GetGValue(c), 0);
        }
}

TEST(WindowsSpotCanvas, BlackAndWhiteStartsFromWhiteAndKeepsTheBackground)
{
    Canvas canvas;
    canvas.g.SETBACKGROUNDCOLOR(QColor(200, 200, 200)).SETGRADIENTCOLOR(QColor(0, 0, 0));
    canvas.g.SETBLACKANDWHITE(true);
    const COLORREF background = canvas.g.state().NBACKGRCOLOR_;
    canvas.g.PAINTSPOTCANVAS(20.0, 7);
    // The spot is white-ish; the background colour is put back.
    const COLORREF spot = at(canvas.image(), 0, 49);
    EXPECT_GE(fw::GetRValue(spot), 250);
    EXPECT_EQ(canvas.g.state().NBACKGRCOLOR_, background);
}

// ---------------------------------------------------------------------------
// Gradient area

TEST(WindowsGradientArea, NeighbouringAreasJoinLikeOneArea)
{
    for (int direction : {0, 1, 2, 3}) {
        SCOPED_TRACE(direction);
        auto paint = [&](auto&& op) {
            Canvas canvas;
            canvas.g.SETBACKGROUNDCOLOR(QColor(220, 100, 30)).SETGRADIENTCOLOR(QColor(20, 200, 90));
            op(canvas.g);
            return canvas.image().copy();
        };
        const QImage split = paint([&](GRAPHICS& g) {
            g.PAINTGRADIENTAREA(0, 0, 50, 50, 8.0, 0, direction);
            g.PAINTGRADIENTAREA(50, 0, 50, 50, 8.0, 0, direction);
        });
        const QImage whole =
            paint([&](GRAPHICS& g) { g.PAINTGRADIENTAREA(0, 0, 100, 50, 8.0, 0, direction); });
        const QImage canvas = paint([&](GRAPHICS& g) { g.PAINTGRADIENTCANVAS(8.0, direction); });
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x) {
                ASSERT_EQ(split.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
                ASSERT_EQ(whole.pixel(x, y), canvas.pixel(x, y)) << x << "," << y;
            }
    }
}

TEST(WindowsGradientArea, PaintsOneLineBeyondItsStartEdge)
{
    // A 20 x 10 area at (30, 20) on a black canvas: the painted box by
    // direction, in logical pixels.
    struct Case {
        int direction;
        QRect painted;
    };
    const Case cases[] = {
        {1, QRect(30, 19, 20, 11)}, // one row below
        {0, QRect(30, 20, 20, 11)}, // one row above
        {3, QRect(29, 20, 21, 10)}, // one column left
        {2, QRect(30, 20, 21, 10)}, // one column right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        Canvas canvas;
        canvas.g.SETBACKGROUNDCOLOR(QColor(0, 0, 0)).PAINTERASECANVAS();
        canvas.g.SETBACKGROUNDCOLOR(QColor(200, 200, 200)).SETGRADIENTCOLOR(QColor(255, 255, 255));
        canvas.g.PAINTGRADIENTAREA(30, 20, 20, 10, 10.0, 0, c.direction);
        EXPECT_EQ(changedBox(canvas.image(), RGB(0, 0, 0)), c.painted);
    }
}

TEST(WindowsGradientArea, LowIntensityErasesAndAnchorCentres)
{
    Canvas canvas;
    canvas.g.SETBACKGROUNDCOLOR(QColor(0, 0, 0)).PAINTERASECANVAS();
    canvas.g.SETBACKGROUNDCOLOR(QColor(255, 255, 255));
    canvas.g.PAINTGRADIENTAREA(10, 10, 5, 5, 0.0, 0, 1);
    // The erase leaves out the far row and column.
    EXPECT_EQ(changedBox(canvas.image(), RGB(0, 0, 0)), QRect(10, 10, 4, 4));

    Canvas centred;
    centred.g.SETBACKGROUNDCOLOR(QColor(0, 0, 0)).PAINTERASECANVAS();
    centred.g.SETBACKGROUNDCOLOR(QColor(200, 0, 0)).SETGRADIENTCOLOR(QColor(250, 0, 0));
    centred.g.PAINTGRADIENTAREA(50, 25, 20, 10, 10.0, 10, 3); // anchor 10: the centre
    EXPECT_EQ(changedBox(centred.image(), RGB(0, 0, 0)), QRect(39, 20, 21, 10));
}

// ---------------------------------------------------------------------------
// Pixels, erase, frame, flood fill

TEST(WindowsPixels, PointCrossAndEraseArea)
{
    Canvas canvas;
    canvas.g.SETLINECOLOR(QColor(1, 2, 3));
    canvas.g.PAINTPOINT(10, 10);
    EXPECT_EQ(at(canvas.image(), 10, 10), RGB(1, 2, 3));
    EXPECT_EQ(probe::count(canvas.image(), RGB(1, 2, 3)), 1);

    Canvas cross;
    cross.g.SETLINECOLOR(QColor(0, 0, 0));
    cross.g.PAINTCROSS(20, 20);
    EXPECT_EQ(probe::count(cross.image(), RGB(0, 0, 0)), 5);
    for (QPoint p :
         {QPoint(20, 20), QPoint(19, 20), QPoint(21, 20), QPoint(20, 19), QPoint(20, 21)})
        EXPECT_EQ(at(cross.image(), p.x(), p.y()), RGB(0, 0, 0));

    // Erase (10, 10, 5, 5): the 4 x 4 block from the near corner.
    Canvas erase;
    erase.g.SETBACKGROUNDCOLOR(QColor(0, 0, 0)).PAINTERASECANVAS();
    erase.g.SETBACKGROUNDCOLOR(QColor(255, 255, 255));
    erase.g.PAINTERASEAREA(10, 10, 5, 5);
    EXPECT_EQ(probe::count(erase.image(), RGB(255, 255, 255)), 16);
    EXPECT_EQ(changedBox(erase.image(), RGB(0, 0, 0)), QRect(10, 10, 4, 4));
}

TEST(WindowsPixels, FrameCanvasColoursTheOutermostPixels)
{
    Canvas canvas;
    canvas.g.SETLINECOLOR(QColor(255, 0, 0));
    canvas.g.PAINTFRAMECANVAS();
    const QImage& image = canvas.image();
    for (int x = 0; x < 100; ++x) {
        EXPECT_EQ(at(image, x, 0), RGB(255, 0, 0));
        EXPECT_EQ(at(image, x, 49), RGB(255, 0, 0));
    }
    for (int y = 0; y < 50; ++y) {
        EXPECT_EQ(at(image, 0, y), RGB(255, 0, 0));
        EXPECT_EQ(at(image, 99, y), RGB(255, 0, 0));
    }
    EXPECT_EQ(probe::count(image, RGB(255, 0, 0)), 2 * 100 + 2 * 48);
}

TEST(WindowsPixels, FloodFillStopsAtTheOutline)
{
    for (int fill : {FILL_SOLID, FILL_NONE}) {
        SCOPED_TRACE(fill);
        Canvas canvas;
        canvas.g.SETLINECOLOR(QColor(0, 0, 0));
        canvas.g.PAINTRECTANGLE(20, 10, 40, 30, 0);
        canvas.g.SETFILLCOLOR(QColor(0, 255, 0)).SETFILLHATCH(fill);
        canvas.g.PAINTFLOODFILL(40, 25);
        const QImage& image = canvas.image();
        EXPECT_EQ(at(image, 40, 25), RGB(0, 255, 0));
        EXPECT_EQ(at(image, 21, 11), RGB(0, 255, 0));
        EXPECT_EQ(at(image, 20, 25), RGB(0, 0, 0));     // the outline stays
        EXPECT_EQ(at(image, 5, 5), RGB(255, 255, 255)); // outside stays
        EXPECT_EQ(at(image, 70, 45), RGB(255, 255, 255));
    }
}

TEST(WindowsPixels, FloodFillStaysWithinOnePixelOutlinesOfCurves)
{
    // Random ellipses, chords, pies and rounded rectangles in a one-pixel
    // outline on a 200 x 200 canvas, each filled from a point well inside
    // it: the fill keeps within the outline's box. (The outline's segments
    // meet without a gap a fill could run out through.)
    std::mt19937 random(85);
    const auto uniform = [&](int lo, int hi) { return lo + int(random() % unsigned(hi - lo + 1)); };
    for (int i = 0; i < 400; ++i) {
        const int kind = i % 4;
        const double rX = uniform(16, 60) + uniform(0, 1) / 2.0,
                     rY = uniform(16, 60) + uniform(0, 1) / 2.0;
        const double cx = uniform(int(rX) + 3, 196 - int(rX)),
                     cy = uniform(int(rY) + 3, 196 - int(rY));
        const double a1 = uniform(0, 359);
        // Wide enough that a point along the middle bearing lies some
        // pixels within the figure.
        const double sweep = kind == 1 ? uniform(120, 330) : uniform(60, 300);
        Canvas canvas({200, 200});
        canvas.g.SETLINECOLOR(QColor(0, 0, 0));
        double seedX = cx, seedY = cy;
        const double middle = (a1 + sweep / 2) * M_PI / 180.0;
        switch (kind) {
        case 0: canvas.g.PAINTELLIPSE(cx, cy, rX, rY, 0); break;
        case 1: {
            // Halfway between the chord's middle and the arc's.
            const double depth = (1 + std::cos(sweep / 2 * M_PI / 180.0)) / 2;
            seedX = cx + depth * rX * std::sin(middle);
            seedY = cy + depth * rY * std::cos(middle);
            canvas.g.PAINTELLIPSESEGMENT(cx, cy, rX, rY, a1, a1 + sweep, 0);
            break;
        }
        case 2:
            seedX = cx + rX / 2 * std::sin(middle);
            seedY = cy + rY / 2 * std::cos(middle);
            canvas.g.PAINTELLIPSESECTOR(cx, cy, rX, rY, a1, a1 + sweep, 0);
            break;
        default:
            canvas.g.PAINTRECTANGLEROUNDED(cx - rX, cy - rY, 2 * rX, 2 * rY, uniform(1, int(rX)),
                                           uniform(1, int(rY)), 0);
        }
        const QRect outline = changedBox(canvas.image(), RGB(255, 255, 255));
        const int sx = int(std::lround(seedX)), sy = int(std::lround(seedY));
        SCOPED_TRACE(testing::Message()
                     << "figure " << i << " of kind " << kind << " at " << cx << "," << cy
                     << " radii " << rX << "," << rY << " from " << a1 << " by " << sweep);
        ASSERT_EQ(at(canvas.image(), sx, sy), RGB(255, 255, 255));
        canvas.g.SETFILLCOLOR(QColor(0, 255, 0)).SETFILLHATCH(FILL_SOLID);
        canvas.g.PAINTFLOODFILL(sx, sy);
        EXPECT_EQ(at(canvas.image(), sx, sy), RGB(0, 255, 0));
        int outside = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                outside += !outline.contains(x, y) && at(canvas.image(), x, y) == RGB(0, 255, 0);
        EXPECT_EQ(outside, 0);
    }
}

TEST(WindowsPixels, FloodFillOnPrinterDoesNothing)
{
    Canvas printer({100, 50}, DEVICE_PRINTER);
    const QImage before = printer.image().copy();
    const int draws = printer.device.drawCalls();
    printer.g.SETFILLCOLOR(QColor(0, 255, 0)).PAINTFLOODFILL(10, 10);
    EXPECT_EQ(printer.device.drawCalls(), draws);
    EXPECT_EQ(printer.image(), before);
}

TEST(WindowsPixels, WindowReadsAndFillsItsRefreshImage)
{
    Canvas window({100, 50}, DEVICE_WINDOW);
    ASSERT_NE(window.g.refreshImage(), nullptr);
    window.g.SETLINECOLOR(QColor(1, 2, 3)).PAINTPOINT(10, 10);
    EXPECT_EQ(window.g.GETPOINTCOLOR(10, 10), 0x00030201u);

    window.device.clearDirty();
    window.g.SETFILLCOLOR(QColor(0, 0, 255)).PAINTFLOODFILL(50, 25);
    EXPECT_EQ(at(*window.g.refreshImage(), 50, 25), RGB(0, 0, 255));
    EXPECT_EQ(at(*window.g.refreshImage(), 10, 10), RGB(1, 2, 3)); // a hole of another colour
    // The window is asked to show the whole filled canvas.
    EXPECT_EQ(window.device.dirty(), QRect(0, 0, 100, 50));

    window.g.INTERNFREEREFRESHBMP();
    EXPECT_EQ(window.g.GETPOINTCOLOR(10, 10), fw::CLR_INVALID);
}

// ---------------------------------------------------------------------------
// Text

TEST(WindowsText, MeasuresInWorldUnits)
{
    Canvas canvas;
    // A font size in pixels, which the text angle leaves as it is.
    canvas.g.SETSTRINGFONT({}, {}, {}, {}, 2);
    const double w1 = canvas.g.GETSTRINGWIDTH("Lattice");
    const double h1 = canvas.g.GETSTRINGHEIGHT("Lattice");
    ASSERT_GT(w1, 0.0);
    ASSERT_GT(h1, 0.0);
    EXPECT_EQ(canvas.g.GETSTRINGWIDTH(""), 0.0);

    // Scale factors divide the device extent.
    canvas.g.SETWORLDSYSTEM(2.0, 4.0);
    EXPECT_DOUBLE_EQ(canvas.g.GETSTRINGWIDTH("Lattice"), w1 / 2.0);
    EXPECT_DOUBLE_EQ(canvas.g.GETSTRINGHEIGHT("Lattice"), h1 / 4.0);
    // Turned text: at 90 degrees the width counts in y units, the height in
    // x units; at 45 degrees with equal factors the plain quotient.
    canvas.g.SETSTRINGFONT({}, {}, {}, {}, {}, 90.0);
    EXPECT_NEAR(canvas.g.GETSTRINGWIDTH("Lattice"), w1 / 4.0, 1e-9);
    EXPECT_NEAR(canvas.g.GETSTRINGHEIGHT("Lattice"), h1 / 2.0, 1e-9);
    canvas.g.SETWORLDSYSTEM(2.0, 2.0);
    canvas.g.SETSTRINGFONT({}, {}, {}, {}, {}, 45.0);
    EXPECT_NEAR(canvas.g.GETSTRINGWIDTH("Lattice"), w1 / 2.0, 1e-9);
}

TEST(WindowsText, TextCellSitsOnThePointInBothPasses)
{
    Canvas window({200, 80}, DEVICE_WINDOW);
    window.g.SETSTRINGCOLOR(QColor(0, 0, 0));
    const double w = window.g.GETSTRINGWIDTH("Hx");
    const double h = window.g.GETSTRINGHEIGHT("Hx");
    window.device.clearDirty();
    window.g.PAINTSTRING(30, 20, "Hx");
    const QRect glyphs = changedBox(*window.g.refreshImage(), RGB(255, 255, 255));
    ASSERT_FALSE(glyphs.isEmpty());
    // Inside the cell whose lower-left corner is the point.
    EXPECT_GE(glyphs.left(), 30);
    EXPECT_LE(glyphs.right(), 30 + static_cast<int>(w));
    EXPECT_GE(glyphs.top(), 20);
    EXPECT_LE(glyphs.bottom(), 20 + static_cast<int>(h));
    // The window is asked to repaint what the text covered.
    EXPECT_FALSE(window.device.dirty().isEmpty());

    // Alignment 10 centres the cell on the point.
    Canvas centred({200, 80}, DEVICE_MEMORY);
    centred.g.SETSTRINGCOLOR(QColor(0, 0, 0));
    centred.g.PAINTSTRING(100, 40, "Hx", 10);
    const QRect c = changedBox(centred.image(), RGB(255, 255, 255));
    EXPECT_NEAR(c.center().x(), 100, w / 2);
    EXPECT_NEAR(c.center().y(), 40, h / 2);
    EXPECT_GE(c.left(), 100 - static_cast<int>(std::ceil(w / 2)) - 1);
}
