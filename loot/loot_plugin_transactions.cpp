// Craft and redeem: one loot-service call each, awaited inside the API call; the reply's added,
// removed and redeemed loot is applied to the player's loot, published, and returned.

#include <algorithm>

#include "binding/converters/composite_converters.h"
#include "common/format.h"
#include "common/uuid.h"
#include "loot/loot_plugin.h"
#include "loot/loot_sort_order.h"
#include "loot/loot_transaction.h"
#include "loot/loot_vocabulary.h"

namespace Ostrel::Client::Loot {
namespace {

constexpr char kCraftMethod[] = "craftPlayerLootWithRefId";
constexpr char kRedeemMethod[] = "redeemPlayerLoot";
// Another summoner's login during the wait: the reply changes the previous player's loot, not
// this one's, and nothing of it is applied.
constexpr char kPlayerChanged[] =
    "The player changed while the transaction waited for the loot service.";

// The most negative count has no negation in 32 bits; it removes as much as any count can.
int32_t Negated(int32_t count) { return count == INT32_MIN ? INT32_MAX : -count; }

}  // namespace

TypedCallResult<Api::PlayerLootUpdate> LootPlugin::CraftPlayerLoot(
    std::string recipeName, std::vector<std::string> playerLootList, std::optional<int> repeat) {
    if (!lootEnabled) {
        return MakeErrorResponse("Loot disabled.");
    }
    return RunLootTransaction(
        kCraftMethod,
        TransactionText(MakeCraftTransaction(recipeName, playerLootList, repeat), GetApiRouter()));
}

TypedCallResult<Api::PlayerLootUpdate> LootPlugin::RedeemPlayerLoot(std::string lootName) {
    if (!lootEnabled) {
        return MakeErrorResponse("Loot disabled.");
    }
    VARN::RedeemLootTransactionDTO transaction;
    transaction.lootName = std::move(lootName);
    return RunLootTransaction(kRedeemMethod, TransactionText(transaction, GetApiRouter()));
}

TypedCallResult<Api::PlayerLootUpdate> LootPlugin::RunLootTransaction(
    const char* method, MaybeType<Failure, std::string> transactionText) {
    const std::string requestId = UuidToString(CreateUuid());
    if (transactionText.IsFailure()) {
        return MakeErrorResponse("Error serializing request payload.");
    }
    refreshOverlaps.TransactionSent(requestId);
    const uint64_t generation = playerGeneration;
    MaybeType<Failure, VARN::PlayerLootResultDTO> reply =
        CallServiceProxyAndAwait<VARN::PlayerLootResultDTO>(
            std::string(LootServiceDestination), method,
            std::vector<std::string>{requestId, transactionText.Value()});
    if (!ReplyIsForCurrentPlayer(generation, method)) {
        return MakeInternalServerErrorResponse(kPlayerChanged);
    }
    TypedCallResult<Api::PlayerLootUpdate> result;
    return ProcessPlayerLootUpdateResponse(result, requestId, std::move(reply));
}

TypedCallResult<Api::PlayerLootUpdate>& LootPlugin::ProcessPlayerLootUpdateResponse(
    TypedCallResult<Api::PlayerLootUpdate>& result, const std::string& requestId,
    MaybeType<Failure, VARN::PlayerLootResultDTO> reply) {
    // Until its changes are applied, the transaction is on its way (refresh_overlaps.h).
    if (reply.IsFailure()) {
        refreshOverlaps.TransactionEnded(requestId);
        (void)RefreshPlayerLoot(false);
        result = MakeInternalServerErrorResponse(
            Format("Error in ProcessPlayerLootUpdateResponse: %1", reply.GetFailure()));
        return result;
    }
    const VARN::PlayerLootResultDTO& changes = reply.Value();
    if (changes.status != LootStatusOk) {
        refreshOverlaps.TransactionEnded(requestId);
        result = MakeInternalServerErrorResponse(
            Format("Unexpected status in ProcessPlayerLootUpdateResponse: %1", changes.status));
        return result;
    }
    if (!ConvertToValue(GetApiRouter(), changes).IsOk()) {
        refreshOverlaps.TransactionEnded(requestId);
        result = MakeErrorResponse("Error serializing result payload.");
        return result;
    }
    Api::PlayerLootUpdate update;
    MakePlayerLootDeltas(changes.added, update.added);
    MakePlayerLootDeltas(changes.removed, update.removed);
    MakeRedeemedLootDeltas(changes.redeemed, update.redeemed);
    for (Api::PlayerLootDelta& delta : update.added) {
        FindPlayerLootByName(delta.playerLoot.lootName, delta.playerLoot.refId, delta.deltaCount);
        UpdatePlayerLootEntry(delta.playerLoot.lootName, delta.playerLoot.refId, delta.playerLoot);
    }
    std::sort(update.added.begin(), update.added.end(), LootDeltaTypeOrderLess);
    for (Api::PlayerLootDelta& delta : update.removed) {
        FindPlayerLootByName(delta.playerLoot.lootName, delta.playerLoot.refId,
                             Negated(delta.deltaCount));
        UpdatePlayerLootEntry(delta.playerLoot.lootName, delta.playerLoot.refId, delta.playerLoot);
    }
    for (Api::PlayerLootDelta& delta : update.redeemed) {
        auto held = playerLoot.find(delta.playerLoot.lootId);
        if (held != playerLoot.end() && IsOneOf(OwnershipStatusLootTypes, held->second.type)) {
            const bool rental = held->second.IsRental();
            held->second.itemStatus =
                rental ? Api::ItemOwnershipStatus::RENTAL : Api::ItemOwnershipStatus::OWNED;
            held->second.redeemableStatus = rental ? Api::RedeemableStatus::ALREADY_RENTED
                                                   : Api::RedeemableStatus::ALREADY_OWNED;
        }
        UpdatePlayerLootEntry(delta.playerLoot.lootName, delta.playerLoot.refId, delta.playerLoot);
    }
    // A refresh applied during the wait may or may not have held these changes already, and
    // one still on its way may not hold them: the service is asked once more. One that the
    // publication sends (the first load) is sent after them and holds them.
    const bool overlapped = refreshOverlaps.TransactionApplied(requestId);
    NotifyPlayerLootResources();
    if (overlapped) {
        RefreshOnceAllowed(RefreshAfterOverlapLabel);
    }
    result = TypedCallResult<Api::PlayerLootUpdate>(std::move(update));
    return result;
}

}  // namespace Ostrel::Client::Loot
