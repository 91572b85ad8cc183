/*
 * Checks grid and ellipsoid fields as the user leaves them and writes any derived values back into
 * the form. When a grid field gains focus, focusChanged stores its text. On leaving, it turns the
 * first comma into a point. It then either hands an ellipsoid field to ellipsoidFieldLeft or has
 * the engine recompute a grid field, but only if the text changed. ellipsoidFieldLeft sets the
 * engine's user-ellipsoid flag for its side. For combo value 1000 it also updates the engine's
 * last ellipsoid row and the related axis or flattening field.
 */
#include "ui/calcwindow/fieldchecks.h"

#include "engine/ellipsoid.h"
#include "engine/messages.h"
#include "lib/numbers.h"
#include "lib/text.h"
#include "ui/calcwindow/choices.h"

#include <algorithm>
#include <iterator>

using enum CalcMessage;

namespace {

constexpr const char* kEllipsoidFields[] = {"HALBACHSGQ", "HALBACHSKQ", "FLATTENINGQ",
                                            "HALBACHSGZ", "HALBACHSKZ", "FLATTENINGZ"};

using lsx::isBlank;

} // namespace

FieldChecks::FieldChecks(CalcForm& form, CalcEngine& engine) : form_(form), engine_(engine) {}

void FieldChecks::focusChanged(const std::string& name, bool gained)
{
    const griddef::Field* gridField = griddef::field(name);
    const bool grid = gridField != nullptr;
    const bool ellipsoid = std::find(std::begin(kEllipsoidFields), std::end(kEllipsoidFields),
                                     name) != std::end(kEllipsoidFields);
    // Only grid fields store their text on focus. Ellipsoid fields are checked on every leave.
    if (gained) {
        if (grid)
            gridTextAtFocus_[name] = form_.text(name);
        return;
    }
    if (!grid && !ellipsoid)
        return;
    std::string t = form_.text(name);
    // Only the first comma is replaced: "6378137,5" becomes "6378137.5".
    if (const auto comma = t.find(','); comma != std::string::npos) {
        t[comma] = '.';
        form_.setText(name, t);
    }
    if (ellipsoid) {
        ellipsoidFieldLeft(name);
        return;
    }
    const auto it = gridTextAtFocus_.find(name);
    // The comparison comes after the comma replacement. Typing "52,5" into a field that held
    // "52.5" counts as unchanged and triggers no recalculation.
    if (it != gridTextAtFocus_.end() && it->second == t)
        return;
    if (gridField->axis == griddef::Axis::Latitude)
        engine_.NTV2LATCALC(name);
    else
        engine_.NTV2LONCALC(name);
    // The text is stored after the engine's calculation, which may rewrite it. Leaving again
    // without an edit then recalculates nothing.
    gridTextAtFocus_[name] = form_.text(name);
}

bool FieldChecks::ellipsoidFieldLeft(const std::string& name)
{
    // The final letter picks the side: Q is the source, any other letter the target.
    const bool source = name.back() == 'Q';
    const std::string s = source ? "Q" : "Z";
    bool& flag = source ? engine_.lEllUserQuelle : engine_.lEllUserZiel;
    auto& rows = source ? engine_.aEllQuelle : engine_.aEllZiel;
    const double v = lsx::readNumber(form_.text(name));
    const bool major = name.starts_with("HALBACHSG"), minor = name.starts_with("HALBACHSK");
    bool ok;
    // The semi-major axis must be in range and not below the semi-minor axis field of the same
    // side. The semi-minor axis must not exceed the semi-major one.
    if (major)
        ok = ellipsoidlimits::axisInRange(v) && v >= lsx::readNumber(form_.text("HALBACHSK" + s));
    else if (minor)
        ok = ellipsoidlimits::axisInRange(v) && v <= lsx::readNumber(form_.text("HALBACHSG" + s));
    else
        ok = ellipsoidlimits::inverseFlatteningInRange(v);
    if (!ok) {
        form_.MELDUNGFEHLER(
            msg(major || minor ? (source ? kMsgSourceEllipsoidInvalid : kMsgTargetEllipsoidInvalid)
                               : (source ? kMsgSourceFlatteningRange : kMsgTargetFlatteningRange)));
        // A failed check clears the side's user-ellipsoid flag and returns false. The form keeps
        // the typed text.
        flag = false;
        return false;
    }
    flag = true;
    // Rows are written only when the side's ellipsoid combo has value 1000 and the engine holds at
    // least one row. Otherwise the check ends here.
    if (form_.comboValue("COMELL" + s) != 1000 || rows.empty())
        return true;
    auto& last = rows.back();
    if (major || minor) {
        (major ? last[0] : last[1]) = v;
        form_.setText(name, NORMNUM(v));
        const std::string other = major ? "HALBACHSK" + s : "HALBACHSG" + s;
        // With the other axis blank, flattening can't be derived, so only this axis is stored.
        if (isBlank(form_.text(other), lsx::kBlanksAndLineEnds))
            return true;
        const double a = major ? v : lsx::readNumber(form_.text(other));
        const double b = major ? lsx::readNumber(form_.text(other)) : v;
        double f = 0.0;
        if (engine_.CALCFLATT(a, b, f, true))
            form_.setText("FLATTENING" + s, NORMNUM(f));
        setUserEllipsoid(source, a, b);
    } else {
        form_.setText(name, NORMNUM(v));
        if (isBlank(form_.text("HALBACHSG" + s), lsx::kBlanksAndLineEnds))
            return true;
        const double a = lsx::readNumber(form_.text("HALBACHSG" + s));
        double b = 0.0;
        // A flattening needs the semi-major axis to derive the semi-minor one. Column 1 of the row
        // is updated only when the engine's calculation succeeds.
        if (engine_.CALCELLAXIS(a, b, v, true)) {
            form_.setText("HALBACHSK" + s, NORMNUM(b));
            last[1] = b;
        }
        setUserEllipsoid(source, a, b);
    }
    return true;
}
