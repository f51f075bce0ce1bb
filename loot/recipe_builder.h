#pragma once

// Recipes resolved for one loot item: which recipe definitions apply to it, and for each, which
// of the player's items can fill each slot, how many are needed, what comes out and how the loot
// data file describes it.
//
// A definition applies when the item's name is in the query set of one of its slots. Recipes
// whose quantities are expressions of the item, and the champion-token upgrades, apply only
// through their first slot: that slot is the item itself.

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "loot/loot_api_types.h"
#include "loot/loot_service_types.h"

namespace Ostrel::Client::Loot {

using RecipeDefinitionMap = std::unordered_map<std::string, VARN::LootVarnRecipeClientDTO>;
using LootItemDefinitionMap = std::unordered_map<std::string, VARN::LootItemClientDTO>;
using QueryLootNameMap = std::unordered_map<std::string, std::unordered_set<std::string>>;
using PlayerLootById = std::unordered_map<std::string, Api::PlayerLoot>;

// What recipes are built from; the plugin's own tables, read only.
struct RecipeSources {
    const RecipeDefinitionMap& recipeDefinitions;
    const QueryLootNameMap& queryToLootNames;
    const LootItemDefinitionMap& lootItemDefinitions;
    const PlayerLootById& playerLoot;
    const std::vector<std::string>& lootMaterialsToAlwaysRender;
    const std::vector<Api::LootRecipeGdsResource>& lootRecipeGdsResources;
};

// The recipes of every applying definition, in the definition map's order; an empty
// recipeType means every type. An item without definition gets none.
[[nodiscard]] std::vector<Api::Recipe> GetRecipesForLoot(const RecipeSources& sources,
                                                         const std::string& lootName,
                                                         const std::string& refId,
                                                         const std::string& recipeType);

// One definition resolved for one item.
void BuildRecipes(const RecipeSources& sources, const VARN::LootVarnRecipeClientDTO& definition,
                  const VARN::LootItemClientDTO& item, const std::string& refId,
                  Api::Recipe& recipe);

// The tags of the held items named in lootNames, each once, joined with ",".
[[nodiscard]] std::string CollectSlotTags(const PlayerLootById& playerLoot,
                                          const std::unordered_set<std::string>& lootNames);

// The champion whose shards fill slot 1 of a shard upgrade: the champion refId names
// (TokenChampionId), or -1 (no filter) for other recipes and a refId that names none.
[[nodiscard]] int32_t TokenChampionFilter(const std::string& recipeType, const std::string& refId);

}  // namespace Ostrel::Client::Loot
