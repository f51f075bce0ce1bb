#pragma once

// The tournament logos a signed-inventory token's claims say the player owns:
//
//   { "items": { "TOURNAMENT_LOGO": [
//       { "inventoryType": "TOURNAMENT_LOGO", "payload": { "rewardSpec": { "name": "12" } } },
//       ... ] } }
//
// The claims come from another plugin's token, so every member is tested for its kind before it
// is read: the DOM throws on a wrong kind, and nothing may throw out of the load.

#include <cstdint>
#include <optional>
#include <unordered_set>

#include "common/json_dom.h"

namespace Ostrel::Client::Loot {

enum class TournamentLogoClaims : uint8_t {
    Loaded,
    MissingItems,  // no "items" object
    MissingGroup,  // no "TOURNAMENT_LOGO" array in it
};

// Empties logos, then adds the id of every element that ParseTournamentLogo accepts. A missing,
// null or wrongly typed "items" or group leaves logos empty.
TournamentLogoClaims CollectTournamentLogos(const Platform::JsonObject& claims,
                                            std::unordered_set<int32_t>& logos);

// The id of one element: an object of inventory type "TOURNAMENT_LOGO" whose
// payload.rewardSpec.name is a non-empty run of decimal digits that fits 32 bits. Anything else
// is skipped (empty).
std::optional<int32_t> ParseTournamentLogo(const Platform::JsonElement& element);

}  // namespace Ostrel::Client::Loot
