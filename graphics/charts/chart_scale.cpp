// Chart scaling and function sampling: automatic ranges and steps, data
// transformed for logarithmic axes, functions sampled into data rows.
#include "graphics/charts/charts.h"

#include "graphics/gmath.h"
#include "lib/numbers.h"

#include <algorithm>
#include <cmath>

namespace charts {

namespace {

// The decimal exponent: log10 |v| cut towards zero, 0 for 0. Cutting (not
// flooring) is what the scale rules are built on: values below 1 get a
// mantissa in [0.1, 1), so a raw step below 1 rounds up to a power of ten.
double exponent(double v)
{
    return v == 0.0 ? 0.0 : GINTEG(std::log10(std::abs(v)));
}

double numberOr(const ChartValue& v, double def)
{
    return v.isNumber() ? v.number() : def;
}

struct Extent {
    double vmin = 0, vmax = 0;
    bool valid = false;
};

void take(Extent& e, double v)
{
    if (v > e.vmax)
        e.vmax = v;
    else if (v < e.vmin)
        e.vmin = v;
}

Extent extentOf(const ChartDataArray& data, int axis, int mode)
{
    Extent e;
    const ChartRow& first = data.front();
    if (axis == 0 || mode == 0 || mode == 3) {
        const std::size_t col = axis == 0 ? 0 : 1;
        if (first.size() <= col || !first[col].isNumber())
            return e;
        e.vmin = e.vmax = first[col].number();
        for (std::size_t i = 1; i < data.size(); ++i)
            if (data[i].size() > col && data[i][col].isNumber())
                take(e, data[i][col].number());
        e.valid = true;
        return e;
    }
    if (first.size() < 2 || !first[1].isNumbers() || first[1].numbers().empty())
        return e;
    e.vmin = e.vmax = first[1].numbers().front();
    for (const ChartRow& row : data) {
        if (row.size() < 2 || !row[1].isNumbers())
            continue;
        if (mode == 2) {
            for (double v : row[1].numbers())
                take(e, v);
        } else {
            double total = 0.0;
            for (double v : row[1].numbers())
                total += v;
            take(e, total);
        }
    }
    e.valid = true;
    return e;
}

} // namespace

void setAutoScale(ChartParamArray& aPar, const ChartDataArray& data, const ChartValue& xCount,
                  const ChartValue& yCount, const ChartValue& modeArg, double* X0, double* Y0)
{
    if (data.empty() ||
        aPar.size() < static_cast<std::size_t>(chartSlotNumber(ChartSlot::Step, kYAxis)))
        return;
    const int mode = modeArg.isNumber() ? whole(modeArg.number()) : 0;
    const ChartValue* counts[2] = {&xCount, &yCount};
    double* origins[2] = {X0, Y0};
    for (int axis = 0; axis < 2; ++axis) {
        const int n = counts[axis]->isNumber() ? whole(counts[axis]->number()) : 0;
        if (n <= 0)
            continue;
        const Extent e = extentOf(data, axis, axis == 0 ? 0 : mode);
        if (!e.valid)
            continue;
        double vmin = e.vmin, vmax = e.vmax;
        if (axis == 1 && mode >= 1 && mode <= 4) {
            if (vmin > 0)
                vmin = 0;
            else if (vmax < 0)
                vmax = 0;
        }
        if (vmax == vmin) {
            if (vmin > 0) {
                vmin /= 2;
                vmax *= 2;
            } else {
                vmin *= 2;
                vmax /= 2;
            }
        }
        const double eMax = exponent(vmax), eMin = exponent(vmin);
        if (((vmin > 0 && vmax > 0) || (vmin < 0 && vmax < 0)) && vmin / vmax < 1.0 / n)
            vmin = 0;
        const double pMin = std::pow(10.0, eMin), pMax = std::pow(10.0, eMax);
        // Rounding to decimals is the library's one rule: halves away from
        // zero, judged on the exact binary value (0.25 + 0.1 rounds to 0.3).
        vmin = vmin >= 0 ? GINTEG(vmin / pMin) * pMin
                         : lsx::roundDecimals(vmin / pMin - 0.1, 1) * pMin;
        vmax = vmax >= 0 ? lsx::roundDecimals(vmax / pMax + 0.1, 1) * pMax
                         : GINTEG(vmax / pMax) * pMax;
        double s = (vmax - vmin) / n;
        const double pS = std::pow(10.0, s > 0 ? exponent(s) : 0.0);
        s = lsx::roundDecimals(s / pS + 0.5, 0) * pS;

        if (vmin < 0) {
            const double oldStart = numberOr(chartSlot(aPar, ChartSlot::End1, axis), 0.0);
            const double L = numberOr(chartSlot(aPar, ChartSlot::End2, axis), 0.0) - oldStart;
            const double newStart = L / ((std::max(vmax, 0.0) - vmin) / vmin);
            const double newEnd = L - std::abs(newStart);
            if (origins[axis])
                *origins[axis] += oldStart - newStart;
            chartSlot(aPar, ChartSlot::End1, axis) = newStart;
            chartSlot(aPar, ChartSlot::End2, axis) = newEnd;
        }
        chartSlot(aPar, ChartSlot::ValueLo, axis) = vmin;
        chartSlot(aPar, ChartSlot::ValueHi, axis) = vmax;
        chartSlot(aPar, ChartSlot::Step, axis) = s;
    }
}

ChartDataArray setLogarithmic(const ChartDataArray& data,
                              const std::function<double(double)>& xFunction,
                              const std::function<double(double)>& yFunction,
                              const ChartValue& modeArg)
{
    ChartDataArray copy = data;
    if (copy.empty())
        return copy;
    const int mode = modeArg.isNumber() ? whole(modeArg.number()) : 0;
    if (xFunction)
        for (ChartRow& row : copy)
            if (!row.empty() && row[0].isNumber())
                row[0] = xFunction(row[0].number());
    if (yFunction) {
        for (ChartRow& row : copy) {
            if (row.size() < 2)
                continue;
            if ((mode == 0 || mode == 3) && row[1].isNumber())
                row[1] = yFunction(row[1].number());
            else if (mode >= 1 && mode <= 4 && mode != 3 && row[1].isNumbers())
                for (double& v : row[1].numbers())
                    v = yFunction(v);
        }
    }
    return copy;
}

ChartDataArray setMathGraphArray(const std::function<double(double)>& function, double bound1,
                                 double bound2, long count)
{
    ChartDataArray rows;
    // The sample counter is 16 bits wide; one sample has no spacing.
    if (count < 2 || !function)
        return rows;
    count = std::min(count, 65535L);
    const double from = std::min(bound1, bound2), to = std::max(bound1, bound2);
    const double delta = (to - from) / static_cast<double>(count - 1);
    rows.reserve(static_cast<std::size_t>(count));
    for (long w = 1; w <= count; ++w) {
        const double x = from + static_cast<double>(w - 1) * delta;
        rows.push_back({x, function(x)});
    }
    return rows;
}

} // namespace charts
