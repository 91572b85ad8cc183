// Text colours that stay readable on the user's colours.
//
// The colours dialog allows any colour for the fields and the window
// background. Text on them is black, or white where black reads worse; text
// of a disabled control is a grey that is as close to the background as
// still reads well (a contrast ratio of at least 3.5:1, relative luminance
// as the accessibility guidelines define it), so a disabled control still
// looks disabled and can be read.
#pragma once

#include <QColor>
#include <QPalette>

#include <initializer_list>

namespace readable {

// Relative luminance, 0 (black) to 1 (white).
double luminance(const QColor& colour);
// Contrast ratio of two colours, 1 to 21.
double contrast(const QColor& a, const QColor& b);

// The contrast a disabled text keeps on its background.
inline constexpr double kDisabledContrast = 3.5;

// Black or white: the one with the better worst contrast on these
// backgrounds (a gradient between two colours: give both).
QColor textColour(std::initializer_list<QColor> backgrounds);
// The grey for disabled text on these backgrounds (see above); where no
// grey reaches the contrast on all of them, the one with the best worst
// contrast.
QColor disabledTextColour(std::initializer_list<QColor> backgrounds);

// A field's colours: the background (Base and Button) and its text colours
// (Text and ButtonText, enabled and disabled).
void setFieldColours(QPalette& palette, const QColor& background);
// A window's text colours over its background (WindowText and Text,
// enabled and disabled) for labels, check boxes and radio buttons.
void setWindowTextColours(QPalette& palette, std::initializer_list<QColor> backgrounds);

} // namespace readable
