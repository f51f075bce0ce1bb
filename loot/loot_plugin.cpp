/*
 * Registers the plugin's types and routes, and at initialization subscribes to events before
 * filling the game-data tables that the loot rules read.
 */
#include "loot/loot_plugin.h"

#include "common/log.h"
#include "loot/loot_type_registration.h"

namespace Ostrel::Client::Loot {

void LootPlugin::RegisterApi() {
    RegisterApiTypes();
    RegisterVarnDtoTypes();
    RegisterRoutes();
}

void LootPlugin::RegisterApiTypes() {
    RegisterLootApiTypes(*GetApiRouter(), typeNamePrefix, typeTags);
}

void LootPlugin::RegisterVarnDtoTypes() {
    RegisterLootServiceTypes(*GetApiRouter(), serverClassNames);
}

// The loads do not depend on each other's success: after a failed loot.json read the emotes are
// still requested and the plugin still starts.
bool LootPlugin::OnInitialize() {
    SubscribeToEvents();
    LoadProfileIcons();
    MaybeType<Failure, Api::LootDataGdsResource> lootData =
        Request<Api::LootDataGdsResource>(HttpMethod::Get, lootDataUrl);
    if (lootData.HasValue()) {
        // A reference into the reply, so the three lists are moved out rather than copied; each
        // replaces its whole table.
        Api::LootDataGdsResource& file = lootData.Value();
        lootItemGdsResources = std::move(file.LootItems);
        lootRecipeGdsResources = std::move(file.LootRecipes);
        lootTableGdsResources = std::move(file.LootTables);
    } else {
        // Names and images from the file stay missing; the plugin works without them.
        Log(kLogError, kLogGroupDbg, "Unable to load loot localization data.");
    }
    LoadSummonerEmotes();
    return true;
}

}  // namespace Ostrel::Client::Loot
