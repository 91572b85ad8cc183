// Colours of the drawing core: the program-wide colour table and the
// conversions between colour numbers, colour values and Qt colours.
//
// Three forms of a colour:
//  - a colour number: row n (1-based) of the colour table COLORARRAY; 411
//    rows once filled (16 basic colours, named colours, a grey ramp at 143 to
//    150), more when SETCOLORCODE appends; a number below 1 or beyond the
//    table means 16, black;
//  - a colour value (COLORREF): 32 bits, red in the low byte (0x00BBGGRR),
//    the form of every colour field and drawing call;
//  - a BGR value: blue in the low byte (0x00RRGGBB), the pixel form of the
//    8 x 8 fill-pattern cells.
// A Qt colour (QColor) stands for the colour object a caller may pass
// instead of a number.
//
// The table is used on the GUI thread only.
#pragma once

#include "platform/fw/fw_dc.h"

#include <QColor>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

using fw::COLORREF;

// One row of the colour table: red, green, blue (0 .. 255).
using ColourRow = std::array<std::uint8_t, 3>;

// The program-wide colour table (empty until SETCOLORARRAY or the first
// drawing context fills it).
std::vector<ColourRow>& COLORARRAY();

// Sets the table to its 411 fixed rows (rows appended later are dropped).
void SETCOLORARRAY();

// Appends a row and returns its colour number (the table's new length).
// Every call grows the table for the rest of the run: call it once per
// colour, never per repaint.
std::size_t appendColourRow(int red, int green, int blue);

// Conversions (the table's current length bounds every colour number; the
// fractional part of a number is cut off after the "below 1" test).
COLORREF CHANGENUM2RGB(double n);
std::uint32_t CHANGENUM2BGR(double n);
// Nearest row by the sum of absolute channel differences; an exact match
// ends the search, ties keep the lower number; 0 on an empty table.
std::size_t CHANGERGB2NUM(COLORREF c);
QColor CHANGERGB2COLOR(COLORREF c);
COLORREF CHANGECOLOR2RGB(const QColor& c);
std::uint32_t CHANGECOLOR2BGR(const QColor& c);
COLORREF CHANGERGB2INVERT(COLORREF c);
// The grey of black-and-white mode: a grey stays; a colour becomes
// k = (r/3 + g + b/2) / 3, lightened halfway to white (integer divisions).
COLORREF CHANGERGB2GRAY(COLORREF c);

// A colour argument: a colour number, a Qt colour, or nothing (no argument,
// or an argument of another kind).
class ColourArg {
public:
    ColourArg() = default;
    ColourArg(int number) : kind_(Kind::Number), number_(number) {}
    ColourArg(double number) : kind_(Kind::Number), number_(number) {}
    ColourArg(const QColor& colour) : kind_(Kind::Object), colour_(colour) {}
    ColourArg(Qt::GlobalColor colour) : kind_(Kind::Object), colour_(colour) {}

    bool isNumber() const { return kind_ == Kind::Number; }
    bool isNone() const { return kind_ == Kind::None; }
    double number() const { return number_; }
    const QColor& object() const { return colour_; }

    // The colour value (numbers through CHANGENUM2RGB, objects through
    // CHANGECOLOR2RGB); black for no argument.
    COLORREF toRgb() const;
    // The BGR value (CHANGENUM2BGR / CHANGECOLOR2BGR); black for none.
    std::uint32_t toBgr() const;

private:
    enum class Kind { None, Number, Object };
    Kind kind_ = Kind::None;
    double number_ = 0.0;
    QColor colour_;
};
