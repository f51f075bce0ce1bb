// Ownership: the signed-in summoner's collections, followed from the login on, decide what each
// loot item's collectible is owned as and whether it can be redeemed. Each collection change
// recomputes every item and schedules one republication.
//
// The collections are the summoner's: a logout stops their observers and keeps what is held;
// another summoner's login starts the per-player state afresh, so that it loads as the first
// login did (loot/player_change_rules.h has the whole rule).

#include <functional>

#include "common/format.h"
#include "common/log.h"
#include "loot/internal/wall_clock.h"
#include "loot/loot_plugin.h"
#include "loot/ownership_rules.h"
#include "loot/player_change_rules.h"

namespace Ostrel::Client::Loot {
namespace {

// Summoner ids need all 64 bits; the paths are joined rather than formatted.

constexpr char kEmotesUri[] = "/kiv-inventory/v1/inventory/emotes";

std::string ChampionsUri(uint64_t summonerId) {
    return "/kiv-champions/v1/inventories/" + std::to_string(summonerId) + "/champions-minimal";
}
std::string SkinsUri(uint64_t summonerId) {
    return "/kiv-champions/v1/inventories/" + std::to_string(summonerId) + "/skins-minimal";
}
std::string WardSkinsUri(uint64_t summonerId) {
    return "/kiv-collections/v1/inventories/" + std::to_string(summonerId) + "/ward-skins";
}
std::string SummonerIconsUri(uint64_t summonerId) {
    return "/kiv-collections/v1/inventories/" + std::to_string(summonerId) + "/summoner-icons";
}

OwnershipSources OwnershipSourcesOf(const LootPlugin& plugin) {
    return {plugin.championOwnership, plugin.skinOwnership,      plugin.wardSkinOwnership,
            plugin.emoteOwnership,    plugin.ownedSummonerIcons, plugin.ownedTournamentLogos,
            plugin.profileIconPaths,  plugin.summonerEmotes,     plugin.lootItemGdsResources};
}

}  // namespace

template <typename T>
void LootPlugin::ObservePlayerCollection(const std::string& uri,
                                         void (LootPlugin::*handler)(const ResourceUpdate<T>&)) {
    // The first read is a request that may yield; a player change meanwhile makes what it
    // brings the previous player's.
    const uint64_t generation = playerGeneration;
    ObserveResource<T>(uri, [this, generation, uri, handler](const ResourceUpdate<T>& update) {
        if (ReplyIsForCurrentPlayer(generation, uri.c_str())) {
            (this->*handler)(update);
        }
    });
}

void LootPlugin::OnLoginSession(const ResourceUpdate<Api::LoginSession>& update) {
    const bool deleted = update.eventType == PluginResourceEventType::Delete;
    const Api::LoginSession& session = update.value;
    const LoginSessionSteps steps = StepsForLoginSession(
        {deleted, session, sessionLoggedIn, sessionSummonerId, playerSummonerId});
    if (steps.stopObservers) {
        StopObservingCollections();
    }
    if (deleted) {
        ++sessionChanges;
        sessionLoggedIn = false;
        sessionSummonerId = 0;
        return;
    }
    sessionLoggedIn = steps.loggedIn;
    if (!steps.startObservers) {
        return;
    }
    if (steps.resetPlayer) {
        ResetPlayerState(session.summonerId);
    }
    const uint64_t login = ++sessionChanges;
    const uint64_t summonerId = session.summonerId;
    playerSummonerId = summonerId;
    playerAccountId = session.accountId;
    sessionSummonerId = summonerId;
    loginTime = Internal::WallClockSeconds();
    // Each first read may yield, and a logout or login meanwhile has stopped what this login
    // started: the rest is not started for a session that is gone.
    const std::function<void()> loginSteps[] = {
        [&] { ObservePlayerCollection(ChampionsUri(summonerId), &LootPlugin::OnChampionsMinimal); },
        [&] { ObservePlayerCollection(WardSkinsUri(summonerId), &LootPlugin::OnWardSkins); },
        [&] {
            ObservePlayerCollection(SummonerIconsUri(summonerId), &LootPlugin::OnSummonerIcons);
        },
        [&] { LoadTournamentLogoInventory(); },
        [&] { ObservePlayerCollection(kEmotesUri, &LootPlugin::OnEmotes); },
        [&] { RetrievePlayerLootAndDefinitions(); },
    };
    for (const std::function<void()>& step : loginSteps) {
        if (sessionChanges != login) {
            return;
        }
        step();
    }
}

void LootPlugin::StopObservingCollections() {
    UnobserveResource(ChampionsUri(sessionSummonerId));
    UnobserveResource(WardSkinsUri(sessionSummonerId));
    UnobserveResource(SummonerIconsUri(sessionSummonerId));
    UnobserveResource(kEmotesUri);
}

void LootPlugin::ResetPlayerState(uint64_t nextSummonerId) {
    // First: whatever this reset starts belongs to the next player.
    ++playerGeneration;
    // What the front end holds of the previous player goes with Delete events, published as if
    // loaded so that the publication fetches nothing; the next player's first read loads its
    // own, and its first load announces its chests.
    playerLoot.clear();
    if (!publishedPlayerLoot.empty()) {
        initialLoadPending = false;
        NotifyPlayerLootResources();
    }
    initialLoadPending = true;
    championOwnership.clear();
    skinOwnership.clear();
    wardSkinOwnership.clear();
    emoteOwnership.clear();
    ownedSummonerIcons.clear();
    ownedTournamentLogos.clear();
    // Ready again only once the next player's own collections and logos are held.
    const bool wasReady = (readyFlags & readyGoalFlags) == readyGoalFlags;
    readyFlags = 0;
    if (wasReady && readyGoalFlags != 0) {
        SendJsonApiEvent("/kiv-loot/v1/ready", false);
    }
    const bool hadGrants = !lootGrants.empty();
    lootGrants.clear();
    queuedLootGrants.clear();
    if (hadGrants) {
        SendResourceDeleted("/kiv-loot/v1/loot-grants");
    }
    if (!playerLootNotifications.empty()) {
        playerLootNotifications.clear();
        SendResourceDeleted("/kiv-loot/v1/player-loot-notifications");
    }
    // Each summoner keeps its own check, so that the chest is asked for once per summoner.
    if (newPlayerCheckDone) {
        newPlayerCheckedSummoners.insert(playerSummonerId);
    } else {
        newPlayerCheckedSummoners.erase(playerSummonerId);
    }
    newPlayerCheckDone = newPlayerCheckedSummoners.erase(nextSummonerId) != 0;
    refreshOverlaps.Clear();
    refreshRetryScheduled = false;
}

bool LootPlugin::ReplyIsForCurrentPlayer(uint64_t generation, const char* method) const {
    if (generation == playerGeneration) {
        return true;
    }
    Log(kLogWarn, kLogGroupDbg, "Dropped the reply of %s sent for the previous player.", method);
    return false;
}

void LootPlugin::RecomputeLootOwnership() {
    for (auto& [lootId, loot] : playerLoot) {
        UpdateLootOwnershipStatus(loot);
    }
    NotifyAllLootResourceUpdated();
}

void LootPlugin::OnChampionsMinimal(
    const ResourceUpdate<std::vector<Api::CollectionsChampionMinimal>>& update) {
    championOwnership.clear();
    skinOwnership.clear();
    for (const Api::CollectionsChampionMinimal& champion : update.value) {
        championOwnership[champion.id] = champion;
    }
    // The request may yield, and the player may change meanwhile.
    const uint64_t generation = playerGeneration;
    const std::string skinsUri = SkinsUri(sessionSummonerId);
    MaybeType<Failure, std::vector<Api::CollectionsChampionSkinMinimal>> skins =
        Request<std::vector<Api::CollectionsChampionSkinMinimal>>(HttpMethod::Get, skinsUri);
    if (!ReplyIsForCurrentPlayer(generation, skinsUri.c_str())) {
        return;
    }
    if (skins.IsFailure()) {
        const char* message = skins.GetFailure().Message();
        Log(kLogError, kLogGroupDbg, "Failed to retrieve minimal champion skins: %s",
            message != nullptr ? message : "");
    } else {
        for (const Api::CollectionsChampionSkinMinimal& skin : skins.Value()) {
            skinOwnership[skin.id] = skin;
        }
    }
    RecomputeLootOwnership();
    UpdateReadyFlags(ReadinessBit::Champions, readyGoalFlags);
    UpdateReadyFlags(ReadinessBit::Skins, readyGoalFlags);
}

void LootPlugin::OnWardSkins(const ResourceUpdate<std::vector<Api::CollectionsWardSkin>>& update) {
    wardSkinOwnership.clear();
    for (const Api::CollectionsWardSkin& wardSkin : update.value) {
        wardSkinOwnership[wardSkin.id] = wardSkin;
    }
    RecomputeLootOwnership();
    UpdateReadyFlags(ReadinessBit::WardSkins, readyGoalFlags);
}

void LootPlugin::OnSummonerIcons(const ResourceUpdate<Api::CollectionsSummonerIcons>& update) {
    ownedSummonerIcons.clear();
    ownedSummonerIcons.insert(update.value.icons.begin(), update.value.icons.end());
    RecomputeLootOwnership();
    UpdateReadyFlags(ReadinessBit::SummonerIcons, readyGoalFlags);
}

void LootPlugin::OnEmotes(const ResourceUpdate<std::vector<Api::CollectionsEmote>>& update) {
    emoteOwnership.clear();
    for (const Api::CollectionsEmote& emote : update.value) {
        emoteOwnership[emote.itemId] = emote;
    }
    RecomputeLootOwnership();
    UpdateReadyFlags(ReadinessBit::Emotes, readyGoalFlags);
}

void LootPlugin::UpdateLootOwnershipStatus(Api::PlayerLoot& loot) {
    Loot::UpdateLootOwnershipStatus(OwnershipSourcesOf(*this), loot);
}

void LootPlugin::SetLootIconPaths(Api::PlayerLoot& loot) {
    Loot::SetLootIconPaths(lootItemGdsResources, loot);
}

void LootPlugin::SetLootIconAndSplashPaths(Api::PlayerLoot& loot) {
    Loot::SetLootIconAndSplashPaths(lootItemGdsResources, loot);
}

void LootPlugin::SetLootImagesFromGameData(Api::PlayerLoot& loot) {
    Loot::SetLootImagesFromGameData(lootItemGdsResources, loot);
}

void LootPlugin::NotifyAllLootResourceUpdated() {
    // The label ends in a blank before the count.
    ScheduleTask(
        "LootPlugin.NotifyAllLootResourceUpdated " + std::to_string(publicationCount),
        [this] { NotifyAllLootResourceUpdatedTask(); }, SteadyClock::now());
}

}  // namespace Ostrel::Client::Loot
