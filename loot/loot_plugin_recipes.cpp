// Recipes and context menus of one loot item, resolved from the plugin's tables by the rules of
// recipe_builder.h and context_menu_builder.h, and served with an event of their own.

#include "common/format.h"
#include "loot/context_menu_builder.h"
#include "loot/loot_data_lookup.h"
#include "loot/loot_id.h"
#include "loot/loot_plugin.h"
#include "loot/quantity_evaluation.h"
#include "loot/recipe_builder.h"

namespace Ostrel::Client::Loot {
namespace {

// The braces fill RecipeSources by position, so the order here must follow the order of its
// members.
RecipeSources RecipeSourcesOf(const LootPlugin& plugin) {
    return {plugin.recipeDefinitions,           plugin.queryToLootNames,
            plugin.lootItemDefinitions,         plugin.playerLoot,
            plugin.lootMaterialsToAlwaysRender, plugin.lootRecipeGdsResources};
}

}  // namespace

// CreatePlayerLoot calls this while its new entry is already in playerLoot but still lacks its
// disenchant, upgrade and text fields, so recipe rules must not count on those. The Loot:: prefix
// reaches the free function; without it the name would mean this member.
std::vector<Api::Recipe> LootPlugin::GetRecipesForLoot(const std::string& lootName,
                                                       const std::string& refId,
                                                       const std::string& recipeType) {
    return Loot::GetRecipesForLoot(RecipeSourcesOf(*this), lootName, refId, recipeType);
}

void LootPlugin::BuildRecipes(const VARN::LootVarnRecipeClientDTO& definition,
                              const VARN::LootItemClientDTO& item, const std::string& refId,
                              Api::Recipe& out) {
    Loot::BuildRecipes(RecipeSourcesOf(*this), definition, item, refId, out);
}

void LootPlugin::CollectSlotTags(const std::unordered_set<std::string>& lootNames,
                                 std::string& tags) {
    // Assigned, not appended: whatever the caller had in tags is replaced.
    tags = Loot::CollectSlotTags(playerLoot, lootNames);
}

// CreatePlayerLoot passes the full lootId, not the bare lootName, and leaves the entry's texts
// alone when the result is empty.
std::optional<Api::LootItemGdsResource> LootPlugin::FindLootItemGdsResource(
    const std::string& id) const {
    return Loot::FindLootItemGdsResource(lootItemGdsResources, id);
}

std::optional<Api::LootRecipeGdsResource> LootPlugin::FindLootRecipeGdsResource(
    const std::string& id) const {
    return Loot::FindLootRecipeGdsResource(lootRecipeGdsResources, id);
}

TypedCallResult<std::vector<Api::Recipe>> LootPlugin::GetInitialItemRecipes(std::string lootId) {
    // Must come before the lookup, which reads the tables that the refresh fills. A failed refresh
    // is ignored and the recipes come from the tables as they stand.
    if (initialLoadPending) {
        (void)RefreshPlayerLoot(true);
    }
    std::string lootName;
    std::string refId;
    ParseLootId(lootId, lootName, refId);
    // No recipe type is named here, whereas CreatePlayerLoot asks for disenchant and upgrade
    // recipes separately.
    std::vector<Api::Recipe> recipes = GetRecipesForLoot(lootName, refId, std::string());
    SendJsonApiEvent(Format("/kiv-loot/v1/recipes/initial-item/%1", lootId), recipes);
    return recipes;
}

std::vector<Api::ContextMenu> LootPlugin::BuildContextMenu(const std::string& lootName,
                                                           const std::string& refId) {
    Api::PlayerLoot item;
    // A held item is copied; one that is only defined is built with count 0; an unknown one leaves
    // the default record, and the menu is still built from it.
    UpdatePlayerLootEntry(lootName, refId, item);
    Api::PlayerLoot upgradeTarget;
    // Without an upgrade the target stays a default record. With one, it is looked up under the
    // same refId as the item itself.
    if (!item.upgradeLootName.empty()) {
        UpdatePlayerLootEntry(item.upgradeLootName, refId, upgradeTarget);
    }
    // The callback refers to lootName and refId by reference, so it must not be kept beyond this
    // call.
    return Loot::BuildContextMenu(item, upgradeTarget, refId,
                                  [this, &lootName, &refId](const std::string& recipeType) {
                                      return GetRecipesForLoot(lootName, refId, recipeType);
                                  });
}

TypedCallResult<std::vector<Api::ContextMenu>> LootPlugin::GetContextMenu(std::string lootId) {
    if (initialLoadPending) {
        (void)RefreshPlayerLoot(true);
    }
    std::string lootName;
    std::string refId;
    ParseLootId(lootId, lootName, refId);
    std::vector<Api::ContextMenu> menu = BuildContextMenu(lootName, refId);
    // The event goes out under the route's own path, with the lootId as the caller wrote it and
    // the same menu that is returned.
    SendJsonApiEvent(Format("/kiv-loot/v1/player-loot/%1/context-menu", lootId), menu);
    return menu;
}

}  // namespace Ostrel::Client::Loot
