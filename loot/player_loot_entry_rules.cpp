/*
 * Applies two tests to an entry, count first and then refId; the definition, not the entry,
 * supplies the type that picks the refId rule.
 */
#include "loot/player_loot_entry_rules.h"

#include "common/strings.h"
#include "loot/loot_vocabulary.h"

namespace Ostrel::Client::Loot {

bool IsValidPlayerLootEntry(const VARN::PlayerLootDTO& entry,
                            const VARN::LootItemClientDTO& definition) {
    if (entry.count < 1) {
        return false;
    }
    if (IsOneOf(NumericRefIdLootTypes, definition.type)) {
        return !entry.refId.empty() && IsAllDigits(entry.refId);
    }
    return entry.refId.empty();
}

}  // namespace Ostrel::Client::Loot
