// The chart painters of the drawing context, on any ChartCanvas.
//
// The drawing context GRAPHICS offers them as its PAINTCHART* and SET*
// methods (graphics.h); they are written here as functions on a canvas so
// that tests can run them against a recording canvas with fixed text
// metrics.
//
// A chart is painted in stages with one ChartParamArray: optionally
// setAutoScale first, then paintChartEmpty (which validates and completes
// the array and writes the axis directions into slots 21 and 45), then one
// series painter per series with the same origin and array. The pie chart
// and the legend stand alone.
//
// Coordinate model: (X0, Y0) is the chart origin in world units. Slots 1
// and 2 (y: 25 and 26) are world offsets of the axis ends from the origin;
// lo is the smaller, hi the greater; the axis is reversed when slot 1 is
// greater than slot 2 and then grows towards smaller world coordinates.
// Slot 3 (27) is the data value at the lo end, slot 4 (28) at the hi end: a
// data value d lies at X0 + sign * (lo + (d - slot 3) * (hi - lo) /
// (slot 4 - slot 3)), sign -1 for a reversed axis.
//
// Empty data (no rows, or a pie whose values sum to zero) paints nothing.
#pragma once

#include "graphics/charts/chart_canvas.h"
#include "graphics/charts/chart_values.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace charts {

// ---- Empty chart ------------------------------------------------------------
// Validates and completes the array (resized to 59 slots; every slot that
// is missing or fails its test receives its default; slots 21, 45 and 55
// are rewritten), then paints background, grid, axes, arrow heads, tick
// marks, scale labels, titles and frame.
void paintChartEmpty(ChartCanvas& canvas, double X0, double Y0, ChartParamArray& aPar);

// The default scale label: the value rounded to a whole number (halves away
// from zero), in decimal, without blanks.
std::string defaultLabel(double value);

// The ticks of one axis: world coordinates along the axis (from the lo end)
// and the data value of each tick.
struct AxisTicks {
    std::vector<double> positions;
    std::vector<double> values;
};
// start: the lo end's world coordinate; sign: +1 or -1 (reversed axis);
// fromLoEnd: slot 8 = 2. The first candidate is snapped to a whole number
// of steps from the origin within a small relative tolerance.
AxisTicks axisTicks(double start, double sign, double lo, double hi, double valueLo, double valueHi,
                    double valueStep, bool fromLoEnd);

// ---- Scaling and sampling -----------------------------------------------------
// Chooses value ranges and steps for the axes whose interval count is above
// 0 and writes slots 3 to 5 (27 to 29); a range below zero re-divides the
// axis so that value 0 falls on the origin (slots 1, 2 / 25, 26) and moves
// the origin (X0, Y0 when given) so that the axis keeps its place. Data
// modes: 0 plain y numbers; 1 and 4 row totals; 2 single numbers of every
// row; 3 plain numbers; modes 1 to 4 force 0 into the y range. A mode that
// is not a number counts as 0.
void setAutoScale(ChartParamArray& aPar, const ChartDataArray& data, const ChartValue& xCount,
                  const ChartValue& yCount, const ChartValue& mode, double* X0 = nullptr,
                  double* Y0 = nullptr);
// A deep copy of the data with the x values and the y values passed through
// the functions (an empty function leaves them alone).
ChartDataArray setLogarithmic(const ChartDataArray& data,
                              const std::function<double(double)>& xFunction,
                              const std::function<double(double)>& yFunction,
                              const ChartValue& mode);
// count rows {x, f(x)} at evenly spaced x from the lower to the higher
// bound; a count below 2 gives no rows (a count of 1 has no spacing).
ChartDataArray setMathGraphArray(const std::function<double(double)>& function, double bound1,
                                 double bound2, long count);

// ---- Series -------------------------------------------------------------------
// The world coordinate of a data value on one axis of a completed array
// (axis 0: x with X0, 1: y with Y0).
double chartWorld(const ChartParamArray& aPar, int axis, double origin, double value);

// Bars from Y0 to each value (width: row element 3 when a number >= 0, else
// 0.6 of the axis length per row); fill colour, outline slot 12.
void paintChartBar(ChartCanvas& canvas, double X0, double Y0, const ChartParamArray& aPar,
                   const ChartDataArray& data, const ChartValue& fillColour);
// A polyline through the rows; markers when the switch is the number 1.
void paintChartLine(ChartCanvas& canvas, double X0, double Y0, const ChartParamArray& aPar,
                    const ChartDataArray& data, const ChartValue& markers,
                    const ChartValue& lineColour);
// A smoothing spline through the rows, in growing device x.
void paintChartSpline(ChartCanvas& canvas, double X0, double Y0, const ChartParamArray& aPar,
                      const ChartDataArray& data, double parameter, const ChartValue& markers,
                      const ChartValue& lineColour);
// A pixel (marker type 1) or a marker per row; row element 3 is its colour.
void paintChartScatter(ChartCanvas& canvas, double X0, double Y0, const ChartParamArray& aPar,
                       const ChartDataArray& data);

// ---- Pie ------------------------------------------------------------------------
// Rows {value, label template, colour, exploded}, completed in place.
void paintChartPie(ChartCanvas& canvas, double x, double y, double radius, ChartDataArray& data,
                   const ChartValue& outline, const ChartValue& labelColour);

// ---- Stacked series ---------------------------------------------------------------
// Rows {x, {v1, v2, ...}, [width]}. The colour array is completed in place
// (nullptr: a private one).
void paintChartPillar(ChartCanvas& canvas, double X0, double Y0, const ChartParamArray& aPar,
                      const ChartDataArray& data, ChartColourArray* colours);
void paintChartMultiBar(ChartCanvas& canvas, double X0, double Y0, const ChartParamArray& aPar,
                        const ChartDataArray& data, ChartColourArray* colours,
                        const ChartValue& overlap);
// Rows are padded in place with zeros; missing colours get colour numbers
// 1 .. table length - 1 from a generator seeded with seed.
void paintChartIntegral(ChartCanvas& canvas, double X0, double Y0, const ChartParamArray& aPar,
                        ChartDataArray& data, ChartColourArray* colours, const ChartValue& lines,
                        const ChartValue& markers, std::uint32_t seed);

// ---- Legend -------------------------------------------------------------------------
// Options (7 slots) completed in place; entries {name, colour, [pattern]}.
void paintChartLegend(ChartCanvas& canvas, double x, double y, LegendParamArray& options,
                      const ChartDataArray& entries, int anchor);

// Seconds since midnight: the seed of the colour generators by default.
std::uint32_t secondsSinceMidnight();

// ---- Slot helpers of the painters -------------------------------------------
// A slot's colour: a number (a colour value) or a colour object; none
// otherwise.
ColourArg colourOf(const ChartValue& v);
// A whole-number option: the value made whole when that lies in lo .. hi;
// otherwise the slot receives def, which is returned.
int wholeOption(ChartValue& v, int lo, int hi, int def);

} // namespace charts
