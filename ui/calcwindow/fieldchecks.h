// The checks of the main data window's edited fields, run when a field loses
// the focus.
//
// A decimal comma typed into a grid limit or an ellipsoid field becomes a
// point. A changed grid limit or mesh width (S_LAT, N_LAT, LAT_INC, W_LON,
// E_LON, LON_INC) lets the engine work out the other fields of its
// direction (NTV2LATCALC, NTV2LONCALC); a field left unchanged since it got
// the focus does not. An ellipsoid field is held to its range (semi-axes
// 6 000 000 to 6 700 000 m, the major one not below the minor one;
// flattening 0 to 10 000 as the inverse): a refused value is reported and
// marks the side's user axes unusable. For the user ellipsoid (1000) the
// other axis or the flattening follows, and the geodesy layer's user
// ellipsoid of that side is set.
#pragma once

#include "engine/calcengine.h"
#include "ui/calcwindow/calcform.h"

#include <map>
#include <string>

class FieldChecks {
public:
    // The form and the engine must outlive the checks.
    FieldChecks(CalcForm& form, CalcEngine& engine);

    // A field (by name) got (true) or lost the focus.
    void focusChanged(const std::string& control, bool gained);

private:
    const std::string& msg(CalcMessage n) const { return engine_.message(n); }
    bool ellipsoidFieldLeft(const std::string& control);

    CalcForm& form_;
    CalcEngine& engine_;
    std::map<std::string, std::string, std::less<>> gridTextAtFocus_; // text when focused
};
