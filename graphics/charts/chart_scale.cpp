// Chart scaling and function sampling: automatic ranges and steps, data
// transformed for logarithmic axes, functions sampled into data rows.
#include "graphics/charts/charts.h"

#include "graphics/gmath.h"
#include "lib/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace charts {

namespace {

// The scale rules are decimal arithmetic: a value is the decimal its shortest
// text spells (0.35 is 0.35, not the binary 0.34999...), and the range ends
// and the step are worked out on that decimal, exactly, so that 0.7 / 7 is
// 0.1 (not 0.0999...) and 9.7 hundreds is 970 (not 969.999...). A Decimal is
// digits * 10^exp.
struct Decimal {
    __int128 digits = 0;
    int exp = 0;
};

__int128 pow10i(int k)
{
    __int128 r = 1;
    while (k-- > 0)
        r *= 10;
    return r;
}

// The decimal the shortest text of a finite v spells: "-d.ddde-XX" gives at
// most 17 digits and the exponent.
Decimal decimalOf(double v)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    Decimal d;
    int fraction = 0;
    bool point = false;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p == '.') {
            point = true;
            continue;
        }
        d.digits = d.digits * 10 + (*p - '0');
        fraction += point;
    }
    int x = 0; // the exponent after 'e', written with its sign ("e+01", "e-07")
    if (p + 2 < res.ptr) {
        std::from_chars(p + 2, res.ptr, x);
        if (p[1] == '-')
            x = -x;
    }
    d.exp = x - fraction;
    if (negative)
        d.digits = -d.digits;
    return d;
}

// The nearest double, through text (correctly rounded).
double toDouble(const Decimal& d)
{
    const bool neg = d.digits < 0;
    unsigned __int128 m = neg ? -d.digits : d.digits;
    char text[64];
    char* t = text + sizeof text;
    do {
        *--t = static_cast<char>('0' + static_cast<int>(m % 10));
        m /= 10;
    } while (m != 0);
    if (neg)
        *--t = '-';
    std::string s(t, text + sizeof text);
    s += 'e' + std::to_string(d.exp);
    double out = 0.0;
    if (std::from_chars(s.data(), s.data() + s.size(), out).ec == std::errc::result_out_of_range)
        out = d.exp > 0 ? HUGE_VAL : 0.0; // beyond the doubles, as a binary product goes
    return neg ? -std::abs(out) : out;
}

// The decimal exponent: log10 |v| cut towards zero, 0 for 0. Cutting (not
// flooring) is what the scale rules are built on: values below 1 get a
// mantissa in (0.1, 1], so a raw step below 1 rounds up to a power of ten.
// From the leading digit at 10^p: p when |v| >= 1 or |v| is exactly 10^p,
// otherwise p + 1.
int exponent(const Decimal& d)
{
    if (d.digits == 0)
        return 0;
    unsigned __int128 m = d.digits < 0 ? -d.digits : d.digits;
    int count = 0;
    unsigned __int128 top = m;
    while (top >= 10) {
        top /= 10;
        ++count;
    }
    const int p = d.exp + count;
    const bool power = top == 1 && m == static_cast<unsigned __int128>(pow10i(count));
    return p >= 0 || power ? p : p + 1;
}

// v cut towards zero to whole multiples of 10^e.
Decimal truncated(Decimal v, int e)
{
    if (v.exp >= e)
        return v;
    v.digits = e - v.exp > 38 ? 0 : v.digits / pow10i(e - v.exp);
    v.exp = e;
    return v;
}

// (v / 10^e + tenths / 10) rounded to `decimals` decimals (0 or 1), halves
// away from zero, times 10^e. e is the exponent of v, so v / 10^e has at most
// 17 digits and they all fit the alignment below; anything further falls back
// to rounding its binary value.
Decimal roundScaled(const Decimal& v, int e, int tenths, int decimals)
{
    const int vx = v.exp - e;
    const int c = std::min(vx, -1);
    if (vx - c > 20 || -1 - c > 20) {
        const double m =
            lsx::roundDecimals(toDouble(v) / std::pow(10.0, e) + tenths / 10.0, decimals);
        Decimal d = decimalOf(m);
        d.exp += e;
        return d;
    }
    __int128 n = v.digits * pow10i(vx - c) + tenths * pow10i(-1 - c);
    int exp = c;
    if (exp < -decimals) {
        const __int128 q = pow10i(-decimals - exp);
        const __int128 r = n % q;
        n /= q;
        if (2 * (r < 0 ? -r : r) >= q)
            n += r < 0 ? -1 : 1;
        exp = -decimals;
    }
    return {n, exp + e};
}

// hi - lo, exactly, whatever the two exponents: little-endian digits, digit
// i standing for 10^(e0 + i), and the sign of the difference (0 when equal).
struct Difference {
    std::vector<int> digits;
    int e0 = 0;
    int sign = 0;
};

Difference difference(const Decimal& hi, const Decimal& lo)
{
    Difference out;
    out.e0 = std::min(hi.exp, lo.exp);
    const auto digitCount = [](__int128 v) {
        int k = 1;
        for (v = v < 0 ? -v : v; v >= 10; v /= 10)
            ++k;
        return k;
    };
    const int width =
        std::max(hi.exp - out.e0 + digitCount(hi.digits), lo.exp - out.e0 + digitCount(lo.digits)) +
        1;
    out.digits.assign(static_cast<std::size_t>(width), 0);
    const auto place = [&](__int128 v, int at, int sign) {
        for (; v != 0; v /= 10, ++at)
            out.digits[static_cast<std::size_t>(at)] += sign * static_cast<int>(v % 10);
    };
    place(hi.digits, hi.exp - out.e0, 1);
    place(lo.digits, lo.exp - out.e0, -1);
    int carry = 0;
    bool nonzero = false;
    for (int& d : out.digits) {
        const int v = d + carry;
        d = ((v % 10) + 10) % 10;
        carry = (v - d) / 10;
        nonzero = nonzero || d != 0;
    }
    out.sign = carry < 0 ? -1 : nonzero ? 1 : 0;
    return out;
}

// The scale step for the range lo..hi cut into n intervals: the raw step
// s = (hi - lo) / n, eS = E(s), then (s / 10^eS + 0.5) rounded to a whole
// number, times 10^eS. Only s's leading digit and whether s is exactly a
// power of ten decide it: a leading digit q at 10^p gives (q + 1) * 10^p when
// p >= 0; below 1 a power of ten doubles and anything else goes up to 10^(p+1).
double scaleStep(const Decimal& hi, const Decimal& lo, int n)
{
    const Difference d = difference(hi, lo);
    if (d.sign <= 0) {
        // An empty or reversed range, which the outward rounding never
        // leaves: the rule taken as it stands on the binary values.
        const double s = (toDouble(hi) - toDouble(lo)) / n;
        const double eS = s > 0 ? exponent(decimalOf(s)) : 0.0;
        return lsx::roundDecimals(s / std::pow(10.0, eS) + 0.5, 0) * std::pow(10.0, eS);
    }
    const std::vector<int>& diff = d.digits;
    const int e0 = d.e0;
    const int width = static_cast<int>(diff.size());
    // Long division from the top; past the last digit the dividend goes on
    // in zeros until the first digit of the quotient shows (n has at most ten
    // digits, so that takes at most ten more).
    std::int64_t r = 0;
    int lead = 0, p = 0;
    bool power = false;
    for (int i = width - 1;; --i) {
        r = r * 10 + (i >= 0 ? diff[static_cast<std::size_t>(i)] : 0);
        const std::int64_t q = r / n;
        r %= n;
        if (lead == 0 && q != 0) {
            lead = static_cast<int>(q);
            p = e0 + i;
            power = lead == 1;
        } else if (lead != 0 && q != 0) {
            power = false;
        }
        if (lead != 0 && i <= 0)
            break;
    }
    power = power && r == 0;
    if (p >= 0)
        return toDouble({lead + 1, p});
    return power ? toDouble({2, p}) : toDouble({1, p + 1});
}

// The sum of the values in decimal, exactly, as its nearest double: each
// value is the decimal its shortest text spells, so 0.15 + 0.3 is 0.45 and
// 0.69 - 0.7 is -0.01 (the binary sums are 0.44999... and -0.010000...009).
// Digits are gathered per place without carrying, then carried once; the
// places span at most the doubles' exponent range. A row holding an infinity
// or a NaN has no decimal sum and is added in binary.
double decimalSum(const std::vector<double>& values)
{
    std::vector<Decimal> terms;
    terms.reserve(values.size());
    int e0 = 0, top = 0;
    for (double v : values) {
        if (!std::isfinite(v)) {
            double total = 0.0;
            for (double w : values)
                total += w;
            return total;
        }
        if (v == 0.0)
            continue;
        const Decimal d = decimalOf(v);
        int count = 1;
        for (__int128 m = d.digits < 0 ? -d.digits : d.digits; m >= 10; m /= 10)
            ++count;
        e0 = terms.empty() ? d.exp : std::min(e0, d.exp);
        top = terms.empty() ? d.exp + count : std::max(top, d.exp + count);
        terms.push_back(d);
    }
    if (terms.empty())
        return 0.0;
    // Each place gathers at most 9 per term.
    std::vector<std::int64_t> places(static_cast<std::size_t>(top - e0), 0);
    for (const Decimal& d : terms) {
        std::size_t at = static_cast<std::size_t>(d.exp - e0);
        for (__int128 m = d.digits; m != 0; m /= 10, ++at)
            places[at] += static_cast<std::int64_t>(m % 10);
    }
    // Carry: digits 0 to 9 and a carry out of the top, negative for a
    // negative sum, which is then carried again as its magnitude.
    std::vector<int> digits;
    const auto carryOut = [&](int sign) {
        digits.assign(places.size(), 0);
        std::int64_t carry = 0;
        for (std::size_t i = 0; i < places.size(); ++i) {
            const std::int64_t v = sign * places[i] + carry;
            const std::int64_t d = ((v % 10) + 10) % 10;
            digits[i] = static_cast<int>(d);
            carry = (v - d) / 10;
        }
        for (; carry > 0; carry /= 10)
            digits.push_back(static_cast<int>(carry % 10));
        return carry;
    };
    const bool negative = carryOut(1) < 0;
    if (negative)
        carryOut(-1);
    std::string text;
    for (std::size_t i = digits.size(); i-- > 0;)
        if (!text.empty() || digits[i] != 0)
            text += static_cast<char>('0' + digits[i]);
    if (text.empty())
        return 0.0;
    const bool large = static_cast<int>(text.size()) + e0 > 0; // |sum| >= 1
    text += 'e' + std::to_string(e0);
    double out = 0.0;
    if (std::from_chars(text.data(), text.data() + text.size(), out).ec ==
        std::errc::result_out_of_range)
        out = large ? HUGE_VAL : 0.0; // beyond the doubles, as a binary sum goes
    return negative ? -out : out;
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
            take(e, decimalSum(row[1].numbers()));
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
        // Infinite data has no decimal range; the axis keeps what it has.
        if (!std::isfinite(vmin) || !std::isfinite(vmax))
            continue;
        const int eMax = exponent(decimalOf(vmax)), eMin = exponent(decimalOf(vmin));
        // vmin / vmax < 1 / n, in decimal: vmin * n < vmax. A range wholly
        // below zero has vmin / vmax >= 1 and never starts at zero.
        if (vmin > 0 && vmax > 0) {
            Decimal scaled = decimalOf(vmin);
            scaled.digits *= n;
            if (difference(decimalOf(vmax), scaled).sign > 0)
                vmin = 0;
        }
        // Outward to the tenth below, the tenth above: a half the data spells
        // goes away from zero (0.25 + 0.1 = 0.35 gives 0.4, where the binary
        // sum, 0.34999..., would give 0.3).
        const Decimal lo = vmin >= 0 ? truncated(decimalOf(vmin), eMin)
                                     : roundScaled(decimalOf(vmin), eMin, -1, 1);
        const Decimal hi =
            vmax >= 0 ? roundScaled(decimalOf(vmax), eMax, 1, 1) : truncated(decimalOf(vmax), eMax);
        vmin = toDouble(lo);
        vmax = toDouble(hi);
        const double s = scaleStep(hi, lo, n);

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
