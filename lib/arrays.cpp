/*
 * Deep-copies nested shared lists. A map from each source vector to its copy makes repeated and
 * self-referencing sublists share one copy.
 */
#include "lib/arrays.h"

#include <unordered_map>

namespace {

using CopyMap = std::unordered_map<const std::vector<AValue>*, AList>;

AList cloneList(const AList& source, CopyMap& copies)
{
    auto copy = std::make_shared<std::vector<AValue>>(source->size());
    // The copy is recorded before its elements are filled, so a sublist that refers back to this
    // list reuses the copy instead of recursing without end.
    copies.emplace(source.get(), copy);
    for (std::size_t i = source->size(); i-- > 0;) {
        const AValue& element = (*source)[i];
        const auto* sub = std::get_if<AList>(&element.v);
        if (sub == nullptr) {
            (*copy)[i] = element;
        } else if (!*sub) {
            (*copy)[i] = AList{};
        } else if (auto it = copies.find(sub->get()); it != copies.end()) {
            (*copy)[i] = it->second;
        } else {
            (*copy)[i] = cloneList(*sub, copies);
        }
    }
    return copy;
}

} // namespace

AList makeAList(std::size_t n)
{
    return std::make_shared<std::vector<AValue>>(n);
}

AList ACLONE2(const AList& list)
{
    if (!list)
        return nullptr;
    CopyMap copies;
    return cloneList(list, copies);
}
