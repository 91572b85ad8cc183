// The main data window's form as the engine and the window's parts see it:
// the engine's CalcHost plus the values behind the combo boxes' items (the
// format and ellipsoid numbers the settings store). The window implements
// it over its widgets (FormHost); the parts work on it alone, so a test can
// give them a plain stand-in.
#pragma once

#include "engine/calchost.h"

#include <string_view>

class CalcForm : public CalcHost {
public:
    // The value (number) of the selected item of a combo box; 0 without one.
    virtual int comboValue(std::string_view control) const = 0;
    // Selects the item with this value without running the selection
    // handler; no item is selected when no item has it.
    virtual void setComboValue(std::string_view control, int value) = 0;
};
