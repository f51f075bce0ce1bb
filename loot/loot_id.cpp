/*
 * Joins and splits loot ids at one separator, so a separator-free name and its refId survive the
 * round trip.
 */
#include "loot/loot_id.h"

#include "loot/internal/leading_number.h"
#include "loot/loot_vocabulary.h"

namespace Ostrel::Client::Loot {

std::string MakeLootId(std::string_view lootName, std::string_view refId) {
    std::string lootId(lootName);
    if (!refId.empty()) {
        lootId.append(LootIdSeparator).append(refId);
    }
    return lootId;
}

void ParseLootId(std::string_view lootId, std::string& lootName, std::string& refId) {
    const size_t separator = lootId.find(LootIdSeparator);
    if (separator == std::string_view::npos) {
        lootName.assign(lootId);
        // Clears what a reused string may still hold.
        refId.clear();
        return;
    }
    // lootId must not view lootName's storage, which is rewritten before the rest of lootId is
    // read.
    lootName.assign(lootId.substr(0, separator));
    // For "x-" the start equals the length, which substr allows: refId becomes empty.
    refId.assign(lootId.substr(separator + LootIdSeparator.size()));
}

std::optional<int32_t> TokenChampionId(std::string_view refId) { return ReadDigitsInt32(refId); }

}  // namespace Ostrel::Client::Loot
