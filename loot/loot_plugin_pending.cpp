// Seams of the loot work still to come (recipes, context menus, craft and redeem, ownership,
// grants, the new-player chest, client configuration, the tournament-logo load). Each is
// replaced by its real version as that lands; until then a route answers 501 "Not implemented
// yet" through the real dispatcher, and an internal seam does nothing and gives nothing, so no
// caller is handed a made-up value.

#include <string>

#include "common/format.h"
#include "common/log.h"
#include "loot/loot_plugin.h"
#include "loot/loot_vocabulary.h"

namespace Ostrel::Client::Loot {

// Internal seams.

void LootPlugin::RetrieveTournamentLogoInventory() {}

void LootPlugin::LoadTournamentLogoInventory() {
    ScheduleTask(
        "LootPlugin.LoadTournamentLogoInventory", [this] { LoadTournamentLogoInventoryTask(); },
        SteadyClock::now());
}

void LootPlugin::LoadTournamentLogoInventoryTask() { RetrieveTournamentLogoInventory(); }

}  // namespace Ostrel::Client::Loot
