// Chest notifications (the chests of NotifiedChestLootNames, announced when their count grows),
// the "new" mark of loot items, and the two game-data tables loaded at start-up.

#include <utility>
#include <vector>

#include "common/log.h"
#include "loot/loot_plugin.h"
#include "loot/loot_vocabulary.h"

namespace Ostrel::Client::Loot {
namespace {

constexpr char kSummonerEmotesUrl[] = "/kiv-game-data/assets/v1/summoner-emotes.json";
constexpr char kProfileIconsUrl[] = "/kiv-game-data/assets/v1/profile-icons.json";

// A game-data list read once into its table, keyed as entryOf says; a later record of the same
// key replaces the earlier one. A failed read leaves the table as it was.
template <typename Record, typename Table, typename EntryOf>
void LoadGameDataTable(LootPlugin& plugin, const char* url, Table& table, EntryOf entryOf) {
    MaybeType<Failure, std::vector<Record>> records =
        plugin.Request<std::vector<Record>>(HttpMethod::Get, url);
    if (records.IsFailure()) {
        const char* message = records.GetFailure().Message();
        Log(kLogError, kLogGroupDbg, "Failed to retrieve %s with error %s", url,
            message != nullptr ? message : "");
        return;
    }
    table.clear();
    table.reserve(records.Value().size());
    for (Record& record : records.Value()) {
        auto [key, value] = entryOf(record);
        table[key] = std::move(value);
    }
}

}  // namespace

void LootPlugin::UpdatePlayerLootNotifications(const Api::PlayerLoot& loot) {
    if (!IsOneOf(NotifiedChestLootNames, loot.lootId)) {
        return;
    }
    auto notification = playerLootNotifications.find(loot.lootId);
    if (notification == playerLootNotifications.end()) {
        if (loot.count == 0) {
            return;
        }
        playerLootNotifications[loot.lootId] = {loot.lootId, loot.count, false};
    } else if (notification->second.count < loot.count) {
        notification->second.count = loot.count;
        notification->second.acknowledged = false;
    } else {
        // Never lowered: the player is told about growth only.
        return;
    }
    SendJsonApiEvent("/kiv-loot/v1/player-loot-notifications", GetPlayerLootNotifications().value);
}

TypedCallResult<std::string> LootPlugin::AcknowledgePlayerLootNotification(std::string id) {
    auto notification = playerLootNotifications.find(id);
    if (notification == playerLootNotifications.end()) {
        return std::string(NotificationResultNotFound);
    }
    notification->second.acknowledged = true;
    SendJsonApiEvent("/kiv-loot/v1/player-loot-notifications", GetPlayerLootNotifications().value);
    return std::string(NotificationResultAcknowledged);
}

CallResult LootPlugin::DeleteNewNotification(std::string lootId) {
    auto held = playerLoot.find(lootId);
    if (held != playerLoot.end()) {
        held->second.isNew = false;
        NotifyPlayerLootResources();
    }
    return EmptyCallResult;
}

void LootPlugin::LoadSummonerEmotes() {
    LoadGameDataTable<Api::GameDataSummonerEmote>(
        *this, kSummonerEmotesUrl, summonerEmotes,
        [](Api::GameDataSummonerEmote& emote) { return std::pair(emote.id, std::move(emote)); });
}

void LootPlugin::LoadProfileIcons() {
    LoadGameDataTable<Api::GameDataSummonerIcon>(
        *this, kProfileIconsUrl, profileIconPaths, [](Api::GameDataSummonerIcon& icon) {
            return std::pair(icon.id, std::move(icon.iconPath));
        });
}

}  // namespace Ostrel::Client::Loot
