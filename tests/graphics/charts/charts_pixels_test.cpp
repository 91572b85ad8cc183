// Charts drawn through the drawing context on a memory bitmap, probed pixel
// by pixel (y-up: probe::at(img, x, y)).
#include "graphics/context/graphics.h"
#include "testing/fake_device.h"
#include "tests/graphics/memory.h"
#include "tests/graphics/probe.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using fw::RGB;
// The memory bitmap starts in this colour: the zero-value pie expects every one of the 200 × 200
// pixels to stay kWhite.
constexpr fw::COLORREF kWhite = RGB(255, 255, 255);
constexpr fw::COLORREF kRed = RGB(255, 0, 0);
using Nums = ChartValue::Numbers;

class ChartPixels : public ::testing::Test {
protected:
    // Runs before each test so that numbered colours such as 12, 4 and 10 resolve through the
    // palette when painted and when passed to CHANGENUM2RGB.
    void SetUp() override { SETCOLORARRAY(); }
};

// Saves the picture when LSX_CHART_PNG_DIR is set, for a look by eye.
void keep(const QImage& img, const char* name)
{
    // Without the variable nothing is written, so a normal run leaves no files behind.
    if (const char* dir = std::getenv("LSX_CHART_PNG_DIR"))
        img.save(QString::fromUtf8(dir) + "/" + name + ".png");
}

TEST_F(ChartPixels, PieQuarterAndFullDisc)
{
    Memory q;
    // Values 1 and 3 give the first sector a quarter of the disc; with y-up probes, the point
    // (140, 140) lies 40 right of and 40 above the centre, inside radius 80.
    ChartDataArray quarter = {{1, "", 12}, {3, "", 15}};
    q.g.PAINTCHARTPIE(100, 100, 80, quarter);
    EXPECT_EQ(probe::at(q.img(), 140, 140), kRed); // upper right
    EXPECT_NE(probe::at(q.img(), 60, 140), kRed);
    EXPECT_NE(probe::at(q.img(), 60, 60), kRed);
    EXPECT_NE(probe::at(q.img(), 140, 60), kRed);

    Memory d;
    // A single row takes the whole 360 degrees, so all four quadrant probes must be red.
    ChartDataArray one = {{5, "", 12}};
    d.g.PAINTCHARTPIE(100, 100, 80, one);
    for (auto [x, y] : {std::pair{140, 140}, {60, 140}, {60, 60}, {140, 60}})
        EXPECT_EQ(probe::at(d.img(), x, y), kRed) << x << "," << y;
    // The point (195, 100) is 95 from the centre, beyond radius 80.
    EXPECT_EQ(probe::at(d.img(), 195, 100), kWhite);

    Memory z;
    // A lone zero row has nothing to share out, so the pie paints nothing at all.
    ChartDataArray zero = {{0, "", 12}};
    z.g.PAINTCHARTPIE(100, 100, 80, zero);
    EXPECT_EQ(probe::count(z.img(), kWhite), 200 * 200);
}

TEST_F(ChartPixels, BarsOfTheirWidths)
{
    Memory m(QSize(400, 200));
    // Both axes map value v to origin + v: x values 0..300 span 300 units and y values 0..150 span
    // 150 units.
    ChartParamArray a(kChartSlots);
    chartSlot(a, ChartSlot::End1) = 0;
    chartSlot(a, ChartSlot::End2) = 300;
    chartSlot(a, ChartSlot::ValueLo) = 0;
    chartSlot(a, ChartSlot::ValueHi) = 300;
    chartSlot(a, ChartSlot::End1, kYAxis) = 0;
    chartSlot(a, ChartSlot::End2, kYAxis) = 150;
    chartSlot(a, ChartSlot::ValueLo, kYAxis) = 0;
    chartSlot(a, ChartSlot::ValueHi, kYAxis) = 150;
    chartSlot(a, ChartSlot::LabelColour) = 12; // outline
    // Paints the axes and fills in the remaining defaults of a, which the bar painter then reads.
    m.g.PAINTCHARTEMPTY(50, 20, a);
    m.g.PAINTCHARTBAR(50, 20, a, {{50, 100}, {150, 100}, {250, 100, 10}}, 12);
    // Default width 300 / 3 * 0.6 = 60: x 70 .. 130 for the first bar.
    EXPECT_EQ(probe::at(m.img(), 50 + 50, 20 + 50), kRed);
    // 100 − 28 = 72 lies inside the first bar (70..130), and 68 lies outside it; the third bar,
    // with width 10, spans 295..305.
    EXPECT_EQ(probe::at(m.img(), 50 + 50 - 28, 20 + 50), kRed);
    EXPECT_EQ(probe::at(m.img(), 50 + 50 - 32, 20 + 50), kWhite);
    EXPECT_EQ(probe::at(m.img(), 50 + 250 + 4, 20 + 50), kRed);
    EXPECT_EQ(probe::at(m.img(), 50 + 250 + 7, 20 + 50), kWhite);
    keep(m.img(), "bars");
}

TEST_F(ChartPixels, LegendBox)
{
    Memory m;
    LegendParamArray o = {{}, {}, 1, 12, 1, 4, 1};
    m.g.PAINTCHARTLEGEND(20, 20, &o, {{"one", 12}, {"two", 4}});
    // This is the bounding box of every non-white pixel, so its left and bottom edges show where
    // the legend starts.
    const QRect box = probe::changedBox(m.img(), kWhite);
    EXPECT_EQ(box.left(), 20);
    EXPECT_EQ(box.top(), 20);                    // bottom row of the y-up box
    EXPECT_EQ(probe::at(m.img(), 20, 25), kRed); // the frame in colour 12
    // Inside the frame, the legend's background colour 4 shows.
    EXPECT_EQ(probe::at(m.img(), 22, 22), fw::COLORREF(CHANGENUM2RGB(4)));
    keep(m.img(), "legend");
}

TEST_F(ChartPixels, FullChartForTheEye)
{
    Memory m(QSize(480, 360));
    ChartParamArray a(kChartSlots);
    // Samples x*x − 3 at 25 points between −3 and 3, as the row data for the spline below.
    ChartDataArray data = m.g.SETMATHGRAPHARRAY([](double x) { return x * x - 3; }, -3, 3, 25);
    chartSlot(a, ChartSlot::End1) = -180;
    chartSlot(a, ChartSlot::End2) = 240;
    chartSlot(a, ChartSlot::End1, kYAxis) = -120;
    chartSlot(a, ChartSlot::End2, kYAxis) = 220;
    chartSlot(a, ChartSlot::Title) = "x";
    chartSlot(a, ChartSlot::Title, kYAxis) = "x*x - 3";
    chartSlot(a, ChartSlot::Arrow) = 1;
    chartSlot(a, ChartSlot::Arrow, kYAxis) = 1;
    chartSlot(a, ChartSlot::Grid) = 3;
    chartSlot(a, ChartSlot::GridColour) = 145;
    chartSlot(a, ChartSlot::Frame) = 1;
    double X0 = 220, Y0 = 160;
    // Rescales both axes to the data with 6 steps each and moves X0 and Y0; every painter after
    // this call must use the moved origins.
    m.g.SETAUTOSCALE(a, data, 6, 6, 0, &X0, &Y0);
    m.g.PAINTCHARTEMPTY(X0, Y0, a);
    m.g.PAINTCHARTBAR(X0, Y0, a, {{-2, 1}, {0, -2}, {2, 3}}, 150);
    m.g.PAINTCHARTSPLINE(X0, Y0, a, data, 0.0, 1, 12);
    keep(m.img(), "chart");
    Memory p(QSize(300, 300));
    // The third value is the sector colour; true in the fourth value pushes that sector out of the
    // disc.
    ChartDataArray pie = {{30, "Alpha %", 12, true}, {20, "%", 4}, {50, "Gamma #", 10}};
    p.g.PAINTCHARTPIE(150, 150, 100, pie, 1);
    keep(p.img(), "pie");
    Memory s(QSize(300, 300));
    ChartParamArray b(kChartSlots);
    chartSlot(b, ChartSlot::End1) = 0;
    chartSlot(b, ChartSlot::End2) = 250;
    chartSlot(b, ChartSlot::ValueLo) = 0;
    chartSlot(b, ChartSlot::ValueHi) = 50;
    chartSlot(b, ChartSlot::End1, kYAxis) = 0;
    chartSlot(b, ChartSlot::End2, kYAxis) = 250;
    chartSlot(b, ChartSlot::ValueLo, kYAxis) = 0;
    chartSlot(b, ChartSlot::ValueHi, kYAxis) = 20;
    s.g.PAINTCHARTEMPTY(30, 30, b);
    ChartDataArray rows = {{0, Nums{2, 3, 1}}, {20, Nums{4, 2, 3}}, {50, Nums{5, 5, 5}}};
    ChartColourArray colours = {12, 4, 10};
    s.g.PAINTCHARTINTEGRAL(30, 30, b, rows, &colours, 1, 1, 1u);
    keep(s.img(), "integral");
    // Every picture is drawn in its own colours. The chart: the bars (colour
    // 150) and the spline (colour 12).
    EXPECT_NE(probe::count(m.img(), kWhite), 480 * 360);
    EXPECT_GT(probe::count(m.img(), fw::COLORREF(CHANGENUM2RGB(150))), 0);
    EXPECT_GT(probe::count(m.img(), kRed), 0);
    // The pie: its three sectors in colours 12, 4 and 10; the corner stays
    // white.
    for (int colour : {12, 4, 10})
        EXPECT_GT(probe::count(p.img(), fw::COLORREF(CHANGENUM2RGB(colour))), 0) << colour;
    // The corner (2, 2) lies well outside the radius-100 disc around (150, 150).
    EXPECT_EQ(probe::at(p.img(), 2, 2), kWhite);
    // The integral: its three stacked bands in colours 12, 4 and 10.
    for (int colour : {12, 4, 10})
        EXPECT_GT(probe::count(s.img(), fw::COLORREF(CHANGENUM2RGB(colour))), 0) << colour;
}

} // namespace
