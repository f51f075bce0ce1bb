/*
 * Composes an item's action menu by asking recipesOfType for one recipe type at a time and turning
 * each recipe into an entry. The order of insertion is the order of the menu. Redeem and purchase
 * entries come from the item's own state instead of a recipe, and the two token upgrades at the
 * end need a non-empty refId. The helpers fill the common fields; each section then adds its
 * costs, counts or enabled flag.
 */
#include "loot/context_menu_builder.h"

#include <algorithm>

#include "common/format.h"
#include "loot/loot_vocabulary.h"

namespace Ostrel::Client::Loot {
namespace {

using Api::ContextMenu;
using Api::Recipe;
using Api::RedeemableStatus;

bool IsRedeemable(RedeemableStatus status) {
    return status == RedeemableStatus::REDEEMABLE || status == RedeemableStatus::REDEEMABLE_RENTAL;
}

ContextMenu RecipeEntry(const Recipe& recipe) {
    ContextMenu entry;
    entry.name = recipe.recipeName;
    entry.actionType = recipe.type;
    return entry;
}

ContextMenu DescribedEntry(const Recipe& recipe) {
    ContextMenu entry = RecipeEntry(recipe);
    entry.recipeDescription = recipe.description;
    entry.recipeContextMenuAction = recipe.contextMenuText;
    return entry;
}

// The first essence found in the slots, as a cost: its quantity negated. The most negative
// quantity has no negation in 32 bits and saturates.
void SetUpgradeEssence(const Recipe& recipe, ContextMenu& entry) {
    for (const Api::RecipeSlot& slot : recipe.slots) {
        // Slots are searched before names: an essence in the first slot wins over one in the
        // second, and the order of EssenceCurrencyLootNames decides only within a slot.
        for (std::string_view essence : EssenceCurrencyLootNames) {
            if (std::find(slot.lootIds.begin(), slot.lootIds.end(), essence) !=
                slot.lootIds.end()) {
                entry.essenceType = std::string(essence);
                entry.essenceQuantity = slot.quantity == INT32_MIN ? INT32_MAX : -slot.quantity;
                return;
            }
        }
    }
}

}  // namespace

std::vector<ContextMenu> BuildContextMenu(const Api::PlayerLoot& item,
                                          const Api::PlayerLoot& upgradeTarget,
                                          const std::string& refId,
                                          const RecipesOfType& recipesOfType) {
    std::vector<ContextMenu> menu;
    for (const Recipe& recipe : recipesOfType("OPEN")) {
        menu.push_back(DescribedEntry(recipe));
    }
    for (const Recipe& recipe : recipesOfType("REROLL")) {
        menu.push_back(RecipeEntry(recipe));
    }
    for (const Recipe& recipe : recipesOfType("DISENCHANT")) {
        // entry refers into menu, so it may be used only until the next insertion, which can move
        // the elements.
        ContextMenu& entry = menu.emplace_back(RecipeEntry(recipe));
        if (!recipe.outputs.empty()) {
            entry.essenceType = recipe.outputs.front().lootName;
            // Disenchanting yields essence, so the sign is kept: an output of 40 is stored as 40,
            // where an upgrade slot of 40 becomes -40.
            entry.essenceQuantity = recipe.outputs.front().quantity;
        }
    }
    if (IsOneOf(RedeemableLootTypes, item.type) && item.storeItemId > 0) {
        ContextMenu& entry = menu.emplace_back();
        entry.name = item.isRental ? "redeem_rental" : "redeem";
        entry.actionType = entry.name;
        // An item of a redeemable type with a store id gets the entry even when its status forbids
        // redeeming; it is then disabled, not left out.
        entry.enabled = IsRedeemable(item.redeemableStatus);
    }
    for (const Recipe& recipe : recipesOfType("UPGRADE")) {
        ContextMenu& entry = menu.emplace_back(RecipeEntry(recipe));
        SetUpgradeEssence(recipe, entry);
        // Decided by the status of the upgrade's target, not of the item the menu belongs to.
        entry.enabled = IsRedeemable(upgradeTarget.redeemableStatus);
    }
    if (item.redeemableStatus == RedeemableStatus::CHAMPION_NOT_OWNED) {
        ContextMenu& entry = menu.emplace_back();
        entry.name = "purchase_champion";
        entry.actionType = entry.name;
    }
    for (const Recipe& recipe : recipesOfType("FORGE")) {
        menu.push_back(DescribedEntry(recipe));
    }
    if (refId.empty()) {
        return menu;
    }
    for (const Recipe& recipe : recipesOfType("TOKENESSENCEUPGRADE")) {
        ContextMenu& entry = menu.emplace_back(RecipeEntry(recipe));
        // Slots are read by position, the first as tokens and the second as the other requirement,
        // so each is guarded by its own size check.
        if (!recipe.slots.empty()) {
            entry.requiredTokens = std::to_string(recipe.slots[0].quantity);
        }
        if (recipe.slots.size() > 1) {
            entry.requiredOthers = std::to_string(recipe.slots[1].quantity);
            entry.requiredOthersCount = recipe.slots[1].quantity;
        }
    }
    for (const Recipe& recipe : recipesOfType("TOKENSHARDUPGRADE")) {
        ContextMenu& entry = menu.emplace_back(RecipeEntry(recipe));
        entry.requiredOthersName = item.itemDesc;
        if (!recipe.slots.empty()) {
            entry.requiredTokens = std::to_string(recipe.slots[0].quantity);
        }
        if (recipe.slots.size() > 1) {
            // A second slot of 3 with the description "Shard" reads "3 Shard". Without that slot
            // the description stands alone and the count keeps its default.
            entry.requiredOthers = Format("%1 %2", recipe.slots[1].quantity, item.itemDesc);
            entry.requiredOthersCount = recipe.slots[1].quantity;
        } else {
            entry.requiredOthers = item.itemDesc;
        }
    }
    return menu;
}

}  // namespace Ostrel::Client::Loot
