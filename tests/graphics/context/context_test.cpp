// The drawing context: construction, device parameters, refresh image,
// world system, attributes, fonts and anchors. Expected numbers are worked
// by hand from the formulas (noted per case).
#include "graphics/context/graphics.h"
#include "tests/graphics/probe.h"
#include "testing/fake_device.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using fw::RGB;

// Each test starts and ends with the fixed 411-row colour table, since some tests append rows or
// empty it.
class Context : public ::testing::Test {
protected:
    void SetUp() override { SETCOLORARRAY(); }
    void TearDown() override { SETCOLORARRAY(); }
};

// Three forms: the whole device, a size at (0, 0), and an origin plus a size. Only the first marks
// the whole device.
TEST_F(Context, ConstructorFormsChooseTheArea)
{
    FakeDevice dev(DEVICE_WINDOW, QSize(800, 600));
    GRAPHICS whole(&dev);
    EXPECT_TRUE(whole.state().LWHOLEDEVICE_);
    EXPECT_EQ(whole.state().ODIM_, QSize(800, 600));
    EXPECT_EQ(whole.state().OORIGIN_, QPoint(0, 0));
    EXPECT_EQ(whole.GETDEVICEWIDTH(), 800);
    EXPECT_EQ(whole.GETDEVICEHEIGHT(), 600);

    GRAPHICS sized(&dev, 300, 200);
    EXPECT_FALSE(sized.state().LWHOLEDEVICE_);
    EXPECT_EQ(sized.state().ODIM_, QSize(300, 200));
    EXPECT_EQ(sized.state().OORIGIN_, QPoint(0, 0));

    GRAPHICS placed(&dev, 10, 20, 300, 200);
    placed.SETWORLDORIGIN(5, 6);
    EXPECT_EQ(placed.state().OORIGIN_, QPoint(10, 20));
    // The offsets add the area origin and the world origin: 10 + 5 and 20 + 6.
    EXPECT_EQ(placed.state().NOFFSETX_, 15);
    EXPECT_EQ(placed.state().NOFFSETY_, 26);

    GRAPHICS negative(&dev, -5, -7);
    // Negative sizes are stored as an empty 0 x 0 area.
    EXPECT_EQ(negative.state().ODIM_, QSize(0, 0));
}

TEST_F(Context, InitialStateAndSharedTable)
{
    // Emptied first, to show that building a context fills the table only when it is empty.
    COLORARRAY().clear();
    FakeDevice dev(DEVICE_MEMORY, QSize(100, 100));
    GRAPHICS g(&dev);
    EXPECT_EQ(COLORARRAY().size(), 411u); // filled by the first context
    appendColourRow(1, 2, 3);
    GRAPHICS second(&dev);
    EXPECT_EQ(COLORARRAY().size(), 412u); // a later context leaves it alone

    EXPECT_EQ(g.state().NBACKGRCOLOR_, RGB(255, 255, 255));
    EXPECT_EQ(g.state().NLINECOLOR_, RGB(0, 0, 0));
    EXPECT_EQ(g.state().NTEXTCOLOR_, RGB(0, 0, 0));
    EXPECT_EQ(g.state().NFILLCOLOR_, RGB(255, 255, 255));
    EXPECT_EQ(g.state().NFILLHATCHCOL_, RGB(0, 0, 0));
    EXPECT_EQ(g.state().NGRADIENTCOLOR_, RGB(0, 0, 0));
    EXPECT_EQ(g.state().NSHADOWCOLOR_, RGB(128, 128, 128));
    EXPECT_EQ(g.state().NFILLPATTERN_, FILL_SOLID);
    // The same code that SETLINECAP(0) and an absent argument store in LineCapCodes.
    EXPECT_EQ(g.state().NLINECAP_, 0x11200);
    EXPECT_EQ(g.state().NRASTERMODE_, 13);
    EXPECT_DOUBLE_EQ(g.state().FMARKERSIZE_, 5.67);
    for (std::uint32_t cell : g.state().AFILLPATTERN_)
        EXPECT_EQ(cell, 0x00FFFFFFu);
    ASSERT_TRUE(g.state().PFONT_.has_value());
    EXPECT_EQ(g.state().PFONT_->pitchAndFamily, 32);
    EXPECT_TRUE(g.state().PFONT_->faceName.empty());
    EXPECT_EQ(g.state().NPIXPROINCHX_, 96u);
    // A memory device gets no refresh image. DeviceValuesAndTypes shows that an unknown type gets
    // none either.
    EXPECT_EQ(g.state().PREFRESHMEMDC_, nullptr); // not a window
}

TEST_F(Context, ToolBarSpaceOnlyForOrdinaryWindows)
{
    struct Case {
        int type;
        bool shellOrScroll;
        int top;
    };
    // The tool-bar height is taken off the top only for an ordinary window. Shell or scroll
    // windows and printers keep all 328 rows.
    const Case cases[] = {
        {DEVICE_WINDOW, false, 28}, {DEVICE_WINDOW, true, 0}, {DEVICE_PRINTER, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        FakeDevice dev(c.type, QSize(400, 328));
        dev.setToolBarHeight(28);
        dev.setShellOrScroll(c.shellOrScroll);
        GRAPHICS g(&dev);
        EXPECT_EQ(g.state().NTOPSPACE_, c.top);
        EXPECT_EQ(g.GETDEVICEHEIGHT(), 328 - c.top);
        EXPECT_EQ(g.GETDEVICEWIDTH(), 400);
    }
}

TEST_F(Context, RefreshImageCoversCanvasAndToolBar)
{
    FakeDevice dev(DEVICE_WINDOW, QSize(400, 328));
    dev.setToolBarHeight(28);
    GRAPHICS g(&dev);
    // The image covers all 328 canvas rows, not just the 300 below the tool bar.
    ASSERT_NE(g.refreshImage(), nullptr);
    EXPECT_EQ(g.refreshImage()->size(), QSize(400, 328));
    // Logical (0, 28) lies in row 299, (0, 327) in row 0.
    EXPECT_EQ(g.state().PREFRESHMEMDC_->toDevice(0, 28), QPoint(0, 299));
    EXPECT_EQ(g.state().PREFRESHMEMDC_->toDevice(0, 327), QPoint(0, 0));
    // Wholly the background colour, the tool-bar rows included.
    EXPECT_EQ(probe::count(*g.refreshImage(), RGB(255, 255, 255)), 400 * 328);
}

TEST_F(Context, RefreshImageRemadeOnlyOnResize)
{
    FakeDevice dev(DEVICE_WINDOW, QSize(200, 100));
    GRAPHICS g(&dev);
    // Kept so the next checks can tell whether the same image object survives.
    const fw::DC* first = g.state().PREFRESHMEMDC_.get();
    g.SETBACKGROUNDCOLOR(12);
    // Without a resize the same image is kept, and the new background colour is not painted into
    // it.
    g.INTERNSETDEVPAR();
    EXPECT_EQ(g.state().PREFRESHMEMDC_.get(), first);
    EXPECT_EQ(probe::count(*g.refreshImage(), RGB(255, 0, 0)), 0); // content kept

    // One pixel wider is enough to make a new image, filled with the current background, red.
    dev.setCanvasSize(QSize(201, 100));
    g.INTERNSETDEVPAR();
    EXPECT_NE(g.state().PREFRESHMEMDC_.get(), nullptr);
    EXPECT_EQ(g.refreshImage()->size(), QSize(201, 100));
    EXPECT_EQ(probe::count(*g.refreshImage(), RGB(255, 0, 0)), 201 * 100); // new: all background
    EXPECT_EQ(g.state().NREFRESHWIDTH_, 201);
    EXPECT_EQ(dev.background(), RGB(255, 0, 0)); // re-applied to the owner

    // Releases the image, the font and the device pointer. Calling it again must be harmless.
    g.DESTROY();
    EXPECT_EQ(g.state().PREFRESHMEMDC_, nullptr);
    EXPECT_FALSE(g.state().PFONT_.has_value());
    EXPECT_EQ(g.state().ODEVICE_, nullptr);
    g.DESTROY(); // nothing left to release
}

TEST_F(Context, RefreshCopyHonoursScrollOffsetsAndEmptyAreas)
{
    FakeDevice dev(DEVICE_WINDOW, QSize(200, 100));
    GRAPHICS g(&dev);
    dev.clearDirty();
    // Areas are {x, y, width, height}. A zero width copies nothing and marks nothing dirty.
    g.INTERNREFRESH({10, 20, 0, 30});
    EXPECT_TRUE(dev.dirty().isEmpty());
    g.INTERNREFRESH({10, 20, 30, 40});
    // Rows 20 .. 59 (y-up) of a 100-row canvas: device rows 40 .. 79.
    EXPECT_EQ(dev.dirty(), QRect(10, 40, 30, 40));
}

// A window whose own DC is an image, so that copies to it can be seen.
class ImageWindow : public FakeDevice {
public:
    // A window that draws into its own screen image, so copies from the refresh image become
    // visible.
    explicit ImageWindow(QSize size) : FakeDevice(DEVICE_WINDOW, size), screen(size) {}
    fw::DC screen;

protected:
    fw::DC* drawDC() override { return &screen; }
};

TEST_F(Context, RefreshCopyReadsAtTheScrollOffsets)
{
    ImageWindow w(QSize(200, 100));
    GRAPHICS g(&w);
    g.state().PREFRESHMEMDC_->setPixelV(60, 40, RGB(255, 0, 0)); // source (10 + 50, 20 + 20)
    g.setScrollOffset(50, 20);
    // Only the one red pixel differs from white, so the 5 x 5 copy read exactly at the scroll
    // offsets and wrote to (10, 20).
    g.INTERNREFRESH({10, 20, 5, 5});
    EXPECT_EQ(probe::at(*w.screen.image(), 10, 20), RGB(255, 0, 0));
    EXPECT_EQ(probe::count(*w.screen.image(), RGB(255, 0, 0)), 1);
    EXPECT_EQ(probe::changedBox(*w.screen.image(), RGB(255, 255, 255)), QRect(10, 20, 1, 1));
}

TEST_F(Context, WorldSystem)
{
    FakeDevice dev(DEVICE_MEMORY, QSize(800, 600));
    GRAPHICS g(&dev);
    EXPECT_DOUBLE_EQ(g.GETPHYSCOORDX(12.5), 12.5);
    EXPECT_DOUBLE_EQ(g.GETWORLDCOORDY(40), 40.0);
    EXPECT_DOUBLE_EQ(g.GETWORLDPOINTX(72), 96.0); // 72 points = 1 inch = 96 px

    GRAPHICS placed(&dev, 20, 30, 300, 200);
    placed.SETWORLDORIGIN(100, 50);
    // Device offsets are the area origin plus the world origin: 20 + 100 and 30 + 50.
    EXPECT_EQ(placed.state().NOFFSETX_, 120);
    EXPECT_EQ(placed.state().NOFFSETY_, 80);
    EXPECT_EQ(placed.deviceX(0), 120);
    EXPECT_EQ(placed.deviceY(0), 80);
    // Physical coordinates are relative to the area, so world 0 gives 100, not 120.
    EXPECT_DOUBLE_EQ(placed.GETPHYSCOORDX(0), 100.0);

    // Factor 2 turns 3 world units into 6 px. The negative y factor flips the direction.
    g.SETWORLDORIGIN(50, 50).SETWORLDSYSTEM(2.0, -2.0);
    EXPECT_EQ(g.deviceX(3) - g.deviceX(0), 6);
    EXPECT_EQ(g.deviceY(3) - g.deviceY(0), -6);

    // The factors are 800 / 1000 and 600 / 1000. With true the origin goes to the canvas centre,
    // and without it to (1, 1).
    g.SETWORLDSYSNORM(true);
    EXPECT_DOUBLE_EQ(g.state().FFACTORX_, 0.8);
    EXPECT_DOUBLE_EQ(g.state().FFACTORY_, 0.6);
    EXPECT_EQ(g.state().NORIGINX_, 400);
    EXPECT_EQ(g.state().NORIGINY_, 300);
    g.SETWORLDSYSNORM();
    EXPECT_DOUBLE_EQ(g.state().FFACTORX_, 0.8);
    EXPECT_EQ(g.state().NORIGINX_, 1);
    EXPECT_EQ(g.state().NORIGINY_, 1);

    // With zero factors, conversions to world values give 0.
    g.SETWORLDSYSTEM(0.0, 0.0);
    EXPECT_EQ(g.GETWORLDCOORDX(10), 0.0);
    EXPECT_EQ(g.GETWORLDPOINTY(10), 0.0);
}

TEST_F(Context, ColourSetters)
{
    FakeDevice dev(DEVICE_MEMORY, QSize(10, 10));
    GRAPHICS g(&dev);
    // 0 and 500 lie outside the table and give black. 7.0 reads row 7, (192, 192, 192).
    g.SETFILLCOLOR(0);
    EXPECT_EQ(g.state().NFILLCOLOR_, 0u);
    g.SETFILLCOLOR(7.0);
    EXPECT_EQ(g.state().NFILLCOLOR_, 0x00C0C0C0u);
    g.SETFILLCOLOR(500);
    EXPECT_EQ(g.state().NFILLCOLOR_, 0u);
    g.SETLINECOLOR(QColor(1, 2, 3));
    EXPECT_EQ(g.state().NLINECOLOR_, RGB(1, 2, 3));

    // SETCOLORCODE appends a row and returns its number, which the number setters then accept.
    EXPECT_EQ(g.SETCOLORCODE(10, 20, 30), 412u);
    g.SETLINECOLOR(412);
    EXPECT_EQ(g.state().NLINECOLOR_, 0x001E140Au);

    // Every call pushes the background to the device. A call with no colour keeps red but still
    // counts.
    const int sets = dev.backgroundSets();
    g.SETBACKGROUNDCOLOR(12).SETBACKGROUNDCOLOR();
    EXPECT_EQ(g.state().NBACKGRCOLOR_, RGB(255, 0, 0));
    EXPECT_EQ(dev.backgroundSets(), sets + 2);
    EXPECT_EQ(dev.background(), RGB(255, 0, 0));
}

TEST_F(Context, BlackAndWhiteMode)
{
    FakeDevice dev(DEVICE_MEMORY, QSize(10, 10));
    GRAPHICS g(&dev);
    // A colour set before the switch keeps its value through it.
    g.SETGRADIENTCOLOR(2);
    g.SETBLACKANDWHITE();
    EXPECT_TRUE(g.state().LBLACKWHITE_);
    EXPECT_EQ(g.state().NBACKGRCOLOR_, RGB(255, 255, 255));
    EXPECT_EQ(g.state().NSHADOWCOLOR_, RGB(192, 192, 192));
    EXPECT_EQ(g.state().NFILLCOLOR_, RGB(192, 192, 192));
    EXPECT_EQ(g.state().NGRADIENTCOLOR_, CHANGENUM2RGB(2)); // untouched by the switch
    // In black-and-white mode, line, text and hatch colours go black, and the raster mode stays at
    // 13 whatever is asked.
    g.SETLINECOLOR(12).SETSTRINGCOLOR(12).SETFILLHATCHCOLOR(12).SETRASTERMODE(7);
    EXPECT_EQ(g.state().NLINECOLOR_, 0u);
    EXPECT_EQ(g.state().NTEXTCOLOR_, 0u);
    EXPECT_EQ(g.state().NFILLHATCHCOL_, 0u);
    EXPECT_EQ(g.state().NRASTERMODE_, 13);
    // Gradient, fill and background colours go grey instead. Red gives grey 141, which is 0x8D.
    g.SETGRADIENTCOLOR(12).SETFILLCOLOR(12).SETBACKGROUNDCOLOR(12);
    EXPECT_EQ(g.state().NGRADIENTCOLOR_, 0x008D8D8Du); // grey 141
    EXPECT_EQ(g.state().NFILLCOLOR_, 0x008D8D8Du);
    EXPECT_EQ(g.state().NBACKGRCOLOR_, 0x008D8D8Du);
    // The shadow colour is fixed at grey 192 in this mode. The direction is still stored.
    g.SETSTRINGSHADOW(3.0, 12, 2);
    EXPECT_EQ(g.state().NSHADOWCOLOR_, RGB(192, 192, 192));
    EXPECT_EQ(g.state().NSHADOWDIRECTION_, 2);
    // Leaving the mode does not restore earlier colours. Only later setters are in colour again.
    g.SETBLACKANDWHITE(false);
    EXPECT_FALSE(g.state().LBLACKWHITE_);
    EXPECT_EQ(g.state().NGRADIENTCOLOR_, 0x008D8D8Du);
    g.SETLINECOLOR(12);
    EXPECT_EQ(g.state().NLINECOLOR_, RGB(255, 0, 0));
}

TEST_F(Context, FillPatternStaysInItsCells)
{
    FakeDevice dev(DEVICE_MEMORY, QSize(10, 10));
    GRAPHICS g(&dev);
    // Cells hold the BGR form, so red (colour 12) is 0x00FF0000. A single row fills the last eight
    // cells, 56 .. 63.
    g.SETFILLPATTERN({{12, 12, 12, 12, 12, 12, 12, 12}});
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(g.state().AFILLPATTERN_[k], k >= 56 ? 0x00FF0000u : 0x00FFFFFFu) << k;
    // Ten rows of ten entries: only the 64 cells change.
    const std::vector<ColourArg> row(10, ColourArg(9));
    // Colour 9 in BGR form is 0x000000FF. Rows and entries beyond 8 x 8 are dropped.
    g.SETFILLPATTERN(std::vector<std::vector<ColourArg>>(10, row));
    for (std::uint32_t cell : g.state().AFILLPATTERN_)
        EXPECT_EQ(cell, 0x000000FFu);
}

TEST_F(Context, LineCapCodes)
{
    FakeDevice dev(DEVICE_MEMORY, QSize(10, 10));
    GRAPHICS g(&dev);
    const std::pair<std::optional<int>, int> cases[] = {
        {1, 0x10000}, {2, 0x11100}, {0, 0x11200}, {std::nullopt, 0x11200}, {7, 0x11200}};
    for (const auto& [arg, stored] : cases) {
        g.SETLINECAP(arg);
        EXPECT_EQ(g.state().NLINECAP_, stored);
    }
}

TEST_F(Context, FontNumbers)
{
    struct Case {
        QSize canvas;
        FontFaceArg face;
        double w, h;
        int design, mode;
        double angle;
        int quality;
        int pixW, pixH, escapement, weight;
        bool italic, underline, strike;
        int lfQuality;
    };
    const Case cases[] = {
        // mode 0: W/640 and H/480
        {{1280, 960}, 32, 10, 10, 0, 0, 0, 0, 20, 20, 0, 400, false, false, false, 2},
        {{640, 480}, 32, 10, 10, 0, 0, 0, 0, 10, 10, 0, 400, false, false, false, 2},
        {{1280, 960}, "Arial", 30, 90, 2, 0, 0, 0, 60, 180, 0, 700, false, false, false, 2},
        // mode 2: pixels; mode 5: points at 96 dpi (12 pt = 16 px)
        {{640, 480}, 0, 8, 14, 1111, 2, 0, 3, 8, 14, 0, 300, true, true, true, 3},
        {{640, 480}, 32, 0, 12, 0, 5, 0, 0, 0, 16, 0, 400, false, false, false, 2},
        // design codes taken off largest first
        {{640, 480}, 32, 10, 10, 12, 2, 0, 4, 10, 10, 0, 700, true, false, false, 4},
        {{640, 480}, 32, 10, 10, 1100, 2, 0, 1, 10, 10, 0, 400, false, true, true, 1},
        {{640, 480}, 32, 10, 10, 2000, 2, 0, 0, 10, 10, 0, 400, true, true, true, 2},
        // angles: 90 as given; 45 on a square canvas; 45 on a 2:1 canvas
        // becomes 26.57 (atan(1/2)); -30 is taken as 30
        {{640, 640}, 32, 10, 10, 0, 2, 90, 0, 10, 10, 900, 400, false, false, false, 2},
        {{640, 640}, 32, 10, 10, 0, 2, 45, 0, 10, 10, 450, 400, false, false, false, 2},
        {{1280, 640}, 32, 10, 10, 0, 2, 45, 0, 10, 10, 266, 400, false, false, false, 2},
        {{640, 480}, 32, 10, 10, 0, 2, -30, 0, 10, 10, 300, 400, false, false, false, 2},
        // unknown size mode: size 0
        {{640, 480}, 32, 10, 10, 0, 9, 0, 0, 0, 0, 0, 400, false, false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design);
        SCOPED_TRACE(c.angle);
        FakeDevice dev(DEVICE_MEMORY, c.canvas);
        GRAPHICS g(&dev);
        // Mode 0 scales by the canvas: 10 * 1280 / 640 = 20 px wide and 10 * 960 / 480 = 20 px
        // high.
        g.SETSTRINGFONT(c.face, c.w, c.h, c.design, c.mode, c.angle, c.quality);
        ASSERT_TRUE(g.state().PFONT_.has_value());
        const fw::LogFont& lf = *g.state().PFONT_;
        EXPECT_EQ(g.state().NFONTPIXHEIGHT_, c.pixH);
        // The stored height is the pixel height negated.
        EXPECT_EQ(lf.height, -c.pixH);
        EXPECT_EQ(lf.width, c.pixW);
        EXPECT_EQ(lf.escapement, c.escapement);
        EXPECT_EQ(lf.weight, c.weight);
        EXPECT_EQ(lf.italic, c.italic);
        EXPECT_EQ(lf.underline, c.underline);
        EXPECT_EQ(lf.strikeOut, c.strike);
        EXPECT_EQ(lf.quality, c.lfQuality);
        // A named face is copied into the font and sets the pitch-and-family byte to 0.
        if (c.face.isName()) {
            EXPECT_EQ(lf.faceName, c.face.name());
            EXPECT_EQ(lf.pitchAndFamily, 0);
        }
    }
}

TEST_F(Context, FontSlotsKeepWhatIsNotGiven)
{
    FakeDevice dev(DEVICE_MEMORY, QSize(640, 480));
    GRAPHICS g(&dev);
    // Slots left empty keep their last value. Face, width, design (weight 700) and pixel mode 2
    // stay, so the new height of 14 becomes 14 px.
    g.SETSTRINGFONT("Arial", 5.0, 6.0, 2, 2);
    g.SETSTRINGFONT({}, {}, 14.0);
    EXPECT_EQ(g.state().UFONTFACE_.name(), "Arial");
    EXPECT_DOUBLE_EQ(g.state().FFONTWIDTH_, 5.0);
    EXPECT_DOUBLE_EQ(g.state().FFONTHEIGHT_, 14.0);
    EXPECT_EQ(g.state().NFONTPIXHEIGHT_, 14);
    EXPECT_EQ(g.state().PFONT_->weight, 700);
}

TEST_F(Context, AnchorPoints)
{
    FakeDevice dev(DEVICE_MEMORY, QSize(100, 100));
    GRAPHICS g(&dev);
    struct Case {
        int code;
        double x, y;
    };
    // (10, 10) in a 5 x 4 box
    const Case cases[] = {{0, 10, 10}, {1, 10, 8},  {2, 10, 6},   {3, 7.5, 6},
                          {4, 5, 6},   {5, 5, 8},   {6, 5, 10},   {7, 7.5, 10},
                          {8, 10, 10}, {9, 10, 10}, {10, 7.5, 8}, {11, 10, 10}};
    // Codes 9 and 11 leave the point where it is, like code 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        double x = 10, y = 10;
        g.GETORIGINPOINT(x, y, 5, 4, c.code);
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
    }
    // Turned by the text angle: at 90 degrees (clockwise) the centre offset
    // (5, 2) of a 10 x 4 box becomes (2, -5).
    g.SETSTRINGFONT({}, {}, {}, {}, {}, 90.0);
    double x = 50, y = 50;
    g.GETORIGINPOINTANGLE(x, y, 10, 4, 10);
    EXPECT_DOUBLE_EQ(x, 48);
    EXPECT_DOUBLE_EQ(y, 55);
    g.SETSTRINGFONT({}, {}, {}, {}, {}, 0.0);
    x = 50, y = 50;
    g.GETORIGINPOINTANGLE(x, y, 10, 4, 10);
    EXPECT_DOUBLE_EQ(x, 45);
    EXPECT_DOUBLE_EQ(y, 48);
}

TEST_F(Context, ShadowOffset)
{
    FakeDevice dev(DEVICE_MEMORY, QSize(640, 480));
    GRAPHICS g(&dev);
    // The initial distance of 4 gives an offset of 2.
    EXPECT_DOUBLE_EQ(g.shadowOffset(), 2.0); // initial distance 4
    g.SETSTRINGFONT({}, 10.0, 30.0, 0, 2);
    g.SETSTRINGSHADOW(-10, 8, 7);
    EXPECT_DOUBLE_EQ(g.shadowOffset(), 1.5); // 10 % of 30 px, halved
    // 20 % of 30 px is 6, halved to 3.
    g.SETSTRINGSHADOW(-20, 8, 7);
    EXPECT_DOUBLE_EQ(g.shadowOffset(), 3.0);
}

TEST_F(Context, DeviceValuesAndTypes)
{
    // The printer's 300 dpi is taken for both axes.
    FakeDevice printer(DEVICE_PRINTER, QSize(100, 100), 300);
    GRAPHICS g(&printer);
    EXPECT_EQ(g.state().NPIXPROINCHX_, 300u);
    EXPECT_EQ(g.state().NPIXPROINCHY_, 300u);
    EXPECT_EQ(g.GETDEVICETYPE(), DEVICE_PRINTER);
    // An unknown device type gets no resolution and no refresh image.
    FakeDevice other(7, QSize(100, 100));
    GRAPHICS none(&other);
    EXPECT_EQ(none.state().NPIXPROINCHX_, 0u); // no drawing surface at all
    EXPECT_EQ(none.refreshImage(), nullptr);
}

} // namespace
