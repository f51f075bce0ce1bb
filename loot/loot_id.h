#pragma once

// Loot ids: the key of an item in the player-loot maps and in resource paths. An item with an
// empty refId is keyed by its lootName; otherwise by lootName, "-" and refId. Loot names hold
// no "-" (they use "_"), so the first "-" of an id always ends the name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Ostrel::Client::Loot {

[[nodiscard]] std::string MakeLootId(std::string_view lootName, std::string_view refId);

// Splits at the first "-": "x-y-z" gives "x" and "y-z"; an id without one is all lootName.
void ParseLootId(std::string_view lootId, std::string& lootName, std::string& refId);

// The champion a champion token's refId names, for its ownership and its recipes alike: decimal
// digits alone that fit 32 bits; "12abc", " 12", "+12" and "" name none.
[[nodiscard]] std::optional<int32_t> TokenChampionId(std::string_view refId);

}  // namespace Ostrel::Client::Loot
