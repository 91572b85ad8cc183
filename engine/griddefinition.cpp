#include "engine/griddefinition.h"

#include "lib/numbers.h"
#include "lib/text.h"

namespace griddef {

namespace {

// The field shows the overflow form of the kept value: the value needs more
// characters than the field has, and the field shows its stars.
bool showsKeptOverflow(const Field& f, std::string_view text, const GridDefinition& kept)
{
    const std::string shown = gridFieldText(kept.shown(f));
    return shown.find_first_not_of('*') == std::string::npos &&
           lsx::trimmed(text, lsx::kBlanksAndLineEnds) == shown;
}

} // namespace

double fieldValue(const Field& f, std::string_view text, const GridDefinition& kept)
{
    return showsKeptOverflow(f, text, kept) ? kept.shown(f) : lsx::readNumber(text);
}

std::string valueText(const Field& f, std::string_view text, const GridDefinition& kept)
{
    return showsKeptOverflow(f, text, kept) ? NORMNUM(kept.shown(f)) : std::string(text);
}

} // namespace griddef
