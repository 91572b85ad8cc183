// Number formatting and rounding.
//
// Every function here reads and writes numbers with "." as the decimal point,
// whatever the C or C++ locale says, and never touches the locale. Every
// rounding is a decimal rounding of the number's exact binary value at the
// stated number of decimals, with a 5 in the first dropped place rounding the
// magnitude up: halves go away from zero (0.5 -> 1, -2.5 -> -3), and negative
// numbers mirror positive ones. A value whose binary form lies just below an
// exact half (2.675 is 2.67499999...) rounds down.
//
// A formatted number that rounds to zero carries no minus sign ("0.000", not
// "-0.000").
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

// The integer part, cut toward zero: 2.7 -> 2, -2.7 -> -2, -0.5 -> 0. NaN
// gives 0; values beyond the range of long long give its limits.
long long INTEG(double value);

// Quadrant-correct arc tangent of y / x in radians, in (-pi, pi]:
//   x > 0:          atan(y / x)
//   x < 0, y > 0:   atan(y / x) + pi
//   x < 0, y <= 0:  atan(y / x) - pi    (so y = 0 gives -pi)
//   x = 0:          pi/2 for y > 0, -pi/2 for y < 0, 0 for y = 0
// Unlike std::atan2, the sign of a zero does not matter: ATAN2(0, -1) = -pi.
double ATAN2(double y, double x);

// A number as text for edit fields and settings: the number with as many
// decimals as fit 15 characters (at most 12), then fitted to `width`
// (width times "*" when its integer part does not fit). With `strip`,
// trailing zeros after the point go (but one digit stays: "12.0"); with
// `comma`, the point becomes ",". The text form reads a number text whose
// first "," stands for ".".
std::string NORMNUM(double value, int width = 15, bool strip = false, bool comma = false);
std::string NORMNUM(std::string_view value, int width = 15, bool strip = false, bool comma = false);

// A number as text with `decimals` decimals (none and no point for 0),
// without blanks; when sign, integer digits, point and decimals need more
// than `width` characters, the decimals are reduced to fit. With `comma` the
// point becomes ",". The text form reads a number text whose first "," stands
// for ".".
std::string FORMNUM(double value, int width = 15, int decimals = 2, bool comma = false);
std::string FORMNUM(std::string_view value, int width = 15, int decimals = 2, bool comma = false);

// Rounds a number text to n decimals counted from its first non-zero decimal:
// "0.000123456" with 2 gives "0.00012", "12.3456" with 2 gives "12.35". The
// text's own decimal digits are rounded (so "0.15" with 1 gives "0.2", a half
// as written); a result of zero carries no minus sign. A text without a point
// comes back trimmed; a text not starting like a number comes back unchanged.
std::string ROUNDTRAILDECI(std::string_view text, std::uint16_t n);

// Removes redundant zeros of a number text: "0012.340" -> "12.34",
// "12.000" -> "12.0", "+.500" -> "0.5", "-007" -> "-7". A text not starting
// like a number comes back unchanged.
std::string DELTRAILZEROS(std::string_view text);

namespace lsx {

// A number read from the start of a text, and where its text ends.
struct ScannedNumber {
    double value = 0.0;
    const char* end = nullptr; // the first character after the number's text
    bool digits = false;       // the number's text holds at least one digit
};

// Reads the number that stands at `first` (nothing is skipped): an optional
// sign, digits, at most one point, digits; "." is the only decimal point and
// there is no exponent ("1e5" stops at the "e"). The number ends at the first
// other character or at `last`; a second point ends it too ("1.2.3" reads
// 1.2 and ends at the second point). A text without digits (nothing, a sign
// or a point alone, "-.") reads as 0, never -0, and ends after what it read.
// A number too large for a double reads as infinity, one too small as 0,
// each with its sign. Allocates nothing and never throws: the per-line
// readers of large files call it.
//
// Inline, so that the readers' loops keep the number in registers; only the
// rare out-of-range case is a call.
inline ScannedNumber scanNumber(const char* first, const char* last) noexcept;

// Reads a number text: leading blanks and tabs skipped, then a number as
// scanNumber reads it; whatever follows is ignored. A text without digits
// reads as 0.
double readNumber(std::string_view text);

// The number rounded to `decimals` decimals (0 to 40), written without blanks:
// sign, integer digits and, for decimals >= 1, the point and that many digits.
// Infinity and NaN give "inf", "-inf" and "nan".
std::string fixedText(double value, int decimals);

// The same, right-aligned in `width` characters (the "w.d" form of files and
// protocols); a number that needs more than `width` characters gives `width`
// times "*".
std::string fixedWidthText(double value, int width, int decimals);

// The same without the leading blanks: the number as it stands in its w.d
// field (fixedText), or `width` times "*" when it needs more than `width`
// characters.
std::string fixedFieldText(double value, int width, int decimals);

// The number rounded to `decimals` decimals, halves away from zero, as a double
// (the double nearest to the decimal result).
double roundDecimals(double value, int decimals);

// Shortest text that reads back as the same double ("0.1", "6378137",
// "1e-07"), "." as the point.
std::string shortestText(double value);

// The value of a number text (digits, at most one point; at `first`, ending
// at `last`) too large or too small for a double: infinity when its integer
// part has a non-zero digit, else 0.
double outOfRangeNumber(const char* first, const char* last) noexcept;

inline ScannedNumber scanNumber(const char* first, const char* last) noexcept
{
    ScannedNumber n;
    const char* p = first;
    bool negative = false;
    if (p < last && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    n.end = p;
    if (p == last || !((*p >= '0' && *p <= '9') || *p == '.'))
        return n;
    // From a digit or a point, from_chars reads exactly the digits, one
    // point and the digits after it (no exponent in the fixed form), and
    // fails only for a point without digits.
    double v = 0.0;
    const auto [stop, ec] = std::from_chars(p, last, v, std::chars_format::fixed);
    if (ec == std::errc::invalid_argument) {
        n.end = p + 1; // the point alone
        return n;
    }
    if (ec == std::errc::result_out_of_range) [[unlikely]]
        v = outOfRangeNumber(p, stop);
    n.value = negative ? -v : v;
    n.end = stop;
    n.digits = true;
    return n;
}

} // namespace lsx
