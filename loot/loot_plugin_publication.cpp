// Publication: the state is compared with the copy published last time, and every difference
// goes out as a resource event (sent under its specific name and under "OnJsonApiEvent").

#include <string>

#include "common/format.h"
#include "loot/loot_plugin.h"
#include "loot/loot_vocabulary.h"

namespace Ostrel::Client::Loot {
namespace {

// The same path as the GET route for one item, so a reader can fetch the URI an event carries.
std::string PlayerLootUri(const std::string& lootId) {
    return Format("/kiv-loot/v1/player-loot/%1", lootId);
}

// Sets hold no duplicates, so equal sizes plus every member of a found in b mean equal sets.
// Without the size test, {x} against {x, y} would pass.
bool SameMembers(const std::unordered_set<std::string>& a,
                 const std::unordered_set<std::string>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (const std::string& member : a) {
        if (!b.contains(member)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Each held entry is looked up in publishedPlayerLoot and struck off there once compared. With A
// and B published and B and C held, B is compared, C goes out as Create, and A, left over, goes
// out as deleted.
void LootPlugin::NotifyPlayerLootResources() {
    bool changed = false;
    for (const auto& [lootId, loot] : playerLoot) {
        auto published = publishedPlayerLoot.find(lootId);
        if (published != publishedPlayerLoot.end()) {
            if (!(published->second == loot)) {
                changed = true;
                Api::PlayerLoot current;
                // A held entry is only copied here. For one not held, the call would insert into
                // and erase from playerLoot, the map this loop is walking.
                UpdatePlayerLootEntry(loot.lootName, loot.refId, current);
                SendJsonApiEvent(PluginResourceEventType::Update, PlayerLootUri(lootId), current);
            }
            publishedPlayerLoot.erase(published);
        } else {
            changed = true;
            SendJsonApiEvent(PluginResourceEventType::Create, PlayerLootUri(lootId), loot);
        }
        UpdatePlayerLootNotifications(loot);
    }
    // What is left was published and is no longer held.
    for (const auto& [lootId, loot] : publishedPlayerLoot) {
        changed = true;
        SendResourceDeleted(PlayerLootUri(loot.lootId));
    }
    // UpdatePlayerLoot takes isNew from this copy when it rebuilds the map, so the flag survives
    // the next full list.
    publishedPlayerLoot = playerLoot;
    if (changed) {
        SendJsonApiEvent("/kiv-loot/v1/player-loot-map", GetPlayerLootMap().value);
        // Raised before the v2 map is read, so its event carries the new number: from 4, the event
        // says 5.
        ++playerLootMapVersion;
        SendJsonApiEvent("/kiv-loot/v2/player-loot-map", GetPlayerLootMapV2().value);
    }
    // Tested apart from the loot, so a change in categories alone sends this event and leaves the
    // map version as it was.
    if (!SameMembers(publishedDisplayCategories, displayCategories)) {
        SendJsonApiEvent("/kiv-loot/v1/player-display-categories",
                         GetPlayerDisplayCategories().value);
        publishedDisplayCategories = displayCategories;
    }
    ++publicationCount;
}

void LootPlugin::PublishChestNotifications() {
    for (std::string_view name : NotifiedChestLootNames) {
        // Chests carry no refId, so the lootId is the name.
        auto chest = playerLoot.find(std::string(name));
        // An entry with count 0 is passed over. Nothing records what was sent, so each call
        // announces the held chests again.
        if (chest != playerLoot.end() && chest->second.count >= 1) {
            SendJsonApiEvent(PluginResourceEventType::Create,
                             "/kiv-loot/v1/player-loot-notification", chest->second);
        }
    }
}

void LootPlugin::NotifyAllLootResourceUpdatedTask() { NotifyPlayerLootResources(); }

}  // namespace Ostrel::Client::Loot
