// The chart painters against a recording canvas with fixed text metrics
// (6 units per character, 10 high, world factor 1).
#include "graphics/charts/charts.h"
#include "tests/graphics/charts/recording_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using V = ChartValue;
using Nums = ChartValue::Numbers;

class Charts : public ::testing::Test {
protected:
    // Sets up the colour palette, which the colour comparisons through CHANGENUM2RGB and
    // CHANGERGB2INVERT rely on.
    void SetUp() override { SETCOLORARRAY(); }
};

// Slot numbers are 1-based: slot n is element n − 1, so raw indexing such as a[26] reaches slot
// 27. The y-axis slots sit 24 above their x counterparts (25/26 ends, 27/28 value range, 29 step,
// 30 tick side, 33 label side, 39 title).
ChartParamArray params(std::initializer_list<std::pair<int, ChartValue>> set)
{
    ChartParamArray a(kChartSlots);
    for (const auto& [n, v] : set)
        a[static_cast<std::size_t>(n - 1)] = v;
    return a;
}

std::vector<double> ticksOf(const ChartParamArray& a, std::size_t axis)
{
    // Slot 55 holds one row per painted axis; at() throws when the requested axis was not painted,
    // for example when it is hidden.
    return chartSlot(a, ChartSlot::TickArrays).numberRows().at(axis);
}

TEST_F(Charts, EmptyArrayGetsEveryDefault)
{
    RecordingCanvas c;
    ChartParamArray a;
    // An empty array is grown to kChartSlots and every slot receives its default, which the
    // assertions below read back.
    charts::paintChartEmpty(c, 0, 0, a);
    ASSERT_EQ(a.size(), kChartSlots);
    EXPECT_EQ(chartSlot(a, ChartSlot::End1).number(), -100.0);
    EXPECT_EQ(chartSlot(a, ChartSlot::End2).number(), 100.0);
    EXPECT_EQ(chartSlot(a, ChartSlot::ValueLo).number(), -100.0);
    EXPECT_EQ(chartSlot(a, ChartSlot::ValueHi).number(), 100.0);
    EXPECT_EQ(chartSlot(a, ChartSlot::Step).number(), 20.0);
    EXPECT_EQ(chartSlot(a, ChartSlot::TickSide).number(), 2.0);
    EXPECT_EQ(chartSlot(a, ChartSlot::TickSide, kYAxis).number(), 1.0);
    EXPECT_EQ(chartSlot(a, ChartSlot::TickLength).number(), 10.0);
    EXPECT_EQ(chartSlot(a, ChartSlot::LabelSize).dimension(), (ChartDimension{6, 9}));
    EXPECT_EQ(chartSlot(a, ChartSlot::TitleSize).dimension(), (ChartDimension{8, 12}));
    EXPECT_EQ(chartSlot(a, ChartSlot::TitleSide).number(), 0.0);
    EXPECT_EQ(chartSlot(a, ChartSlot::TitlePosition).number(), 0.0);
    EXPECT_EQ(chartSlot(a, ChartSlot::Direction).number(), 0.0);
    EXPECT_EQ(chartSlot(a, ChartSlot::Direction, kYAxis).number(), 0.0);
    EXPECT_TRUE(chartSlot(a, ChartSlot::TickArrays).isNumberRows());
    EXPECT_TRUE(chartSlot(a, ChartSlot::TickArrays).numberRows().empty());
    EXPECT_EQ(chartSlot(a, ChartSlot::LabelSizeMode).number(), 4.0);
    EXPECT_EQ(chartSlot(a, ChartSlot::TitleSizeMode).number(), 4.0);
    EXPECT_TRUE(chartSlot(a, ChartSlot::LabelFormatter).isFormatter());
    EXPECT_TRUE(chartSlot(a, ChartSlot::LabelColour).isColour());
    EXPECT_EQ(chartSlot(a, ChartSlot::ArrowFill).number(), 2.0);
}

TEST_F(Charts, SlotValidationTable)
{
    struct Case {
        int slot;
        ChartValue given;
        std::function<bool(const ChartValue&)> after;
        const char* what;
    };
    auto num = [](double v) {
        return [v](const ChartValue& x) { return x.isNumber() && x.number() == v; };
    };
    auto dim69 = [](const ChartValue& x) {
        return x.isDimension() && x.dimension() == ChartDimension{6, 9};
    };
    // Each case starts from a value range of 0 to 1 (slots 3 and 4), so the step limits work out
    // against a range of 1: 0.0005 is below a thousandth of it and falls back to 0.1, as does a
    // negative step.
    const Case cases[] = {
        {5, 0.0005, num(0.1), "below a thousandth of the range"},
        {5, -0.5, num(0.1), "negative step"},
        {5, 0.5, num(0.5), "a valid step stays"},
        {13, 12, num(12), "a number size stays"},
        {13, 1, dim69, "size 1"},
        {13, 51, dim69, "size 51"},
        {13, "12", dim69, "a string of digits"},
        {16, 3, num(0), "title side 3 without a title"},
        {58, 3, num(4), "size mode 3"},
        {58, 6, num(4), "size mode 6"},
        {12, 123456789.0, num(123456789.0), "any number passes as a colour"},
        {1, "5", num(-100), "a string in a number slot"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RecordingCanvas c;
        ChartParamArray a = params({{3, 0}, {4, 1}, {k.slot, k.given}});
        charts::paintChartEmpty(c, 0, 0, a);
        // The check reads the slot after completion, because paintChartEmpty rewrites invalid
        // entries in place.
        EXPECT_TRUE(k.after(a[static_cast<std::size_t>(k.slot - 1)]));
    }
}

TEST_F(Charts, DependentDefaults)
{
    RecordingCanvas c;
    ChartParamArray a = params({{1, 50}, {2, -50}});
    charts::paintChartEmpty(c, 0, 0, a);
    // Reversed ends are kept as given and set Direction to 1, while the value range defaults to
    // the ends in rising order, −50 to 50.
    EXPECT_EQ(chartSlot(a, ChartSlot::End1).number(), 50);
    EXPECT_EQ(chartSlot(a, ChartSlot::End2).number(), -50);
    EXPECT_EQ(chartSlot(a, ChartSlot::Direction).number(), 1);
    EXPECT_EQ(chartSlot(a, ChartSlot::ValueLo).number(), -50);
    EXPECT_EQ(chartSlot(a, ChartSlot::ValueHi).number(), 50);

    ChartParamArray b = params({{1, 0}});
    charts::paintChartEmpty(c, 0, 0, b);
    // With only End1 given as 0, End2 defaults to 200.
    EXPECT_EQ(chartSlot(b, ChartSlot::End2).number(), 200.0);

    ChartParamArray e = params({{3, 7}, {4, 7}});
    charts::paintChartEmpty(c, 0, 0, e);
    // Equal range ends leave no span to divide, so the step becomes 0.
    EXPECT_EQ(chartSlot(e, ChartSlot::Step).number(), 0.0);

    // A title: both automatic title slots become 4. No title and side 1:
    // the position defaults to 0, and then both are 0.
    ChartParamArray t = params({{15, "Time"}});
    charts::paintChartEmpty(c, 0, 0, t);
    EXPECT_EQ(chartSlot(t, ChartSlot::TitleSide).number(), 4);
    EXPECT_EQ(chartSlot(t, ChartSlot::TitlePosition).number(), 4);
    ChartParamArray u = params({{16, 1}});
    charts::paintChartEmpty(c, 0, 0, u);
    EXPECT_EQ(chartSlot(u, ChartSlot::TitleSide).number(), 0);
    EXPECT_EQ(chartSlot(u, ChartSlot::TitlePosition).number(), 0);
    // Reused for a second chart with a title: the zeros stay, no title.
    chartSlot(u, ChartSlot::Title) = "Later";
    RecordingCanvas second;
    charts::paintChartEmpty(second, 0, 0, u);
    for (const auto& s : second.of("PAINTSTRING"))
        EXPECT_NE(s.text, "Later");

    // The caller's tick array in slot 55 is replaced.
    ChartParamArray o = params({{55, ChartValue::NumberRows{{1, 2}}}});
    charts::paintChartEmpty(c, 0, 0, o);
    EXPECT_TRUE(chartSlot(o, ChartSlot::TickArrays).numberRows().empty());
}

TEST_F(Charts, DefaultAxesTicksAndLabels)
{
    RecordingCanvas c;
    // With slot 56 at 1, the tick rows hold positions measured from the origin. These equal the
    // values here, because both axes run −100..100 at factor 1. With slot 56 unset, slot 55 stays
    // empty.
    ChartParamArray a = params({{56, 1}});
    charts::paintChartEmpty(c, 300, 200, a);
    const std::vector<double> expected = {-100, -80, -60, -40, -20, 0, 20, 40, 60, 80, 100};
    ASSERT_EQ(chartSlot(a, ChartSlot::TickArrays).numberRows().size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        const auto t = ticksOf(a, k);
        ASSERT_EQ(t.size(), 11u);
        for (std::size_t i = 0; i < 11; ++i)
            EXPECT_NEAR(t[i], expected[i], 1e-9);
    }
    const auto lines = c.of("PAINTLINE");
    // x axis line, 11 x tick marks, y axis line, 11 y tick marks.
    ASSERT_EQ(lines.size(), 24u);
    // The x axis at Y0 = 200 runs from X0 − 100 to X0 + 100, and its first mark hangs 10 below it
    // (tick side 2).
    EXPECT_EQ(lines[0].n, (std::vector<double>{200, 200, 400, 200}));
    EXPECT_EQ(lines[1].n, (std::vector<double>{200, 200, 200, 190}));
    // The y axis is drawn as the thirteenth line, and its marks sit on side 1, reaching 10 to the
    // left of x = 300.
    EXPECT_EQ(lines[12].n, (std::vector<double>{300, 100, 300, 300}));
    EXPECT_EQ(lines[13].n, (std::vector<double>{290, 100, 300, 100}));

    const auto labels = c.of("PAINTSTRING");
    ASSERT_EQ(labels.size(), 22u);
    EXPECT_EQ(labels[0].text, "-100");
    EXPECT_EQ(labels[0].n[0], 200);
    EXPECT_EQ(labels[0].n[1], 190);
    // X labels sit under their marks at y = 190; y labels, at x = 290, use anchor 7 instead.
    EXPECT_EQ(labels[0].n[2], 3); // anchor
    EXPECT_EQ(labels[11].n[0], 290);
    EXPECT_EQ(labels[11].n[2], 7);
    const auto fonts = c.of("SETSTRINGFONT");
    ASSERT_EQ(fonts.size(), 2u);
    // One font per axis, identical except for its last value: 0 for the x labels and 270 for the y
    // labels.
    EXPECT_EQ(fonts[0].n, (std::vector<double>{32, 6, 9, 0, 4, 0}));
    EXPECT_EQ(fonts[1].n, (std::vector<double>{32, 6, 9, 0, 4, 270}));
    // The caller's font and colours are back.
    EXPECT_TRUE(c.font.has_value());
    // After painting, the canvas has its original font, line colour and fill colour back.
    EXPECT_EQ(c.line, 0u);
    EXPECT_EQ(c.fill, 0xFFFFFFu);
}

TEST_F(Charts, TickPlacement)
{
    struct Case {
        double s1, s2, s3, s4, s5;
        int placement;
        std::vector<double> values;
    };
    // Slot 8 chooses the placement. With 0, ticks land on multiples of the step inside −95..95.
    // With 2, they start at the low end of the value range. The last case maps values −0.7..0.7
    // onto ends −75..75, and the rows still hold the values because slot 56 is 2.
    const Case cases[] = {
        {-95, 95, -95, 95, 20, 0, {-80, -60, -40, -20, 0, 20, 40, 60, 80}},
        {-95, 95, -95, 95, 20, 2, {-95, -75, -55, -35, -15, 5, 25, 45, 65, 85}},
        {-100, 100, 0, 1, 0.25, 0, {0, 0.25, 0.5, 0.75, 1}},
        // -lo/step is 2.9999999999999996 in floating point: the tick at the
        // low end must stay.
        {-0.3, 0.3, -0.3, 0.3, 0.1, 0, {-0.3, -0.2, -0.1, 0, 0.1, 0.2, 0.3}},
        {-75,
         75,
         -0.7,
         0.7,
         0.1,
         0,
         {-0.7, -0.6, -0.5, -0.4, -0.3, -0.2, -0.1, 0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.s5);
        RecordingCanvas c;
        ChartParamArray a = params(
            {{1, k.s1}, {2, k.s2}, {3, k.s3}, {4, k.s4}, {5, k.s5}, {8, k.placement}, {56, 2}});
        charts::paintChartEmpty(c, 0, 0, a);
        const auto t = ticksOf(a, 0);
        ASSERT_EQ(t.size(), k.values.size());
        for (std::size_t i = 0; i < t.size(); ++i)
            EXPECT_NEAR(t[i], k.values[i], 1e-9);
    }
}

TEST_F(Charts, ReversedAxisHiddenAxisAndArrow)
{
    RecordingCanvas c;
    // Slot 23 turns on the arrow and slot 44 hides the y axis. The x ends run from 100 down to
    // −100, so the axis is drawn from X0 + 100 towards X0 − 100.
    ChartParamArray a = params({{1, 100}, {2, -100}, {23, 1}, {44, 1}, {56, 1}});
    charts::paintChartEmpty(c, 300, 0, a);
    ASSERT_EQ(chartSlot(a, ChartSlot::TickArrays).numberRows().size(), 1u); // the y axis is hidden
    EXPECT_EQ(ticksOf(a, 0).front(), 100.0); // X0 + 100 first, value -100
    const auto lines = c.of("PAINTLINE");
    EXPECT_EQ(lines[0].n, (std::vector<double>{400, 0, 200, 0}));
    const auto arrow = c.of("PAINTPOLYGON");
    ASSERT_EQ(arrow.size(), 1u);
    // The arrow's third point lies 15 beyond the End2 end of the axis, in the direction the axis
    // runs; with tick length 0 the arrow collapses to a point.
    EXPECT_EQ(arrow[0].points[2].v, (std::vector<double>{200 - 15, 0}));
}

TEST_F(Charts, GridSkipsTheAxesAndFrameKeepsLineWidth)
{
    RecordingCanvas c;
    c.width = 3;
    // Slots 6, 30, 9 and 33 at 0 remove marks and labels on both axes, so only the grid and the
    // axis lines are left to count.
    ChartParamArray a = params({{52, 3}, {51, 1}, {49, 5}, {6, 0}, {30, 0}, {9, 0}, {33, 0}});
    charts::paintChartEmpty(c, 0, 0, a);
    // 10 grid lines per axis (the one on the other axis left out), 2 axis lines.
    EXPECT_EQ(c.of("PAINTLINE").size(), 22u);
    const auto frame = c.of("PAINTRECTANGLEALIGNED");
    ASSERT_EQ(frame.size(), 1u);
    // The frame covers both full axis spans at the origin; the canvas line width of 3 is the same
    // after painting.
    EXPECT_EQ(frame[0].n, (std::vector<double>{-100, -100, 100, 100, 0}));
    EXPECT_EQ(c.width, 3);
}

TEST_F(Charts, LabelsClearanceAndSides)
{
    {
        RecordingCanvas c;
        // Slot 14 at 5 on x and its y counterpart 38 keep labels clear of the crossing axis: the
        // "0" label disappears, while all 24 lines remain.
        ChartParamArray a = params({{14, 5}, {38, 5}});
        charts::paintChartEmpty(c, 0, 0, a);
        for (const auto& s : c.of("PAINTSTRING"))
            EXPECT_NE(s.text, "0");
        EXPECT_EQ(c.of("PAINTLINE").size(), 24u); // tick marks at the origin stay
    }
    {
        RecordingCanvas c; // marks on side 2: labels follow
        ChartParamArray a = params({{6, 2}, {9, 1}});
        charts::paintChartEmpty(c, 0, 0, a);
        // Marks only on side 2 pull the labels there too, 10 below the axis.
        EXPECT_EQ(c.of("PAINTSTRING")[0].n[1], -10);
    }
    {
        RecordingCanvas c; // marks on both sides, labels asked on side 1
        ChartParamArray a = params({{6, 3}, {9, 1}});
        charts::paintChartEmpty(c, 0, 0, a);
        // When marks are on both sides, labels follow the request for side 1 and sit 10 above the
        // axis with anchor 7.
        EXPECT_EQ(c.of("PAINTSTRING")[0].n[1], 10);
        EXPECT_EQ(c.of("PAINTSTRING")[0].n[2], 7);
    }
    // Default labels round to the nearest whole number with halves going away from zero: 2.5
    // becomes "3" and −12.6 becomes "−13".
    EXPECT_EQ(charts::defaultLabel(12.6), "13");
    EXPECT_EQ(charts::defaultLabel(-12.6), "-13");
    EXPECT_EQ(charts::defaultLabel(0.4), "0");
    EXPECT_EQ(charts::defaultLabel(2.5), "3");
}

TEST_F(Charts, TitlePlacement)
{
    auto titleOf = [](RecordingCanvas& c, const std::string& t) {
        for (const auto& s : c.of("PAINTSTRING"))
            if (s.text == t)
                return s;
        ADD_FAILURE() << "no title";
        return RecordingCanvas::Call{};
    };
    {
        // Default labels: side 2, max end, anchor 4, below labels.
        RecordingCanvas c;
        ChartParamArray a = params({{15, "T"}});
        charts::paintChartEmpty(c, 0, 0, a);
        const auto t = titleOf(c, "T");
        EXPECT_EQ(t.n[0], 100);
        // The title sits below a 10-unit mark and a 10-high label row, plus a further 2.5.
        EXPECT_DOUBLE_EQ(t.n[1], -(10 + 10 + 2.5));
        EXPECT_EQ(t.n[2], 4);
    }
    {
        // Title forced to side 1, labels on side 2, marks on both sides.
        RecordingCanvas c;
        ChartParamArray a = params({{15, "T"}, {16, 1}, {6, 3}});
        charts::paintChartEmpty(c, 0, 0, a);
        // On side 1, only the upper half of the marks lies between the axis and the title; with
        // marks on side 2 alone, only the 2.5 remains.
        EXPECT_DOUBLE_EQ(titleOf(c, "T").n[1], 10 + 2.5);
        RecordingCanvas d;
        ChartParamArray b = params({{15, "T"}, {16, 1}, {6, 2}});
        charts::paintChartEmpty(d, 0, 0, b);
        EXPECT_DOUBLE_EQ(titleOf(d, "T").n[1], 2.5);
    }
    {
        // Perpendicular labels: the longest painted label counts ("-100").
        RecordingCanvas c;
        ChartParamArray a = params({{15, "T"}, {10, 1}});
        charts::paintChartEmpty(c, 0, 0, a);
        // Perpendicular labels add their painted length instead of their height: "−100" is 4
        // characters × 6 = 24.
        EXPECT_DOUBLE_EQ(titleOf(c, "T").n[1], -(10 + 24 + 2.5));
    }
    {
        // No labels, marks on side 1: the title goes to side 2 at L + a quarter.
        RecordingCanvas c;
        ChartParamArray a = params({{15, "T"}, {9, 0}, {6, 1}});
        charts::paintChartEmpty(c, 0, 0, a);
        EXPECT_DOUBLE_EQ(titleOf(c, "T").n[1], -(10 + 2.5));
    }
    {
        // A reversed y axis: the title at the min end, anchor 0 or 2.
        RecordingCanvas c;
        // Slots 25 and 26 reverse the y ends and slot 39 gives the y title, which then goes to the
        // −100 end.
        ChartParamArray a = params({{25, 100}, {26, -100}, {39, "Y"}});
        charts::paintChartEmpty(c, 0, 0, a);
        const auto t = titleOf(c, "Y");
        EXPECT_EQ(t.n[1], -100);
        EXPECT_TRUE(t.n[2] == 0 || t.n[2] == 2);
    }
}

TEST_F(Charts, MarksAtTheOriginAndZeroTickLength)
{
    {
        // Placement 1: no mark within one unit of the origin, its label stays.
        RecordingCanvas c;
        // Of the 11 default x marks, the one at the origin is left out; the y axis has neither
        // marks nor labels.
        ChartParamArray a = params({{8, 1}, {30, 0}, {33, 0}});
        charts::paintChartEmpty(c, 0, 0, a);
        EXPECT_EQ(c.of("PAINTLINE").size(), 1u + 10u + 1u); // x axis, 10 marks, y axis
        bool zeroLabel = false;
        for (const auto& s : c.of("PAINTSTRING"))
            zeroLabel |= s.text == "0";
        EXPECT_TRUE(zeroLabel);
    }
    {
        // Tick length 0: marks and arrow have no size, labels sit on the axis.
        RecordingCanvas c;
        // Slot 7 at 0 is the tick length and slot 23 at 2 selects the arrow form.
        ChartParamArray a = params({{7, 0}, {23, 2}, {30, 0}, {33, 0}});
        charts::paintChartEmpty(c, 0, 0, a);
        EXPECT_EQ(c.of("PAINTSTRING")[0].n[1], 0);
        const auto arrow = c.of("PAINTPOLYGON").at(0).points;
        EXPECT_EQ(arrow[0].v, arrow[2].v);
    }
}

TEST_F(Charts, PieLabelAnglesAndAnchors)
{
    // Values 1 and 1: mid angles 90 and 270, text angles 0 and 180.
    RecordingCanvas c;
    ChartDataArray d = {{1, "left"}, {1, "right"}, {0, "none"}};
    // The zero row gets no sector and no label, which is why exactly two labels are expected.
    charts::paintChartPie(c, 0, 0, 100, d, {}, {});
    const auto labels = c.of("PAINTSTRING");
    const auto fonts = c.of("SETSTRINGFONT");
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].n[2], 5); // a = 0
    EXPECT_EQ(fonts[0].n[5], -0.0);
    EXPECT_EQ(labels[1].n[2], 1); // a = 180 turned to 0, anchor 1
    // Labels sit on radius 100 / 1.05 at angles measured clockwise from the top, with x = r·sin a:
    // the mid angle 90 gives +x and 270 gives −x.
    EXPECT_NEAR(labels[0].n[0], 100 / 1.05, 1e-9);
    EXPECT_NEAR(labels[1].n[0], -100 / 1.05, 1e-9);
    EXPECT_EQ(fonts[0].n[1], 5);
    EXPECT_EQ(fonts[0].n[2], 7.5);
    EXPECT_EQ(fonts[0].n[4], 1);
    // Labels in the inverse of their sector's colour (the white fill).
    EXPECT_EQ(labels[0].n[3], double(CHANGERGB2INVERT(0xFFFFFF)));
}

TEST_F(Charts, LegendBackgroundOnly)
{
    RecordingCanvas c;
    c.width = 3;
    LegendParamArray o = {{}, {}, 7, 12, 0, 4, 1};
    // With the fifth legend value at 0, only the background box is painted.
    charts::paintChartLegend(c, 0, 0, o, {{"a", 1}}, 0);
    const auto box = c.of("PAINTRECTANGLE");
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].n[4], 1);
    // Outlined in the background colour with the context's own line width.
    const auto lineColours = c.of("SETLINECOLOR");
    EXPECT_EQ(lineColours.at(0).n[0], double(CHANGENUM2RGB(4)));
    // The legend's own width of 7 must never reach the canvas, whose width of 3 is the same
    // afterwards.
    EXPECT_TRUE(c.of("SETLINEWIDTH").empty() || c.of("SETLINEWIDTH")[0].n[0] != 7);
    EXPECT_EQ(c.width, 3);
}

// ---- Scaling ----------------------------------------------------------------

ChartDataArray xRows(std::initializer_list<double> xs)
{
    // Each row is an x value with y 0; the x pass of setAutoScale reads only the first column.
    ChartDataArray d;
    for (double x : xs)
        d.push_back({x, 0.0});
    return d;
}

TEST_F(Charts, AutoScaleExamples)
{
    struct Case {
        ChartDataArray data;
        int n;
        double s1, s2, s3, s4, s5;
    };
    // Each case gives data, n, then the expected slots 1..5. Example {3, 850}, n 5: 3·5 < 850, so
    // the range starts at 0; 850 has exponent 2, and 8.5 + 0.1 rounds to 8.6, giving 860; 860 / 5
    // = 172 → 1.72 + 0.5 = 2.22 → 2 hundreds. Example {12, 19}: 12·5 ≥ 19, so 12 is cut down to
    // 10; 19 + 1 = 20; 10 / 5 = 2 → 2.5, and the half rounds up to 3.
    const Case cases[] = {
        {xRows({3, 850}), 5, -100, 200, 0, 860, 200},
        {xRows({7, 7}), 4, -100, 200, 3, 15, 4},
        {xRows({0, 0}), 5, -100, 200, 0, 0.1, 0.1},
        {xRows({12, 19}), 5, -100, 200, 10, 20, 3},
        {xRows({0.3, 0.9}), 5, -100, 200, 0, 1, 1},
        {xRows({0, 100}), 5, -100, 200, 0, 110, 30},
        {xRows({0.1, 0.4}), 2, -100, 200, 0, 0.5, 1},
        {xRows({-5, -5}), 4, -300, 0, -11, -2, 3},
        // Raw steps that are exact in decimal but not in binary: 0.7 / 7 and
        // 0.3 / 3 are 0.1, a power of ten below 1, which doubles; 270 / 9 is
        // a whole 30, which moves up one.
        {xRows({0, 0.6}), 7, -100, 200, 0, 0.7, 0.2},
        {xRows({791, 958}), 9, -100, 200, 700, 970, 40},
        {xRows({0, 0.2}), 3, -100, 200, 0, 0.3, 0.2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.s4);
        ChartParamArray a = params({{1, -100}, {2, 200}});
        // No origin pointers are passed, so the axis ends −100..200 stay as they are; slot 27
        // stays nil because the y count is 0.
        charts::setAutoScale(a, k.data, k.n, 0, 0);
        const double want[] = {k.s1, k.s2, k.s3, k.s4, k.s5};
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(a[i].number(), want[i], 1e-9 * std::max(1.0, std::abs(want[i])));
        EXPECT_TRUE(a[26].isNil());
    }
    ChartParamArray a = params({{1, -100}, {2, 200}});
    double X0 = 0;
    // Passing &X0 moves the 300-unit axis so that value 0 falls on the origin: 300 · 38 / 168 =
    // 67.857 lies left of it, and X0 moves by −100 + 67.857.
    charts::setAutoScale(a, xRows({-37, 120}), 4, {}, 0, &X0);
    EXPECT_NEAR(a[2].number(), -38, 1e-9);
    EXPECT_NEAR(a[3].number(), 130, 1e-9);
    EXPECT_NEAR(a[4].number(), 50, 1e-9);
    EXPECT_NEAR(a[0].number(), -67.857142857142857, 1e-9);
    EXPECT_NEAR(a[1].number(), 232.14285714285714, 1e-9);
    EXPECT_NEAR(X0, -32.142857142857143, 1e-9);
    // The scale arithmetic is decimal: a half the data spells goes away from
    // zero (the binary sums 0.25 + 0.1 = 0.34999..., -0.35 - 0.1 = -0.44999...
    // would round towards zero). Rows: data, then slots 1 to 5 worked out by
    // hand from the rules (n = 5, axis -100 to 200).
    const Case ties[] = {
        {xRows({0, 0.25}), 5, -100, 200, 0, 0.4, 0.1}, // 0.35 -> 0.4; 0.08 -> 1.3 -> 1 tenth
        {xRows({0, 1.95}), 5, -100, 200, 0, 2.1, 1},   // 2.05 -> 2.1; 0.42 -> 0.92 -> 1
        {xRows({0, 4.95}), 5, -100, 200, 0, 5.1, 2},   // 5.05 -> 5.1; 1.02 -> 1.52 -> 2
        // -9.75 - 0.1 = -9.85 -> -9.9 tens; 1.1 tens; 110 / 5 = 22 -> 2.7 -> 3 tens;
        // start 300 / (110 / -99) = -270, end 300 - 270.
        {xRows({-97.5, 10}), 5, -270, 30, -99, 11, 30},
        // -0.45 -> -0.5; 1.1; 1.6 / 5 = 0.32 -> 0.82 -> 1; start 300 / (1.6 / -0.5).
        {xRows({-0.35, 1}), 5, -93.75, 206.25, -0.5, 1.1, 1},
    };
    for (const Case& k : ties) {
        SCOPED_TRACE(k.s3);
        SCOPED_TRACE(k.s4);
        a = params({{1, -100}, {2, 200}});
        double origin = 0;
        charts::setAutoScale(a, k.data, k.n, {}, 0, &origin);
        const double want[] = {k.s1, k.s2, k.s3, k.s4, k.s5};
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(a[i].number(), want[i], 1e-9 * std::max(1.0, std::abs(want[i])));
        EXPECT_NEAR(origin, -100 - k.s1, 1e-9);
    }
    // Every maximum 0.15, 0.25, ... 9.95 (exponent 0, so its hundredths plus
    // ten hundredths end in a 5) rounds up to the next tenth.
    for (int hundredths = 15; hundredths < 1000; hundredths += 10) {
        SCOPED_TRACE(hundredths);
        a = params({{1, -100}, {2, 200}});
        charts::setAutoScale(a, xRows({0, hundredths / 100.0}), 5, {}, 0);
        // For example, 15 hundredths gives 1.5 + 1 = 2.5, which rounds to 3 tenths, i.e. (15 + 15)
        // / 10 / 10.0 = 0.3.
        EXPECT_EQ(a[3].number(), (hundredths + 15) / 10 / 10.0);
    }

    const ChartDataArray rows = {{1, Nums{3, 4}}, {2, Nums{5, 6}}};
    ChartParamArray m1 = params({});
    // Mode 1 scales the y axis to the row totals 7 and 11: 11 rounds up to 12, and 12 / 5 = 2.4 →
    // 2.9 → step 3. Mode 2 instead reaches 6.1 from the largest single value, 6.
    charts::setAutoScale(m1, rows, 0, 5, 1);
    EXPECT_NEAR(m1[26].number(), 0, 1e-12);
    EXPECT_NEAR(m1[27].number(), 12, 1e-9);
    EXPECT_NEAR(m1[28].number(), 3, 1e-9);
    ChartParamArray m2 = params({});
    charts::setAutoScale(m2, rows, 0, 5, 2);
    EXPECT_NEAR(m2[27].number(), 6.1, 1e-9);
    EXPECT_NEAR(m2[28].number(), 2, 1e-9);

    // Stacked data (modes 1 and 4): a row's total is added in decimal, as the
    // ends and the step are worked out (binary: 0.15 + 0.3 = 0.44999..., which
    // ends the axis at 0.5; 0.69 - 0.7 = -0.010000...009, whose exponent is
    // -1, not -2). Rows: data, mode, n, then slots 25 to 29 and the origin
    // worked out by hand from the rules (axis -100 to 200, origin 0).
    struct Stacked {
        ChartDataArray data;
        int mode, n;
        double s25, s26, s27, s28, s29, y0;
    };
    const Stacked stacked[] = {
        // 0.45 + 0.1 = 0.55 -> 0.6; 0.6 / 5 = 0.12 -> 1; 0.6 / 6 = 0.1 -> 0.2.
        {{{1, Nums{0.15, 0.3}}}, 1, 5, -100, 200, 0, 0.6, 1, 0},
        {{{1, Nums{0.15, 0.3}}}, 4, 6, -100, 200, 0, 0.6, 0.2, 0},
        // The places of one row span 300 orders of magnitude.
        {{{1, Nums{0.15, 1e300, 0.3, -1e300}}}, 1, 6, -100, 200, 0, 0.6, 0.2, 0},
        // -1 hundredth - 0.1 -> -1.1 hundredths; 0.69 -> 0.8; 0.811 / 10 -> 0.1;
        // start 300 / (0.811 / -0.011).
        {{{1, Nums{0.69, -0.7}}},
         1,
         10,
         -4.06905055487053,
         295.93094944512944,
         -0.011,
         0.8,
         0.1,
         -95.93094944512947},
        // Totals 0.45 and -0.01: -0.011 to 0.6; 0.611 / 10 -> 0.1.
        {{{1, Nums{0.15, 0.3}}, {2, Nums{0.69, -0.7}}},
         4,
         10,
         -5.400981996726678,
         294.59901800327333,
         -0.011,
         0.6,
         0.1,
         -94.59901800327333},
        // A negative total: -0.45 - 0.1 = -0.55 -> -0.6; vmax 0 -> 0.1;
        // 0.7 / 5 -> 1; start 300 / (0.7 / -0.6).
        {{{1, Nums{-0.15, -0.3}}},
         1,
         5,
         -257.1428571428571,
         42.85714285714289,
         -0.6,
         0.1,
         1,
         157.1428571428571},
    };
    for (const Stacked& k : stacked) {
        SCOPED_TRACE(k.s27);
        SCOPED_TRACE(k.s28);
        a = params({{25, -100}, {26, 200}});
        double y0 = 0;
        charts::setAutoScale(a, k.data, 0, k.n, k.mode, nullptr, &y0);
        const double want[] = {k.s25, k.s26, k.s27, k.s28, k.s29};
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(a[24 + i].number(), want[i], 1e-9 * std::max(1.0, std::abs(want[i])));
        EXPECT_NEAR(y0, k.y0, 1e-9);
    }
    // A total beyond the doubles is infinite, as the binary sum: the axis
    // keeps what it has.
    a = params({});
    // Both totals overflow to infinity, so slot 28 keeps its nil.
    charts::setAutoScale(a, {{1, Nums{1e308, 1e308}}}, 0, 5, 1);
    EXPECT_TRUE(a[27].isNil());

    ChartParamArray untouched = params({{1, -100}});
    double origin = 7;
    // Empty data writes no slot and leaves the origin untouched.
    charts::setAutoScale(untouched, {}, 5, 5, 0, &origin);
    EXPECT_TRUE(untouched[2].isNil());
    EXPECT_EQ(origin, 7);
}

// The scale rules worked out again on whole numbers: every value is a whole
// count of units of 10^-8, every rounding is on integers. The range ends and
// the step the chart writes must be the nearest doubles of these decimals.
namespace exactscale {

using Int = __int128;
// Counts of 10^-8 in 128-bit integers leave room for the products below, such as 10·vmax and
// n·10^(e+8), without overflow.
constexpr int kUnit = 8; // values are counts of 10^-8

Int pow10(int k)
{
    Int r = 1;
    while (k-- > 0)
        r *= 10;
    return r;
}

// num / den rounded to a whole number, halves away from zero (den > 0).
Int roundHalfAway(Int num, Int den)
{
    const Int a = num < 0 ? -num : num;
    // (2a + den) / (2den) is floor(a/den + 1/2) on the magnitude, so an exact half goes away from
    // zero: 25 / 10 gives 60 / 20 = 3.
    const Int q = (2 * a + den) / (2 * den);
    return num < 0 ? -q : q;
}

// E of the rational num / den (num, den > 0): log10 cut towards zero.
int exponentOf(Int num, Int den)
{
    int p = 0;                        // 10^p <= num / den < 10^(p+1)
    const auto atLeast = [&](int e) { // num / den >= 10^e
        return e >= 0 ? num >= den * pow10(e) : num * pow10(-e) >= den;
    };
    // The two loops settle on the p with 10^p ≤ num/den < 10^(p+1), i.e. the floor of log10.
    while (!atLeast(p))
        --p;
    while (atLeast(p + 1))
        ++p;
    const bool power = p >= 0 ? num == den * pow10(p) : num * pow10(-p) == den;
    // Below 1 the floor is moved towards zero unless the ratio is an exact power: 0.15 gives 0,
    // while 0.1 keeps −1.
    return p >= 0 || power ? p : p + 1;
}

int exponentOf(Int units)
{
    // Zero gets exponent 0, since it has no logarithm.
    return units == 0 ? 0 : exponentOf(units < 0 ? -units : units, pow10(kUnit));
}

double toDouble(Int units, int exp)
{
    const bool neg = units < 0;
    std::string digits;
    // The loop runs at least once, so zero becomes "0"; strtod then returns the nearest double to
    // the exact decimal, e.g. "15e-1" gives 1.5.
    for (Int m = neg ? -units : units; m != 0 || digits.empty(); m /= 10)
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    return std::strtod(((neg ? "-" : "") + digits + "e" + std::to_string(exp)).c_str(), nullptr);
}

struct Scale {
    double lo, hi, step;
};

// Both values distinct, non-zero exponents between -6 and 8 (so every unit
// below is at least ten units of 10^-8).
Scale scale(Int vmin, Int vmax, int n)
{
    const int eMax = exponentOf(vmax), eMin = exponentOf(vmin);
    // Positive data whose minimum times n stays below the maximum starts at zero: 3 · 5 < 850.
    if (vmin > 0 && vmax > 0 && vmin * n < vmax)
        vmin = 0;
    const Int uMin = pow10(eMin + kUnit), uMax = pow10(eMax + kUnit);
    // A non-negative minimum is cut down to a multiple of 10^E. A negative one has a tenth of 10^E
    // taken off and is rounded to tenths away from zero: −37 gives −37 − 1 = −38.
    const Int lo =
        vmin >= 0 ? vmin / uMin * uMin : roundHalfAway(10 * vmin - uMin, uMin) * (uMin / 10);
    // The maximum mirrors the minimum: a tenth of 10^E is added and the result rounded to tenths
    // (850 → 860), while a negative maximum is cut towards zero.
    const Int hi =
        vmax >= 0 ? roundHalfAway(10 * vmax + uMax, uMax) * (uMax / 10) : vmax / uMax * uMax;
    // s = (hi - lo) / n units; (s / 10^eS + 0.5) rounded to a whole number.
    const Int range = hi - lo;
    const int eS = exponentOf(range, n * pow10(kUnit));
    // num/den equals (range / n) / 10^eS in whole numbers; when the step falls below 10^-8, the
    // numerator is scaled up instead of the denominator.
    const Int num = eS + kUnit >= 0 ? range : range * pow10(-eS - kUnit);
    const Int den = eS + kUnit >= 0 ? n * pow10(eS + kUnit) : Int(n);
    // Adding den to 2·num gives round(s/10^eS + 0.5), halves away from zero: 1.72 gives 2 and 2.5
    // gives 3.
    const Int mantissa = roundHalfAway(2 * num + den, 2 * den);
    return {toDouble(lo, -kUnit), toDouble(hi, -kUnit), toDouble(mantissa, eS)};
}

} // namespace exactscale

TEST_F(Charts, AutoScaleMatchesExactDecimal)
{
    std::mt19937_64 rng(20261214);
    // Mantissas of 1 to 5 digits at exponents that keep e + 8 ≥ 2, so every value is a whole count
    // of units; about one in four is negated.
    const auto value = [&]() -> exactscale::Int {
        // A short mantissa at a power of ten: 1 to 5 digits, 10^-6 to 10^3.
        const int digits = std::uniform_int_distribution<int>(1, 5)(rng);
        const long long top = static_cast<long long>(exactscale::pow10(digits));
        const long long m = std::uniform_int_distribution<long long>(1, top - 1)(rng);
        const int e = std::uniform_int_distribution<int>(-6, 8 - digits)(rng);
        const exactscale::Int units = m * exactscale::pow10(e + exactscale::kUnit);
        return rng() % 4 == 0 ? -units : units;
    };
    for (int i = 0; i < 20000; ++i) {
        // About one in eight pairs uses 0 as the upper value; equal pairs are skipped, because
        // scale() needs two distinct values.
        exactscale::Int a = value(), b = rng() % 8 == 0 ? 0 : value();
        if (a == b)
            continue;
        if (a > b)
            std::swap(a, b);
        const int n = std::uniform_int_distribution<int>(1, 20)(rng);
        const exactscale::Scale want = exactscale::scale(a, b, n);
        ChartParamArray p = params({{1, -100}, {2, 200}});
        charts::setAutoScale(p,
                             xRows({exactscale::toDouble(a, -exactscale::kUnit),
                                    exactscale::toDouble(b, -exactscale::kUnit)}),
                             n, 0, 0);
        // The doubles must match exactly, not approximately: the chart has to write the nearest
        // double of each exact decimal.
        ASSERT_EQ(p[2].number(), want.lo)
            << "data " << p[2].number() << " n " << n << " case " << i;
        ASSERT_EQ(p[3].number(), want.hi) << "case " << i;
        ASSERT_EQ(p[4].number(), want.step) << "lo " << want.lo << " hi " << want.hi << " n " << n;
    }
}

TEST_F(Charts, LogarithmicAndSampling)
{
    const ChartDataArray data = {{1, Nums{10, 100}}};
    const ChartDataArray out = charts::setLogarithmic(
        data, {}, [](double v) { return std::log10(v); }, 2);
    // The transform returns a changed copy, and the caller's rows keep 10 and 100.
    EXPECT_EQ(out[0][1].numbers(), (Nums{1, 2}));
    EXPECT_EQ(data[0][1].numbers(), (Nums{10, 100}));
    const ChartDataArray same = charts::setLogarithmic(data, {}, {}, 0);
    EXPECT_EQ(same[0][1].numbers(), data[0][1].numbers());

    // Endpoints 2 and 0 with 5 samples give x = 0, 0.5, ..., 2 in rising order.
    const ChartDataArray s = charts::setMathGraphArray([](double x) { return x * x; }, 2, 0, 5);
    ASSERT_EQ(s.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(s[i][0].number(), 0.5 * i);
        EXPECT_DOUBLE_EQ(s[i][1].number(), 0.25 * i * i);
    }
    int calls = 0;
    // A count of 0 returns no rows and never calls the function.
    EXPECT_TRUE(charts::setMathGraphArray([&](double) { return ++calls; }, 0, 1, 0).empty());
    EXPECT_EQ(calls, 0);
}

// ---- Series -------------------------------------------------------------------

ChartParamArray completed(std::initializer_list<std::pair<int, ChartValue>> set)
{
    RecordingCanvas c;
    ChartParamArray a = params(set);
    // A throwaway canvas fills in every default, so the series painters receive a complete array.
    charts::paintChartEmpty(c, 0, 0, a);
    return a;
}

TEST_F(Charts, SeriesMapping)
{
    const ChartParamArray a = completed({{1, -100}, {2, 200}, {3, 0}, {4, 300}});
    // Values 0..300 run over ends −100..200, and the third argument 50 is added: −100 + 0 + 50 =
    // −50, and 400, beyond the range, gives 350. With the ends reversed, both the value and the 50
    // run the other way: 200 − 0 − 50 = 150.
    EXPECT_DOUBLE_EQ(charts::chartWorld(a, 0, 50, 0), -50);
    EXPECT_DOUBLE_EQ(charts::chartWorld(a, 0, 50, 300), 250);
    EXPECT_DOUBLE_EQ(charts::chartWorld(a, 0, 50, 400), 350);
    const ChartParamArray r = completed({{1, 200}, {2, -100}, {3, 0}, {4, 300}});
    EXPECT_DOUBLE_EQ(charts::chartWorld(r, 0, 50, 0), 150);
    EXPECT_DOUBLE_EQ(charts::chartWorld(r, 0, 50, 300), -150);
}

TEST_F(Charts, BarWidthsAndColours)
{
    const ChartParamArray a = completed({{1, 0}, {2, 300}, {3, 0}, {4, 300}, {12, 4}});
    RecordingCanvas c;
    c.line = 0x123456;
    c.fill = 0x654321;
    // The third value sets the bar width. −1.0 and "x" fall back to the default 300 / 4 · 0.6 =
    // 45, while 10 is used as given.
    const ChartDataArray d = {{10, 5}, {20, -5, -1.0}, {30, 5, "x"}, {40, 5, 10}};
    charts::paintChartBar(c, 0, 0, a, d, {});
    const auto bars = c.of("PAINTRECTANGLEALIGNED");
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_DOUBLE_EQ(bars[0].n[2] - bars[0].n[0], 45);
    EXPECT_DOUBLE_EQ(bars[1].n[2] - bars[1].n[0], 45);
    EXPECT_DOUBLE_EQ(bars[1].n[3], -5); // below the axis
    EXPECT_DOUBLE_EQ(bars[2].n[2] - bars[2].n[0], 45);
    EXPECT_DOUBLE_EQ(bars[3].n[2] - bars[3].n[0], 10);
    // Bars leave the canvas line and fill colours as they found them.
    EXPECT_EQ(c.line, 0x123456u);
    EXPECT_EQ(c.fill, 0x654321u);

    RecordingCanvas empty;
    for (auto painter : {0, 1, 2, 3}) {
        const ChartDataArray none;
        ChartDataArray noneRows;
        if (painter == 0)
            charts::paintChartBar(empty, 0, 0, a, none, {});
        if (painter == 1)
            charts::paintChartLine(empty, 0, 0, a, none, 1, {});
        if (painter == 2)
            charts::paintChartSpline(empty, 0, 0, a, none, 0.0, 1, {});
        if (painter == 3)
            charts::paintChartPillar(empty, 0, 0, a, none, nullptr);
    }
    // Each painter returns on empty data before it touches the canvas.
    EXPECT_TRUE(empty.calls.empty());
}

TEST_F(Charts, LineMarkersAndSplineOrder)
{
    const ChartParamArray plain = completed({{1, 0}, {2, 100}, {3, 0}, {4, 100}});
    RecordingCanvas c;
    charts::paintChartLine(c, 0, 0, plain, {{0, 0}, {50, 50}}, 1, {});
    // Marker mode 1 paints a single marker group, filled in colour 15 unless slots 53 and 54 give
    // another colour, as the filled case shows with colour 4.
    EXPECT_EQ(c.of("PAINTMARKERGROUP").size(), 1u);
    EXPECT_EQ(c.of("SETFILLCOLOR").back().n[0], double(CHANGENUM2RGB(15)));
    RecordingCanvas two;
    charts::paintChartLine(two, 0, 0, plain, {{0, 0}, {50, 50}}, 2, {});
    charts::paintChartLine(two, 0, 0, plain, {{0, 0}, {50, 50}}, true, {});
    // Neither 2 nor true paints markers.
    EXPECT_TRUE(two.of("PAINTMARKERGROUP").empty());
    const ChartParamArray filled =
        completed({{1, 0}, {2, 100}, {3, 0}, {4, 100}, {53, 4}, {54, 1}});
    RecordingCanvas f;
    charts::paintChartLine(f, 0, 0, filled, {{0, 0}}, 1, {});
    EXPECT_EQ(f.of("SETFILLCOLOR").back().n[0], double(CHANGENUM2RGB(4)));

    auto splineXs = [](RecordingCanvas& r) {
        std::vector<double> xs;
        const auto splines = r.of("PAINTSPLINE");
        for (const auto& p : splines.at(0).points)
            xs.push_back(p.v[0]);
        return xs;
    };
    RecordingCanvas falling;
    charts::paintChartSpline(falling, 0, 0, plain, {{80, 1}, {40, 2}, {0, 3}}, 0.0, {}, {});
    // Points are sorted by device x before the spline is drawn, so falling data yields 0, 40, 80.
    EXPECT_EQ(splineXs(falling), (std::vector<double>{0, 40, 80}));
    const ChartParamArray reversed = completed({{1, 100}, {2, 0}, {3, 0}, {4, 100}});
    RecordingCanvas rev;
    charts::paintChartSpline(rev, 0, 0, reversed, {{0, 1}, {40, 2}, {80, 3}}, 0.0, {}, {});
    // On the reversed axis, x values map to −x.
    EXPECT_EQ(splineXs(rev), (std::vector<double>{-80, -40, 0}));
    // A negative world factor: the curve still runs towards growing device x.
    RecordingCanvas negative;
    negative.fx = -1.0;
    charts::paintChartSpline(negative, 0, 0, plain, {{0, 1}, {40, 2}, {80, 3}}, 0.0, {}, {});
    // With factor −1, world 80 is the leftmost point in device terms, so the order runs 80, 40, 0.
    EXPECT_EQ(splineXs(negative), (std::vector<double>{80, 40, 0}));
}

TEST_F(Charts, ScatterColours)
{
    const ChartParamArray plain = completed({{1, 0}, {2, 100}, {3, 0}, {4, 100}});
    RecordingCanvas c;
    c.marker = 1;
    charts::paintChartScatter(c, 0, 0, plain, {{1, 2, 4}, {3, 4}});
    const auto g = c.of("PAINTPOINTGROUP");
    ASSERT_EQ(g.size(), 1u);
    // With a canvas marker set, the rows go into one point group unchanged, third value included,
    // and no line colour is set; without one, a marker group is painted.
    EXPECT_EQ(g[0].points[0].v, (std::vector<double>{1, 2, 4}));
    EXPECT_EQ(g[0].points[1].v, (std::vector<double>{3, 4}));
    EXPECT_EQ(c.of("SETLINECOLOR").size(), 0u);
    RecordingCanvas m;
    charts::paintChartScatter(m, 0, 0, plain, {{1, 2}});
    EXPECT_EQ(m.of("PAINTMARKERGROUP").size(), 1u);
}

// ---- Pie --------------------------------------------------------------------------

TEST_F(Charts, PieAnglesPercentagesAndRows)
{
    auto sectors = [](RecordingCanvas& c) {
        std::vector<std::pair<double, double>> s;
        for (const auto& k : c.of("PAINTELLIPSESECTOR"))
            s.emplace_back(k.n[4], k.n[5]);
        return s;
    };
    {
        RecordingCanvas c;
        ChartDataArray d = {{1, "%"}, {1, "%"}, {1, "%"}};
        charts::paintChartPie(c, 0, 0, 100, d, {}, {});
        // Three equal values take 120 degrees each. The first label reads 33% and the last 34%;
        // the "%" label uses anchor 10.
        EXPECT_EQ(sectors(c),
                  (std::vector<std::pair<double, double>>{{0, 120}, {120, 240}, {240, 360}}));
        const auto labels = c.of("PAINTSTRING");
        ASSERT_EQ(labels.size(), 3u);
        EXPECT_EQ(labels[0].text, "33%");
        EXPECT_EQ(labels[2].text, "34%");
        EXPECT_EQ(labels[0].n[2], 10);
    }
    {
        RecordingCanvas c;
        ChartDataArray d(7, ChartRow{1, "%"});
        charts::paintChartPie(c, 0, 0, 100, d, {}, {});
        const auto s = sectors(c);
        ASSERT_EQ(s.size(), 7u);
        // Each sector gets a rounded 51 degrees, and the last one closes at 360 (306 + 54); its
        // label 16 = 100 − 6 · 14 likewise takes what remains.
        EXPECT_EQ(s[0].second, 51);
        EXPECT_EQ(s[5].second, 306);
        EXPECT_EQ(s[6].second, 360);
        EXPECT_EQ(c.of("PAINTSTRING")[6].text, "16%");
    }
    {
        RecordingCanvas c;
        ChartDataArray d = {{5}};
        charts::paintChartPie(c, 0, 0, 100, d, {}, {});
        EXPECT_EQ(sectors(c), (std::vector<std::pair<double, double>>{{0, 360}}));
        // A bare value row is completed in place with an empty label, a colour and false.
        ASSERT_EQ(d[0].size(), 4u);
        EXPECT_EQ(d[0][1].text(), "");
        EXPECT_TRUE(d[0][2].isColour());
        EXPECT_FALSE(d[0][3].logical());
    }
    {
        RecordingCanvas c; // a zero row paints nothing; the next starts there
        ChartDataArray d = {{2}, {0}, {2}};
        charts::paintChartPie(c, 0, 0, 100, d, {}, {});
        EXPECT_EQ(sectors(c), (std::vector<std::pair<double, double>>{{0, 180}, {180, 360}}));
    }
    {
        // Neither empty data nor an all-zero total leads to any canvas call.
        RecordingCanvas c; // nothing to share out
        ChartDataArray none, zero = {{0}, {0}};
        charts::paintChartPie(c, 0, 0, 100, none, {}, {});
        charts::paintChartPie(c, 0, 0, 100, zero, {}, {});
        EXPECT_TRUE(c.calls.empty());
    }
    {
        RecordingCanvas c;
        ChartDataArray d = {{12, "# kg"}, {12, "% #"}};
        charts::paintChartPie(c, 0, 0, 100, d, {}, 3);
        const auto labels = c.of("PAINTSTRING");
        // "#" becomes the value 12 and "%" the share 50; the "#" after the percentage stays as it
        // is. The last argument 3 colours the labels.
        EXPECT_EQ(labels[0].text, "12 kg");
        EXPECT_EQ(labels[1].text, "50% #");
        EXPECT_EQ(labels[0].n[3], double(CHANGENUM2RGB(3)));
        RecordingCanvas h;
        ChartDataArray e = {{12, "# kg"}};
        charts::paintChartPie(h, 0, 0, 100, e, {}, {});
        EXPECT_EQ(h.of("PAINTSTRING")[0].text, "12 kg");
    }
    {
        // An exploded sector on a square area moves by r/5 along its middle.
        RecordingCanvas c;
        ChartDataArray d = {{1, "", 2, true}, {3}};
        charts::paintChartPie(c, 0, 0, 100, d, {}, {});
        const auto s = c.of("PAINTELLIPSESECTOR")[0];
        // The first sector spans 0..90, so it moves r/5 = 20 along its middle angle of 45, using x
        // = sin and y = cos as with the labels.
        EXPECT_NEAR(s.n[0], 20 * std::sin(45 * M_PI / 180), 1e-9);
        EXPECT_NEAR(s.n[1], 20 * std::cos(45 * M_PI / 180), 1e-9);
    }
}

// ---- Stacked series -----------------------------------------------------------------

TEST_F(Charts, PillarAndMultiBar)
{
    const ChartParamArray a =
        completed({{1, 0}, {2, 100}, {3, 0}, {4, 100}, {25, 0}, {26, 100}, {27, 0}, {28, 100}});
    RecordingCanvas c;
    ChartColourArray colours = {4};
    charts::paintChartPillar(c, 0, 0, a, {{50, Nums{20, 30}}}, &colours);
    auto rects = c.of("PAINTRECTANGLEALIGNED");
    ASSERT_EQ(rects.size(), 2u);
    // One pillar at x 50, 60 wide, with stacked segments from 0 to 20 and from 20 to 50.
    EXPECT_EQ(rects[0].n, (std::vector<double>{20, 0, 80, 20, 1}));
    EXPECT_EQ(rects[1].n, (std::vector<double>{20, 20, 80, 50, 1}));
    // The colour list is lengthened to one entry per segment, with a generated colour.
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_TRUE(colours[1].isColour());

    // Stacking from the origin: with slot 27 = 10 each segment spans value - 10.
    const ChartParamArray shifted =
        completed({{1, 0}, {2, 100}, {3, 0}, {4, 100}, {25, 0}, {26, 100}, {27, 10}, {28, 110}});
    RecordingCanvas s;
    charts::paintChartPillar(s, 0, 0, shifted, {{50, Nums{20, 30}}}, nullptr);
    // The values run 10..110, so segments measure from 10: 20 − 10 = 10, and the top is 10 + (30 −
    // 10) = 30.
    EXPECT_DOUBLE_EQ(s.of("PAINTRECTANGLEALIGNED")[1].n[3], 30);

    struct Case {
        ChartValue overlap;
        double w, spacing;
    };
    // Overlap 0 sets the three bars side by side, each 100 / 4.333 wide. With −1 they are narrower
    // and one bar width apart. With 1 they fully overlap at 50, and nil, 1.5 and a string behave
    // the same way.
    const Case cases[] = {{0, 100 / 4.33333333, 1},   {-1, 100 / 6.33333333, 2},
                          {1, 100 / 2.33333333, 0},   {{}, 100 / 2.33333333, 0},
                          {1.5, 100 / 2.33333333, 0}, {"x", 100 / 2.33333333, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.w);
        RecordingCanvas m;
        charts::paintChartMultiBar(m, 0, 0, a, {{50, Nums{1, 2, 3}}}, nullptr, k.overlap);
        const auto bars = m.of("PAINTRECTANGLEALIGNED");
        ASSERT_EQ(bars.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(bars[i].n[2] - bars[i].n[0], k.w, 1e-9);
            EXPECT_NEAR((bars[i].n[0] + bars[i].n[2]) / 2, 50 + (i - 1) * k.w * k.spacing, 1e-9);
        }
    }
}

TEST_F(Charts, IntegralPolygons)
{
    const ChartParamArray a =
        completed({{1, 0}, {2, 100}, {3, 0}, {4, 100}, {25, 0}, {26, 100}, {27, 0}, {28, 100}});
    RecordingCanvas c;
    c.width = 4;
    ChartDataArray d = {{0, Nums{1, 2}}, {10, Nums{3, 4}}};
    ChartColourArray colours = {1, 2};
    charts::paintChartIntegral(c, 0, 0, a, d, &colours, 1, {}, 7);
    const auto polys = c.of("PAINTPOLYGON");
    ASSERT_EQ(polys.size(), 2u);
    auto xy = [](const POINTARRAY& p) {
        std::vector<std::vector<double>> out;
        for (const auto& r : p)
            out.push_back(r.v);
        return out;
    };
    // Mode 1 stacks the bands: the outer band, with totals 3 and 7, is drawn first, then the lower
    // band over it. Each polygon closes down to 0 and back to its first point.
    EXPECT_EQ(xy(polys[0].points),
              (std::vector<std::vector<double>>{{0, 3}, {10, 7}, {10, 0}, {0, 0}, {0, 3}}));
    EXPECT_EQ(xy(polys[1].points),
              (std::vector<std::vector<double>>{{0, 1}, {10, 3}, {10, 0}, {0, 0}, {0, 1}}));
    EXPECT_EQ(c.width, 4);

    RecordingCanvas o;
    ChartDataArray unordered = {{10, Nums{1}}, {0, Nums{1}}, {5, Nums{2}}};
    charts::paintChartIntegral(o, 0, 0, a, unordered, nullptr, {}, {}, 7);
    const auto polygons = o.of("PAINTPOLYGON");
    const auto& p = polygons.at(0).points;
    EXPECT_EQ(p[0].v[0], 0);
    EXPECT_EQ(p[1].v[0], 5);
    EXPECT_EQ(p[2].v[0], 10);
    // Rows are sorted by x for painting, while the caller's order is left unchanged.
    EXPECT_EQ(unordered[0][0].number(), 10);

    ChartDataArray padded = {{0, Nums{1, 2}}, {5, Nums{2}}};
    ChartColourArray random;
    RecordingCanvas r;
    charts::paintChartIntegral(r, 0, 0, a, padded, &random, {}, {}, 99);
    // The shorter row is padded with 0 in place, and the missing colours are generated between 1
    // and 410.
    EXPECT_EQ(padded[1][1].numbers(), (Nums{2, 0}));
    ASSERT_EQ(random.size(), 2u);
    for (const ChartValue& v : random) {
        EXPECT_GE(v.number(), 1);
        EXPECT_LE(v.number(), 410);
    }
    ChartColourArray again;
    ChartDataArray padded2 = padded;
    charts::paintChartIntegral(r, 0, 0, a, padded2, &again, {}, {}, 99);
    // The same last argument, 99, generates the same colours again.
    EXPECT_EQ(again[0].number(), random[0].number());
}

// ---- Legend ---------------------------------------------------------------------------

TEST_F(Charts, LegendBoxAndEntries)
{
    RecordingCanvas c; // height of "A" 12: L = 9, H = 4.5
    c.textHeight = 12;
    LegendParamArray o = {{}, {}, {}, {}, 1};
    const ChartDataArray e = {{"abcde", 1, 2}, {"ab", 2}, {"abc", 3, 4}};
    charts::paintChartLegend(c, 0, 0, o, e, 0);
    const auto box = c.of("PAINTRECTANGLE");
    ASSERT_EQ(box.size(), 1u);
    // Text height 12 gives L = 9 and H = 4.5; the box measures 11 · 4.5 + 30 wide and 45 high.
    EXPECT_DOUBLE_EQ(box[0].n[2], 11 * 4.5 + 30);
    EXPECT_DOUBLE_EQ(box[0].n[3], 45);
    EXPECT_EQ(box[0].n[4], 0);
    const auto lines = c.of("PAINTLINE");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].n, (std::vector<double>{4.5, 9, 4.5 + 36, 9}));
    const auto texts = c.of("PAINTSTRING");
    // Entries are painted from the last to the first, from the bottom up, each one 9 higher:
    // "abcde" sits at 9 + 27.
    EXPECT_EQ(texts[0].text, "abc"); // the last entry first, at the bottom
    EXPECT_EQ(texts[2].text, "abcde");
    EXPECT_DOUBLE_EQ(texts[2].n[1], 9 + 27);
    // The middle entry keeps the pattern of the entry painted before it.
    const auto patterns = c.of("SETLINEPATTERN");
    EXPECT_EQ(patterns[0].n[0], 4);
    EXPECT_EQ(patterns[1].n[0], 2);
    // The canvas line pattern is restored after painting, and a missing size is filled in as {6,
    // 9}.
    EXPECT_EQ(c.pattern, 0);
    EXPECT_EQ(o[1].dimension(), (ChartDimension{6, 9}));

    RecordingCanvas n;
    n.textHeight = 12;
    LegendParamArray f = {{}, 60, {}, {}, 1};
    charts::paintChartLegend(n, 0, 0, f, {}, 0);
    // With no entries, the box measures 49.5 × 4.5. A size of 60 is replaced by the default, while
    // 12 stays.
    EXPECT_DOUBLE_EQ(n.of("PAINTRECTANGLE")[0].n[2], 49.5);
    EXPECT_DOUBLE_EQ(n.of("PAINTRECTANGLE")[0].n[3], 4.5);
    EXPECT_EQ(f[1].dimension(), (ChartDimension{6, 9}));
    LegendParamArray twelve = {{}, 12};
    charts::paintChartLegend(n, 0, 0, twelve, {}, 0);
    EXPECT_EQ(twelve[1].number(), 12);

    RecordingCanvas thin; // 1 tenth of an 8-pixel line: raised to 1 pixel
    thin.textHeight = 8 / 0.75;
    LegendParamArray t = {1};
    charts::paintChartLegend(thin, 0, 0, t, {{"a", 1}}, 0);
    EXPECT_EQ(thin.of("SETLINEWIDTH").at(0).n[0], 1);
}

} // namespace
