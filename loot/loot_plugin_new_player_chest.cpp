// The new-player chest: asked for once per summoner, when it reaches the configured level; the
// chest itself arrives with the next refresh of the player's loot.

#include "common/log.h"
#include "loot/loot_plugin.h"
#include "loot/loot_vocabulary.h"

namespace Ostrel::Client::Loot {
namespace {

constexpr char kCheckAndGrantMethod[] = "checkAndGrantNewPlayerChest";

}  // namespace

std::string LootPlugin::CheckAndGrantNewPlayerChest() {
    // Equal, not at least: a level passed between two observations asks for nothing.
    const bool due = lootEnabled && !newPlayerCheckDone && newPlayerChestEnabled &&
                     summonerLevel != 0 && minSummonerLevel != 0 &&
                     summonerLevel == minSummonerLevel;
    if (!due) {
        return std::string(NewPlayerChestResultNotDone);
    }
    // A late reply for the previous player must not decide the next player's check; a failure
    // still lets the summoner who asked ask again at its next login.
    const uint64_t generation = playerGeneration;
    const uint64_t summonerId = playerSummonerId;
    CallServiceProxy<VARN::PlayerLootResultDTO>(
        std::string(LootServiceDestination), kCheckAndGrantMethod, BindingProperty(),
        [this, generation, summonerId](MaybeType<Failure, VARN::PlayerLootResultDTO> reply) {
            if (ReplyIsForCurrentPlayer(generation, kCheckAndGrantMethod)) {
                OnCheckAndGrantNewPlayerChestResponse(std::move(reply));
            } else if (reply.IsFailure()) {
                ForgetNewPlayerCheck(summonerId);
            }
        });
    // Set before any reply, so that no second request starts meanwhile.
    newPlayerCheckDone = true;
    return std::string(NewPlayerChestResultSubmitted);
}

void LootPlugin::OnCheckAndGrantNewPlayerChestResponse(
    MaybeType<Failure, VARN::PlayerLootResultDTO> reply) {
    if (reply.IsFailure()) {
        const char* message = reply.GetFailure().Message();
        Log(kLogError, kLogGroupDbg,
            "Failed to get response for checkAndGrantNewPlayerChest, returned error: %s",
            message != nullptr ? message : "");
        // The service never answered: the next trigger may ask again.
        ForgetNewPlayerCheck(playerSummonerId);
        return;
    }
    if (reply.Value().status != LootStatusOk || reply.Value().added.empty()) {
        return;
    }
    // The granted chest reaches the player's loot only through a refresh.
    RefreshOnceAllowed("LootPlugin.RefreshAfterNewPlayerChest");
}

void LootPlugin::ForgetNewPlayerCheck(uint64_t summonerId) {
    if (summonerId == playerSummonerId) {
        newPlayerCheckDone = false;
    } else {
        newPlayerCheckedSummoners.erase(summonerId);
    }
}

TypedCallResult<std::string> LootPlugin::SetNewPlayerCheckDone(bool newValue) {
    newPlayerCheckDone = newValue;
    if (newValue) {
        return std::string(NewPlayerChestResultNotDone);
    }
    return CheckAndGrantNewPlayerChest();
}

}  // namespace Ostrel::Client::Loot
