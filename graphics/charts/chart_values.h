// The values the chart operations of the drawing context take: the chart
// parameter array (ChartParamArray), the data rows of a series
// (ChartDataArray), the pie rows, the legend options and entries.
//
// The arrays are dynamic, as a script caller would fill them: every slot
// holds one ChartValue, which may be nothing, a number, a logical value, a
// text, a colour object, a size, a label formatter or an array of numbers.
// A chart operation takes its array by reference and completes it in place:
// a slot that is missing or fails its test receives its default, which the
// caller then finds in the array.
#pragma once

#include <QColor>

#include <functional>
#include <string>
#include <variant>
#include <vector>

// A font cell size, width by height (the DIMENSION a chart writes into a
// size slot that failed its test).
struct ChartDimension {
    double width = 0.0;
    double height = 0.0;
    bool operator==(const ChartDimension&) const = default;
};

// Turns a data value into the text of a scale label.
using ChartFormatter = std::function<std::string(double)>;

// One slot of a chart array.
struct ChartValue {
    using Numbers = std::vector<double>;
    using NumberRows = std::vector<std::vector<double>>;
    using Storage = std::variant<std::monostate, double, bool, std::string, QColor, ChartDimension,
                                 ChartFormatter, Numbers, NumberRows>;

    ChartValue() = default;
    ChartValue(int v) : v(static_cast<double>(v)) {}
    ChartValue(double v) : v(v) {}
    ChartValue(bool b) : v(b) {}
    ChartValue(const char* s) : v(std::string(s)) {}
    ChartValue(std::string s) : v(std::move(s)) {}
    ChartValue(const QColor& c) : v(c) {}
    ChartValue(Qt::GlobalColor c) : v(QColor(c)) {}
    ChartValue(ChartDimension d) : v(d) {}
    ChartValue(ChartFormatter f) : v(std::move(f)) {}
    ChartValue(Numbers n) : v(std::move(n)) {}
    ChartValue(NumberRows r) : v(std::move(r)) {}

    bool isNil() const { return std::holds_alternative<std::monostate>(v); }
    bool isNumber() const { return std::holds_alternative<double>(v); }
    bool isLogical() const { return std::holds_alternative<bool>(v); }
    bool isText() const { return std::holds_alternative<std::string>(v); }
    bool isColour() const { return std::holds_alternative<QColor>(v); }
    bool isDimension() const { return std::holds_alternative<ChartDimension>(v); }
    bool isFormatter() const { return std::holds_alternative<ChartFormatter>(v); }
    bool isNumbers() const { return std::holds_alternative<Numbers>(v); }
    bool isNumberRows() const { return std::holds_alternative<NumberRows>(v); }

    double number() const { return std::get<double>(v); }
    bool logical() const { return std::get<bool>(v); }
    const std::string& text() const { return std::get<std::string>(v); }
    const QColor& colour() const { return std::get<QColor>(v); }
    const ChartDimension& dimension() const { return std::get<ChartDimension>(v); }
    const ChartFormatter& formatter() const { return std::get<ChartFormatter>(v); }
    const Numbers& numbers() const { return std::get<Numbers>(v); }
    Numbers& numbers() { return std::get<Numbers>(v); }
    const NumberRows& numberRows() const { return std::get<NumberRows>(v); }

    Storage v;
};

// The 59 slots of a chart (slot n is element n - 1).
using ChartParamArray = std::vector<ChartValue>;
// One row of a series: {x, y or {y1, y2, ...}, [width or colour]}.
using ChartRow = std::vector<ChartValue>;
using ChartDataArray = std::vector<ChartRow>;
// The colours of the stacked series: colour numbers or colour objects.
using ChartColourArray = std::vector<ChartValue>;
// The 7 slots of a legend (slot n is element n - 1).
using LegendParamArray = std::vector<ChartValue>;

constexpr std::size_t kChartSlots = 59;
constexpr std::size_t kLegendSlots = 7;

// The slots of a chart array by name. An axis slot is named by its x-axis
// number; the y axis's slot lies kAxisSlots further (chartSlotNumber).
enum class ChartSlot : int {
    // Per axis.
    End1 = 1,       // world offset of one end from the origin
    End2,           // world offset of the other end (End1 > End2: reversed)
    ValueLo,        // data value at the lo end
    ValueHi,        // data value at the hi end
    Step,           // scale step in data units
    TickSide,       // 0 none, 1, 2, 3 both sides
    TickLength,     // world units
    TickPlacement,  // 0 from the origin, 1 none at the origin, 2 from lo
    LabelSide,      // 0 none, 1, 2, 3 automatic
    LabelDirection, // 0 parallel, 1 perpendicular
    LabelFormatter, // data value to label text
    LabelColour,
    LabelSize,
    LabelClearance, // no label this close to the origin
    Title,
    TitleSide,     // 0 none, 1, 2, 4 automatic
    TitlePosition, // 0 .. 4
    TitleColour,
    TitleSize,
    Hidden,    // 1 hides the axis
    Direction, // output: 1 when the axis is reversed
    AxisColour,
    Arrow, // 0 none, 1 automatic, 2 greater end, 3 smaller end
    ArrowFill,
    // The whole chart.
    FrameWidth = 49,
    FrameColour,
    Frame, // 1 draws the frame
    Grid,  // 0 none, 1 through x ticks, 2 through y ticks, 3 both
    Background,
    BackgroundOn, // 1 fills the plot rectangle
    TickArrays,   // output: one array per drawn axis, as TickOutput chooses
    TickOutput,   // 0 nothing, 1 world offsets, 2 data values
    GridColour,
    LabelSizeMode, // font size mode 4 or 5
    TitleSizeMode,
};
constexpr int kAxisSlots = 24;
enum ChartAxis : int { kXAxis = 0, kYAxis = 1 };

// The slot number (1 .. 59) of a named slot, on the given axis for an axis
// slot.
constexpr int chartSlotNumber(ChartSlot slot, int axis = kXAxis)
{
    const int n = static_cast<int>(slot);
    return n <= kAxisSlots ? n + kAxisSlots * axis : n;
}
// The element of a named slot (the array has its kChartSlots elements).
inline ChartValue& chartSlot(ChartParamArray& a, ChartSlot slot, int axis = kXAxis)
{
    return a[static_cast<std::size_t>(chartSlotNumber(slot, axis) - 1)];
}
inline const ChartValue& chartSlot(const ChartParamArray& a, ChartSlot slot, int axis = kXAxis)
{
    return a[static_cast<std::size_t>(chartSlotNumber(slot, axis) - 1)];
}

// The slots of a legend array by name.
enum class LegendSlot : int {
    Thickness = 1, // height of the colour bars, 1 .. 10
    LabelSize,
    FrameWidth,
    FrameColour,
    Frame, // 1 draws the frame
    Background,
    BackgroundOn, // 1 fills the box
};
inline ChartValue& legendSlot(LegendParamArray& a, LegendSlot slot)
{
    return a[static_cast<std::size_t>(static_cast<int>(slot) - 1)];
}
// The 22 slots of a fractal drawing (slot n is element n - 1).
using FractalParamArray = std::vector<ChartValue>;
