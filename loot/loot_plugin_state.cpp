// The player-loot map: entries built from the service's list and the item definitions, rebuilt
// whole from each full list, and changed one count at a time by craft and redeem results.

#include <algorithm>
#include <string>

#include "loot/loot_id.h"
#include "loot/loot_plugin.h"
#include "loot/loot_vocabulary.h"
#include "loot/player_loot_entry_rules.h"

namespace Ostrel::Client::Loot {

Api::PlayerLoot& LootPlugin::CreatePlayerLoot(const VARN::LootItemClientDTO& definition,
                                              const std::string& refId, int32_t count,
                                              int64_t expiryTime) {
    const std::string lootId = MakeLootId(definition.lootName, refId);
    Api::PlayerLoot& entry = playerLoot[lootId];
    entry.lootName = definition.lootName;
    entry.refId = refId;
    entry.lootId = lootId;
    entry.count = count;
    entry.expiryTime = expiryTime;
    entry.asset = definition.asset;
    entry.displayCategories = definition.displayCategories;
    entry.rarity = definition.rarity;
    entry.tags = definition.tags;
    entry.type = definition.type;
    entry.upgradeLootName = definition.upgradeLootName;
    entry.rentalGames = definition.rentalGames;
    entry.rentalSeconds = definition.rentalSeconds;
    entry.storeItemId = definition.storeItemId;
    entry.value = definition.value;
    entry.isRental = entry.IsRental();

    // The largest disenchant output wins, the first of equal ones; a recipe without outputs
    // offers nothing to compare.
    for (const Api::Recipe& recipe :
         GetRecipesForLoot(entry.lootName, refId, std::string(RecipeTypeDisenchant))) {
        if (!recipe.outputs.empty() && recipe.outputs.front().quantity > entry.disenchantValue) {
            entry.disenchantLootName = recipe.outputs.front().lootName;
            entry.disenchantValue = recipe.outputs.front().quantity;
        }
    }
    // The last slot that names an essence currency decides.
    for (const Api::Recipe& recipe :
         GetRecipesForLoot(entry.lootName, refId, std::string(RecipeTypeUpgrade))) {
        for (const Api::RecipeSlot& slot : recipe.slots) {
            for (std::string_view essence : EssenceCurrencyLootNames) {
                if (std::find(slot.lootIds.begin(), slot.lootIds.end(), essence) !=
                    slot.lootIds.end()) {
                    entry.upgradeEssenceName = std::string(essence);
                    entry.upgradeEssenceValue = slot.quantity;
                }
            }
        }
    }
    UpdateLootOwnershipStatus(entry);
    if (std::optional<Api::LootItemGdsResource> text = FindLootItemGdsResource(lootId)) {
        entry.localizedName = text->name;
        entry.localizedDescription = text->description;
    }
    return entry;
}

void LootPlugin::UpdatePlayerLoot(const std::vector<VARN::PlayerLootDTO>& entries) {
    playerLoot.clear();
    for (const VARN::PlayerLootDTO& entry : entries) {
        auto definition = lootItemDefinitions.find(entry.lootName);
        if (definition == lootItemDefinitions.end() ||
            !IsValidPlayerLootEntry(entry, definition->second)) {
            continue;
        }
        Api::PlayerLoot& held =
            CreatePlayerLoot(definition->second, entry.refId, entry.count, entry.expiryTime);
        auto published = publishedPlayerLoot.find(held.lootId);
        if (published != publishedPlayerLoot.end()) {
            held.isNew = published->second.isNew;
        }
    }
}

void LootPlugin::FindPlayerLootByName(const std::string& lootName, const std::string& refId,
                                      int32_t delta) {
    if (delta == 0) {
        return;
    }
    const std::string lootId = MakeLootId(lootName, refId);
    auto held = playerLoot.find(lootId);
    if (held != playerLoot.end()) {
        if (delta > 0) {
            held->second.isNew = true;
        }
        // A count never goes below 0: removing more than is held removes the entry, and the
        // arithmetic stays in 64 bits so that no delta wraps the count around.
        const int64_t count = int64_t{held->second.count} + delta;
        if (count <= 0) {
            playerLoot.erase(held);
        } else {
            held->second.count = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
        }
        return;
    }
    // Only a gain creates an entry; a loss of something not held changes nothing.
    auto definition = lootItemDefinitions.find(lootName);
    if (delta < 0 || definition == lootItemDefinitions.end()) {
        return;
    }
    CreatePlayerLoot(definition->second, refId, delta, definition->second.expiryTime).isNew = true;
}

void LootPlugin::UpdatePlayerLootEntry(const std::string& lootName, const std::string& refId,
                                       Api::PlayerLoot& out) {
    const std::string lootId = MakeLootId(lootName, refId);
    auto held = playerLoot.find(lootId);
    if (held != playerLoot.end()) {
        out = held->second;
        return;
    }
    auto definition = lootItemDefinitions.find(lootName);
    if (definition == lootItemDefinitions.end()) {
        return;
    }
    // Built in the map so that every rule of a held entry applies, then taken out again.
    CreatePlayerLoot(definition->second, refId, 0, definition->second.expiryTime);
    auto built = playerLoot.find(lootId);
    out = std::move(built->second);
    playerLoot.erase(built);
}

}  // namespace Ostrel::Client::Loot
