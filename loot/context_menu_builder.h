#pragma once

// The context menu of one loot item: the actions the front end offers for it, in a fixed order
// of groups. Most groups hold one entry per recipe of their type that applies to the item; the
// redeem and purchase entries come from the item's own record.
//
//   OPEN, REROLL, DISENCHANT, redeem, UPGRADE, purchase_champion, FORGE,
//   TOKENESSENCEUPGRADE, TOKENSHARDUPGRADE (these two only for an item with a refId)
//
// The menu only describes actions; carrying one out is a craft or a redeem.

#include <functional>
#include <string>
#include <vector>

#include "loot/loot_api_types.h"

namespace Ostrel::Client::Loot {

// The recipes of one type that apply to the item, in their order.
using RecipesOfType = std::function<std::vector<Api::Recipe>(const std::string& recipeType)>;

// item is the player's record of the item (or one built from its definition); upgradeTarget
// the record of the item's upgradeLootName, or a default record when it has none, which leaves
// the upgrade entries disabled.
[[nodiscard]] std::vector<Api::ContextMenu> BuildContextMenu(const Api::PlayerLoot& item,
                                                             const Api::PlayerLoot& upgradeTarget,
                                                             const std::string& refId,
                                                             const RecipesOfType& recipesOfType);

}  // namespace Ostrel::Client::Loot
