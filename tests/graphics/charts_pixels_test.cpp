// Charts drawn through the drawing context on a memory bitmap, probed pixel
// by pixel (y-up: probe::at(img, x, y)).
#include "graphics/context/graphics.h"
#include "testing/fake_device.h"
#include "tests/graphics/probe.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using fw::RGB;
// Colour number 12 in the chart data and parameters below is expected to paint exactly this red.
constexpr fw::COLORREF kWhite = RGB(255, 255, 255);
constexpr fw::COLORREF kRed = RGB(255, 0, 0);
using Nums = ChartValue::Numbers;

// Refills the shared colour table before each test, so colour numbers map to the table's fixed
// rows whatever earlier tests appended.
class ChartPixels : public ::testing::Test {
protected:
    void SetUp() override { SETCOLORARRAY(); }
};

// dev is declared before g, so it is built first and g is handed a device that already exists.
struct Memory {
    explicit Memory(QSize size = QSize(200, 200)) : dev(DEVICE_MEMORY, size), g(&dev) {}
    const QImage& img() const { return dev.image(); }
    FakeDevice dev;
    GRAPHICS g;
};

// Saves the picture when LSX_CHART_PNG_DIR is set, for a look by eye.
void keep(const QImage& img, const char* name)
{
    // Without the variable nothing is written, so the tests never depend on the file system.
    if (const char* dir = std::getenv("LSX_CHART_PNG_DIR"))
        img.save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// Pie centred at (100, 100) with radius 80. The probes sit 40 px from the centre on both axes,
// about 57 px away, so each lies inside the disc in a different quadrant.
TEST_F(ChartPixels, PieQuarterAndFullDisc)
{
    Memory q;
    // Values 1 and 3 make a total of 4, so the first slice, in colour 12, covers a quarter of the
    // disc.
    ChartDataArray quarter = {{1, "", 12}, {3, "", 15}};
    q.g.PAINTCHARTPIE(100, 100, 80, quarter);
    EXPECT_EQ(probe::at(q.img(), 140, 140), kRed); // upper right
    EXPECT_NE(probe::at(q.img(), 60, 140), kRed);
    EXPECT_NE(probe::at(q.img(), 60, 60), kRed);
    EXPECT_NE(probe::at(q.img(), 140, 60), kRed);

    Memory d;
    ChartDataArray one = {{5, "", 12}};
    d.g.PAINTCHARTPIE(100, 100, 80, one);
    for (auto [x, y] : {std::pair{140, 140}, {60, 140}, {60, 60}, {140, 60}})
        EXPECT_EQ(probe::at(d.img(), x, y), kRed) << x << "," << y;
    // 95 px from the centre, outside radius 80, so it stays background.
    EXPECT_EQ(probe::at(d.img(), 195, 100), kWhite);

    Memory z;
    ChartDataArray zero = {{0, "", 12}};
    z.g.PAINTCHARTPIE(100, 100, 80, zero);
    // A lone zero value paints nothing: all 200 x 200 pixels stay white.
    EXPECT_EQ(probe::count(z.img(), kWhite), 200 * 200);
}

TEST_F(ChartPixels, BarsOfTheirWidths)
{
    Memory m(QSize(400, 200));
    ChartParamArray a(kChartSlots);
    a[0] = 0;
    a[1] = 300;
    a[2] = 0;
    a[3] = 300;
    a[24] = 0;
    a[25] = 150;
    a[26] = 0;
    a[27] = 150;
    a[11] = 12; // outline
    m.g.PAINTCHARTEMPTY(50, 20, a);
    m.g.PAINTCHARTBAR(50, 20, a, {{50, 100}, {150, 100}, {250, 100, 10}}, 12);
    // Default width 300 / 3 * 0.6 = 60: x 70 .. 130 for the first bar.
    EXPECT_EQ(probe::at(m.img(), 50 + 50, 20 + 50), kRed);
    // With the 60-wide default, the half-width is 30: 28 from the bar's centre is inside, 32 is
    // outside.
    EXPECT_EQ(probe::at(m.img(), 50 + 50 - 28, 20 + 50), kRed);
    EXPECT_EQ(probe::at(m.img(), 50 + 50 - 32, 20 + 50), kWhite);
    // The third bar gives its own width of 10, so its half-width is 5: +4 is inside and +7 is
    // outside.
    EXPECT_EQ(probe::at(m.img(), 50 + 250 + 4, 20 + 50), kRed);
    EXPECT_EQ(probe::at(m.img(), 50 + 250 + 7, 20 + 50), kWhite);
    keep(m.img(), "bars");
}

TEST_F(ChartPixels, LegendBox)
{
    Memory m;
    LegendParamArray o = {{}, {}, 1, 12, 1, 4, 1};
    m.g.PAINTCHARTLEGEND(20, 20, &o, {{"one", 12}, {"two", 4}});
    // The changed box is the smallest rectangle around every non-white pixel. Its corner shows
    // where the legend starts.
    const QRect box = probe::changedBox(m.img(), kWhite);
    EXPECT_EQ(box.left(), 20);
    EXPECT_EQ(box.top(), 20);                    // bottom row of the y-up box
    EXPECT_EQ(probe::at(m.img(), 20, 25), kRed); // the frame in colour 12
    // A pixel just inside the frame holds colour number 4, converted through the table.
    EXPECT_EQ(probe::at(m.img(), 22, 22), fw::COLORREF(CHANGENUM2RGB(4)));
    keep(m.img(), "legend");
}

// Mostly writes pictures for inspection. Only the last line asserts, and it checks merely that the
// main chart changed some pixel.
TEST_F(ChartPixels, FullChartForTheEye)
{
    Memory m(QSize(480, 360));
    ChartParamArray a(kChartSlots);
    // Samples x * x - 3 between -3 and 3 into chart data that feeds both the autoscale and the
    // spline below.
    ChartDataArray data = m.g.SETMATHGRAPHARRAY([](double x) { return x * x - 3; }, -3, 3, 25);
    a[0] = -180;
    a[1] = 240;
    a[24] = -120;
    a[25] = 220;
    a[14] = "x";
    a[38] = "x*x - 3";
    a[22] = 1;
    a[46] = 1;
    a[51] = 3;
    a[56] = 145;
    a[50] = 1;
    double X0 = 220, Y0 = 160;
    // X0 and Y0 are passed by pointer and may be moved by the autoscale, so the empty chart, bars
    // and spline are drawn only after it runs.
    m.g.SETAUTOSCALE(a, data, 6, 6, 0, &X0, &Y0);
    m.g.PAINTCHARTEMPTY(X0, Y0, a);
    m.g.PAINTCHARTBAR(X0, Y0, a, {{-2, 1}, {0, -2}, {2, 3}}, 150);
    m.g.PAINTCHARTSPLINE(X0, Y0, a, data, 0.0, 1, 12);
    keep(m.img(), "chart");
    Memory p(QSize(300, 300));
    ChartDataArray pie = {{30, "Alpha %", 12, true}, {20, "%", 4}, {50, "Gamma #", 10}};
    p.g.PAINTCHARTPIE(150, 150, 100, pie, 1);
    keep(p.img(), "pie");
    Memory s(QSize(300, 300));
    ChartParamArray b(kChartSlots);
    b[0] = 0;
    b[1] = 250;
    b[2] = 0;
    b[3] = 50;
    b[24] = 0;
    b[25] = 250;
    b[26] = 0;
    b[27] = 20;
    s.g.PAINTCHARTEMPTY(30, 30, b);
    ChartDataArray rows = {{0, Nums{2, 3, 1}}, {20, Nums{4, 2, 3}}, {50, Nums{5, 5, 5}}};
    ChartColourArray colours = {12, 4, 10};
    // Each row gives an x value and three numbers. The colour list supplies one colour number for
    // each of the three.
    s.g.PAINTCHARTINTEGRAL(30, 30, b, rows, &colours, 1, 1, 1u);
    keep(s.img(), "integral");
    EXPECT_NE(probe::count(m.img(), kWhite), 480 * 360);
}

} // namespace
