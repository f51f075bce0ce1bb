#pragma once

// The loot plugin: one object, made by the exported loader load_kiv_loot and driven by the host
// through the runtime. It keeps the player's loot (items, definitions, recipes, ownership,
// grants and notifications) and serves it under "/kiv-loot/v1/" with change events.
//
// Every member is touched only inside the host's calls into the plugin (API calls, resource
// events, tasks); there is no lock. A handler that waits for the loot service (a forced
// refresh, craft, redeem) lets the host run other work of the plugin meanwhile, so any member
// may have changed when the wait returns.
//
// The handlers and rules are spread over the loot_plugin_*.cpp files by concern; this header
// holds the whole object so that its state is described in one place.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "api/call_result.h"
#include "binding/failure/failure.h"
#include "binding/failure/maybe_type.h"
#include "loot/loot_api_types.h"
#include "loot/loot_service_types.h"
#include "loot/loot_vocabulary.h"
#include "loot/refresh_overlaps.h"
#include "plugin/app_module.h"

namespace Ostrel::Platform {
class JsonObject;
class JsonElement;
}  // namespace Ostrel::Platform

namespace Ostrel::Client::Loot {

class LootPlugin final : public AppModule {
public:
    LootPlugin() = default;
    ~LootPlugin() override = default;

    // Registration: the API types, then the service types, then the routes.
    void RegisterApi() override;
    // Subscriptions, then the game-data tables; true whatever failed to load.
    bool OnInitialize() override;

    void RegisterApiTypes();
    void RegisterVarnDtoTypes();
    void RegisterRoutes();

    // Read handlers. Those returning loot force a refresh first while the initial load is
    // pending.
    TypedCallResult<bool> GetEnabled();
    TypedCallResult<bool> GetReady();
    TypedCallResult<bool> GetNewPlayerCheckDone();
    TypedCallResult<std::vector<Api::PlayerLoot>> GetPlayerLoot();
    TypedCallResult<std::unordered_map<std::string, Api::PlayerLoot>> GetPlayerLootMap();
    TypedCallResult<Api::PlayerLootMap> GetPlayerLootMapV2();
    TypedCallResult<Api::PlayerLoot> GetPlayerLootById(std::string lootId);
    TypedCallResult<std::vector<std::string>> GetPlayerDisplayCategories();
    TypedCallResult<std::vector<Api::LootItem>> GetLootItems();
    TypedCallResult<std::vector<Api::LootGrantNotification>> GetLootGrants();
    TypedCallResult<std::vector<Api::PlayerLootNotification>> GetPlayerLootNotifications();

    // Refresh and retrieval.
    TypedCallResult<std::string> RefreshPlayerLoot(bool force);
    void OnPlayerLootAndDefinitionsResponse(
        MaybeType<Failure, VARN::PlayerLootDefinitionsDTO> reply);
    void RetrievePlayerLootAndDefinitions();
    void RetrievePlayerLootAndDefinitionsTask();
    // A refresh that is not forced, now or, when one ran less than the interval ago, once it
    // has passed (one such wait at a time, under the label): whatever the refresh that runs
    // brings was asked for after this call.
    void RefreshOnceAllowed(const char* label);

    // Configuration, readiness and subscriptions.
    void SubscribeToEvents();
    void OnEnabled(const ResourceUpdate<bool>& update);
    void OnQebEnabled(const ResourceUpdate<bool>& update);
    void OnInitializationGoalFlags(const ResourceUpdate<uint8_t>& update);
    void OnMinSummonerLevel(const ResourceUpdate<uint32_t>& update);
    void OnNewPlayerChestEnabled(const ResourceUpdate<bool>& update);
    void OnCurrentSummoner(const ResourceUpdate<Api::Summoner>& update);
    void UpdateEnabled();
    // Adds the reached bit, if any, and replaces the goal; publishes a change of readiness.
    void UpdateReadyFlags(std::optional<ReadinessBit> reached, uint8_t goal);

    // Player-loot state.
    // Builds the entry in playerLoot (over one of the same lootId) and returns it.
    Api::PlayerLoot& CreatePlayerLoot(const VARN::LootItemClientDTO& definition,
                                      const std::string& refId, int32_t count, int64_t expiryTime);
    void UpdatePlayerLoot(const std::vector<VARN::PlayerLootDTO>& entries);
    void FindPlayerLootByName(const std::string& lootName, const std::string& refId, int32_t delta);
    void UpdatePlayerLootEntry(const std::string& lootName, const std::string& refId,
                               Api::PlayerLoot& out);

    // Definitions.
    void ApplyPlayerLootDefinitions(const VARN::PlayerLootDefinitionsDTO& definitions);
    void ApplyLootItemList(const VARN::LootItemListClientDTO& list);
    void ApplyRecipeList(const VARN::LootVarnRecipeListClientDTO& list);
    void ApplyQueryResult(const VARN::QueryResultDTO& result);

    // Publication.
    void NotifyPlayerLootResources();
    // The two whole-map resources, the second's version one more than the first's.
    void PublishPlayerLootMaps();
    void PublishChestNotifications();
    void NotifyAllLootResourceUpdated();
    void NotifyAllLootResourceUpdatedTask();

    // Notifications and game-data tables.
    void UpdatePlayerLootNotifications(const Api::PlayerLoot& loot);
    TypedCallResult<std::string> AcknowledgePlayerLootNotification(std::string id);
    CallResult DeleteNewNotification(std::string lootId);
    void LoadSummonerEmotes();
    void LoadProfileIcons();

    // Recipes.
    TypedCallResult<std::vector<Api::Recipe>> GetInitialItemRecipes(std::string lootId);
    std::vector<Api::Recipe> GetRecipesForLoot(const std::string& lootName,
                                               const std::string& refId,
                                               const std::string& recipeType);
    void BuildRecipes(const VARN::LootVarnRecipeClientDTO& definition,
                      const VARN::LootItemClientDTO& item, const std::string& refId,
                      Api::Recipe& out);
    void CollectSlotTags(const std::unordered_set<std::string>& lootNames, std::string& tags);
    std::optional<Api::LootItemGdsResource> FindLootItemGdsResource(const std::string& id) const;
    std::optional<Api::LootRecipeGdsResource> FindLootRecipeGdsResource(
        const std::string& id) const;

    // Context menus.
    TypedCallResult<std::vector<Api::ContextMenu>> GetContextMenu(std::string lootId);
    std::vector<Api::ContextMenu> BuildContextMenu(const std::string& lootName,
                                                   const std::string& refId);

    // Craft and redeem.
    TypedCallResult<Api::PlayerLootUpdate> CraftPlayerLoot(std::string recipeName,
                                                           std::vector<std::string> playerLootList,
                                                           std::optional<int> repeat);
    TypedCallResult<Api::PlayerLootUpdate> RedeemPlayerLoot(std::string lootName);
    TypedCallResult<Api::PlayerLootUpdate>& ProcessPlayerLootUpdateResponse(
        TypedCallResult<Api::PlayerLootUpdate>& result, const std::string& requestId,
        MaybeType<Failure, VARN::PlayerLootResultDTO> reply);
    // Whether a reply of the method (or a read of the URL), asked for while playerGeneration
    // was generation, belongs to the player of now; logs the reply it drops otherwise.
    bool ReplyIsForCurrentPlayer(uint64_t generation, const char* method) const;

    // Ownership.
    void OnLoginSession(const ResourceUpdate<Api::LoginSession>& update);
    void OnChampionsMinimal(
        const ResourceUpdate<std::vector<Api::CollectionsChampionMinimal>>& update);
    void OnWardSkins(const ResourceUpdate<std::vector<Api::CollectionsWardSkin>>& update);
    void OnSummonerIcons(const ResourceUpdate<Api::CollectionsSummonerIcons>& update);
    void OnEmotes(const ResourceUpdate<std::vector<Api::CollectionsEmote>>& update);
    void UpdateLootOwnershipStatus(Api::PlayerLoot& loot);
    void SetLootIconPaths(Api::PlayerLoot& loot);
    void SetLootIconAndSplashPaths(Api::PlayerLoot& loot);
    void SetLootImagesFromGameData(Api::PlayerLoot& loot);
    // Every item's ownership recomputed, then one republication scheduled.
    void RecomputeLootOwnership();
    // Observes one collection for the player signed in now; whatever reaches the observer
    // after another player's reset is dropped.
    template <typename T>
    void ObservePlayerCollection(const std::string& uri,
                                 void (LootPlugin::*handler)(const ResourceUpdate<T>&));
    // The four collection observers of sessionSummonerId.
    void StopObservingCollections();
    // At another summoner's login: the previous player's loot, ownership, readiness, grants and
    // notifications dropped (with events for what the front end holds), so the next player
    // loads afresh; each summoner's chest check kept for its next login.
    void ResetPlayerState(uint64_t nextSummonerId);

    // Loot grants and login messages.
    void HandleChampionMasteryLootGrant(const VARN::SimpleDialogMessage& message);
    void OnLoginDataPacket(const ResourceUpdate<Api::LoginDataPacket>& update);
    void OnGameflowSession(const ResourceUpdate<Api::GameflowSession>& update);
    void SetLootGrantNotificationsAllowed(bool allowed);
    CallResult DismissLootGrant(int64_t id);
    CallResult AcknowledgeLootNotification(uint64_t accountId, const std::string& msgId);
    // Whether a grant message of the account is the held player's; logs the one it drops.
    bool IsOfHeldPlayer(uint64_t accountId, const std::string& msgId) const;

    // New-player chest.
    std::string CheckAndGrantNewPlayerChest();
    void OnCheckAndGrantNewPlayerChestResponse(MaybeType<Failure, VARN::PlayerLootResultDTO> reply);
    TypedCallResult<std::string> SetNewPlayerCheckDone(bool newValue);
    // After a failed request: the summoner's next trigger may ask again.
    void ForgetNewPlayerCheck(uint64_t summonerId);

    // Client configuration.
    void GetClientConfiguration();
    void OnClientConfigurationResponse(MaybeType<Failure, VARN::ClientConfigurationDTO> reply);
    void ApplyClientConfiguration(const VARN::ClientConfigurationDTO& configuration);

    // Tournament logos.
    void LoadTournamentLogoInventory();
    void LoadTournamentLogoInventoryTask();
    void RetrieveTournamentLogoInventory();
    void ProcessSignedInventory(const std::unordered_map<std::string, std::string>& inventory);
    void LoadTournamentLogosFromClaims(const Platform::JsonObject& claims);

    // The state, in declaration order. Hash maps and sets iterate in no fixed order, and every
    // list built by walking one comes out in that order.

    bool configEnabled = false;
    bool configQebEnabled = false;
    // configEnabled and configQebEnabled; changed only by UpdateEnabled.
    bool lootEnabled = false;
    // No definitions applied yet: read handlers force a refresh meanwhile.
    bool initialLoadPending = true;
    uint8_t readyFlags = 0;
    uint8_t readyGoalFlags = AllReadinessBits;
    uint32_t minSummonerLevel = 0;
    uint32_t summonerLevel = 0;
    bool newPlayerCheckDone = false;
    bool newPlayerChestEnabled = false;
    // Seconds since 1970 of the last successful login.
    int64_t loginTime = 0;
    int64_t retrieveWindowSeconds = 30;
    // Completed publication runs; part of the republication task's label.
    int64_t publicationCount = 0;
    std::vector<std::string> lootItemsUsingBreakoutRecipeMenu;
    std::vector<std::string> lootMaterialsToAlwaysRender;
    std::vector<std::string> currenciesUsingCapWallets;
    std::unordered_map<std::string, VARN::LootItemClientDTO> lootItemDefinitions;
    int64_t lootItemsLastUpdate = 0;
    std::unordered_map<std::string, std::unordered_set<std::string>> queryToLootNames;
    int64_t queryResultLastUpdate = 0;
    std::unordered_map<std::string, VARN::LootVarnRecipeClientDTO> recipeDefinitions;
    int64_t recipesLastUpdate = 0;
    int64_t playerLootMapVersion = 0;
    // lootId -> the player's loot; each entry's lootId equals its key.
    std::unordered_map<std::string, Api::PlayerLoot> playerLoot;
    // playerLoot as last published: change detection and the carried-over isNew.
    std::unordered_map<std::string, Api::PlayerLoot> publishedPlayerLoot;
    // Seconds since 1970 of the last accepted refresh.
    int64_t lastRefreshTime = 0;
    int64_t minRefreshIntervalSeconds = 3;
    std::unordered_set<std::string> displayCategories;
    std::unordered_set<std::string> publishedDisplayCategories;
    std::unordered_map<int32_t, Api::CollectionsChampionMinimal> championOwnership;
    std::unordered_map<int32_t, Api::CollectionsChampionSkinMinimal> skinOwnership;
    std::unordered_map<int64_t, Api::CollectionsWardSkin> wardSkinOwnership;
    std::unordered_map<int64_t, Api::CollectionsEmote> emoteOwnership;
    std::unordered_set<int32_t> ownedSummonerIcons;
    std::unordered_set<int32_t> ownedTournamentLogos;
    std::unordered_map<int32_t, std::string> profileIconPaths;
    std::vector<Api::LootItemGdsResource> lootItemGdsResources;
    std::vector<Api::LootRecipeGdsResource> lootRecipeGdsResources;
    std::vector<Api::LootTableGdsResource> lootTableGdsResources;
    std::unordered_map<int64_t, Api::GameDataSummonerEmote> summonerEmotes;
    std::vector<Api::LootGrantNotification> lootGrants;
    std::vector<Api::LootGrantNotification> queuedLootGrants;
    // Taken, then incremented: the first grant gets 0.
    int64_t nextLootGrantId = 0;
    bool lootGrantNotificationsAllowed = true;
    std::unordered_map<std::string, Api::PlayerLootNotification> playerLootNotifications;
    // Whose collections are observed: the signed-in summoner; 0 after a logout.
    uint64_t sessionSummonerId = 0;
    bool sessionLoggedIn = false;
    // Logins and logouts so far: a login whose first reads yielded to another is not carried on.
    uint64_t sessionChanges = 0;
    // Whose loot, ownership, grants and notifications are held: the last summoner signed in and
    // its account, kept through a logout; 0 before the first login.
    uint64_t playerSummonerId = 0;
    uint64_t playerAccountId = 0;
    // The summoners other than playerSummonerId whose new-player check was done when they left.
    std::unordered_set<uint64_t> newPlayerCheckedSummoners;
    std::string lootDataUrl = "/kiv-game-data/assets/v1/loot.json";
    // Refresh requests sent, numbering them; the refreshes and transactions on their way, and
    // whether a refresh waits for the interval to pass (RefreshOnceAllowed).
    uint64_t refreshRequestSerial = 0;
    RefreshOverlaps refreshOverlaps;
    bool refreshRetryScheduled = false;
    // Bumped by ResetPlayerState. A reply sent under an older value was asked for by a player
    // who has gone, and is never applied to the player of now; a logout alone keeps it.
    uint64_t playerGeneration = 0;

private:
    // Craft and redeem after their transaction text is built: the call, the wait, the reply.
    TypedCallResult<Api::PlayerLootUpdate> RunLootTransaction(
        const char* method, MaybeType<Failure, std::string> transactionText);
};

}  // namespace Ostrel::Client::Loot
