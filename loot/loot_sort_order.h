#pragma once

// The two strict weak orders of the loot plugin, for the standard (unstable) sort. Each ranks a
// value by its position in its list (loot_vocabulary.h); an unlisted value ranks -1, so all
// unlisted values sort first and compare equal among themselves.

#include <string>

#include "loot/loot_api_types.h"

namespace Ostrel::Client::Loot {

// By DisplayCategorySortOrder.
[[nodiscard]] bool DisplayCategoryOrderLess(const std::string& a, const std::string& b);

// By the rank of each delta's playerLoot type in LootTypeSortOrder.
[[nodiscard]] bool LootDeltaTypeOrderLess(const Api::PlayerLootDelta& a,
                                          const Api::PlayerLootDelta& b);

}  // namespace Ostrel::Client::Loot
