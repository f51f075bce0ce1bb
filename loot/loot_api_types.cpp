/*
 * Derives facts of a loot record from its own texts.
 */
#include "loot/loot_api_types.h"

#include <string_view>

#include "loot/loot_id.h"

namespace Ostrel::Client::Loot::Api {

// Looks at type alone; the isRental field is neither read nor set here.
bool PlayerLoot::IsRental() const {
    constexpr std::string_view kRentalSuffix = "_RENTAL";
    return std::string_view(type).ends_with(kRentalSuffix);
}

// lootId is stored, so it goes stale if lootName or refId changes without another call.
void PlayerLoot::UpdateLootId() { lootId = MakeLootId(lootName, refId); }

}  // namespace Ostrel::Client::Loot::Api
