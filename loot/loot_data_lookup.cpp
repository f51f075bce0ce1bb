/*
 * Walks a game-data list from the front and hands back a copy of the first entry with the wanted
 * id. Both public lookups share one template, which needs only an id member that compares with a
 * string_view.
 */
#include "loot/loot_data_lookup.h"

#include <algorithm>

namespace Ostrel::Client::Loot {
namespace {

template <typename Resource>
std::optional<Resource> FindById(const std::vector<Resource>& resources, std::string_view id) {
    auto found = std::find_if(resources.begin(), resources.end(),
                              [id](const Resource& resource) { return resource.id == id; });
    // An empty list ends here too.
    if (found == resources.end()) {
        return std::nullopt;
    }
    // Being a copy, the result outlives any later replacement of the list.
    return *found;
}

}  // namespace

std::optional<Api::LootItemGdsResource> FindLootItemGdsResource(
    const std::vector<Api::LootItemGdsResource>& items, std::string_view id) {
    return FindById(items, id);
}

std::optional<Api::LootRecipeGdsResource> FindLootRecipeGdsResource(
    const std::vector<Api::LootRecipeGdsResource>& recipes, std::string_view id) {
    return FindById(recipes, id);
}

}  // namespace Ostrel::Client::Loot
