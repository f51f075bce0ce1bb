#pragma once

// The simulated loot service behind the login plugin's service proxy, answering from a fixture
// document (host/fixtures/loot_service.json): the item, recipe and query lists with their
// lastUpdate stamps, and the player's loot list.
//
//   loot.getAllPlayerLootAndAllDefinitions [itemStamp, recipeStamp, queryStamp]
//       -> PlayerLootDefinitionsDTO. A list whose stamp the caller already holds comes back
//          empty under that stamp (a stamp of 0 holds nothing); the player's loot always comes
//          whole.
//   loot.craftPlayerLootWithRefId, redeemPlayerLoot, checkAndGrantNewPlayerChest,
//   getClientConfiguration -> see host/loot_transactions.h; they change the player's loot.
//
// Scenarios break a method with a fault and change the player's loot between calls. A service
// proxy POST that fails is a world without the service (BackendServices answers 404).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "binding/failure/failure.h"
#include "binding/failure/maybe_type.h"
#include "binding/value/binding_property.h"
#include "host/backend_services.h"

namespace Ostrel::Host {

enum class LootServiceFault : uint8_t {
    None,
    ErrorReply,   // the reply carries an error text
    BadPayload,   // the reply's payload does not convert to the method's record
    LateReply,    // the reply comes after kLateReplyDelay
    NoReply,      // the reply never comes
    WrongStatus,  // a write method answers the status "FAILED" and changes nothing
};

// "None", "ErrorReply", ...; and back (nullopt for an unknown name).
[[nodiscard]] const char* LootServiceFaultName(LootServiceFault fault);
[[nodiscard]] std::optional<LootServiceFault> LootServiceFaultFromName(const std::string& name);

class LootService {
public:
    static constexpr const char* kGetAllPlayerLootAndAllDefinitions =
        "getAllPlayerLootAndAllDefinitions";
    static constexpr Duration kLateReplyDelay = std::chrono::seconds(5);
    // What an ErrorReply carries.
    static constexpr const char* kErrorText = "LOOT_SERVICE_UNAVAILABLE";

    explicit LootService(BindingProperty fixture);
    // The fixture read from a JSON file.
    [[nodiscard]] static MaybeType<Failure, LootService> Load(const std::string& path);

    // Registers every method with the back end, which shares the service from then on.
    static void Install(const std::shared_ptr<LootService>& service, BackendServices& backend);
    // One call as the back end hands it over; unknown methods answer an error naming them.
    [[nodiscard]] ServiceReply Answer(const std::string& method, const BindingProperty& arguments);

    // For every later call of the method; None clears it.
    void SetFault(const std::string& method, LootServiceFault fault);
    // The count of the player's first entry of (lootName, refId); 0 or less removes it, an
    // entry not held is added.
    void SetPlayerLootCount(const std::string& lootName, const std::string& refId, int32_t count);

    // The fixture itself, for scenarios that change the service's data.
    [[nodiscard]] BindingProperty& Fixture() { return fixture_; }

private:
    [[nodiscard]] BindingProperty AllPlayerLootAndDefinitions(const BindingProperty& stamps) const;

    BindingProperty fixture_;
    std::map<std::string, LootServiceFault> faults_;
};

}  // namespace Ostrel::Host
