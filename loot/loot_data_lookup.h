#pragma once

// Lookups in the lists of the loot data file (game data "loot.json"): the first entry whose id
// equals the given one exactly. The lists are short and read rarely, so a walk is the lookup.

#include <optional>
#include <string_view>
#include <vector>

#include "loot/loot_api_types.h"

namespace Ostrel::Client::Loot {

[[nodiscard]] std::optional<Api::LootItemGdsResource> FindLootItemGdsResource(
    const std::vector<Api::LootItemGdsResource>& items, std::string_view id);

[[nodiscard]] std::optional<Api::LootRecipeGdsResource> FindLootRecipeGdsResource(
    const std::vector<Api::LootRecipeGdsResource>& recipes, std::string_view id);

}  // namespace Ostrel::Client::Loot
