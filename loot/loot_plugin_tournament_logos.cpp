// Tournament logos: owned through the player's signed inventory, a web token the inventory
// plugin serves. Each load rebuilds the owned set, recomputes every item and reports the logo
// readiness bit, which any finished attempt reports, failed ones included: a player with no
// logo token must not keep the plugin from ever being ready.

#include "common/json_web_token.h"
#include "common/log.h"
#include "loot/loot_plugin.h"
#include "loot/loot_vocabulary.h"
#include "loot/tournament_logo_claims.h"

namespace Ostrel::Client::Loot {
namespace {

constexpr char kSignedInventoryUri[] = "/kiv-inventory/v1/signedInventory";

}  // namespace

void LootPlugin::LoadTournamentLogoInventory() {
    ScheduleTask(
        "LootPlugin.LoadTournamentLogoInventory", [this] { LoadTournamentLogoInventoryTask(); },
        SteadyClock::now());
}

void LootPlugin::LoadTournamentLogoInventoryTask() { RetrieveTournamentLogoInventory(); }

void LootPlugin::RetrieveTournamentLogoInventory() {
    // A streamed body yields while it is read: the player may change meanwhile.
    const uint64_t generation = playerGeneration;
    MaybeType<Failure, std::unordered_map<std::string, std::string>> inventory =
        Request<std::unordered_map<std::string, std::string>>(
            HttpMethod::Get, kSignedInventoryUri,
            std::vector<std::string>{std::string(TournamentLogoInventoryType)});
    if (!ReplyIsForCurrentPlayer(generation, kSignedInventoryUri)) {
        return;
    }
    if (inventory.IsFailure()) {
        const char* message = inventory.GetFailure().Message();
        Log(kLogError, kLogGroupDbg, "Failed to retrieve tournament logo player inventory: %s",
            message != nullptr ? message : "");
        UpdateReadyFlags(ReadinessBit::TournamentLogos, readyGoalFlags);
        return;
    }
    ProcessSignedInventory(inventory.Value());
}

void LootPlugin::ProcessSignedInventory(
    const std::unordered_map<std::string, std::string>& inventory) {
    auto token = inventory.find(std::string(TournamentLogoInventoryType));
    if (token == inventory.end()) {
        Log(kLogError, kLogGroupDbg,
            "Unable to load tournament logo inventory - missing JWT token.");
        UpdateReadyFlags(ReadinessBit::TournamentLogos, readyGoalFlags);
        return;
    }
    JsonWebToken webToken(token->second);
    LoadTournamentLogosFromClaims(webToken.GetClaims());
}

void LootPlugin::LoadTournamentLogosFromClaims(const Platform::JsonObject& claims) {
    const bool heldLogos = !ownedTournamentLogos.empty();
    const TournamentLogoClaims status = CollectTournamentLogos(claims, ownedTournamentLogos);
    if (status == TournamentLogoClaims::MissingItems) {
        Log(kLogError, kLogGroupDbg,
            "Unable to load tournament logo inventory - missing 'items' in JWT payload.");
    } else if (status == TournamentLogoClaims::MissingGroup) {
        Log(kLogError, kLogGroupDbg,
            "Unable to load tournament logo inventory - missing '%s' in JWT payload.",
            std::string(TournamentLogoInventoryType).c_str());
    }
    // An unusable token empties the set too: items that showed a logo as owned must follow.
    if (status == TournamentLogoClaims::Loaded || heldLogos) {
        RecomputeLootOwnership();
    }
    UpdateReadyFlags(ReadinessBit::TournamentLogos, readyGoalFlags);
}

}  // namespace Ostrel::Client::Loot
