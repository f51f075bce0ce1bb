// Refresh: the one way the player's loot and the definitions come from the loot service. A
// forced refresh waits for the reply and applies it before it answers; one that is not forced
// is rate-limited, answers at once and applies the reply when it comes.

#include <chrono>
#include <vector>

#include "common/format.h"
#include "common/log.h"
#include "loot/internal/wall_clock.h"
#include "loot/loot_plugin.h"
#include "loot/loot_vocabulary.h"

namespace Ostrel::Client::Loot {
namespace {

constexpr char kGetAllPlayerLootAndAllDefinitions[] = "getAllPlayerLootAndAllDefinitions";
// Another summoner's login during the wait: the reply is the previous player's.
constexpr char kPlayerChanged[] =
    "The player changed while the refresh waited for the loot service.";

}  // namespace

TypedCallResult<std::string> LootPlugin::RefreshPlayerLoot(bool force) {
    if (!lootEnabled) {
        return std::string(RefreshResultLootDisabled);
    }
    const int64_t now = Internal::WallClockSeconds();
    if (!force && now < lastRefreshTime + minRefreshIntervalSeconds) {
        return std::string(RefreshResultTooFrequent);
    }
    // A forced refresh restarts the interval too.
    lastRefreshTime = now;
    // The stamps of what is held, so the service can leave out unchanged lists.
    const std::vector<int64_t> stamps = {lootItemsLastUpdate, recipesLastUpdate,
                                         queryResultLastUpdate};
    const std::string service(LootServiceDestination);
    const uint64_t refresh = ++refreshRequestSerial;
    const uint64_t generation = playerGeneration;
    refreshOverlaps.RefreshSent(refresh);
    if (!force) {
        CallServiceProxy<VARN::PlayerLootDefinitionsDTO>(
            service, kGetAllPlayerLootAndAllDefinitions, stamps,
            [this, refresh, generation](MaybeType<Failure, VARN::PlayerLootDefinitionsDTO> reply) {
                if (!ReplyIsForCurrentPlayer(generation, kGetAllPlayerLootAndAllDefinitions)) {
                    return;
                }
                const bool applied = reply.HasValue();
                OnPlayerLootAndDefinitionsResponse(std::move(reply));
                if (!applied) {
                    refreshOverlaps.RefreshEnded(refresh);
                } else if (refreshOverlaps.RefreshApplied(refresh)) {
                    RefreshOnceAllowed(RefreshAfterOverlapLabel);
                }
            });
        LoadTournamentLogoInventory();
        return std::string(RefreshResultRequestedAsync);
    }
    MaybeType<Failure, VARN::PlayerLootDefinitionsDTO> reply =
        CallServiceProxyAndAwait<VARN::PlayerLootDefinitionsDTO>(
            service, kGetAllPlayerLootAndAllDefinitions, stamps);
    if (!ReplyIsForCurrentPlayer(generation, kGetAllPlayerLootAndAllDefinitions)) {
        return MakeInternalServerErrorResponse(kPlayerChanged);
    }
    if (reply.IsFailure()) {
        refreshOverlaps.RefreshEnded(refresh);
        return MakeInternalServerErrorResponse(Format(
            "Error while calling getAllPlayerLootAndAllDefinitions: %1", reply.GetFailure()));
    }
    ApplyPlayerLootDefinitions(reply.Value());
    const bool overlapped = refreshOverlaps.RefreshApplied(refresh);
    RetrieveTournamentLogoInventory();
    if (overlapped) {
        RefreshOnceAllowed(RefreshAfterOverlapLabel);
    }
    return std::string(RefreshResultSuccess);
}

void LootPlugin::OnPlayerLootAndDefinitionsResponse(
    MaybeType<Failure, VARN::PlayerLootDefinitionsDTO> reply) {
    if (reply.IsFailure()) {
        const char* message = reply.GetFailure().Message();
        Log(kLogError, kLogGroupDbg,
            "Loot::RetrievePlayerLootAndDefinitions service async returned error: %s",
            message != nullptr ? message : "");
        return;
    }
    ApplyPlayerLootDefinitions(reply.Value());
}

void LootPlugin::RetrievePlayerLootAndDefinitions() {
    if (!initialLoadPending || !lootEnabled) {
        return;
    }
    // Before any login loginTime is 0, so the window is closed.
    if (!(Internal::WallClockSeconds() < loginTime + retrieveWindowSeconds)) {
        return;
    }
    ScheduleTask(
        "LootPlugin.RetrievePlayerLootAndDefinitions",
        [this] { RetrievePlayerLootAndDefinitionsTask(); }, SteadyClock::now());
}

// Asks for the new-player chest; the loot itself arrives through the readers' forced refreshes.
void LootPlugin::RetrievePlayerLootAndDefinitionsTask() { (void)CheckAndGrantNewPlayerChest(); }

void LootPlugin::RefreshOnceAllowed(const char* label) {
    if (refreshRetryScheduled || RefreshPlayerLoot(false).value != RefreshResultTooFrequent) {
        return;
    }
    // A refresh accepted by the time the wait ends was asked for after this call too.
    refreshRetryScheduled = true;
    const int64_t wait = lastRefreshTime + minRefreshIntervalSeconds - Internal::WallClockSeconds();
    const uint64_t generation = playerGeneration;
    ScheduleTask(
        label,
        [this, generation] {
            // Asked for by a player who has gone: the next player's first read loads its own.
            if (generation != playerGeneration) {
                return;
            }
            refreshRetryScheduled = false;
            if (RefreshPlayerLoot(false).value == RefreshResultTooFrequent) {
                Log(kLogOkay, kLogGroupDbg, "The refresh that ran meanwhile brings the loot.");
            }
        },
        SteadyClock::now() + std::chrono::seconds(wait > 0 ? wait : 0));
}

}  // namespace Ostrel::Client::Loot
