// The control table of the main data window's form.
//
// One row per control, in creation order; that order is also the tab order
// and the order of the ids 100 to 200. Rectangles are in dialog units of
// the form's font (base units 6 x 13 pixels); toPixels maps them.
#pragma once

#include <QRect>

#include <array>
#include <cstddef>
#include <string_view>

namespace calcform {

enum class Kind {
    GroupBox,       // transparent group box (frame and caption drawn on the canvas)
    PushButton,     // standard push button
    FormPushButton, // push button drawn by the program
    Edit,           // single-line edit
    ComboBox,       // drop-down list
    RadioButton,
    CheckBox,
    FixedText,
    FixedIcon,
};

// Window styles of the controls:
//   G group box; P push button; PB push button showing a bitmap; PC push
//   button, caption centred; R radio button without tab stop; X check box;
//   EF read-only edit with sunken frame; E edit with a plain border; EN
//   right-aligned edit; ER right-aligned read-only edit; EU right-aligned
//   edit that turns typed letters into capitals; ED right-aligned edit that
//   takes digits only; C drop-down list; I icon; TL, TR left- and
//   right-aligned text; TC left-aligned text centred vertically.
enum class Style { G, P, PB, PC, R, X, EF, E, EN, ER, EU, ED, C, I, TL, TR, TC };

struct ControlSpec {
    const char* field; // field name with its prefix ODC / OCC
    Kind kind;
    int id;
    int x, y, w, h; // dialog units from the form's top-left corner
    Style style;
    int font;            // 1..6; 0: none
    const char* caption; // default (German) caption; "" for none
    int textLimit;       // maximum number of typed characters; 0: none
    const char* image;   // bitmap shown by a push button; "" for none
    int textColour;      // colour number of a group box caption; 0: none
};

inline constexpr std::size_t kControlCount = 101;
extern const std::array<ControlSpec, kControlCount> kControls;

// The control's name: its field name without the three-letter prefix.
inline std::string_view nameOf(const ControlSpec& spec)
{
    return std::string_view(spec.field).substr(3);
}

// Dialog units to pixels (the edges are mapped, so neighbours never gap).
inline int unitsToPixelsX(int x)
{
    return (x * 6 + 2) / 4;
}
inline int unitsToPixelsY(int y)
{
    return (y * 13 + 4) / 8;
}
inline QRect toPixels(int x, int y, int w, int h)
{
    const int left = unitsToPixelsX(x), top = unitsToPixelsY(y);
    return QRect(left, top, unitsToPixelsX(x + w) - left, unitsToPixelsY(y + h) - top);
}

// The form's own size: 725 x 304 dialog units.
inline constexpr int kFormWidthUnits = 725;
inline constexpr int kFormHeightUnits = 304;

} // namespace calcform
