// Loot grants: "championMasteryLootGrant" dialog messages of the persistence messaging service,
// from the back end while the client runs and from the login data packet for what arrived while
// it was offline. Grants are held back during a game and shown afterwards; dismissing one
// acknowledges its message so that it is not delivered again.

#include <algorithm>

#include "binding/converters/composite_converters.h"
#include "common/log.h"
#include "loot/loot_grant_message.h"
#include "loot/loot_plugin.h"
#include "loot/loot_vocabulary.h"
#include "loot/player_change_rules.h"

namespace Ostrel::Client::Loot {
namespace {

constexpr char kLootGrantsUri[] = "/kiv-loot/v1/loot-grants";
constexpr char kPersistenceDestination[] = "clientFacadeService";
constexpr char kPersistenceMethod[] = "callPersistenceMessaging";

// A plain scan by message id. Grants without an id would all match one another, so the caller
// tests for an empty msgId before asking.
bool HoldsMessage(const std::vector<Api::LootGrantNotification>& grants, const std::string& msgId) {
    return std::any_of(
        grants.begin(), grants.end(),
        [&msgId](const Api::LootGrantNotification& grant) { return grant.msgId == msgId; });
}

}  // namespace

// Takes both live messages and those OnLoginDataPacket rebuilds from the login packet. Each check
// returns before anything is stored, so a rejected message leaves both grant lists and the id
// counter as they were.
void LootPlugin::HandleChampionMasteryLootGrant(const VARN::SimpleDialogMessage& message) {
    // The type is tested first because IsOfHeldPlayer logs a warning when it refuses; messages of
    // other types therefore pass by silently.
    if (message.type != kLootGrantMessageType ||
        !IsOfHeldPlayer(message.accountId, message.msgId)) {
        return;
    }
    BindingProperty parameters;
    std::string error;
    switch (ReadLootGrantParameters(message.params, parameters, error)) {
        case LootGrantParameters::Object:
            break;
        case LootGrantParameters::MalformedJson:
            Log(kLogError, kLogGroupDbg, "Malformed JSON message received: %s", error.c_str());
            return;
        case LootGrantParameters::Ignored:
            return;
    }
    Log(kLogAlways, kLogGroupDbg, "Received 'championMasteryLootGrant' message for champion %llu.",
        static_cast<unsigned long long>(parameters.FindMember("championId").AsUInt64()));
    if (!HasLootGrantFields(parameters)) {
        Log(kLogError, kLogGroupDbg,
            "Malformed champion mastery loot grant message update recieved.");
        return;
    }
    Api::LootGrantNotification grant;
    // A placeholder while the message can still be refused; the real id is given after the
    // conversion and the duplicate check.
    grant.id = -1;
    if (!AssignFromValue(GetApiRouter(), grant, parameters, "params").IsOk()) {
        Log(kLogError, kLogGroupDbg,
            "Failed to convert 'championMasteryLootGrant' to a 'LootGrantNotification' resource");
        return;
    }
    // The login data packet repeats what it holds on every update: a message already held is
    // not a new grant.
    if (!message.msgId.empty() && (HoldsMessage(lootGrants, message.msgId) ||
                                   HoldsMessage(queuedLootGrants, message.msgId))) {
        return;
    }
    // Numbered only now, so a repeated message uses up no id: with the counter at 7, this grant
    // gets 7 and the next accepted one 8. The msgId and accountId come from the message around the
    // parameters, replacing whatever the conversion may have put there, because DismissLootGrant
    // acknowledges with them.
    grant.id = nextLootGrantId++;
    grant.msgId = message.msgId;
    grant.accountId = message.accountId;
    if (lootGrantNotificationsAllowed) {
        lootGrants.push_back(std::move(grant));
        // The event carries the whole list, not just the new grant. A queued grant sends nothing
        // until SetLootGrantNotificationsAllowed releases it.
        SendJsonApiEvent(kLootGrantsUri, lootGrants);
    } else {
        queuedLootGrants.push_back(std::move(grant));
    }
}

void LootPlugin::OnLoginDataPacket(const ResourceUpdate<Api::LoginDataPacket>& update) {
    if (update.eventType == PluginResourceEventType::Delete) {
        return;
    }
    // CheckAndGrantNewPlayerChest compares this level with the configured one and asks for nothing
    // while it is 0.
    summonerLevel = update.value.allSummonerData.summonerLevelAndPoints.summonerLevel;
    for (const Api::LoginSimpleMessage& simple : update.value.simpleMessages) {
        // An acknowledgement below may yield, and the player may change meanwhile.
        if (simple.type != kLootGrantMessageType ||
            !IsOfHeldPlayer(simple.accountId, simple.msgId)) {
            continue;
        }
        VARN::SimpleDialogMessage message;
        message.accountId = simple.accountId;
        message.msgId = simple.msgId;
        message.type = simple.type;
        message.params = ReadLoginMessageParameters(simple.params);
        // Such a message is acknowledged without ever becoming a grant. A failed acknowledgement
        // is only logged, and the loop goes on to the next message.
        if (IsDismissedAtLogin(message.params)) {
            if (!(AcknowledgeLootNotification(simple.accountId, simple.msgId) == EmptyCallResult)) {
                Log(kLogWarn, kLogGroupDbg,
                    "Failed to dismiss leaver or unowned champ from login data packet with id:%s",
                    simple.msgId.c_str());
            }
            continue;
        }
        HandleChampionMasteryLootGrant(message);
    }
}

void LootPlugin::OnGameflowSession(const ResourceUpdate<Api::GameflowSession>& update) {
    // A deleted session has no phase that could block, so grants are allowed again.
    bool allowed = true;
    if (update.eventType != PluginResourceEventType::Delete) {
        allowed = std::find(GrantBlockingGameflowPhases.begin(), GrantBlockingGameflowPhases.end(),
                            update.value.phase) == GrantBlockingGameflowPhases.end();
    }
    SetLootGrantNotificationsAllowed(allowed);
}

// Acts only on a change, so moving from one blocking phase to another sends no event. Closing
// leaves the grants already in lootGrants where they are; only later ones are queued.
void LootPlugin::SetLootGrantNotificationsAllowed(bool allowed) {
    if (allowed == lootGrantNotificationsAllowed) {
        return;
    }
    lootGrantNotificationsAllowed = allowed;
    if (!allowed) {
        return;
    }
    // Queued grants go behind those already shown, in order of arrival, and one event covers them
    // all: one shown and two queued give a single list of three. Moving leaves emptied elements in
    // the queue, hence the clear.
    lootGrants.insert(lootGrants.end(), std::make_move_iterator(queuedLootGrants.begin()),
                      std::make_move_iterator(queuedLootGrants.end()));
    queuedLootGrants.clear();
    SendJsonApiEvent(kLootGrantsUri, lootGrants);
}

// Looks only among the shown grants, so the id of a queued one is answered with "Not found". The
// grant leaves the list, and the change is published, before the service is told.
CallResult LootPlugin::DismissLootGrant(int64_t id) {
    auto found =
        std::find_if(lootGrants.begin(), lootGrants.end(),
                     [id](const Api::LootGrantNotification& grant) { return grant.id == id; });
    if (found == lootGrants.end()) {
        Log(kLogWarn, kLogGroupDbg, "Attempted to dismiss non-existant loot-grant with id:%lli",
            static_cast<long long>(id));
        return MakeNotFoundResponse("Not found");
    }
    // Taken out before the erase, which invalidates the iterator; the ids are still needed for the
    // acknowledgement.
    const Api::LootGrantNotification grant = std::move(*found);
    lootGrants.erase(found);
    // The resource is the whole list: it is deleted only with its last grant.
    if (lootGrants.empty()) {
        SendResourceDeleted(kLootGrantsUri);
    } else {
        SendJsonApiEvent(kLootGrantsUri, lootGrants);
    }
    // Without a message id there is nothing to acknowledge, so the local removal alone counts as
    // success.
    if (grant.msgId.empty()) {
        Log(kLogWarn, kLogGroupDbg,
            "Attempted to dismiss non-existant loot-grant from login data packet with id:%lli",
            static_cast<long long>(id));
        return EmptyCallResult;
    }
    // The grant is already gone here: a failure is reported to the caller but does not bring it
    // back, and dismissing the same id again gives "Not found".
    CallResult acknowledged = AcknowledgeLootNotification(grant.accountId, grant.msgId);
    if (acknowledged == EmptyCallResult) {
        return EmptyCallResult;
    }
    return acknowledged;
}

// Compares against playerAccountId, which OnLoginSession sets and a logout keeps.
bool LootPlugin::IsOfHeldPlayer(uint64_t accountId, const std::string& msgId) const {
    if (IsHeldPlayersMessage(accountId, playerAccountId)) {
        return true;
    }
    Log(kLogWarn, kLogGroupDbg, "Dropped the loot grant message with id:%s of another account.",
        msgId.c_str());
    return false;
}

// Waits for the service's reply, during which other work may change the grant lists or the player;
// callers should hold no iterator into the lists across this call.
CallResult LootPlugin::AcknowledgeLootNotification(uint64_t accountId, const std::string& msgId) {
    VARN::LootSimpleDialogMessageResponse response;
    response.accountId = accountId;
    response.msgId = msgId;
    response.command = "ack";
    MaybeType<Failure, void> sent =
        InvokeVarnAndAwait(kPersistenceDestination, kPersistenceMethod, response);
    if (sent.IsFailure()) {
        Log(kLogError, kLogGroupDbg, "Failed to acknowledge kiv-loot notification with id:%s",
            msgId.c_str());
        // The failure may carry no text, and a null pointer must not reach the response.
        const char* message = sent.GetFailure().Message();
        return MakeErrorResponse(message != nullptr ? message : "");
    }
    Log(kLogAlways, kLogGroupDbg, "Acknowledged kiv-loot notification with id:%s", msgId.c_str());
    return EmptyCallResult;
}

}  // namespace Ostrel::Client::Loot
