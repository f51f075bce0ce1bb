// Publication: the state is compared with the copy published last time, and every difference
// goes out as a resource event (sent under its specific name and under "OnJsonApiEvent").

#include <string>

#include "binding/bridge/host_value.h"
#include "common/format.h"
#include "loot/loot_plugin.h"
#include "loot/loot_type_registration.h"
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

void LootPlugin::NotifyPlayerLootResources() {
    bool changed = false;
    // The published copy is brought up to date entry by entry rather than copied whole, so a
    // refresh that changes a few entries copies only those. Before anything was published every
    // entry is new, and the copy is made whole at the end.
    const bool nothingPublished = publishedPlayerLoot.empty();
    for (const auto& [lootId, loot] : playerLoot) {
        if (nothingPublished) {
            changed = true;
            SendJsonApiEvent(PluginResourceEventType::Create, PlayerLootUri(lootId), loot);
            UpdatePlayerLootNotifications(loot);
            continue;
        }
        auto [published, added] = publishedPlayerLoot.try_emplace(lootId);
        if (added) {
            changed = true;
            published->second = loot;
            SendJsonApiEvent(PluginResourceEventType::Create, PlayerLootUri(lootId), loot);
        } else if (!(published->second == loot)) {
            changed = true;
            published->second = loot;
            Api::PlayerLoot current;
            UpdatePlayerLootEntry(loot.lootName, loot.refId, current);
            SendJsonApiEvent(PluginResourceEventType::Update, PlayerLootUri(lootId), current);
        }
        UpdatePlayerLootNotifications(loot);
    }
    if (nothingPublished) {
        publishedPlayerLoot = playerLoot;
    } else if (publishedPlayerLoot.size() != playerLoot.size()) {
        // Every held entry is in the copy now: any beyond them was published and is no longer
        // held.
        for (auto published = publishedPlayerLoot.begin();
             published != publishedPlayerLoot.end();) {
            if (playerLoot.contains(published->first)) {
                ++published;
                continue;
            }
            changed = true;
            SendResourceDeleted(PlayerLootUri(published->second.lootId));
            published = publishedPlayerLoot.erase(published);
        }
    }
    if (changed) {
        PublishPlayerLootMaps();
    }
    if (!SameMembers(publishedDisplayCategories, displayCategories)) {
        SendJsonApiEvent("/kiv-loot/v1/player-display-categories",
                         GetPlayerDisplayCategories().value);
        publishedDisplayCategories = displayCategories;
    }
    ++publicationCount;
}

// Both maps carry the same entries: the second change borrows the first one's payload of them
// instead of converting the whole map again. While the first load is pending, each read handler
// runs its own forced refresh, which may change the entries between the two, so each change is
// then made from its own read.
void LootPlugin::PublishPlayerLootMaps() {
    static constexpr const char kMapUri[] = "/kiv-loot/v1/player-loot-map";
    static constexpr const char kVersionedMapUri[] = "/kiv-loot/v2/player-loot-map";
    if (initialLoadPending) {
        SendJsonApiEvent(kMapUri, GetPlayerLootMap().value);
        ++playerLootMapVersion;
        SendJsonApiEvent(kVersionedMapUri, GetPlayerLootMapV2().value);
        return;
    }
    HostValue kept{};
    BindingResult map = MakeJsonApiEventValue(PluginResourceEventType::Update, kMapUri, playerLoot);
    const bool sent =
        map.IsOk() &&
        PublishEventValueKept(kJsonApiEventName, kMapUri, map.value, 0, kept).HasValue();
    ++playerLootMapVersion;
    if (!sent) {
        FreeHostValue(kept);
        SendJsonApiEvent(kVersionedMapUri, GetPlayerLootMapV2().value);
        return;
    }
    BindingResult versioned =
        MakeJsonApiEventValue(PluginResourceEventType::Update, kVersionedMapUri,
                              Api::PlayerLootMap{playerLootMapVersion, {}});
    const BindingProperty& entries =
        versioned.value.FindMember(kResourceEventDataField).FindMember(kPlayerLootMapEntriesField);
    // A change that does not convert is not sent, as SendJsonApiEvent would not send it.
    if (versioned.IsOk() &&
        (!entries.IsStructure() || !PublishEventValueBorrowing(kJsonApiEventName, kVersionedMapUri,
                                                               versioned.value, 0, entries, kept)
                                        .HasValue())) {
        SendJsonApiEvent(kVersionedMapUri, GetPlayerLootMapV2().value);
    }
    FreeHostValue(kept);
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
