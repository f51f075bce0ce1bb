/*
 * Resolves recipe definitions against one loot item and the loot the player holds.
 * GetRecipesForLoot finds the item's definition, filters the recipe definitions by type and query,
 * and has BuildRecipes fill one recipe for each that is left. Slots take their candidates from the
 * player's loot or from the item itself, while slot and output quantities are worked out from the
 * definition of the item asked about. The source tables are only read.
 */
#include "loot/recipe_builder.h"

#include <algorithm>

#include "common/strings.h"
#include "loot/loot_data_lookup.h"
#include "loot/loot_id.h"
#include "loot/loot_vocabulary.h"
#include "loot/quantity_evaluation.h"

namespace Ostrel::Client::Loot {
namespace {

constexpr std::string_view kTokenShardUpgrade = "TOKENSHARDUPGRADE";

const std::unordered_set<std::string>& QuerySet(const RecipeSources& sources,
                                                const std::string& query) {
    // The empty set is static because a reference to it is returned and has to outlive the call.
    // An unknown query thus behaves like one that matches nothing.
    static const std::unordered_set<std::string> kNone;
    auto found = sources.queryToLootNames.find(query);
    return found != sources.queryToLootNames.end() ? found->second : kNone;
}

bool AppliesOnlyThroughFirstSlot(const VARN::LootVarnRecipeClientDTO& definition) {
    return definition.hasQuantityExpression || IsOneOf(TokenUpgradeRecipeTypes, definition.type);
}

bool Applies(const RecipeSources& sources, const VARN::LootVarnRecipeClientDTO& definition,
             const std::string& lootName) {
    auto inQuery = [&](const VARN::LootVarnRecipeSlotClientDTO& slot) {
        return QuerySet(sources, slot.query).contains(lootName);
    };
    if (AppliesOnlyThroughFirstSlot(definition)) {
        // front() needs at least one slot; GetRecipesForLoot skips definitions without slots
        // before it calls this.
        return inQuery(definition.slots.front());
    }
    return std::any_of(definition.slots.begin(), definition.slots.end(), inQuery);
}

std::vector<Api::LootDescription> CopyDescriptions(
    const std::vector<VARN::LootVarnLootDescriptionDTO>& descriptions) {
    std::vector<Api::LootDescription> copies;
    copies.reserve(descriptions.size());
    for (const VARN::LootVarnLootDescriptionDTO& description : descriptions) {
        // The values are matched to LootDescription's members by position, so their order here
        // must follow the order of its declaration.
        copies.push_back({description.lootName, description.childLootTableNames,
                          description.localizationMap, description.localizationLongDescriptionMap});
    }
    return copies;
}

Api::RecipeSlot BuildSlot(const RecipeSources& sources,
                          const VARN::LootVarnRecipeClientDTO& definition,
                          const VARN::LootVarnRecipeSlotClientDTO& slotDefinition,
                          const VARN::LootItemClientDTO& item, const std::string& itemLootId,
                          int32_t championFilter) {
    Api::RecipeSlot slot;
    slot.slotNumber = slotDefinition.slotNumber;
    const bool alwaysRendered = std::find(sources.lootMaterialsToAlwaysRender.begin(),
                                          sources.lootMaterialsToAlwaysRender.end(),
                                          itemLootId) != sources.lootMaterialsToAlwaysRender.end();
    // Here the slot offers just the item asked about, without checking that the player holds it.
    // The test goes by slotNumber, not by the slot's place in the list.
    if (slot.slotNumber == 0 && (AppliesOnlyThroughFirstSlot(definition) || alwaysRendered)) {
        slot.lootIds.push_back(itemLootId);
        slot.tags = item.tags;
    } else {
        const std::unordered_set<std::string>& names = QuerySet(sources, slotDefinition.query);
        // The champion filter touches slot 1 alone. With a filter of 103, that slot takes only
        // matching loot whose storeItemId is 103; -1 lets every name in the query through.
        const int32_t filter = slot.slotNumber == 1 ? championFilter : -1;
        for (const auto& [lootId, loot] : sources.playerLoot) {
            if (names.contains(loot.lootName) && (filter == -1 || loot.storeItemId == filter)) {
                slot.lootIds.push_back(lootId);
            }
        }
        // The essences are offered by name even when the player holds none.
        for (std::string_view essence : {CurrencyChampionLootName, CurrencyCosmeticLootName}) {
            const std::string name(essence);
            // An essence's name serves as its loot id, so the search keeps a held essence from
            // being listed twice. The champion filter does not apply to essences.
            if (names.contains(name) &&
                std::find(slot.lootIds.begin(), slot.lootIds.end(), name) == slot.lootIds.end()) {
                slot.lootIds.push_back(name);
            }
        }
        // Tags are gathered from all held items in the query, including those the champion filter
        // left out; an essence that is not held adds none.
        slot.tags = CollectSlotTags(sources.playerLoot, names);
    }
    // The expression's variables are those of the item asked about, not of the loot filling the
    // slot: with a value of 450, "value*0.2" gives 90. An expression that cannot be evaluated
    // leaves kUnusableQuantity (-1) in the slot.
    slot.quantity = EvaluateQuantityExpression(slotDefinition.quantityExpression, item);
    return slot;
}

}  // namespace

int32_t TokenChampionFilter(const std::string& recipeType, const std::string& refId) {
    if (recipeType != kTokenShardUpgrade || refId.empty()) {
        return -1;
    }
    return TokenChampionId(refId).value_or(-1);
}

std::vector<Api::Recipe> GetRecipesForLoot(const RecipeSources& sources,
                                           const std::string& lootName, const std::string& refId,
                                           const std::string& recipeType) {
    std::vector<Api::Recipe> recipes;
    auto item = sources.lootItemDefinitions.find(lootName);
    if (item == sources.lootItemDefinitions.end()) {
        return recipes;
    }
    for (const auto& [name, definition] : sources.recipeDefinitions) {
        if ((!recipeType.empty() && definition.type != recipeType) || definition.slots.empty() ||
            !Applies(sources, definition, lootName)) {
            continue;
        }
        // The recipe is built in place in the vector; the reference from emplace_back is used only
        // for this call, as the next one may move the elements.
        BuildRecipes(sources, definition, item->second, refId, recipes.emplace_back());
    }
    return recipes;
}

// Slots and outputs are appended, so the recipe passed in should be a fresh one; filling the same
// recipe twice would double them.
void BuildRecipes(const RecipeSources& sources, const VARN::LootVarnRecipeClientDTO& definition,
                  const VARN::LootItemClientDTO& item, const std::string& refId,
                  Api::Recipe& recipe) {
    recipe.recipeName = definition.recipeName;
    recipe.type = definition.type;
    recipe.displayCategories = definition.displayCategories;
    recipe.crafterName = definition.crafterName;
    recipe.metadata.tooltipsDisabled = definition.metadata.tooltipsDisabled;
    const int32_t championFilter = TokenChampionFilter(definition.type, refId);
    const std::string itemLootId = MakeLootId(item.lootName, refId);
    for (const VARN::LootVarnRecipeSlotClientDTO& slot : definition.slots) {
        recipe.slots.push_back(
            BuildSlot(sources, definition, slot, item, itemLootId, championFilter));
    }
    for (const VARN::LootVarnRecipeOutputDTO& output : definition.outputs) {
        recipe.outputs.push_back(
            {output.lootName, EvaluateQuantityExpression(output.quantityExpression, item)});
    }
    recipe.metadata.bonusDescriptions = CopyDescriptions(definition.metadata.bonusDescriptions);
    recipe.metadata.guaranteedDescriptions =
        CopyDescriptions(definition.metadata.guaranteedDescriptions);
    // Without an entry for this recipe name, the four text and image fields keep what the recipe
    // came in with.
    if (std::optional<Api::LootRecipeGdsResource> texts =
            FindLootRecipeGdsResource(sources.lootRecipeGdsResources, definition.recipeName)) {
        recipe.description = texts->description;
        recipe.contextMenuText = texts->contextMenuText;
        recipe.requirementText = texts->requirementText;
        recipe.imagePath = texts->imagePath;
    }
}

std::string CollectSlotTags(const PlayerLootById& playerLoot,
                            const std::unordered_set<std::string>& lootNames) {
    // The set drops repeats across items: "a,b" and "b,c" give a, b and c once each. It has no
    // fixed order, so callers cannot rely on the order of the joined tags.
    std::unordered_set<std::string> tags;
    for (const auto& [lootId, loot] : playerLoot) {
        if (!loot.tags.empty() && lootNames.contains(loot.lootName)) {
            for (std::string& tag : SplitString(loot.tags, std::string(CommaSeparator))) {
                tags.insert(std::move(tag));
            }
        }
    }
    const std::vector<std::string> list(tags.begin(), tags.end());
    return JoinStrings(list, std::string(CommaSeparator), 0, static_cast<uint32_t>(list.size()));
}

}  // namespace Ostrel::Client::Loot
