// The read routes. The ones that return loot run a forced refresh first while no definitions
// have been applied, so the first reader gets data instead of an empty answer; whatever the
// refresh gives, they then answer with the state they find.

#include <algorithm>

#include "loot/loot_id.h"
#include "loot/loot_plugin.h"
#include "loot/loot_sort_order.h"

namespace Ostrel::Client::Loot {
namespace {

// The refresh's own answer is not the reader's business.
void RefreshWhileInitialLoadPending(LootPlugin& plugin) {
    if (plugin.initialLoadPending) {
        (void)plugin.RefreshPlayerLoot(true);
    }
}

}  // namespace

TypedCallResult<bool> LootPlugin::GetEnabled() { return lootEnabled; }

TypedCallResult<bool> LootPlugin::GetReady() {
    return (readyFlags & readyGoalFlags) == readyGoalFlags;
}

TypedCallResult<bool> LootPlugin::GetNewPlayerCheckDone() { return newPlayerCheckDone; }

TypedCallResult<std::vector<Api::PlayerLoot>> LootPlugin::GetPlayerLoot() {
    RefreshWhileInitialLoadPending(*this);
    std::vector<Api::PlayerLoot> list;
    list.reserve(playerLoot.size());
    for (const auto& [lootId, loot] : playerLoot) {
        list.push_back(loot);
    }
    return list;
}

TypedCallResult<std::unordered_map<std::string, Api::PlayerLoot>> LootPlugin::GetPlayerLootMap() {
    RefreshWhileInitialLoadPending(*this);
    return playerLoot;
}

TypedCallResult<Api::PlayerLootMap> LootPlugin::GetPlayerLootMapV2() {
    RefreshWhileInitialLoadPending(*this);
    return Api::PlayerLootMap{playerLootMapVersion, playerLoot};
}

TypedCallResult<Api::PlayerLoot> LootPlugin::GetPlayerLootById(std::string lootId) {
    RefreshWhileInitialLoadPending(*this);
    std::string lootName;
    std::string refId;
    ParseLootId(lootId, lootName, refId);
    // Never "not found": an unknown item answers the default record.
    Api::PlayerLoot result;
    UpdatePlayerLootEntry(lootName, refId, result);
    return result;
}

TypedCallResult<std::vector<std::string>> LootPlugin::GetPlayerDisplayCategories() {
    RefreshWhileInitialLoadPending(*this);
    std::vector<std::string> list(displayCategories.begin(), displayCategories.end());
    std::sort(list.begin(), list.end(), DisplayCategoryOrderLess);
    return list;
}

TypedCallResult<std::vector<Api::LootItem>> LootPlugin::GetLootItems() {
    RefreshWhileInitialLoadPending(*this);
    std::vector<Api::LootItem> items;
    items.reserve(lootItemDefinitions.size());
    for (const auto& [lootName, d] : lootItemDefinitions) {
        items.push_back({d.lootName, d.asset, d.type, d.rarity, d.value, d.storeItemId,
                         d.upgradeLootName, d.expiryTime, d.tags, d.displayCategories,
                         d.rentalSeconds, d.rentalGames});
    }
    return items;
}

TypedCallResult<std::vector<Api::LootGrantNotification>> LootPlugin::GetLootGrants() {
    return lootGrants;
}

TypedCallResult<std::vector<Api::PlayerLootNotification>> LootPlugin::GetPlayerLootNotifications() {
    std::vector<Api::PlayerLootNotification> list;
    list.reserve(playerLootNotifications.size());
    for (const auto& [lootId, notification] : playerLootNotifications) {
        list.push_back(notification);
    }
    return list;
}

}  // namespace Ostrel::Client::Loot
