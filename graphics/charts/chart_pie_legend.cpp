// The pie chart and the chart legend: painters that take no chart
// parameter array.
#include "graphics/charts/charts.h"

#include "graphics/gmath.h"
#include "lib/numbers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace charts {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// Each occurrence of what is replaced by the whole of with, for the "%" and "#" label templates.
std::string replaceAll(std::string s, char what, const std::string& with)
{
    std::string out;
    for (char ch : s) {
        if (ch == what)
            out += with;
        else
            out += ch;
    }
    return out;
}

// A value as the runtime writes a number: the shortest text that reads
// back the same value.
} // namespace

// Each row holds a value, a label template, a colour and an exploded flag. Rows are padded to four
// entries, and entries of the wrong kind are replaced in the caller's array.
void paintChartPie(ChartCanvas& canvas, double x, double y, double radius, ChartDataArray& data,
                   const ChartValue& outlineArg, const ChartValue& labelColour)
{
    const COLORREF savedText = canvas.textColour(), savedLine = canvas.lineColour(),
                   savedFill = canvas.fillColour();
    // Complete the rows in place.
    for (ChartRow& row : data) {
        if (row.size() < 4)
            row.resize(4);
        if (!row[1].isText())
            row[1] = std::string();
        if (!row[2].isNumber() && !row[2].isColour())
            row[2] = CHANGERGB2COLOR(savedFill);
        if (!row[3].isLogical())
            row[3] = false;
    }
    // Only numeric values count. A row of another kind still gets a slice of zero degrees, which
    // is skipped below.
    double S = 0.0;
    for (const ChartRow& row : data)
        S += row[0].isNumber() ? row[0].number() : 0.0;
    // No rows or nothing to share out: nothing is painted.
    if (data.empty() || S == 0.0 || !std::isfinite(S))
        return;
    const std::optional<fw::LogFont> savedFont = canvas.takeFont();
    // An outline argument outside 0 .. 1 counts as 0, which paints each slice's outline in its
    // fill colour.
    const int outline =
        outlineArg.isNumber() && outlineArg.number() >= 0.0 && outlineArg.number() <= 1.0
            ? whole(outlineArg.number())
            : 0;
    const std::size_t n = data.size();
    std::vector<double> start(n), end(n);
    std::vector<long long> percent(n, 0);
    double a = 0.0;
    long long sumPercent = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = data[i][0].isNumber() ? data[i][0].number() : 0.0;
        start[i] = a;
        // Slice ends are rounded to whole degrees as they accumulate. The last end is forced to
        // 360 so rounding leaves no gap.
        end[i] = a + std::round(v / S * 360.0);
        a = end[i];
        if (i + 1 < n) {
            // Percentages are rounded for every slice but the last, which takes the remainder so
            // they sum to 100. Three equal values give 33, 33 and 34.
            percent[i] = std::llround(v / S * 100.0);
            sumPercent += percent[i];
        }
    }
    end[n - 1] = 360.0;
    percent[n - 1] = 100 - sumPercent;

    const double W = canvas.areaWidth(), H = canvas.areaHeight();
    for (std::size_t i = 0; i < n; ++i) {
        // Zero-width slices, and those of negative values, are not painted.
        if (start[i] >= end[i])
            continue;
        const ChartRow& row = data[i];
        const ColourArg colour = colourOf(row[2]);
        canvas.SETFILLCOLOR(colour);
        if (outline == 0)
            canvas.SETLINECOLOR(colour);
        const std::string& tmpl = row[1].text();
        const bool exploded = row[3].logical();
        double dx = 0.0, dy = 0.0;
        if (exploded || !tmpl.empty()) {
            // This is the slice's middle angle in radians. Exploding and label placement both move
            // along this direction.
            const double m = (start[i] + end[i]) / 2.0 * kDeg;
            double mc = m;
            if (W > 0 && H > 0) {
                // The direction as seen on a device of W x H pixels.
                const double t = GATAN2(W, H);
                mc = GATAN2(std::sin(m) / std::sin(t), std::cos(m) / std::cos(t));
            }
            dx = std::sin(mc);
            dy = std::cos(mc);
        }
        double cx = x, cy = y;
        if (exploded) {
            // An exploded slice moves out a fifth of the radius along its middle direction.
            cx += radius / 5.0 * dx;
            cy += radius / 5.0 * dy;
        }
        canvas.PAINTELLIPSESECTOR(cx, cy, radius, radius, start[i], end[i], 1, 10);
        if (tmpl.empty())
            continue;
        // A template of just "%" or "#" is a short label: horizontal, centred inside the slice at
        // radius / 1.25. Other labels sit at radius / 1.05.
        const bool shortLabel = tmpl == "%" || tmpl == "#";
        const double k = shortLabel ? 1.25 : 1.05;
        const double lx = cx + radius / k * dx, ly = cy + radius / k * dy;
        // Longer labels are turned along the slice's middle. Those between 90 and 270 degrees
        // would read upside down, so they are turned half a turn and anchored the other way.
        double angle = (start[i] + end[i]) / 2.0 - 90.0;
        if (angle < 0)
            angle += 360.0;
        int anchor = 5;
        if (shortLabel) {
            angle = 0.0;
            anchor = 10;
        } else if (angle > 90.0 && angle < 270.0) {
            angle = std::fmod(angle + 180.0, 360.0);
            anchor = 1;
        }
        std::string text = tmpl;
        // Only one kind of mark is replaced: '%' with the rounded percent and a percent sign,
        // otherwise '#' with the value's shortest text.
        if (tmpl.find('%') != std::string::npos)
            text = replaceAll(tmpl, '%', std::to_string(percent[i]) + "%");
        else if (tmpl.find('#') != std::string::npos)
            text =
                replaceAll(tmpl, '#', lsx::shortestText(row[0].isNumber() ? row[0].number() : 0.0));
        const ColourArg given = colourOf(labelColour);
        // Without a label colour, the text takes the inverse of the slice's fill colour.
        canvas.putTextColourValue(given.isNone() ? CHANGERGB2INVERT(canvas.fillColour())
                                                 : given.toRgb());
        // The font grows with the radius: a radius of 100 gives cells 5 by 7.5.
        canvas.SETSTRINGFONT(32, radius / 20.0, 1.5 * radius / 20.0, 0, 1, -angle);
        canvas.PAINTSTRING(lx, ly, text, anchor);
    }
    canvas.putColours(savedText, savedLine, savedFill);
    canvas.putFont(savedFont);
}

void paintChartLegend(ChartCanvas& canvas, double x, double y, LegendParamArray& a,
                      const ChartDataArray& entries, int anchor)
{
    // Short legend arrays are grown, and the missing slots then take defaults that are written
    // back.
    if (a.size() < kLegendSlots)
        a.resize(kLegendSlots);
    const COLORREF savedText = canvas.textColour(), savedLine = canvas.lineColour(),
                   savedFill = canvas.fillColour();
    const int savedWidth = canvas.lineWidth(), savedPattern = canvas.linePattern();

    const int thickness = wholeOption(legendSlot(a, LegendSlot::Thickness), 1, 10, 5);
    ChartDimension cell{6, 9};
    {
        ChartValue& v = legendSlot(a, LegendSlot::LabelSize);
        auto ok = [](double w, double h) {
            return whole(w) >= 2 && whole(w) <= 50 && whole(h) >= 2 && whole(h) <= 50;
        };
        if (v.isNumber() && ok(v.number(), v.number()))
            cell = {double(whole(v.number())), double(whole(v.number()))};
        else if (v.isDimension() && ok(v.dimension().width, v.dimension().height))
            cell = {double(whole(v.dimension().width)), double(whole(v.dimension().height))};
        else
            v = cell;
    }
    const int frameWidth = wholeOption(legendSlot(a, LegendSlot::FrameWidth), 0, 50, 1);
    // A frame colour of the wrong kind defaults to the canvas line colour, and a background of the
    // wrong kind to the fill colour, both written back.
    if (!legendSlot(a, LegendSlot::FrameColour).isNumber() &&
        !legendSlot(a, LegendSlot::FrameColour).isColour())
        legendSlot(a, LegendSlot::FrameColour) = CHANGERGB2COLOR(savedLine);
    const ColourArg frameColour = colourOf(legendSlot(a, LegendSlot::FrameColour));
    const bool frame = wholeOption(legendSlot(a, LegendSlot::Frame), 0, 1, 0) == 1;
    if (!legendSlot(a, LegendSlot::Background).isNumber() &&
        !legendSlot(a, LegendSlot::Background).isColour())
        legendSlot(a, LegendSlot::Background) = CHANGERGB2COLOR(savedFill);
    const ColourArg background = colourOf(legendSlot(a, LegendSlot::Background));
    const bool backgroundOn = wholeOption(legendSlot(a, LegendSlot::BackgroundOn), 0, 1, 0) == 1;

    const std::optional<fw::LogFont> savedFont = canvas.takeFont();
    canvas.SETSTRINGFONT(32, cell.width, cell.height, 0, 4, 0.0);
    // T is the widest entry label in the legend font. Entries without a text label add nothing.
    double T = 0.0;
    for (const ChartRow& e : entries)
        if (!e.empty() && e[0].isText())
            T = std::max(T, canvas.GETSTRINGWIDTH(e[0].text()));
    // L is the line height and H half of it, the spacing unit for the box.
    const double L = 0.75 * canvas.GETSTRINGHEIGHT("A");
    const double H = L / 2.0;
    const double n = static_cast<double>(entries.size());
    // The width is an 8 H line, an H gap and the text, and a frame adds H on each side. The height
    // is n lines of L with H between them, plus H on each side with a frame. Three entries without
    // a frame give 3 L + 2 H = 8 H.
    const double boxWidth = (frame ? 11.0 : 9.0) * H + T;
    const double boxHeight = (frame ? 2.0 * H : 0.0) + (n - 1.0) * H + n * L;
    // A positive anchor has GETORIGINPOINT place the box from x, y, its size and the anchor.
    if (anchor > 0)
        canvas.GETORIGINPOINT(x, y, boxWidth, boxHeight, anchor);
    const double cx = frame ? x + H : x;
    const double cy = frame ? y + H : y;
    // The box is painted when framed, filled, or both. Without a frame, its edge takes the
    // background colour.
    if (frame || backgroundOn) {
        int fill = 0;
        if (frame) {
            canvas.SETLINEWIDTH(frameWidth);
            canvas.SETLINECOLOR(frameColour);
        }
        if (backgroundOn) {
            if (!frame)
                canvas.SETLINECOLOR(background);
            canvas.SETFILLCOLOR(background);
            fill = 1;
        }
        canvas.PAINTRECTANGLE(x, y, boxWidth, boxHeight, fill);
        canvas.SETLINEWIDTH(savedWidth);
        // The line colour goes back, while the fill colour is left as set.
        canvas.putColours(canvas.textColour(), savedLine, canvas.fillColour());
    }
    // Entry lines grow with thickness: thickness 5 makes them half a line height thick in device
    // units, and never thinner than 1.
    canvas.SETLINEWIDTH(whole(std::max(thickness / 10.0 * L * canvas.factorY(), 1.0)));
    canvas.SETSTRINGCOLOR(QColor(0, 0, 0));
    // The last entry nearest the content corner, each one 1.5 line heights
    // above the one painted before.
    double ly = cy + H;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const ChartRow& e = *it;
        // Column 1 gives the entry colour, none if missing. A numeric column 2 sets the line
        // pattern; otherwise the pattern of the entry before stays.
        canvas.SETLINECOLOR(e.size() > 1 ? colourOf(e[1]) : ColourArg());
        if (e.size() > 2 && e[2].isNumber())
            canvas.SETLINEPATTERN(whole(e[2].number()));
        canvas.PAINTLINE(cx, ly, cx + 8.0 * H, ly);
        canvas.PAINTSTRING(cx + 9.0 * H, ly, !e.empty() && e[0].isText() ? e[0].text() : "", 1);
        // 3 H is 1.5 line heights: one line plus an H gap.
        ly += 3.0 * H;
    }
    canvas.SETLINEWIDTH(savedWidth);
    canvas.SETLINEPATTERN(savedPattern);
    canvas.putColours(savedText, savedLine, savedFill);
    canvas.putFont(savedFont);
}

} // namespace charts
