#include "settings/TextRegistry.h"

#include "foundation/Translate.h"

#include <vector>

namespace pelto {

TTextRegistry::TTextId TTextRegistry::Register(std::string Untranslated, TTextSetter Setter) {
    const TTextId id = FNextId++;
    FElements.emplace(id, TElement{std::move(Untranslated), std::move(Setter)});
    Show(id);
    return id;
}

void TTextRegistry::SetText(TTextId Id, std::string Untranslated) {
    const auto found = FElements.find(Id);
    if (found == FElements.end())
        return;
    found->second.Untranslated = std::move(Untranslated);
    Show(Id);
}

void TTextRegistry::Unregister(TTextId Id) {
    FElements.erase(Id);
}

void TTextRegistry::RetranslateAll() {
    // A setter may register or drop elements; walk the ids known now and skip the dropped.
    std::vector<TTextId> ids;
    ids.reserve(FElements.size());
    for (const auto& [id, element] : FElements)
        ids.push_back(id);
    for (TTextId id : ids)
        Show(id);
}

void TTextRegistry::Show(TTextId Id) const {
    const auto found = FElements.find(Id);
    if (found == FElements.end() || !found->second.Setter)
        return;
    // The setter gets its own copy: it may change or drop its own entry.
    const TTextSetter setter = found->second.Setter;
    setter(Tr(found->second.Untranslated));
}

} // namespace pelto
