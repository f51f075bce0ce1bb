// Applying a reply of getAllPlayerLootAndAllDefinitions: the three definition lists, then the
// player's loot, then (once) the chest announcements, then the publication.
//
// A definition list is skipped when its stamp equals the one stored and its table is already
// held. The stamps start at 0, and a service may well stamp a first list with 0 too: testing
// the stamp alone would then never apply it, and the player's loot would never appear. An
// applied list replaces its table whole.

#include "binding/value/interned_string.h"
#include "loot/loot_plugin.h"
#include "loot/quantity_expression.h"

namespace Ostrel::Client::Loot {
namespace {

template <typename Table>
bool IsCurrent(int64_t lastUpdate, int64_t storedStamp, const Table& table) {
    return lastUpdate == storedStamp && !table.empty();
}

}  // namespace

void LootPlugin::ApplyPlayerLootDefinitions(const VARN::PlayerLootDefinitionsDTO& definitions) {
    ApplyLootItemList(definitions.lootItemList);
    ApplyRecipeList(definitions.recipeList);
    ApplyQueryResult(definitions.queryResult);
    UpdatePlayerLoot(definitions.playerLoot);
    if (initialLoadPending) {
        initialLoadPending = false;
        PublishChestNotifications();
    }
    NotifyPlayerLootResources();
}

void LootPlugin::ApplyLootItemList(const VARN::LootItemListClientDTO& list) {
    if (IsCurrent(list.lastUpdate, lootItemsLastUpdate, lootItemDefinitions)) {
        return;
    }
    lootItemsLastUpdate = list.lastUpdate;
    std::unordered_map<std::string, VARN::LootItemClientDTO> table;
    for (const VARN::LootItemClientDTO& item : list.lootItems) {
        table[item.lootName] = item;
        // The whole text is one category, commas and all; categories only ever accumulate.
        if (!item.displayCategories.empty()) {
            displayCategories.insert(item.displayCategories);
        }
    }
    lootItemDefinitions = std::move(table);
}

void LootPlugin::ApplyRecipeList(const VARN::LootVarnRecipeListClientDTO& list) {
    if (IsCurrent(list.lastUpdate, recipesLastUpdate, recipeDefinitions)) {
        return;
    }
    recipesLastUpdate = list.lastUpdate;
    std::unordered_map<std::string, VARN::LootVarnRecipeClientDTO> table;
    for (const VARN::LootVarnRecipeClientDTO& recipe : list.recipes) {
        VARN::LootVarnRecipeClientDTO& stored = table[recipe.recipeName];
        stored = recipe;
        NormalizeQuantityExpressions(stored);
    }
    recipeDefinitions = std::move(table);
}

void LootPlugin::ApplyQueryResult(const VARN::QueryResultDTO& result) {
    if (IsCurrent(result.lastUpdate, queryResultLastUpdate, queryToLootNames)) {
        return;
    }
    queryResultLastUpdate = result.lastUpdate;
    std::unordered_map<std::string, std::unordered_set<std::string>> table;
    const BindingProperty& queries = result.queryToLootNames;
    for (auto member = queries.MemberBegin(); member != queries.MemberEnd(); ++member) {
        std::unordered_set<std::string>& names = table[member->first->text];
        const BindingProperty& list = member->second;
        if (list.IsCollection()) {
            for (size_t i = 0; i < list.Size(); ++i) {
                // A non-text element stands for the empty name.
                names.insert(list.GetElement(i).GetString());
            }
        } else if (list.Size() >= 1) {
            // Read as a list of one element that is not a text.
            names.insert(std::string());
        }
    }
    queryToLootNames = std::move(table);
}

}  // namespace Ostrel::Client::Loot
