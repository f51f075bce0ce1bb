#pragma once

// Which entries of the loot service's player-loot list become player loot. An entry is kept
// when the player holds at least one and its refId fits its type: a type of
// NumericRefIdLootTypes (champion tokens, whose refId is a champion id) needs an all-digit
// refId, every other type an empty one. Entries without a definition never get this far.

#include "loot/loot_service_types.h"

namespace Ostrel::Client::Loot {

[[nodiscard]] bool IsValidPlayerLootEntry(const VARN::PlayerLootDTO& entry,
                                          const VARN::LootItemClientDTO& definition);

}  // namespace Ostrel::Client::Loot
