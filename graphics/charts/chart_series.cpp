// The series painters: bar, line, spline, scatter, pillar, multi-bar and
// integral charts, drawn over an empty chart with the same array.
#include "graphics/charts/charts.h"

#include "graphics/gmath.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <random>

namespace charts {

namespace {

// Gives 0.0 when the slot lies past the end of the array or holds no number, so a short or partly
// filled array still maps without throwing.
double slotNumber(const ChartParamArray& a, ChartSlot slot, int axis = kXAxis)
{
    const std::size_t i = static_cast<std::size_t>(chartSlotNumber(slot, axis) - 1);
    return i < a.size() && a[i].isNumber() ? a[i].number() : 0.0;
}

ColourArg slotColour(const ChartParamArray& a, ChartSlot slot)
{
    const std::size_t i = static_cast<std::size_t>(chartSlotNumber(slot) - 1);
    return i < a.size() ? colourOf(a[i]) : ColourArg();
}

// The mapping of one axis of a completed array.
struct AxisMap {
    // lo and hi are the axis ends in world offset, in ascending order; v3 and v4 are the data
    // values at the lo and hi ends; f is world units per data unit.
    double lo = 0, hi = 0, v3 = 0, v4 = 0, f = 0;
    bool reversed = false;

    // Reads the axis slots on every construction. For example, End1 0, End2 10, ValueLo 0 and
    // ValueHi 5 give f = 2, so offset(3) = 6 and world(100, 3) = 106, or 94 when Direction holds
    // 1.
    AxisMap(const ChartParamArray& a, int axis)
    {
        const double s1 = slotNumber(a, ChartSlot::End1, axis);
        const double s2 = slotNumber(a, ChartSlot::End2, axis);
        lo = std::min(s1, s2);
        hi = std::max(s1, s2);
        v3 = slotNumber(a, ChartSlot::ValueLo, axis);
        v4 = slotNumber(a, ChartSlot::ValueHi, axis);
        f = (hi - lo) / (v4 - v3);
        reversed = whole(slotNumber(a, ChartSlot::Direction, axis)) == 1;
    }
    // The world offset of a data value from the origin, before the sign.
    double offset(double v) const { return lo + (v - v3) * f; }
    double world(double origin, double v) const
    {
        // A reversed axis subtracts the offset, so the same data value lands on the other side of
        // the origin.
        return reversed ? origin - offset(v) : origin + offset(v);
    }
};

bool numberAt(const ChartRow& row, std::size_t i)
{
    return row.size() > i && row[i].isNumber();
}

// The world points of the rows whose x and y are numbers.
POINTARRAY worldPoints(const AxisMap& mx, const AxisMap& my, double X0, double Y0,
                       const ChartDataArray& data)
{
    // Rows without a number in x or y are dropped, so the result can be shorter than the data and
    // its indices need not match the row indices.
    POINTARRAY points;
    for (const ChartRow& row : data)
        if (numberAt(row, 0) && numberAt(row, 1))
            points.push_back({mx.world(X0, row[0].number()), my.world(Y0, row[1].number())});
    return points;
}

// Colour argument of a painter: a number or an object, else the current
// colour as an object.
ColourArg colourOr(const ChartValue& v, COLORREF current)
{
    // A value that colourOf reports as none falls back to the canvas's current colour, converted
    // through CHANGERGB2COLOR.
    const ColourArg c = colourOf(v);
    return c.isNone() ? ColourArg(CHANGERGB2COLOR(current)) : c;
}

bool isOne(const ChartValue& v)
{
    return v.isNumber() && v.number() == 1.0;
}

void markersOver(ChartCanvas& canvas, const ChartParamArray& aPar, const POINTARRAY& points)
{
    // The marker fill is the chart background only when BackgroundOn holds exactly 1; otherwise it
    // is the fixed colour number 15. The fill colour is left changed, so each caller restores it
    // with putColours afterwards.
    if (whole(slotNumber(aPar, ChartSlot::BackgroundOn)) == 1)
        canvas.SETFILLCOLOR(slotColour(aPar, ChartSlot::Background));
    else
        canvas.SETFILLCOLOR(15);
    canvas.PAINTMARKERGROUP(points);
}

// The largest number of values in a row.
std::size_t valueCount(const ChartDataArray& data)
{
    // Only rows whose second element is an array of numbers count; rows with a single number y
    // give 0 here.
    std::size_t m = 0;
    for (const ChartRow& row : data)
        if (row.size() > 1 && row[1].isNumbers())
            m = std::max(m, row[1].numbers().size());
    return m;
}

const std::vector<double>& valuesOf(const ChartRow& row)
{
    // The static empty vector keeps the returned reference valid after the call, for rows that
    // have no value array.
    static const std::vector<double> none;
    return row.size() > 1 && row[1].isNumbers() ? row[1].numbers() : none;
}

// At least m entries; entries that are neither numbers nor colours become
// the current fill colour.
void prepareColours(ChartColourArray& colours, std::size_t m, COLORREF fill)
{
    // The array only grows: extra caller entries stay untouched, and entries are replaced in
    // place, so a caller passing its own array finds it completed.
    if (colours.size() < m)
        colours.resize(m);
    for (ChartValue& c : colours)
        if (!c.isNumber() && !c.isColour())
            c = CHANGERGB2COLOR(fill);
}

// A row's own width: a number not below 0.
bool usableWidth(const ChartRow& row)
{
    return numberAt(row, 2) && row[2].number() >= 0.0;
}

} // namespace

// Hours, minutes and seconds of the local clock folded into one count; for example 01:02:03 gives
// 3723.
std::uint32_t secondsSinceMidnight()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

double chartWorld(const ChartParamArray& aPar, int axis, double origin, double value)
{
    // Builds a full AxisMap for each call, so the slots of aPar are read again every time.
    return AxisMap(aPar, axis).world(origin, value);
}

void paintChartBar(ChartCanvas& canvas, double X0, double Y0, const ChartParamArray& aPar,
                   const ChartDataArray& data, const ChartValue& fillColour)
{
    if (data.empty())
        return;
    const AxisMap mx(aPar, 0), my(aPar, 1);
    const COLORREF text = canvas.textColour(), line = canvas.lineColour(),
                   fill = canvas.fillColour();
    // Saves the three canvas colours first, because both colour setters change them and putColours
    // at the end restores them.
    canvas.SETFILLCOLOR(colourOr(fillColour, fill));
    canvas.SETLINECOLOR(slotColour(aPar, ChartSlot::LabelColour));
    // The default width shares the axis span among the rows: a span of 10 over 5 rows gives 10 / 5
    // * 0.6 = 1.2.
    const double w0 = (mx.hi - mx.lo) / static_cast<double>(data.size()) * 0.6;
    for (const ChartRow& row : data) {
        if (!numberAt(row, 0) || !numberAt(row, 1))
            continue;
        const double x = mx.world(X0, row[0].number());
        const double y = my.world(Y0, row[1].number());
        const double w = usableWidth(row) ? row[2].number() : w0;
        // Each bar runs from the origin line Y0 to the mapped value, so negative values or a
        // reversed axis draw below the origin.
        canvas.PAINTRECTANGLEALIGNED(x - w / 2, Y0, x + w / 2, y, 1);
    }
    canvas.putColours(text, line, fill);
}

namespace {

// The line and the spline: the series' points in the line colour, painted
// by paint (which may reorder them), with markers over them when asked.
template <class Paint>
void paintCurve(ChartCanvas& canvas, double X0, double Y0, const ChartParamArray& aPar,
                const ChartDataArray& data, const ChartValue& markers, const ChartValue& lineColour,
                Paint&& paint)
{
    if (data.empty())
        return;
    const AxisMap mx(aPar, 0), my(aPar, 1);
    const COLORREF text = canvas.textColour(), line = canvas.lineColour(),
                   fill = canvas.fillColour();
    canvas.SETLINECOLOR(colourOr(lineColour, line));
    // The markers go over the points after paint has run, in whatever order paint leaves them.
    POINTARRAY points = worldPoints(mx, my, X0, Y0, data);
    paint(points);
    if (isOne(markers))
        markersOver(canvas, aPar, points);
    canvas.putColours(text, line, fill);
}

} // namespace

void paintChartLine(ChartCanvas& canvas, double X0, double Y0, const ChartParamArray& aPar,
                    const ChartDataArray& data, const ChartValue& markers,
                    const ChartValue& lineColour)
{
    paintCurve(canvas, X0, Y0, aPar, data, markers, lineColour,
               [&](const POINTARRAY& points) { canvas.PAINTLINEGROUP(points); });
}

void paintChartSpline(ChartCanvas& canvas, double X0, double Y0, const ChartParamArray& aPar,
                      const ChartDataArray& data, double parameter, const ChartValue& markers,
                      const ChartValue& lineColour)
{
    paintCurve(canvas, X0, Y0, aPar, data, markers, lineColour, [&](POINTARRAY& points) {
        // The curve runs towards growing device x. Sorting by device x (not
        // by world x) also draws it on an axis whose world factor is negative.
        const double fx = canvas.factorX() < 0 ? -1.0 : 1.0;
        std::stable_sort(points.begin(), points.end(), [fx](const PointRow& a, const PointRow& b) {
            // stable_sort keeps rows with equal x in their data order.
            return a.v[0] * fx < b.v[0] * fx;
        });
        canvas.PAINTSPLINE(points, parameter);
    });
}

void paintChartScatter(ChartCanvas& canvas, double X0, double Y0, const ChartParamArray& aPar,
                       const ChartDataArray& data)
{
    // Unlike the other painters this neither returns early on empty data nor saves and restores
    // canvas colours.
    const AxisMap mx(aPar, 0), my(aPar, 1);
    POINTARRAY points;
    for (const ChartRow& row : data) {
        if (!numberAt(row, 0) || !numberAt(row, 1))
            continue;
        const double x = mx.world(X0, row[0].number()), y = my.world(Y0, row[1].number());
        // A colour in the third element gives the point its own colour; a number there is passed
        // as the point's third coordinate; otherwise the point has only x and y.
        if (row.size() > 2 && row[2].isColour())
            points.emplace_back(x, y, row[2].colour());
        else if (numberAt(row, 2))
            points.push_back({x, y, row[2].number()});
        else
            points.push_back({x, y});
    }
    // Surface mode 1 draws plain points; any other value draws markers.
    if (canvas.markerSurface() == 1)
        canvas.PAINTPOINTGROUP(points);
    else
        canvas.PAINTMARKERGROUP(points);
}

void paintChartPillar(ChartCanvas& canvas, double X0, double Y0, const ChartParamArray& aPar,
                      const ChartDataArray& data, ChartColourArray* colours)
{
    if (data.empty())
        return;
    const AxisMap mx(aPar, 0), my(aPar, 1);
    const COLORREF text = canvas.textColour(), line = canvas.lineColour(),
                   fill = canvas.fillColour();
    ChartColourArray own;
    // Without a caller array the completed colours live in a local array and are discarded at
    // return.
    ChartColourArray& c = colours ? *colours : own;
    // Colour index k is shared by value k of every row, so the array must cover the longest row.
    prepareColours(c, valueCount(data), fill);
    canvas.SETLINECOLOR(slotColour(aPar, ChartSlot::LabelColour));
    const double w0 = (mx.hi - mx.lo) / static_cast<double>(data.size()) * 0.6;
    for (const ChartRow& row : data) {
        if (!numberAt(row, 0))
            continue;
        const double centre = mx.world(X0, row[0].number());
        const double w = usableWidth(row) ? row[2].number() : w0;
        // Each segment spans the full offset of its value, axis start terms
        // included: the segments add up to the plain sum only when value 0
        // lies on the origin.
        double base = Y0;
        const std::vector<double>& values = valuesOf(row);
        for (std::size_t k = 0; k < values.size(); ++k) {
            canvas.SETFILLCOLOR(colourOf(c[k]));
            // For example, with lo 0, v3 0 and f 2, the values {1, 3} give segments from Y0 to Y0
            // + 2 and from Y0 + 2 to Y0 + 8.
            const double top =
                my.reversed ? base - my.offset(values[k]) : base + my.offset(values[k]);
            canvas.PAINTRECTANGLEALIGNED(centre - w / 2, base, centre + w / 2, top, 1);
            base = top;
        }
    }
    canvas.putColours(text, line, fill);
}

void paintChartMultiBar(ChartCanvas& canvas, double X0, double Y0, const ChartParamArray& aPar,
                        const ChartDataArray& data, ChartColourArray* colours,
                        const ChartValue& overlap)
{
    if (data.empty())
        return;
    const AxisMap mx(aPar, 0), my(aPar, 1);
    const COLORREF text = canvas.textColour(), line = canvas.lineColour(),
                   fill = canvas.fillColour();
    // s is the step between bar centres in bar widths: overlap -1 gives 2, 0 gives 1, 1 gives 0
    // (all bars on the row centre); a missing or out-of-range overlap also gives 0.
    const double s = overlap.isNumber() && overlap.number() >= -1.0 && overlap.number() <= 1.0
                         ? 1.0 - overlap.number()
                         : 0.0;
    const std::size_t m = valueCount(data);
    ChartColourArray own;
    ChartColourArray& c = colours ? *colours : own;
    prepareColours(c, m, fill);
    canvas.SETLINECOLOR(slotColour(aPar, ChartSlot::LabelColour));
    const double g = (mx.hi - mx.lo) / static_cast<double>(data.size());
    // For a group span g = 10, m = 3 and s = 1, w = 10 / (2 + 1 + 1.33333333), about 2.31.
    const double w = g / ((static_cast<double>(m) - 1.0) * s + 1.0 + 1.33333333);
    for (const ChartRow& row : data) {
        if (!numberAt(row, 0))
            continue;
        const double centre = mx.world(X0, row[0].number());
        const double wr = usableWidth(row) ? row[2].number() : w;
        const std::vector<double>& values = valuesOf(row);
        // The group is centred on its own value count, not on m, so a shorter row stays centred on
        // its x. With 3 values, width 2.31 and s 1, the bars sit at centre - 2.31, centre and
        // centre + 2.31.
        double p = centre - (static_cast<double>(values.size()) - 1.0) * wr * s / 2.0;
        for (std::size_t k = 0; k < values.size(); ++k) {
            canvas.SETFILLCOLOR(colourOf(c[k]));
            const double top = my.world(Y0, values[k]);
            canvas.PAINTRECTANGLEALIGNED(p - wr / 2, Y0, p + wr / 2, top, 1);
            p += wr * s;
        }
    }
    canvas.putColours(text, line, fill);
}

void paintChartIntegral(ChartCanvas& canvas, double X0, double Y0, const ChartParamArray& aPar,
                        ChartDataArray& data, ChartColourArray* colours, const ChartValue& lines,
                        const ChartValue& markers, std::uint32_t seed)
{
    if (data.empty())
        return;
    const AxisMap mx(aPar, 0), my(aPar, 1);
    const COLORREF text = canvas.textColour(), line = canvas.lineColour(),
                   fill = canvas.fillColour();
    const int width = canvas.lineWidth(), pattern = canvas.linePattern();
    const std::size_t m = valueCount(data);
    for (ChartRow& row : data) {
        if (row.size() < 2)
            row.resize(2);
        if (!row[1].isNumbers())
            row[1] = ChartValue::Numbers{};
        row[1].numbers().resize(m, 0.0);
    }
    ChartColourArray own;
    ChartColourArray& c = colours ? *colours : own;
    if (c.size() < m)
        c.resize(m);
    // A fixed seed gives the same random colour numbers on every call.
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const double N = static_cast<double>(COLORARRAY().size());
    for (ChartValue& entry : c)
        if (!entry.isNumber() && !entry.isColour())
            entry = std::max(1.0, GINTEG(uniform(generator) * N));

    // Each row's total is the top of the full stack; the loop below paints from that top down.
    std::vector<double> totals;
    for (const ChartRow& row : data) {
        double t = 0.0;
        for (double v : row[1].numbers())
            t += v;
        totals.push_back(t);
    }
    // Pass k draws the stack without its last k - 1 values, and each later polygon paints over the
    // lower part of the previous one. With values {1, 2, 3}, the passes reach 6, 3 and 1 in
    // colours c[0], c[1] and c[2], so the band of the last value shows c[0].
    for (std::size_t k = 1; k <= m; ++k) {
        POINTARRAY points;
        bool unordered = false;
        for (std::size_t i = 0; i < data.size(); ++i) {
            // A row without a number x is placed at the origin X0.
            const double x = numberAt(data[i], 0) ? mx.world(X0, data[i][0].number()) : X0;
            const double y = my.world(Y0, totals[i]);
            // Growing x means growing world x, and falling world x on a reversed axis; any step
            // against that marks the points for sorting.
            if (!points.empty() && (mx.reversed ? x > points.back().v[0] : x < points.back().v[0]))
                unordered = true;
            points.push_back({x, y});
            // The totals stay indexed by data row, which is why they are reduced here, before any
            // sorting of the points.
            totals[i] -= data[i][1].numbers()[m - k];
        }
        if (unordered)
            std::stable_sort(points.begin(), points.end(),
                             [&](const PointRow& a, const PointRow& b) {
                                 return mx.reversed ? a.v[0] > b.v[0] : a.v[0] < b.v[0];
                             });
        // Closed down to the origin line (not to the value 0).
        POINTARRAY polygon = points;
        // The polygon is closed by dropping to Y0 below the last and first points after sorting,
        // then returning to the first point.
        polygon.push_back({points.back().v[0], Y0});
        polygon.push_back({points.front().v[0], Y0});
        polygon.push_back(points.front());
        canvas.SETLINECOLOR(colourOf(c[k - 1]));
        canvas.SETFILLCOLOR(colourOf(c[k - 1]));
        canvas.PAINTPOLYGON(polygon, 1);
        if (isOne(lines)) {
            // Width 1 and pattern 0 stay for the outlines of later polygons.
            canvas.putColours(canvas.textColour(), line, canvas.fillColour());
            canvas.SETLINEWIDTH(1);
            canvas.SETLINEPATTERN(0);
            canvas.PAINTLINEGROUP(points);
        }
        if (isOne(markers))
            markersOver(canvas, aPar, points);
    }
    // Width, pattern and colours are restored only here, after all passes, so every pass after the
    // first outline keeps width 1 and pattern 0.
    canvas.SETLINEWIDTH(width);
    canvas.SETLINEPATTERN(pattern);
    canvas.putColours(text, line, fill);
}

} // namespace charts
