// Chart scaling and function sampling: automatic ranges and steps, data
// transformed for logarithmic axes, functions sampled into data rows.
#include "graphics/charts/charts.h"

#include "graphics/gmath.h"
#include "lib/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace charts {

namespace {

// The decimal exponent: log10 |v| cut towards zero, 0 for 0. Cutting (not
// flooring) is what the scale rules are built on: values below 1 get a
// mantissa in [0.1, 1), so a raw step below 1 rounds up to a power of ten.
double exponent(double v)
{
    return v == 0.0 ? 0.0 : GINTEG(std::log10(std::abs(v)));
}

// The scale rules are decimal arithmetic: a value is the decimal its shortest
// text spells (0.35 is 0.35, not the binary 0.34999...), so a half the data
// spells goes away from zero as written. Gives (v / 10^e + tenths / 10)
// rounded to `decimals` decimals (0 or 1), halves away from zero, as the
// nearest double; the caller scales it back by 10^e as before.
double roundScaled(double v, int e, int tenths, int decimals)
{
    if (!std::isfinite(v))
        return v;
    // Shortest scientific text: "-d.ddde-XX"; its digits D and exponent X make
    // v = D * 10^X with D a whole number of at most 17 digits.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    __int128 digits = 0;
    int fraction = 0;
    bool point = false;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p == '.') {
            point = true;
            continue;
        }
        digits = digits * 10 + (*p - '0');
        fraction += point;
    }
    int x = 0; // the exponent after 'e', written with its sign ("e+01", "e-07")
    if (p + 2 < res.ptr) {
        std::from_chars(p + 2, res.ptr, x);
        if (p[1] == '-')
            x = -x;
    }
    x -= fraction;
    if (negative)
        digits = -digits;

    // Align v / 10^e and tenths / 10 on one exponent c (within 128 bits:
    // at most 17 + 20 digits). Only a value far from 10^e, which the scale
    // never asks for, falls back to rounding its binary value.
    const int vx = x - e;
    const int c = std::min(vx, -1);
    if (vx - c > 20 || -1 - c > 20)
        return lsx::roundDecimals(v / std::pow(10.0, e) + tenths / 10.0, decimals);
    auto pow10 = [](int k) {
        __int128 r = 1;
        while (k-- > 0)
            r *= 10;
        return r;
    };
    __int128 n = digits * pow10(vx - c) + tenths * pow10(-1 - c);
    int exp = c;
    if (exp < -decimals) {
        const __int128 q = pow10(-decimals - exp);
        const __int128 r = n % q;
        n /= q;
        if (2 * (r < 0 ? -r : r) >= q)
            n += r < 0 ? -1 : 1;
        exp = -decimals;
    }
    // Back to a double, correctly rounded, through text: n * 10^exp.
    const bool neg = n < 0;
    unsigned __int128 m = neg ? -n : n;
    char text[64];
    char* t = text + sizeof text;
    do {
        *--t = static_cast<char>('0' + static_cast<int>(m % 10));
        m /= 10;
    } while (m != 0);
    if (neg)
        *--t = '-';
    std::string s(t, text + sizeof text);
    s += 'e' + std::to_string(exp);
    double out = 0.0;
    std::from_chars(s.data(), s.data() + s.size(), out);
    return out;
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
        // Decimal halves go away from zero as the data spells them: 0.25
        // gives 0.25 + 0.1 = 0.35, rounded to 0.4 (the binary sum, 0.34999...,
        // would give 0.3).
        vmin = vmin >= 0 ? GINTEG(vmin / pMin) * pMin
                         : roundScaled(vmin, static_cast<int>(eMin), -1, 1) * pMin;
        vmax = vmax >= 0 ? roundScaled(vmax, static_cast<int>(eMax), 1, 1) * pMax
                         : GINTEG(vmax / pMax) * pMax;
        double s = (vmax - vmin) / n;
        const double eS = s > 0 ? exponent(s) : 0.0;
        const double pS = std::pow(10.0, eS);
        s = roundScaled(s, static_cast<int>(eS), 5, 0) * pS;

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
