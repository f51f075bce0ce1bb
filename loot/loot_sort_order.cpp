/*
 * Turns a fixed list of names into a sort rank, the index of the first match, and orders two
 * values by comparing their ranks alone.
 */
#include "loot/loot_sort_order.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "loot/loot_vocabulary.h"

namespace Ostrel::Client::Loot {
namespace {

template <size_t N>
int Rank(const std::array<std::string_view, N>& order, std::string_view text) {
    // A linear search with an exact, case-sensitive match; two equal ranks answer false both ways
    // round.
    auto it = std::find(order.begin(), order.end(), text);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

}  // namespace

bool DisplayCategoryOrderLess(const std::string& a, const std::string& b) {
    return Rank(DisplayCategorySortOrder, a) < Rank(DisplayCategorySortOrder, b);
}

bool LootDeltaTypeOrderLess(const Api::PlayerLootDelta& a, const Api::PlayerLootDelta& b) {
    return Rank(LootTypeSortOrder, a.playerLoot.type) < Rank(LootTypeSortOrder, b.playerLoot.type);
}

}  // namespace Ostrel::Client::Loot
