/*
 * Keeps the program-wide colour table in a function-local static vector and converts between
 * colour numbers, COLORREF values, BGR values and Qt colours. Every number-based conversion goes
 * through rowOf, so all of them share one out-of-range rule; the RGB and BGR forms differ only in
 * which byte order fw::RGB packs the row into. CHANGERGB2NUM searches the table back from a value
 * to a number. Numbers only mean their colours once SETCOLORARRAY has filled the table.
 */
#include "graphics/colours.h"

#include "graphics/colourtable.h"

#include <cmath>
#include <cstdlib>

std::vector<ColourRow>& COLORARRAY()
{
    static std::vector<ColourRow> table;
    return table;
}

void SETCOLORARRAY()
{
    COLORARRAY().assign(kColourTable.begin(), kColourTable.end());
}

std::size_t appendColourRow(int red, int green, int blue)
{
    auto& table = COLORARRAY();
    // Each channel keeps only its low byte, so 256 is stored as 0 and -1 as 255.
    table.push_back({static_cast<std::uint8_t>(red & 0xFF), static_cast<std::uint8_t>(green & 0xFF),
                     static_cast<std::uint8_t>(blue & 0xFF)});
    return table.size();
}

namespace {

// The row of a colour number; out of range (below 1, beyond the table, not
// a number) means row 16, black.
ColourRow rowOf(double n)
{
    const auto& table = COLORARRAY();
    // The negated test also catches NaN, whose comparisons are all false. Inside the range the
    // fraction is cut off: n = 2.7 reads row 2.
    if (!(n >= 1.0) || n > static_cast<double>(table.size())) {
        // A table of fewer than 16 rows has no row 16 to fall back on.
        if (table.size() >= 16)
            return table[15];
        return {0, 0, 0};
    }
    return table[static_cast<std::size_t>(n) - 1];
}

} // namespace

COLORREF CHANGENUM2RGB(double n)
{
    const ColourRow r = rowOf(n);
    return fw::RGB(r[0], r[1], r[2]);
}

std::uint32_t CHANGENUM2BGR(double n)
{
    const ColourRow r = rowOf(n);
    return fw::RGB(r[2], r[1], r[0]);
}

std::size_t CHANGERGB2NUM(COLORREF c)
{
    const int r = fw::GetRValue(c), g = fw::GetGValue(c), b = fw::GetBValue(c);
    const auto& table = COLORARRAY();
    // 765 is 3 x 255, the largest possible sum of three channel differences.
    int best = 765;
    std::size_t result = 0;
    // A size_t counter: the table may have grown past any small bound.
    for (std::size_t i = 0; i < table.size(); ++i) {
        const int d =
            std::abs(r - table[i][0]) + std::abs(g - table[i][1]) + std::abs(b - table[i][2]);
        if (d == 0)
            return i + 1;
        if (d < best) {
            best = d;
            result = i + 1;
        }
    }
    return result;
}

QColor CHANGERGB2COLOR(COLORREF c)
{
    return fw::toQColor(c);
}

COLORREF CHANGECOLOR2RGB(const QColor& c)
{
    return fw::fromQColor(c);
}

std::uint32_t CHANGECOLOR2BGR(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return fw::RGB(rgb.blue(), rgb.green(), rgb.red());
}

COLORREF CHANGERGB2INVERT(COLORREF c)
{
    return fw::RGB(255 - fw::GetRValue(c), 255 - fw::GetGValue(c), 255 - fw::GetBValue(c));
}

COLORREF CHANGERGB2GRAY(COLORREF c)
{
    const int r = fw::GetRValue(c), g = fw::GetGValue(c), b = fw::GetBValue(c);
    int k;
    if (r == g && g == b) {
        k = (r + g + b) / 3;
    } else {
        // Example: pure red (255, 0, 0) gives k = (85 + 0 + 0) / 3 = 28, then 28 + 227 / 2 = 141.
        k = (r / 3 + g + b / 2) / 3;
        k = k + (255 - k) / 2;
    }
    return fw::RGB(k, k, k);
}

COLORREF ColourArg::toRgb() const
{
    switch (kind_) {
    case Kind::Number: return CHANGENUM2RGB(number_);
    case Kind::Object: return CHANGECOLOR2RGB(colour_);
    case Kind::None: break;
    }
    return 0;
}

std::uint32_t ColourArg::toBgr() const
{
    switch (kind_) {
    case Kind::Number: return CHANGENUM2BGR(number_);
    case Kind::Object: return CHANGECOLOR2BGR(colour_);
    case Kind::None: break;
    }
    return 0;
}
