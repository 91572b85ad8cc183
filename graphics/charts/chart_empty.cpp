// The empty chart: validation of the chart parameter array, axes, ticks,
// grid, arrow heads, scale labels, titles, background and frame.
#include "graphics/charts/charts.h"

#include "graphics/gmath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace charts {

namespace {

constexpr double kRange = 1000000000.0;

ChartValue& slot(ChartParamArray& a, int n)
{
    return a[static_cast<std::size_t>(n - 1)];
}

// A number slot within [lo, hi]; else the default, written back.
double numberSlot(ChartParamArray& a, int n, double lo, double hi, double def)
{
    ChartValue& v = slot(a, n);
    if (v.isNumber() && v.number() >= lo && v.number() <= hi)
        return v.number();
    v = def;
    return def;
}

// A whole-number slot: the value made whole before its test.
int wholeSlot(ChartParamArray& a, int n, int lo, int hi, int def)
{
    return wholeOption(slot(a, n), lo, hi, def);
}

// A colour slot: any number or colour object passes.
ColourArg colourSlot(ChartParamArray& a, int n, const ChartValue& def)
{
    ChartValue& v = slot(a, n);
    if (!v.isNumber() && !v.isColour())
        v = def;
    return v.isNumber() ? ColourArg(v.number()) : ColourArg(v.colour());
}

bool cellSize(double w, double h)
{
    const int iw = whole(w), ih = whole(h);
    return iw >= 2 && iw <= 50 && ih >= 2 && ih <= 50;
}

// A size slot: a number n (n by n) or a size whose sides are 2 .. 50.
ChartDimension sizeSlot(ChartParamArray& a, int n, ChartDimension def)
{
    ChartValue& v = slot(a, n);
    if (v.isNumber() && cellSize(v.number(), v.number()))
        return {static_cast<double>(whole(v.number())), static_cast<double>(whole(v.number()))};
    if (v.isDimension() && cellSize(v.dimension().width, v.dimension().height))
        return {static_cast<double>(whole(v.dimension().width)),
                static_cast<double>(whole(v.dimension().height))};
    v = def;
    return def;
}

double frac(double v)
{
    return v - GINTEG(v);
}

// The validated slots of one axis (slot numbers of the x axis).
struct Axis {
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0;
    double lo = 0, hi = 0;
    bool reversed = false;
    int tickSide = 0;
    double tickLength = 0;
    int tickPlacement = 0;
    int labelSide = 0;
    int labelDirection = 0;
    ChartFormatter formatter;
    ColourArg labelColour;
    ChartDimension labelSize;
    double clearance = 0;
    std::string title;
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
    int labelSizeMode = 4;
    int titleSizeMode = 4;
};

Chart validate(COLORREF text, COLORREF line, COLORREF fill, ChartParamArray& a)
{
    if (a.size() < kChartSlots)
        a.resize(kChartSlots);
    const QColor textObject = CHANGERGB2COLOR(text);
    const QColor lineObject = CHANGERGB2COLOR(line);
    const QColor fillObject = CHANGERGB2COLOR(fill);
    Chart c;
    for (int k = 0; k < 2; ++k) {
        Axis& x = c.axis[k];
        const int b = 24 * k; // slot n of this axis is b + n
        x.s1 = numberSlot(a, b + 1, -kRange, kRange, -100.0);
        x.s2 = numberSlot(a, b + 2, -kRange, kRange, x.s1 + 200.0);
        x.lo = std::min(x.s1, x.s2);
        x.hi = std::max(x.s1, x.s2);
        x.reversed = x.s1 > x.s2;
        x.s3 = numberSlot(a, b + 3, -kRange, kRange, x.lo);
        x.s4 = numberSlot(a, b + 4, -kRange, kRange, x.hi);
        const double r = std::abs(x.s4 - x.s3);
        x.s5 = numberSlot(a, b + 5, r / 1000.0, r, r / 10.0);
        x.tickSide = wholeSlot(a, b + 6, 0, 3, k == 0 ? 2 : 1);
        x.tickLength = numberSlot(a, b + 7, 0.0, 1000.0, 10.0);
        x.tickPlacement = wholeSlot(a, b + 8, 0, 2, 0);
        x.labelSide = wholeSlot(a, b + 9, 0, 3, 3);
        x.labelDirection = wholeSlot(a, b + 10, 0, 1, 0);
        if (!slot(a, b + 11).isFormatter() || !slot(a, b + 11).formatter())
            slot(a, b + 11) = ChartFormatter(defaultLabel);
        x.formatter = slot(a, b + 11).formatter();
        x.labelColour = colourSlot(a, b + 12, textObject);
        x.labelSize = sizeSlot(a, b + 13, {6, 9});
        x.clearance = std::abs(numberSlot(a, b + 14, -kRange, kRange, 0.0));
        if (!slot(a, b + 15).isText())
            slot(a, b + 15) = std::string();
        x.title = slot(a, b + 15).text();
        const int automatic = x.title.empty() ? 0 : 4;
        {
            ChartValue& v = slot(a, b + 16);
            const int w = v.isNumber() ? whole(v.number()) : -1;
            if (w == 0 || w == 1 || w == 2 || w == 4)
                x.titleSide = w;
            else
                v = x.titleSide = automatic;
        }
        x.titlePosition = wholeSlot(a, b + 17, 0, 4, automatic);
        if (x.titleSide == 0 || x.titlePosition == 0) {
            x.titleSide = x.titlePosition = 0;
            slot(a, b + 16) = 0;
            slot(a, b + 17) = 0;
        }
        x.titleColour = colourSlot(a, b + 18, textObject);
        x.titleSize = sizeSlot(a, b + 19, {8, 12});
        x.hidden = wholeSlot(a, b + 20, 0, 1, 0) == 1;
        slot(a, b + 21) = x.reversed ? 1 : 0;
        x.axisColour = colourSlot(a, b + 22, lineObject);
        x.arrow = wholeSlot(a, b + 23, 0, 3, 0);
        x.arrowFill = colourSlot(a, b + 24, 2);
    }
    c.frameWidth = wholeSlot(a, 49, 0, 50, 1);
    c.frameColour = colourSlot(a, 50, lineObject);
    c.frame = wholeSlot(a, 51, 0, 1, 0);
    c.grid = wholeSlot(a, 52, 0, 3, 0);
    c.background = colourSlot(a, 53, fillObject);
    c.backgroundOn = wholeSlot(a, 54, 0, 1, 0);
    slot(a, 55) = ChartValue::NumberRows{};
    c.tickOutput = wholeSlot(a, 56, 0, 2, 0);
    c.gridColour = colourSlot(a, 57, lineObject);
    c.labelSizeMode = wholeSlot(a, 58, 4, 5, 4);
    c.titleSizeMode = wholeSlot(a, 59, 4, 5, 4);
    return c;
}

} // namespace

std::string defaultLabel(double value)
{
    const double r = std::round(value);
    if (!std::isfinite(r) || std::abs(r) >= 9.0e18)
        return std::isnan(r) ? "0" : (r < 0 ? "-*" : "*");
    return std::to_string(static_cast<long long>(r));
}

AxisTicks axisTicks(double start, double sign, double lo, double hi, double valueLo, double valueHi,
                    double valueStep, bool fromLoEnd)
{
    AxisTicks t;
    const double length = hi - lo;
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
        offset = frac(q) * step;
    }
    const double n = GINTEG(length / step);
    for (double i = 0; i <= n + 1; ++i) {
        const double d = i * step + offset;
        if (d > length + 0.000001 || d < -0.000001)
            continue;
        t.positions.push_back(start + sign * d);
        t.values.push_back(d / factor + valueLo);
    }
    return t;
}

void validateChartParams(const ChartCanvas& canvas, ChartParamArray& aPar)
{
    validate(canvas.textColour(), canvas.lineColour(), canvas.fillColour(), aPar);
}

void paintChartEmpty(ChartCanvas& canvas, double X0, double Y0, ChartParamArray& aPar)
{
    const COLORREF savedText = canvas.textColour();
    const COLORREF savedLine = canvas.lineColour();
    const COLORREF savedFill = canvas.fillColour();
    const int savedWidth = canvas.lineWidth();
    const Chart c = validate(savedText, savedLine, savedFill, aPar);
    const std::optional<fw::LogFont> savedFont = canvas.takeFont();
    const double origin[2] = {X0, Y0};
    const Axis& ax = c.axis[0];
    const Axis& ay = c.axis[1];
    // The plot rectangle's corners.
    const double px1 = X0 + ax.sign() * ax.lo, py1 = Y0 + ay.sign() * ay.lo;
    const double px2 = X0 + ax.sign() * ax.hi, py2 = Y0 + ay.sign() * ay.hi;

    if (c.backgroundOn == 1) {
        canvas.SETLINECOLOR(c.background);
        canvas.SETFILLCOLOR(c.background);
        canvas.PAINTRECTANGLEALIGNED(px1, py1, px2, py2, 1);
        canvas.putColours(canvas.textColour(), savedLine, savedFill);
    }

    ChartValue::NumberRows output;
    for (int k = 0; k < 2; ++k) {
        const Axis& a = c.axis[k];
        if (a.hidden)
            continue;
        const bool isX = k == 0;
        const double o = origin[k];
        const double sign = a.sign();
        const double start = o + sign * a.lo;
        const double end = o + sign * a.hi;
        const double length = a.hi - a.lo;
        const AxisTicks ticks =
            axisTicks(start, sign, a.lo, a.hi, a.s3, a.s4, a.s5, a.tickPlacement == 2);

        if (c.tickOutput == 1) {
            std::vector<double> offsets;
            for (double t : ticks.positions)
                offsets.push_back(t - o);
            output.push_back(offsets);
        } else if (c.tickOutput == 2) {
            output.push_back(ticks.values);
        }

        // Grid lines through this axis's ticks, across the other's range.
        if (c.grid != 0) {
            canvas.SETLINECOLOR(c.gridColour);
            for (double t : ticks.positions) {
                if (isX && (c.grid == 1 || c.grid == 3) && t != X0)
                    canvas.PAINTLINE(t, py1, t, py2);
                if (!isX && (c.grid == 2 || c.grid == 3) && t != Y0)
                    canvas.PAINTLINE(px1, t, px2, t);
            }
        }

        canvas.SETLINECOLOR(a.axisColour);
        if (isX)
            canvas.PAINTLINE(start, Y0, end, Y0);
        else
            canvas.PAINTLINE(X0, start, X0, end);

        const double L = a.tickLength;
        if (a.arrow > 0) {
            int mode = a.arrow;
            if (mode == 1)
                mode = a.reversed ? 3 : 2;
            const double e = mode == 2 ? std::max(start, end) : std::min(start, end);
            const double s = mode == 2 ? 1.0 : -1.0;
            POINTARRAY head;
            if (isX)
                head = {{e, Y0 - 0.75 * L}, {e, Y0 + 0.75 * L}, {e + 1.5 * s * L, Y0}};
            else
                head = {{X0 - 0.75 * L, e}, {X0 + 0.75 * L, e}, {X0, e + 1.5 * s * L}};
            canvas.SETFILLCOLOR(a.arrowFill);
            canvas.PAINTPOLYGON(head, 1);
            canvas.putColours(canvas.textColour(), canvas.lineColour(), savedFill);
        }

        // A: the label side follows one-sided tick marks.
        int S = a.labelSide;
        if (a.tickSide == 1 && S != 0)
            S = 1;
        else if (a.tickSide == 2 && S != 0)
            S = 2;
        else if ((a.tickSide == 3 || a.tickSide == 0) && S == 3)
            S = isX ? 2 : 1;

        // B: tick marks; the title keeps clear of them.
        double titleDistance = 0.0;
        if (a.tickSide != 0) {
            const double ea = (a.tickSide == 1 || a.tickSide == 3) ? L : 0.0;
            const double eb = (a.tickSide == 2 || a.tickSide == 3) ? L : 0.0;
            if (a.titleSide != 0)
                titleDistance = L;
            for (double t : ticks.positions) {
                if (a.tickPlacement == 1 && std::abs(t - o) < 1.0)
                    continue;
                if (isX)
                    canvas.PAINTLINE(t, Y0 + ea, t, Y0 - eb);
                else
                    canvas.PAINTLINE(X0 - ea, t, X0 + eb, t);
            }
        }

        // C: the title side.
        int titleSide = a.titleSide;
        bool opposite = false;
        if (titleSide != 0) {
            if (titleSide == 4)
                titleSide = (S == 1 || S == 2) ? S : (isX ? 2 : 1);
            opposite = (S == 1 && titleSide == 2) || (S == 2 && titleSide == 1);
            if (opposite)
                titleDistance = a.tickSide == 3 ? L : 0.0;
        }

        // D: labels.
        if (S != 0) {
            const bool perpendicular = a.labelDirection == 1;
            double offset = 0.0, angle = 0.0;
            int anchor = 0;
            if (isX) {
                offset = S == 1 ? L : -L;
                anchor = S == 1 ? (perpendicular ? 1 : 7) : (perpendicular ? 5 : 3);
                angle = perpendicular ? 270.0 : 0.0;
            } else {
                offset = S == 1 ? -L : L;
                anchor = S == 1 ? (perpendicular ? 5 : 7) : (perpendicular ? 1 : 3);
                angle = perpendicular ? 0.0 : 270.0;
            }
            canvas.SETSTRINGFONT(32, a.labelSize.width, a.labelSize.height, 0, c.labelSizeMode,
                                 angle);
            canvas.SETSTRINGCOLOR(a.labelColour);
            double extent = 0.0;
            for (std::size_t i = 0; i < ticks.positions.size(); ++i) {
                const double t = ticks.positions[i];
                if (a.clearance > 0.0 && std::abs(o - t) < a.clearance)
                    continue;
                const std::string text = a.formatter(ticks.values[i]);
                if (isX)
                    canvas.PAINTSTRING(t, Y0 + offset, text, anchor);
                else
                    canvas.PAINTSTRING(X0 + offset, t, text, anchor);
                if (titleSide != 0 && !opposite && perpendicular)
                    extent = std::max(extent, canvas.GETSTRINGWIDTH(text));
            }
            canvas.putTextColourValue(savedText);
            if (titleSide != 0 && !opposite) {
                if (!perpendicular)
                    extent = canvas.GETSTRINGHEIGHT("A");
                titleDistance = std::abs(offset) + extent;
            }
        }

        // E: the title.
        if (titleSide != 0) {
            canvas.SETSTRINGFONT(32, a.titleSize.width, a.titleSize.height, 0, c.titleSizeMode,
                                 isX ? 0.0 : 270.0);
            titleDistance += canvas.GETSTRINGHEIGHT("A") / 4.0;
            int position = a.titlePosition;
            if (position == 4)
                position = isX ? (a.reversed ? 1 : 2) : (a.reversed ? 2 : 1);
            const double minEnd = std::min(start, end), maxEnd = std::max(start, end);
            double along = start + sign * length / 2.0;
            int anchor = titleSide == 1 ? 7 : 3;
            if (isX && position == 1) {
                along = minEnd;
                anchor = titleSide == 1 ? 0 : 2;
            } else if (isX && position == 2) {
                along = maxEnd;
                anchor = titleSide == 1 ? 6 : 4;
            } else if (!isX && position == 1) {
                along = maxEnd;
                anchor = titleSide == 1 ? 6 : 4;
            } else if (!isX && position == 2) {
                along = minEnd;
                anchor = titleSide == 1 ? 0 : 2;
            }
            canvas.SETSTRINGCOLOR(a.titleColour);
            if (isX)
                canvas.PAINTSTRING(along, titleSide == 1 ? Y0 + titleDistance : Y0 - titleDistance,
                                   a.title, anchor);
            else
                canvas.PAINTSTRING(titleSide == 1 ? X0 - titleDistance : X0 + titleDistance, along,
                                   a.title, anchor);
            canvas.putTextColourValue(savedText);
        }
    }
    aPar[54] = output;

    if (c.frame == 1) {
        canvas.SETLINEWIDTH(c.frameWidth);
        canvas.SETLINECOLOR(c.frameColour);
        canvas.PAINTRECTANGLEALIGNED(px1, py1, px2, py2, 0);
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
    return {};
}

int wholeOption(ChartValue& v, int lo, int hi, int def)
{
    if (v.isNumber()) {
        const int w = whole(v.number());
        if (w >= lo && w <= hi)
            return w;
    }
    v = def;
    return def;
}

} // namespace charts
