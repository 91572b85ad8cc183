// The empty chart: validation of the chart parameter array, axes, ticks,
// grid, arrow heads, scale labels, titles, background and frame.
#include "graphics/charts/charts.h"

#include "graphics/gmath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace charts {

namespace {

// Bound for ends, values and clearance: a number outside plus or minus a billion falls back to its
// slot's default.
constexpr double kRange = 1000000000.0;

// A number slot within [lo, hi]; else the default, written back.
double numberSlot(ChartValue& v, double lo, double hi, double def)
{
    if (v.isNumber() && v.number() >= lo && v.number() <= hi)
        return v.number();
    // Writing the default back leaves the caller's array holding the value actually used.
    v = def;
    return def;
}

// A whole-number slot: the value made whole before its test.
int wholeSlot(ChartValue& v, int lo, int hi, int def)
{
    return wholeOption(v, lo, hi, def);
}

// A colour slot: any number or colour object passes.
ColourArg colourSlot(ChartValue& v, const ChartValue& def)
{
    // A value of another kind is replaced by the default in the array, then read like any other
    // slot.
    if (!v.isNumber() && !v.isColour())
        v = def;
    return v.isNumber() ? ColourArg(v.number()) : ColourArg(v.colour());
}

// Both sides, made whole, must lie in 2 .. 50. sizeSlot tests a single number through here as a
// square.
bool cellSize(double w, double h)
{
    const int iw = whole(w), ih = whole(h);
    return iw >= 2 && iw <= 50 && ih >= 2 && ih <= 50;
}

// A size slot: a number n (n by n) or a size whose sides are 2 .. 50.
ChartDimension sizeSlot(ChartValue& v, ChartDimension def)
{
    if (v.isNumber() && cellSize(v.number(), v.number()))
        return {static_cast<double>(whole(v.number())), static_cast<double>(whole(v.number()))};
    if (v.isDimension() && cellSize(v.dimension().width, v.dimension().height))
        return {static_cast<double>(whole(v.dimension().width)),
                static_cast<double>(whole(v.dimension().height))};
    // Anything else, including a size with only one side out of range, resets the whole slot to
    // def.
    v = def;
    return def;
}

double frac(double v)
{
    // axisTicks uses this to place the first tick a fraction of a step from the lo end.
    return v - GINTEG(v);
}

// The validated slots of one axis (s1 .. s5: End1 .. Step).
struct Axis {
    // s1 and s2 are the pixel ends as given (End1, End2). s3 and s4 are the values at the lo and
    // hi ends, and s5 is the value step.
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0;
    // lo and hi are s1 and s2 in order. reversed records that s1 was the larger, and sign() turns
    // offsets from the origin into the drawing direction.
    double lo = 0, hi = 0;
    bool reversed = false;
    // tickSide is 0 for none, 1 or 2 for one side, and 3 for both (see paintTickMarks).
    int tickSide = 0;
    double tickLength = 0;
    // tickPlacement 1 leaves out ticks at the origin. 2 starts the ticks at the lo end instead of
    // lining them up with the origin.
    int tickPlacement = 0;
    int labelSide = 0;
    int labelDirection = 0;
    ChartFormatter formatter;
    ColourArg labelColour;
    ChartDimension labelSize;
    // Labels closer than this to the origin are skipped. The value is stored as a magnitude.
    double clearance = 0;
    std::string title;
    // titleSide is 0, 1, 2 or 4 (automatic), and titlePosition is 0 .. 4. validate zeroes both
    // when either is 0.
    int titleSide = 0;
    int titlePosition = 0;
    ColourArg titleColour;
    ChartDimension titleSize;
    bool hidden = false;
    ColourArg axisColour;
    int arrow = 0;
    ColourArg arrowFill;

    double sign() const { return reversed ? -1.0 : 1.0; }
};

struct Chart {
    Axis axis[2];
    int frameWidth = 1;
    ColourArg frameColour;
    int frame = 0;
    int grid = 0;
    ColourArg background;
    int backgroundOn = 0;
    int tickOutput = 0;
    ColourArg gridColour;
    // These modes go to SETSTRINGFONT, and only 4 or 5 pass validation.
    int labelSizeMode = 4;
    int titleSizeMode = 4;
};

Chart validate(COLORREF text, COLORREF line, COLORREF fill, ChartParamArray& a)
{
    // Short arrays are grown so every chartSlot access below names an existing slot. The new slots
    // fail their tests and take defaults.
    if (a.size() < kChartSlots)
        a.resize(kChartSlots);
    // Colour defaults come from the canvas colours in effect: text for labels and titles, line for
    // axis, frame and grid, and fill for the background.
    const QColor textObject = CHANGERGB2COLOR(text);
    const QColor lineObject = CHANGERGB2COLOR(line);
    const QColor fillObject = CHANGERGB2COLOR(fill);
    Chart c;
    for (int k = 0; k < 2; ++k) {
        Axis& x = c.axis[k];
        x.s1 = numberSlot(chartSlot(a, ChartSlot::End1, k), -kRange, kRange, -100.0);
        // The second end defaults from the first, so with both unset the ends are -100 and 100.
        x.s2 = numberSlot(chartSlot(a, ChartSlot::End2, k), -kRange, kRange, x.s1 + 200.0);
        x.lo = std::min(x.s1, x.s2);
        x.hi = std::max(x.s1, x.s2);
        x.reversed = x.s1 > x.s2;
        // The value ends default to the pixel ends, so an unset axis is labelled with its own
        // pixel offsets.
        x.s3 = numberSlot(chartSlot(a, ChartSlot::ValueLo, k), -kRange, kRange, x.lo);
        x.s4 = numberSlot(chartSlot(a, ChartSlot::ValueHi, k), -kRange, kRange, x.hi);
        const double r = std::abs(x.s4 - x.s3);
        // The step must lie between a thousandth of the value range and the whole range,
        // defaulting to a tenth. Values 0 .. 50 allow 0.05 .. 50 and default to 5. Equal value
        // ends allow only 0, which axisTicks turns into no ticks.
        x.s5 = numberSlot(chartSlot(a, ChartSlot::Step, k), r / 1000.0, r, r / 10.0);
        // Ticks default to side 2 on the x axis and side 1 on the y axis.
        x.tickSide = wholeSlot(chartSlot(a, ChartSlot::TickSide, k), 0, 3, k == 0 ? 2 : 1);
        x.tickLength = numberSlot(chartSlot(a, ChartSlot::TickLength, k), 0.0, 1000.0, 10.0);
        x.tickPlacement = wholeSlot(chartSlot(a, ChartSlot::TickPlacement, k), 0, 2, 0);
        x.labelSide = wholeSlot(chartSlot(a, ChartSlot::LabelSide, k), 0, 3, 3);
        x.labelDirection = wholeSlot(chartSlot(a, ChartSlot::LabelDirection, k), 0, 1, 0);
        // A slot that holds no formatter, or an empty one, gets defaultLabel, so x.formatter can
        // be called for every label.
        if (!chartSlot(a, ChartSlot::LabelFormatter, k).isFormatter() ||
            !chartSlot(a, ChartSlot::LabelFormatter, k).formatter())
            chartSlot(a, ChartSlot::LabelFormatter, k) = ChartFormatter(defaultLabel);
        x.formatter = chartSlot(a, ChartSlot::LabelFormatter, k).formatter();
        x.labelColour = colourSlot(chartSlot(a, ChartSlot::LabelColour, k), textObject);
        x.labelSize = sizeSlot(chartSlot(a, ChartSlot::LabelSize, k), {6, 9});
        x.clearance =
            std::abs(numberSlot(chartSlot(a, ChartSlot::LabelClearance, k), -kRange, kRange, 0.0));
        if (!chartSlot(a, ChartSlot::Title, k).isText())
            chartSlot(a, ChartSlot::Title, k) = std::string();
        x.title = chartSlot(a, ChartSlot::Title, k).text();
        // A title makes side and position automatic (4). Without one, both default to 0, which
        // leaves the title out.
        const int automatic = x.title.empty() ? 0 : 4;
        {
            ChartValue& v = chartSlot(a, ChartSlot::TitleSide, k);
            // Only 0, 1, 2 and 4 are sides. Anything else, 3 and non-numbers included, takes the
            // automatic value, which is written back.
            const int w = v.isNumber() ? whole(v.number()) : -1;
            if (w == 0 || w == 1 || w == 2 || w == 4)
                x.titleSide = w;
            else
                v = x.titleSide = automatic;
        }
        x.titlePosition = wholeSlot(chartSlot(a, ChartSlot::TitlePosition, k), 0, 4, automatic);
        // A title with no side or no position is not drawn, so both are zeroed in the chart and in
        // the array alike.
        if (x.titleSide == 0 || x.titlePosition == 0) {
            x.titleSide = x.titlePosition = 0;
            chartSlot(a, ChartSlot::TitleSide, k) = 0;
            chartSlot(a, ChartSlot::TitlePosition, k) = 0;
        }
        x.titleColour = colourSlot(chartSlot(a, ChartSlot::TitleColour, k), textObject);
        x.titleSize = sizeSlot(chartSlot(a, ChartSlot::TitleSize, k), {8, 12});
        x.hidden = wholeSlot(chartSlot(a, ChartSlot::Hidden, k), 0, 1, 0) == 1;
        // Direction is an output: whatever it held, it ends up 1 for a reversed axis and 0
        // otherwise.
        chartSlot(a, ChartSlot::Direction, k) = x.reversed ? 1 : 0;
        x.axisColour = colourSlot(chartSlot(a, ChartSlot::AxisColour, k), lineObject);
        x.arrow = wholeSlot(chartSlot(a, ChartSlot::Arrow, k), 0, 3, 0);
        // The arrow head's default is the colour number 2, not one of the canvas colours.
        x.arrowFill = colourSlot(chartSlot(a, ChartSlot::ArrowFill, k), 2);
    }
    c.frameWidth = wholeSlot(chartSlot(a, ChartSlot::FrameWidth), 0, 50, 1);
    c.frameColour = colourSlot(chartSlot(a, ChartSlot::FrameColour), lineObject);
    c.frame = wholeSlot(chartSlot(a, ChartSlot::Frame), 0, 1, 0);
    c.grid = wholeSlot(chartSlot(a, ChartSlot::Grid), 0, 3, 0);
    c.background = colourSlot(chartSlot(a, ChartSlot::Background), fillObject);
    c.backgroundOn = wholeSlot(chartSlot(a, ChartSlot::BackgroundOn), 0, 1, 0);
    // The tick arrays are cleared here, and paintChartEmpty refills them once the axes are drawn.
    chartSlot(a, ChartSlot::TickArrays) = ChartValue::NumberRows{};
    c.tickOutput = wholeSlot(chartSlot(a, ChartSlot::TickOutput), 0, 2, 0);
    c.gridColour = colourSlot(chartSlot(a, ChartSlot::GridColour), lineObject);
    c.labelSizeMode = wholeSlot(chartSlot(a, ChartSlot::LabelSizeMode), 4, 5, 4);
    c.titleSizeMode = wholeSlot(chartSlot(a, ChartSlot::TitleSizeMode), 4, 5, 4);
    return c;
}

} // namespace

std::string defaultLabel(double value)
{
    // std::round takes halves away from zero, so 2.5 gives "3" and -2.5 gives "-3". Results of
    // about 9e18 or more do not fit a long long and show as "*" or "-*". NaN shows as "0".
    const double r = std::round(value);
    if (!std::isfinite(r) || std::abs(r) >= 9.0e18)
        return std::isnan(r) ? "0" : (r < 0 ? "-*" : "*");
    return std::to_string(static_cast<long long>(r));
}

// start is the pixel of the lo end, lo and hi are the ends' offsets from the origin, and valueLo
// and valueHi are the values at the lo and hi ends. positions and values come out as one pair per
// tick.
AxisTicks axisTicks(double start, double sign, double lo, double hi, double valueLo, double valueHi,
                    double valueStep, bool fromLoEnd)
{
    AxisTicks t;
    const double length = hi - lo;
    // factor is pixels per value unit, and step is the value step in pixels. Ends 0 .. 200 with
    // values 0 .. 50 and a step of 5 give factor 4 and a 20 pixel step.
    const double factor = length / (valueHi - valueLo);
    const double step = std::abs(valueStep * factor);
    // Equal ends or equal values leave no step: no ticks.
    if (!std::isfinite(factor) || !std::isfinite(step) || step <= 0.0)
        return t;
    double offset = 0.0;
    if (!fromLoEnd) {
        // The first tick lies a whole number of steps from the origin. When
        // -lo / step is a whole number but comes out a hair below it, its
        // fraction would be nearly 1 and the tick at the lo end lost: snap.
        double q = -lo / step;
        const double r = std::round(q);
        if (std::abs(q - r) < 1e-9 * std::max(1.0, std::abs(q)))
            q = r;
        // With lo = -30 and a 20 pixel step, q = 1.5 and the offset is 10. Ticks then fall at -20,
        // 0 and 20 from the origin, so one lands on the origin.
        offset = frac(q) * step;
    }
    // The loop runs to n + 1 to cover the extra tick the offset can make room for. A d beyond
    // either end by more than a millionth is dropped. In the 0 .. 200 example, n is 10 and i runs
    // 0 .. 11, so 220 is dropped and 11 ticks remain.
    const double n = GINTEG(length / step);
    for (double i = 0; i <= n + 1; ++i) {
        const double d = i * step + offset;
        if (d > length + 0.000001 || d < -0.000001)
            continue;
        t.positions.push_back(start + sign * d);
        // Each value is read back from its distance: valueLo plus d / factor.
        t.values.push_back(d / factor + valueLo);
    }
    return t;
}

namespace {

// The plot rectangle's corners.
struct PlotCorners {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// What the steps that draw one axis share.
struct AxisDrawing {
    ChartCanvas& canvas;
    const Chart& c;
    const Axis& a;
    bool isX = true;
    double X0 = 0, Y0 = 0; // the origin
    // o is X0 for the x axis and Y0 for the y axis. start and end are the pixels of the lo and hi
    // ends.
    double o = 0;          // the origin along this axis
    double start = 0, end = 0;
    AxisTicks ticks;
    // These are the canvas colours from before painting, which the steps restore after their own
    // colour changes.
    COLORREF savedText = 0, savedFill = 0;
};

// Where the title goes: its side (0: none), and whether that is the side
// opposite the labels.
struct TitlePlace {
    int side = 0;
    bool opposite = false;
};

// The tick positions (as offsets from the origin) or their values, as the
// tick output asks.
void recordTicks(const AxisDrawing& d, ChartValue::NumberRows& output)
{
    // Each drawn axis adds one row (hidden axes add none): tickOutput 1 gives offsets, 2 gives
    // values, and 0 gives nothing.
    if (d.c.tickOutput == 1) {
        std::vector<double> offsets;
        for (double t : d.ticks.positions)
            offsets.push_back(t - d.o);
        output.push_back(offsets);
    } else if (d.c.tickOutput == 2) {
        output.push_back(d.ticks.values);
    }
}

// Grid lines through the axis's ticks, across the other axis's range.
void paintGrid(const AxisDrawing& d, const PlotCorners& plot)
{
    const int grid = d.c.grid;
    if (grid == 0)
        return;
    // This line colour stays in effect until paintAxisLine sets the axis colour.
    d.canvas.SETLINECOLOR(d.c.gridColour);
    for (double t : d.ticks.positions) {
        // Grid 1 draws lines through the x ticks, 2 through the y ticks, and 3 through both. A
        // tick exactly on the origin is skipped, because the other axis line lies there.
        if (d.isX && (grid == 1 || grid == 3) && t != d.X0)
            d.canvas.PAINTLINE(t, plot.y1, t, plot.y2);
        if (!d.isX && (grid == 2 || grid == 3) && t != d.Y0)
            d.canvas.PAINTLINE(plot.x1, t, plot.x2, t);
    }
}

// The axis line and its arrow head.
void paintAxisLine(const AxisDrawing& d)
{
    const Axis& a = d.a;
    d.canvas.SETLINECOLOR(a.axisColour);
    if (d.isX)
        d.canvas.PAINTLINE(d.start, d.Y0, d.end, d.Y0);
    else
        d.canvas.PAINTLINE(d.X0, d.start, d.X0, d.end);
    if (a.arrow <= 0)
        return;
    // The head is a triangle scaled by the tick length: a base 1.5 L wide across the axis at the
    // end, and its tip 1.5 L beyond.
    const double L = a.tickLength;
    int mode = a.arrow;
    // Arrow 1 points to the End2 end, which is the larger end unless the axis is reversed. Arrow 2
    // always points to the larger end, and 3 to the smaller.
    if (mode == 1)
        mode = a.reversed ? 3 : 2;
    const double e = mode == 2 ? std::max(d.start, d.end) : std::min(d.start, d.end);
    const double s = mode == 2 ? 1.0 : -1.0;
    POINTARRAY head;
    if (d.isX)
        head = {{e, d.Y0 - 0.75 * L}, {e, d.Y0 + 0.75 * L}, {e + 1.5 * s * L, d.Y0}};
    else
        head = {{d.X0 - 0.75 * L, e}, {d.X0 + 0.75 * L, e}, {d.X0, e + 1.5 * s * L}};
    d.canvas.SETFILLCOLOR(a.arrowFill);
    d.canvas.PAINTPOLYGON(head, 1);
    // Only the fill colour goes back. The axis line colour is kept, so the tick marks painted next
    // use it.
    d.canvas.putColours(d.canvas.textColour(), d.canvas.lineColour(), d.savedFill);
}

// The label side: it follows one-sided tick marks.
int labelSide(const Axis& a, bool isX)
{
    // Labels follow one-sided ticks unless labels are off (0). With ticks on both sides or none,
    // an automatic side (3) becomes 2 on the x axis and 1 on the y axis. For example, tickSide 1
    // with labelSide 2 gives 1.
    int S = a.labelSide;
    if (a.tickSide == 1 && S != 0)
        S = 1;
    else if (a.tickSide == 2 && S != 0)
        S = 2;
    else if ((a.tickSide == 3 || a.tickSide == 0) && S == 3)
        S = isX ? 2 : 1;
    return S;
}

// The tick marks; gives the title's distance that keeps it clear of them.
double paintTickMarks(const AxisDrawing& d)
{
    const Axis& a = d.a;
    if (a.tickSide == 0)
        return 0.0;
    const double L = a.tickLength;
    // ea reaches to side 1 (+L from Y0 on the x axis, -L from X0 on the y axis), and eb reaches to
    // side 2.
    const double ea = (a.tickSide == 1 || a.tickSide == 3) ? L : 0.0;
    const double eb = (a.tickSide == 2 || a.tickSide == 3) ? L : 0.0;
    for (double t : d.ticks.positions) {
        // Placement 1 skips any tick within a pixel of the origin, where the axes cross.
        if (a.tickPlacement == 1 && std::abs(t - d.o) < 1.0)
            continue;
        if (d.isX)
            d.canvas.PAINTLINE(t, d.Y0 + ea, t, d.Y0 - eb);
        else
            d.canvas.PAINTLINE(d.X0 - ea, t, d.X0 + eb, t);
    }
    // With ticks drawn and a title present, the title starts a tick length away. paintAxis and
    // paintLabels may change this distance.
    return a.titleSide != 0 ? L : 0.0;
}

// The title's side, automatic (4) beside the labels.
TitlePlace titlePlace(const Axis& a, int labelSide, bool isX)
{
    TitlePlace t{a.titleSide, false};
    if (t.side == 0)
        return t;
    // An automatic title follows labels on side 1 or 2. Without such labels it takes the axis'
    // default side.
    if (t.side == 4)
        t.side = (labelSide == 1 || labelSide == 2) ? labelSide : (isX ? 2 : 1);
    // The title is opposite only when the labels are on one side and the title on the other.
    t.opposite = (labelSide == 1 && t.side == 2) || (labelSide == 2 && t.side == 1);
    return t;
}

// The scale labels on side S; a title on their side keeps clear of them
// (titleDistance grows to their far edge).
void paintLabels(const AxisDrawing& d, int S, const TitlePlace& title, double& titleDistance)
{
    const Axis& a = d.a;
    const double L = a.tickLength;
    const bool perpendicular = a.labelDirection == 1;
    double offset = 0.0, angle = 0.0;
    int anchor = 0;
    if (d.isX) {
        // Labels sit one tick length from the axis on side S. As in paintTickMarks, side 1 of the
        // y axis lies towards negative x.
        offset = S == 1 ? L : -L;
        anchor = S == 1 ? (perpendicular ? 1 : 7) : (perpendicular ? 5 : 3);
        angle = perpendicular ? 270.0 : 0.0;
    } else {
        offset = S == 1 ? -L : L;
        anchor = S == 1 ? (perpendicular ? 5 : 7) : (perpendicular ? 1 : 3);
        // Parallel labels on the y axis are turned 270 degrees, so parallel text runs along each
        // axis.
        angle = perpendicular ? 0.0 : 270.0;
    }
    d.canvas.SETSTRINGFONT(32, a.labelSize.width, a.labelSize.height, 0, d.c.labelSizeMode, angle);
    d.canvas.SETSTRINGCOLOR(a.labelColour);
    const bool titleBeside = title.side != 0 && !title.opposite;
    double extent = 0.0;
    for (std::size_t i = 0; i < d.ticks.positions.size(); ++i) {
        const double t = d.ticks.positions[i];
        if (a.clearance > 0.0 && std::abs(d.o - t) < a.clearance)
            continue;
        const std::string text = a.formatter(d.ticks.values[i]);
        if (d.isX)
            d.canvas.PAINTSTRING(t, d.Y0 + offset, text, anchor);
        else
            d.canvas.PAINTSTRING(d.X0 + offset, t, text, anchor);
        // Perpendicular labels stand out from the axis by their width, so the widest one sets how
        // far a title beside them must keep off. Parallel labels take one letter height instead.
        if (titleBeside && perpendicular)
            extent = std::max(extent, d.canvas.GETSTRINGWIDTH(text));
    }
    d.canvas.putTextColourValue(d.savedText);
    if (titleBeside) {
        if (!perpendicular)
            extent = d.canvas.GETSTRINGHEIGHT("A");
        titleDistance = std::abs(offset) + extent;
    }
}

// The axis title on its side, titleDistance away from the axis.
void paintTitle(const AxisDrawing& d, int side, double titleDistance)
{
    const Axis& a = d.a;
    d.canvas.SETSTRINGFONT(32, a.titleSize.width, a.titleSize.height, 0, d.c.titleSizeMode,
                           d.isX ? 0.0 : 270.0);
    // A quarter of a letter height in the title font is added as a gap.
    titleDistance += d.canvas.GETSTRINGHEIGHT("A") / 4.0;
    int position = a.titlePosition;
    // Automatic placement puts the title at the larger pixel end of a normal axis and the smaller
    // end of a reversed one, on both axes. On x, position 1 means the smaller end, while on y it
    // means the larger.
    if (position == 4)
        position = d.isX ? (a.reversed ? 1 : 2) : (a.reversed ? 2 : 1);
    const double minEnd = std::min(d.start, d.end), maxEnd = std::max(d.start, d.end);
    // Any other position (3) centres the title between the ends.
    double along = d.start + a.sign() * (a.hi - a.lo) / 2.0;
    int anchor = side == 1 ? 7 : 3;
    if (d.isX && position == 1) {
        along = minEnd;
        anchor = side == 1 ? 0 : 2;
    } else if (d.isX && position == 2) {
        along = maxEnd;
        anchor = side == 1 ? 6 : 4;
    } else if (!d.isX && position == 1) {
        along = maxEnd;
        anchor = side == 1 ? 6 : 4;
    } else if (!d.isX && position == 2) {
        along = minEnd;
        anchor = side == 1 ? 0 : 2;
    }
    d.canvas.SETSTRINGCOLOR(a.titleColour);
    if (d.isX)
        d.canvas.PAINTSTRING(along, side == 1 ? d.Y0 + titleDistance : d.Y0 - titleDistance,
                             a.title, anchor);
    else
        d.canvas.PAINTSTRING(side == 1 ? d.X0 - titleDistance : d.X0 + titleDistance, along,
                             a.title, anchor);
    d.canvas.putTextColourValue(d.savedText);
}

// One axis: grid, line and arrow head, tick marks, labels and title.
void paintAxis(const AxisDrawing& d, const PlotCorners& plot)
{
    // Order matters. The grid goes first so the line, ticks and labels are drawn over it, and the
    // tick marks come before placing the title so titleDistance starts from them.
    paintGrid(d, plot);
    paintAxisLine(d);
    const int S = labelSide(d.a, d.isX);
    double titleDistance = paintTickMarks(d);
    const TitlePlace title = titlePlace(d.a, S, d.isX);
    // A title opposite the labels only has to clear tick marks on its own side, and those exist
    // only when ticks are on both sides.
    if (title.opposite)
        titleDistance = d.a.tickSide == 3 ? d.a.tickLength : 0.0;
    // When the title is beside the labels, paintLabels replaces titleDistance.
    if (S != 0)
        paintLabels(d, S, title, titleDistance);
    if (title.side != 0)
        paintTitle(d, title.side, titleDistance);
}

} // namespace

void paintChartEmpty(ChartCanvas& canvas, double X0, double Y0, ChartParamArray& aPar)
{
    const COLORREF savedText = canvas.textColour();
    const COLORREF savedLine = canvas.lineColour();
    const COLORREF savedFill = canvas.fillColour();
    const int savedWidth = canvas.lineWidth();
    // Validation uses the colours in effect and normalises aPar in place before anything is drawn.
    const Chart c = validate(savedText, savedLine, savedFill, aPar);
    const std::optional<fw::LogFont> savedFont = canvas.takeFont();
    const double origin[2] = {X0, Y0};
    const Axis& ax = c.axis[0];
    const Axis& ay = c.axis[1];
    // The plot rectangle spans both axes' lo and hi offsets from the origin, each taken in its
    // axis' direction.
    const PlotCorners plot{X0 + ax.sign() * ax.lo, Y0 + ay.sign() * ay.lo, X0 + ax.sign() * ax.hi,
                           Y0 + ay.sign() * ay.hi};

    // The background goes first so everything else is painted over it, and its outline takes the
    // same colour.
    if (c.backgroundOn == 1) {
        canvas.SETLINECOLOR(c.background);
        canvas.SETFILLCOLOR(c.background);
        canvas.PAINTRECTANGLEALIGNED(plot.x1, plot.y1, plot.x2, plot.y2, 1);
        canvas.putColours(canvas.textColour(), savedLine, savedFill);
    }

    ChartValue::NumberRows output;
    for (int k = 0; k < 2; ++k) {
        const Axis& a = c.axis[k];
        // A hidden axis draws nothing and adds no tick row.
        if (a.hidden)
            continue;
        const double o = origin[k];
        const double start = o + a.sign() * a.lo;
        const AxisDrawing d{
            .canvas = canvas,
            .c = c,
            .a = a,
            .isX = k == 0,
            .X0 = X0,
            .Y0 = Y0,
            .o = o,
            .start = start,
            .end = o + a.sign() * a.hi,
            .ticks = axisTicks(start, a.sign(), a.lo, a.hi, a.s3, a.s4, a.s5, a.tickPlacement == 2),
            .savedText = savedText,
            .savedFill = savedFill};
        recordTicks(d, output);
        paintAxis(d, plot);
    }
    // The tick rows are written back even when empty, replacing the rows validate cleared.
    chartSlot(aPar, ChartSlot::TickArrays) = output;

    // The frame goes last, over the axes, with its own line width, which is restored below.
    if (c.frame == 1) {
        canvas.SETLINEWIDTH(c.frameWidth);
        canvas.SETLINECOLOR(c.frameColour);
        canvas.PAINTRECTANGLEALIGNED(plot.x1, plot.y1, plot.x2, plot.y2, 0);
    }
    canvas.SETLINEWIDTH(savedWidth);
    canvas.putColours(savedText, savedLine, savedFill);
    canvas.putFont(savedFont);
}

ColourArg colourOf(const ChartValue& v)
{
    if (v.isNumber())
        return ColourArg(v.number());
    if (v.isColour())
        return ColourArg(v.colour());
    // A value that is neither a number nor a colour gives the default ColourArg.
    return {};
}

int wholeOption(ChartValue& v, int lo, int hi, int def)
{
    if (v.isNumber()) {
        const int w = whole(v.number());
        if (w >= lo && w <= hi)
            return w;
    }
    // As in numberSlot, a failing value is replaced in the slot by def.
    v = def;
    return def;
}

} // namespace charts
