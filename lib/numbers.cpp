/*
 * Formats, rounds and reads decimal numbers by working on exact decimal digit strings instead of
 * on doubles. A double is expanded to its exact decimal digits (exactDecimal), rounded half up on
 * those digits (roundHalfUp), then written with a minus only when a non-zero digit remains
 * (render). fixedText chains these three steps, and every width-fitting formatter builds on it.
 * Number texts are read through scanNumber after their first comma becomes a point, while
 * ROUNDTRAILDECI and DELTRAILZEROS edit the text's own digits without passing through a double.
 */
#include "lib/numbers.h"
#include "lib/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace {

constexpr double kPi = 3.141592653589793;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A non-negative decimal number as its integer and fraction digits.
struct Decimal {
    std::string integer;  // at least one digit
    std::string fraction; // may be empty
};

// The exact decimal expansion of a finite, non-negative double. A double is
// m * 2^e with m odd; for e < 0 its expansion has exactly -e decimals, so
// printing that many digits involves no rounding at all.
Decimal exactDecimal(double v)
{
    Decimal d;
    // Zero needs its own case: frexp gives f = 0, so the expansion below would print 53 zero
    // decimals instead of a bare "0".
    if (v == 0.0) {
        d.integer = "0";
        return d;
    }
    int e2 = 0;
    const double f = std::frexp(v, &e2); // v = f * 2^e2, 0.5 <= f < 1
    // Scaling f in [0.5, 1) by 2^53 gives the 53-bit integer mantissa exactly, since a double
    // holds 53 significant bits.
    auto m = static_cast<std::uint64_t>(std::ldexp(f, 53));
    int e = e2 - 53;
    // Dropping trailing zero bits leaves the smallest exponent. For 0.75, m starts as 3 * 2^51
    // with e = -53 and ends as m = 3, e = -2, giving 2 decimals and "0.75".
    while (m != 0 && (m & 1u) == 0) {
        m >>= 1;
        ++e;
    }
    const int decimals = e < 0 ? -e : 0;
    // The largest double has 309 integer digits, so 330 characters hold the integer part and
    // point, with the decimals added on top.
    std::string buf(330 + static_cast<std::size_t>(decimals), '\0');
    auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));
    const auto dot = buf.find('.');
    if (dot == std::string::npos) {
        d.integer = buf;
    } else {
        d.integer = buf.substr(0, dot);
        d.fraction = buf.substr(dot + 1);
    }
    return d;
}

// Rounds the magnitude to `places` decimals: a digit of 5 or more in the first
// dropped place rounds up. The fraction then has exactly `places` digits.
void roundHalfUp(Decimal& d, std::size_t places)
{
    // A fraction shorter than `places` has nothing to round and is only padded with zeros.
    if (d.fraction.size() <= places) {
        d.fraction.append(places - d.fraction.size(), '0');
        return;
    }
    const bool up = d.fraction[places] >= '5';
    d.fraction.resize(places);
    if (!up)
        return;
    // The carry runs through the fraction and then the integer. For 9.996 at 2 places, "99"
    // becomes "00", the integer "9" becomes "0", and the leading "1" gives "10.00".
    for (std::size_t i = d.fraction.size(); i-- > 0;) {
        if (d.fraction[i] != '9') {
            ++d.fraction[i];
            return;
        }
        d.fraction[i] = '0';
    }
    for (std::size_t i = d.integer.size(); i-- > 0;) {
        if (d.integer[i] != '9') {
            ++d.integer[i];
            return;
        }
        d.integer[i] = '0';
    }
    d.integer.insert(d.integer.begin(), '1');
}

bool allZero(const Decimal& d)
{
    auto zero = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c == '0'; });
    };
    return zero(d.integer) && zero(d.fraction);
}

std::string render(bool negative, const Decimal& d)
{
    std::string out;
    // A negative value that rounded to all zeros, such as -0.004 at 2 decimals, is written "0.00"
    // without a minus.
    if (negative && !allZero(d))
        out += '-';
    out += d.integer;
    if (!d.fraction.empty()) {
        out += '.';
        out += d.fraction;
    }
    return out;
}

// The numeric prefix of a text that starts with digits or a point (no sign,
// no blanks): digits, at most one point, digits. Leading zeros of the integer
// part are removed (one digit stays).
Decimal decimalPrefix(std::string_view s)
{
    Decimal d;
    std::size_t i = 0;
    while (i < s.size() && isDigit(s[i]))
        d.integer += s[i++];
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            d.fraction += s[i++];
    }
    // "007.5" keeps integer "7", and an integer part that is empty or all zeros (".5", "000")
    // becomes "0".
    const auto nz = d.integer.find_first_not_of('0');
    d.integer = nz == std::string::npos ? "0" : d.integer.substr(nz);
    return d;
}

std::string commaToPoint(std::string_view text)
{
    std::string s(text);
    // Only the first comma is turned into a point.
    if (const auto c = s.find(','); c != std::string::npos)
        s[c] = '.';
    return s;
}

void pointToComma(std::string& s)
{
    if (const auto p = s.find('.'); p != std::string::npos)
        s[p] = ',';
}

} // namespace

long long INTEG(double value)
{
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    // The literal rounds to 2^63, so anything from 2^63 up saturates. -2^63 is exact, and any
    // truncated value strictly between the two bounds converts without overflow.
    if (t >= 9223372036854775807.0)
        return std::numeric_limits<long long>::max();
    if (t <= -9223372036854775808.0)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(t);
}

double ATAN2(double y, double x)
{
    if (x > 0)
        return std::atan(y / x);
    if (x < 0)
        return y > 0 ? std::atan(y / x) + kPi : std::atan(y / x) - kPi;
    if (y > 0)
        return kPi / 2;
    if (y < 0)
        return -kPi / 2;
    return 0.0;
}

std::string NORMNUM(double value, int width, bool strip, bool comma)
{
    // Integer characters and the decimals that fit a 15-character field.
    const int k = std::min<int>(static_cast<int>(lsx::fixedText(value, 0).size()), 15);
    // k counts the sign and the rounded integer digits. For 1234.5, k = 4 and d = 10, giving
    // "1234.5000000000", exactly 15 characters; k = 1 would allow 13 decimals, clamped to 12.
    const int d = std::clamp(14 - k, 0, 12);
    std::string text = lsx::fixedFieldText(value, 15, d);

    // With strip, "12.5000" becomes "12.5", and "12.000" becomes "12." here and "12.0" below.
    if (strip && text.find('.') != std::string::npos && text.back() == '0') {
        text.erase(text.find_last_not_of('0') + 1);
    }
    if (text.back() == '.') {
        text += '0';
    } else if (text.find('.') == std::string::npos) {
        text += ".0";
    }

    // A text wider than `width` first loses a ".0" ending. Otherwise, when the integer part still
    // fits, it is rewritten with width - p decimals: 3.14159 at width 4 gives p = 2 and "3.14",
    // and at width 1 gives "3".
    if (static_cast<int>(text.size()) > width) {
        if (text.ends_with(".0")) {
            text.resize(text.size() - 2);
            if (static_cast<int>(text.size()) > width)
                text.assign(static_cast<std::size_t>(std::max(width, 0)), '*');
        } else {
            const int p = static_cast<int>(text.find('.')) + 1; // position of the point, from 1
            if (width < p - 1) {
                text.assign(static_cast<std::size_t>(std::max(width, 0)), '*');
            } else {
                text = lsx::fixedWidthText(value, width, std::max(width - p, 0));
            }
        }
    }
    if (comma)
        pointToComma(text);
    return text;
}

std::string NORMNUM(std::string_view value, int width, bool strip, bool comma)
{
    return NORMNUM(lsx::readNumber(commaToPoint(value)), width, strip, comma);
}

std::string FORMNUM(double value, int width, int decimals, bool comma)
{
    decimals = std::max(decimals, 0);
    // Rounding to one decimal counts any carry into the integer part (9.96 gives "10.0"), so p is
    // the sign, integer digits and point. For 12.5 with width 4 and 2 decimals, p = 3 and 3 + 2 >
    // 4, so 1 decimal remains: "12.5".
    const int p = static_cast<int>(lsx::fixedText(value, 1).size()) - 1; // integer characters + 1
    if (decimals > 0 && p + decimals > width)
        decimals = std::max(width - p, 0);
    std::string text = lsx::fixedText(value, decimals);
    // With no decimals there is no point to replace.
    if (comma && decimals >= 1)
        pointToComma(text);
    return text;
}

std::string FORMNUM(std::string_view value, int width, int decimals, bool comma)
{
    return FORMNUM(lsx::readNumber(commaToPoint(value)), width, decimals, comma);
}

std::string ROUNDTRAILDECI(std::string_view text, std::uint16_t n)
{
    if (text.empty())
        return {};
    if (text.find('.') == std::string_view::npos)
        return std::string(lsx::trimmed(text));
    std::string_view s = lsx::trimmed(text);
    if (s.empty() ||
        !(isDigit(s.front()) || s.front() == '-' || s.front() == '+' || s.front() == '.')) {
        // The original, untrimmed text is returned here.
        return std::string(text);
    }
    bool negative = false;
    if (s.front() == '+') {
        s.remove_prefix(1);
    } else if (s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    // The text's own digits are rounded, so a decimal half such as 0.15 rounds
    // up as written, whatever its nearest double is.
    Decimal d = decimalPrefix(s);
    // This counts the leading zero decimals; an all-zero fraction counts whole, because find gives
    // npos. For "0.000123456" with n = 2, zeros = 3, so 5 places are kept: "0.00012".
    const std::size_t zeros = std::min(d.fraction.find_first_not_of('0'), d.fraction.size());
    roundHalfUp(d, zeros + n);
    return render(negative, d);
}

std::string DELTRAILZEROS(std::string_view text)
{
    if (text.empty())
        return {};
    const bool hasPoint = text.find('.') != std::string_view::npos;
    std::string_view s = lsx::trimmed(text);
    if (s.empty())
        return std::string(text);
    const char first = s.front();
    if (!(isDigit(first) || first == '-' || first == '+' || (hasPoint && first == '.')))
        return std::string(text);

    bool negative = false;
    if (first == '+') {
        s.remove_prefix(1);
    } else if (first == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    std::string out(s);
    if (!hasPoint) {
        const auto nz = out.find_first_not_of('0');
        out = nz == std::string::npos ? "0" : out.substr(nz);
    } else {
        const auto point = out.find('.');
        std::string integer = out.substr(0, point);
        std::string fraction = out.substr(point + 1);
        const auto nz = integer.find_first_not_of('0');
        integer = nz == std::string::npos ? "0" : integer.substr(nz);
        if (!fraction.empty()) {
            // An all-zero fraction keeps one "0" ("12.000" becomes "12.0"), whereas ".500" keeps
            // "5" and "12." stays "12.".
            const bool firstIsZero = fraction.front() == '0';
            const auto last = fraction.find_last_not_of('0');
            fraction = last == std::string::npos ? "" : fraction.substr(0, last + 1);
            if (fraction.empty() && firstIsZero)
                fraction = "0";
        }
        out = integer + "." + fraction;
    }
    // An all-zero integer such as "-000" still gives "-0" here.
    return negative ? "-" + out : out;
}

namespace lsx {

double outOfRangeNumber(const char* first, const char* last) noexcept
{
    const std::string_view text(first, static_cast<std::size_t>(last - first));
    // Only the integer part before any point decides: "0.000…1" with too many zeros underflows to
    // 0, while any non-zero leading digit overflows to infinity.
    const bool huge =
        text.substr(0, text.find('.')).find_first_not_of('0') != std::string_view::npos;
    return huge ? std::numeric_limits<double>::infinity() : 0.0;
}

double readNumber(std::string_view text)
{
    // Only leading blanks are skipped; scanNumber stops at the first character that cannot
    // continue the number.
    const std::string_view s = lsx::trimmedLeft(text);
    return scanNumber(s.data(), s.data() + s.size()).value;
}

std::string fixedText(double value, int decimals)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    Decimal d = exactDecimal(std::fabs(value));
    // decimals outside 0 to 40 are clamped into that range before rounding.
    roundHalfUp(d, static_cast<std::size_t>(std::clamp(decimals, 0, 40)));
    // signbit also catches -0.0, and render drops the minus whenever every digit is zero.
    return render(std::signbit(value), d);
}

std::string fixedWidthText(double value, int width, int decimals)
{
    std::string text = fixedText(value, decimals);
    const auto w = static_cast<std::size_t>(std::max(width, 0));
    if (text.size() > w)
        return std::string(w, '*');
    return std::string(w - text.size(), ' ') + text;
}

std::string fixedFieldText(double value, int width, int decimals)
{
    std::string text = fixedText(value, decimals);
    const auto w = static_cast<std::size_t>(std::max(width, 0));
    return text.size() > w ? std::string(w, '*') : text;
}

double roundDecimals(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    // The decimal rounding is done on the text, and from_chars then picks the double nearest to
    // that decimal result.
    const std::string text = fixedText(value, decimals);
    double v = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

std::string shortestText(double value)
{
    char buf[64];
    // to_chars without a precision gives the shortest round-trip form, which stays well under 64
    // characters for any double.
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

} // namespace lsx
