#pragma once

// The two write transactions of the loot API, craft and redeem, as the loot service takes them
// and as the front end gets their changes back.
//
// The service reads the transaction as pretty JSON text with "\r\n" line breaks and four-blank
// indentation; the members come out in the byte-wise order of their names, as every written
// object's do:
//
//   {\r\n    "lootNameRefIds": [\r\n        {\r\n            "lootName": "CHEST_1",\r\n ...
//
// The line separator is the service's own and looks odd on purpose.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "binding/failure/failure.h"
#include "binding/failure/maybe_type.h"
#include "binding/types/binding_registry.h"
#include "loot/loot_api_types.h"
#include "loot/loot_service_types.h"
#include "plugin/serialize_to_json.h"

namespace Ostrel::Client::Loot {

inline constexpr char kTransactionLineSeparator[] = "\r\n";

// The loot ids split into name and refId at their first "-"; repeat defaults to 1, and 0 or a
// negative count is sent unchanged.
[[nodiscard]] VARN::CraftLootRefTransactionDTO MakeCraftTransaction(
    const std::string& recipeName, const std::vector<std::string>& playerLootList,
    std::optional<int32_t> repeat);

// The text the service takes, through the registered type of T.
template <typename T>
[[nodiscard]] MaybeType<Failure, std::string> TransactionText(const T& transaction,
                                                              BindingRegistry* registry);

// One delta per entry, counted by the entry's count, with a default record naming the entry.
void MakePlayerLootDeltas(const std::vector<VARN::PlayerLootDTO>& entries,
                          std::vector<Api::PlayerLootDelta>& deltas);

// One delta of count 1 per redeemed loot name.
void MakeRedeemedLootDeltas(const std::vector<std::string>& lootNames,
                            std::vector<Api::PlayerLootDelta>& deltas);

template <typename T>
MaybeType<Failure, std::string> TransactionText(const T& transaction, BindingRegistry* registry) {
    return SerializeToJson(transaction, registry, kTransactionLineSeparator);
}

}  // namespace Ostrel::Client::Loot
