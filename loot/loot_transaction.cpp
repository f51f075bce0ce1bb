/*
 * Converts between the API's shapes and the loot service's: loot ids become name and refId pairs
 * on the way out, and a reply's entries become deltas appended to the caller's list.
 */
#include "loot/loot_transaction.h"

#include "loot/loot_id.h"

namespace Ostrel::Client::Loot {

VARN::CraftLootRefTransactionDTO MakeCraftTransaction(
    const std::string& recipeName, const std::vector<std::string>& playerLootList,
    std::optional<int32_t> repeat) {
    VARN::CraftLootRefTransactionDTO transaction;
    transaction.recipeName = recipeName;
    transaction.repeat = repeat.value_or(1);
    transaction.lootNameRefIds.reserve(playerLootList.size());
    for (const std::string& lootId : playerLootList) {
        VARN::LootNameRefId& pair = transaction.lootNameRefIds.emplace_back();
        // The pair already sits in the vector, so the parse fills it in place; the order and
        // duplicates of the list are kept.
        ParseLootId(lootId, pair.lootName, pair.refId);
    }
    return transaction;
}

void MakePlayerLootDeltas(const std::vector<VARN::PlayerLootDTO>& entries,
                          std::vector<Api::PlayerLootDelta>& deltas) {
    for (const VARN::PlayerLootDTO& entry : entries) {
        Api::PlayerLootDelta& delta = deltas.emplace_back();
        delta.deltaCount = entry.count;
        delta.playerLoot.lootName = entry.lootName;
        delta.playerLoot.refId = entry.refId;
        // Comes last because it takes no arguments and can only work from the names already set on
        // the record.
        delta.playerLoot.UpdateLootId();
    }
}

void MakeRedeemedLootDeltas(const std::vector<std::string>& lootNames,
                            std::vector<Api::PlayerLootDelta>& deltas) {
    for (const std::string& lootName : lootNames) {
        Api::PlayerLootDelta& delta = deltas.emplace_back();
        // The service reports redeemed loot by name alone, so refId keeps its default.
        delta.deltaCount = 1;
        delta.playerLoot.lootName = lootName;
        delta.playerLoot.UpdateLootId();
    }
}

}  // namespace Ostrel::Client::Loot
