#pragma once

// The loot service's write methods, answered from the loot-service fixture document and applied
// to the player's loot it holds, so that a later refresh sees their effect:
//
//   craftPlayerLootWithRefId [requestId, transaction JSON]  -> the recipe's outcome in "crafts"
//   redeemPlayerLoot [requestId, transaction JSON]          -> the item's outcome in "redeems"
//   checkAndGrantNewPlayerChest                             -> "newPlayerChest", granted once
//   getClientConfiguration                                  -> "clientConfiguration"
//
// An outcome is {"added": [PlayerLootDTO...], "removed": [...], "redeemed": [names]}; a craft's
// counts are multiplied by its repeat. A craft needs its removed loot held, else the service
// answers the status "INSUFFICIENT_LOOT" and changes nothing; an unknown recipe or item answers
// "UNKNOWN_RECIPE" or "NOT_REDEEMABLE".

#include <optional>
#include <string>

#include "binding/value/binding_property.h"

namespace Ostrel::Host {

inline constexpr const char kCraftMethod[] = "craftPlayerLootWithRefId";
inline constexpr const char kRedeemMethod[] = "redeemPlayerLoot";
inline constexpr const char kNewPlayerChestMethod[] = "checkAndGrantNewPlayerChest";
inline constexpr const char kClientConfigurationMethod[] = "getClientConfiguration";

// The reply value of one of the methods above; nullopt for any other method.
[[nodiscard]] std::optional<BindingProperty> AnswerLootTransaction(const std::string& method,
                                                                   const BindingProperty& arguments,
                                                                   BindingProperty& fixture);

// Adds delta to the count of the first entry of (lootName, refId) in the fixture's
// "playerLoot"; a count that reaches 0 or less removes the entry, a missing one is added.
void AddPlayerLootCount(BindingProperty& fixture, const std::string& lootName,
                        const std::string& refId, int64_t delta);
// The count held, 0 when there is no entry.
[[nodiscard]] int64_t PlayerLootCount(const BindingProperty& fixture, const std::string& lootName,
                                      const std::string& refId);

}  // namespace Ostrel::Host
