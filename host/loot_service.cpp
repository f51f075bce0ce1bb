/*
 * Answers the loot methods of the backend from a JSON fixture held in memory. Install registers
 * one handler per method, and each leads to Answer, which looks up the fault set for that method
 * and builds the reply. Transactions, full reads and SetPlayerLootCount all work on the same
 * fixture_, so a count set between calls shows in the next full read.
 */
#include "host/loot_service.h"

#include <iterator>
#include <utility>

#include "host/loot_transactions.h"
#include "host/world_file.h"

namespace Ostrel::Host {
namespace {

// A name's position is the value of its fault, so the order must follow LootServiceFault.
constexpr const char* kFaultNames[] = {"None",      "ErrorReply", "BadPayload",
                                       "LateReply", "NoReply",    "WrongStatus"};
// Install registers handlers for these alone; a new method has to be listed here to be reachable
// through the backend.
constexpr const char* kMethods[] = {LootService::kGetAllPlayerLootAndAllDefinitions, kCraftMethod,
                                    kRedeemMethod, kNewPlayerChestMethod,
                                    kClientConfigurationMethod};

// JSON, but members of the wrong kind for the method's record.
const char* BadPayloadOf(const std::string& method) {
    if (method == LootService::kGetAllPlayerLootAndAllDefinitions) {
        return R"({"lootItemList":7,"recipeList":"x","queryResult":[],"playerLoot":5})";
    }
    if (method == kClientConfigurationMethod) {
        return R"({"lootItemsUsingBreakoutRecipeMenu":7,"lootMaterialsToAlwaysRender":"x"})";
    }
    // Shared by the craft, redeem and new player chest methods.
    return R"({"status":"OK","added":7,"removed":"x","redeemed":{}})";
}

// A whole number of either sign, or nothing.
std::optional<int64_t> Stamp(const BindingProperty& value) {
    // Both kinds become int64_t so that equal stamps match even when one was stored as signed and
    // the other as unsigned.
    switch (value.GetType()) {
        case BindingPropertyType::Signed:
            return value.GetSigned();
        case BindingPropertyType::Unsigned:
            return static_cast<int64_t>(value.GetUnsigned());
        default:
            return std::nullopt;
    }
}

// A definition list of the fixture, or the same list emptied when the caller holds its stamp.
void CopyDefinitionList(BindingProperty& out, const BindingProperty& list, const char* itemsMember,
                        bool itemsAreObject, const BindingProperty& callerStamp) {
    // Copied whole first, so lastUpdate and the other members remain when the items are emptied.
    out.CopyFrom(list);
    // 0 is what a caller holding nothing sends.
    const std::optional<int64_t> held = Stamp(callerStamp);
    // With a lastUpdate of 7, a caller's 7 gets the emptied list, while 6, 0 or no number gets the
    // full one. A list without a numeric lastUpdate is always sent in full.
    if (held.has_value() && *held != 0 && held == Stamp(list.FindMember("lastUpdate"))) {
        BindingProperty& items = out[itemsMember];
        items.Destroy();
        // The emptied member keeps its JSON kind, {} or [], so a reader of the reply finds the
        // type it expects.
        if (itemsAreObject) {
            items.MakeStructure();
        } else {
            items.MakeCollection();
        }
    }
}

}  // namespace

const char* LootServiceFaultName(LootServiceFault fault) {
    const auto index = static_cast<size_t>(fault);
    // A value outside the table gives an empty name.
    return index < std::size(kFaultNames) ? kFaultNames[index] : "";
}

std::optional<LootServiceFault> LootServiceFaultFromName(const std::string& name) {
    for (size_t i = 0; i < std::size(kFaultNames); ++i) {
        if (name == kFaultNames[i]) {
            return static_cast<LootServiceFault>(i);
        }
    }
    return std::nullopt;
}

LootService::LootService(BindingProperty fixture) : fixture_(std::move(fixture)) {}

MaybeType<Failure, LootService> LootService::Load(const std::string& path) {
    MaybeType<Failure, BindingProperty> fixture = ReadJsonFile(path);
    if (fixture.IsFailure()) {
        return std::move(fixture).GetFailure();
    }
    return LootService(std::move(fixture).Value());
}

void LootService::Install(const std::shared_ptr<LootService>& service, BackendServices& backend) {
    for (const char* method : kMethods) {
        // The handler shares ownership of the service, which lives as long as the backend keeps
        // the handler. The fault is looked up on each call, so SetFault also works after Install.
        backend.Add(std::string("loot.") + method, [service, method](const ServiceCall& call) {
            return service->Answer(method, call.arguments);
        });
    }
}

// ErrorReply, BadPayload and WrongStatus are settled before the transaction runs, so they leave
// the fixture alone. LateReply and NoReply change just the timing: the transaction is still
// carried out, even if the caller never hears of it.
ServiceReply LootService::Answer(const std::string& method, const BindingProperty& arguments) {
    auto fault = faults_.find(method);
    const LootServiceFault chosen = fault != faults_.end() ? fault->second : LootServiceFault::None;
    if (chosen == LootServiceFault::ErrorReply) {
        return ServiceReply::Error(kErrorText);
    }
    ServiceReply reply;
    if (chosen == LootServiceFault::BadPayload) {
        reply.payload = BadPayloadOf(method);
    } else if (method == kGetAllPlayerLootAndAllDefinitions) {
        reply = ServiceReply::Payload(AllPlayerLootAndDefinitions(arguments));
    } else if (chosen == LootServiceFault::WrongStatus) {
        // Refused by the service: nothing of the loot changes.
        reply.payload = R"({"status":"FAILED","details":"","added":[],"removed":[],"redeemed":[]})";
    } else if (std::optional<BindingProperty> answer =
                   AnswerLootTransaction(method, arguments, fixture_)) {
        reply = ServiceReply::Payload(*answer);
    } else {
        // Reached when AnswerLootTransaction gives nothing for the method.
        return ServiceReply::Error("Unknown method loot." + method);
    }
    if (chosen == LootServiceFault::LateReply) {
        reply.timing = ReplyTiming::Delayed;
        reply.delay = kLateReplyDelay;
    } else if (chosen == LootServiceFault::NoReply) {
        reply.timing = ReplyTiming::Never;
    }
    return reply;
}

// The stamps go by position: 0 for lootItemList, 1 for recipeList, 2 for queryResult. playerLoot
// has no stamp and is sent in full each time.
BindingProperty LootService::AllPlayerLootAndDefinitions(const BindingProperty& stamps) const {
    BindingProperty reply;
    CopyDefinitionList(reply["lootItemList"], fixture_.FindMember("lootItemList"), "lootItems",
                       false, stamps.GetElement(0));
    CopyDefinitionList(reply["recipeList"], fixture_.FindMember("recipeList"), "recipes", false,
                       stamps.GetElement(1));
    CopyDefinitionList(reply["queryResult"], fixture_.FindMember("queryResult"), "queryToLootNames",
                       true, stamps.GetElement(2));
    reply["playerLoot"].CopyFrom(fixture_.FindMember("playerLoot"));
    return reply;
}

void LootService::SetFault(const std::string& method, LootServiceFault fault) {
    // None removes the entry, which Answer reads as no fault; any other value replaces the earlier
    // one.
    if (fault == LootServiceFault::None) {
        faults_.erase(method);
    } else {
        faults_[method] = fault;
    }
}

void LootService::SetPlayerLootCount(const std::string& lootName, const std::string& refId,
                                     int32_t count) {
    // Turns the wanted total into a difference: for 3 where 5 are held, it adds -2. The
    // subtraction is done in 64 bits so that it can't overflow an int32_t.
    AddPlayerLootCount(fixture_, lootName, refId,
                       int64_t{count} - PlayerLootCount(fixture_, lootName, refId));
}

}  // namespace Ostrel::Host
