#pragma once

// The loot plugin's API types: the shapes of every resource it serves and publishes, and of the
// other plugins' resources and game-data files it reads. Each is registered under the plugin's
// type-name prefix (see RegisterLootApiTypes), so its members' names are its JSON form.
//
// Defaults matter: -1 marks "no such number" in the store ids, values and rental fields, and a
// default record is what a read answers for loot nobody knows. Records stay aggregates, which is
// what the structure converter requires.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Ostrel::Client::Loot::Api {

// Enumerations carry 32-bit native values; their value names are wire texts.

enum class LootRarity : int32_t { Default = 0, Epic = 1, Legendary = 2, Mythic = 3, Ultimate = 4 };

enum class LootType : int32_t { Chest = 0, Currency = 1, Material = 2, Skin = 3, Skin_Rental = 4 };

enum class ItemOwnershipStatus : int32_t { NONE = 0, FREE = 1, RENTAL = 2, OWNED = 3 };

enum class InventoryOwnership : int32_t { OWNED = 0, RENTED = 1, F2P = 2 };

enum class RedeemableStatus : int32_t {
    UNKNOWN = 0,
    REDEEMABLE = 1,
    REDEEMABLE_RENTAL = 2,
    NOT_REDEEMABLE = 3,
    NOT_REDEEMABLE_RENTAL = 4,
    ALREADY_OWNED = 5,
    ALREADY_RENTED = 6,
    CHAMPION_NOT_OWNED = 7,
    SKIN_NOT_OWNED = 8,
};

enum class LoginSessionStates : int32_t {
    IN_PROGRESS = 0,
    SUCCEEDED = 1,
    LOGGING_OUT = 2,
    ERROR = 3
};

enum class GameflowPhase : int32_t {
    None = 0,
    Lobby = 1,
    Matchmaking = 2,
    CheckedIntoTournament = 3,
    ReadyCheck = 4,
    ChampSelect = 5,
    GameStart = 6,
    FailedToLaunch = 7,
    InProgress = 8,
    Reconnect = 9,
    WaitingForStats = 10,
    PreEndOfGame = 11,
    EndOfGame = 12,
    TerminatedInError = 13,
};

// One loot item the player holds (or, for a read of an item not held, the item as its
// definition describes it). Keyed by lootId: lootName, or lootName + "-" + refId.
struct PlayerLoot {
    std::string lootName;
    std::string lootId;
    std::string refId;
    std::string localizedName;
    std::string localizedDescription;
    std::string itemDesc;
    std::string displayCategories;
    std::string rarity;
    std::string tags;
    std::string type;
    std::string asset;
    std::string tilePath;
    std::string splashPath;
    std::string shadowPath;
    std::string upgradeLootName;
    std::string upgradeEssenceName;
    std::string disenchantLootName;
    ItemOwnershipStatus itemStatus = ItemOwnershipStatus::NONE;
    ItemOwnershipStatus parentItemStatus = ItemOwnershipStatus::NONE;
    RedeemableStatus redeemableStatus = RedeemableStatus::UNKNOWN;
    int32_t count = 0;
    int32_t rentalGames = -1;
    int32_t storeItemId = -1;
    int32_t parentStoreItemId = -1;
    int32_t value = -1;
    int32_t upgradeEssenceValue = 0;
    int32_t disenchantValue = 0;
    int64_t expiryTime = -1;
    int64_t rentalSeconds = -1;
    bool isNew = false;
    bool isRental = false;

    // Over all 31 members: publication sends an Update for any difference, isNew included.
    bool operator==(const PlayerLoot& other) const = default;

    // The type ends with "_RENTAL".
    [[nodiscard]] bool IsRental() const;
    // lootId from the record's own lootName and refId.
    void UpdateLootId();
};

struct PlayerLootNotification {
    std::string id;
    int32_t count = 0;
    bool acknowledged = false;
};

struct PlayerLootMap {
    int64_t version = 0;
    std::unordered_map<std::string, PlayerLoot> playerLoot;
};

struct RecipeSlot {
    int32_t slotNumber = 0;
    std::vector<std::string> lootIds;
    std::string tags;
    int32_t quantity = 0;
};

// Registered as RecipeMenuConfig.
struct RecipeMenuConfiguration {
    bool enabled = false;
    std::vector<std::string> lootItemsUsingBreakoutRecipeMenu;
    std::vector<std::string> alwaysShowLootIds;
};

struct CurrencyConfiguration {
    std::vector<std::string> currenciesUsingCapWallets;
};

struct RecipeOutput {
    std::string lootName;
    int32_t quantity = 0;
};

struct LootDescription {
    std::string lootName;
    std::vector<std::string> childLootTableNames;
    std::unordered_map<std::string, std::string> localizationMap;
    std::unordered_map<std::string, std::string> localizationLongDescriptionMap;
};

struct RecipeMetadata {
    std::vector<LootDescription> guaranteedDescriptions;
    std::vector<LootDescription> bonusDescriptions;
    bool tooltipsDisabled = false;
};

struct Recipe {
    std::string recipeName;
    std::string type;
    std::string description;
    std::string contextMenuText;
    std::string requirementText;
    std::string imagePath;
    std::string displayCategories;
    std::string crafterName;
    std::vector<RecipeSlot> slots;
    std::vector<RecipeOutput> outputs;
    RecipeMetadata metadata;
};

struct PlayerLootDelta {
    int32_t deltaCount = 0;
    PlayerLoot playerLoot;
};

// What craft and redeem answer.
struct PlayerLootUpdate {
    std::vector<PlayerLootDelta> added;
    std::vector<PlayerLootDelta> removed;
    std::vector<PlayerLootDelta> redeemed;
};

struct ContextMenu {
    std::string name;
    std::string actionType;
    std::string recipeDescription;
    std::string recipeContextMenuAction;
    bool enabled = true;
    std::string essenceType;
    int32_t essenceQuantity = 0;
    std::string requiredTokens;
    std::string requiredOthers;
    std::string requiredOthersName;
    int32_t requiredOthersCount = 0;
};

struct LootGrantNotification {
    int64_t id = 0;
    uint64_t gameId = 0;
    uint64_t playerId = 0;
    int32_t championId = 0;
    std::string playerGrade;
    std::string lootName;
    std::string messageKey;
    std::string msgId;
    uint64_t accountId = 0;
};

// A loot item definition as GET /kiv-loot/v1/loot-items lists it.
struct LootItem {
    std::string lootName;
    std::string asset;
    std::string type;
    std::string rarity;
    int32_t value = -1;
    int32_t storeItemId = -1;
    std::string upgradeLootName;
    int64_t expiryTime = -1;
    std::string tags;
    std::string displayCategories;
    int64_t rentalSeconds = -1;
    int32_t rentalGames = -1;
};

struct CollectionsRental {
    bool rented = false;
};

struct CollectionsOwnership {
    bool freeToPlayReward = false;
    bool owned = false;
    CollectionsRental rental;
};

struct CollectionsChampionSkinMinimal {
    int32_t championId = 0;
    int32_t id = 0;
    std::string name;
    CollectionsOwnership ownership;
    std::string splashPath;
    std::string tilePath;
};

struct CollectionsChampionMinimal {
    int32_t id = 0;
    CollectionsOwnership ownership;
};

struct CollectionsWardSkin {
    int64_t id = -1;
    std::string name;
    CollectionsOwnership ownership;
    std::string wardImagePath;
    std::string wardShadowImagePath;
};

struct CollectionsSummonerIcons {
    std::vector<int32_t> icons;
};

struct GameDataSummonerIcon {
    int32_t id = 0;
    std::string iconPath;
};

struct GameDataSummonerEmote {
    int64_t id = 0;
    std::string name;
    std::string inventoryIcon;
    std::string description;
};

struct CollectionsEmote {
    int64_t itemId = -1;
    InventoryOwnership ownershipType = InventoryOwnership::OWNED;
};

// The current summoner.
struct Summoner {
    uint32_t summonerLevel = 0;
};

struct LoginSummonerLevelAndPoints {
    uint32_t summonerLevel = 0;
};

struct LoginAllSummonerData {
    LoginSummonerLevelAndPoints summonerLevelAndPoints;
};

struct LoginSimpleMessage {
    uint64_t accountId = 0;
    std::string msgId;
    std::string type;
    std::vector<std::string> params;
};

struct LoginDataPacket {
    LoginAllSummonerData allSummonerData;
    std::vector<LoginSimpleMessage> simpleMessages;
};

struct LoginSession {
    LoginSessionStates state = LoginSessionStates::IN_PROGRESS;
    uint64_t summonerId = 0;
    uint64_t accountId = 0;
};

struct GameflowSession {
    GameflowPhase phase = GameflowPhase::None;
};

// One item of the loot data file (game data "loot.json").
struct LootItemGdsResource {
    std::string id;
    std::string name;
    std::string description;
    std::string image;
    std::string startDate;
    std::string endDate;
    int32_t mappedStoreId = 0;
    int32_t lifetimeMax = 0;
    bool autoRedeem = false;
    LootRarity rarity = LootRarity::Default;
    LootType type = LootType::Chest;
};

struct LootRecipeGdsResource {
    std::string id;
    std::string description;
    std::string contextMenuText;
    std::string requirementText;
    std::string imagePath;
};

struct LootTableGdsResource {
    std::string id;
    std::string description;
    std::string descriptionLong;
    std::string image;
};

// The loot data file; its member names are the file's own capitalised keys.
struct LootDataGdsResource {
    std::vector<LootItemGdsResource> LootItems;
    std::vector<LootRecipeGdsResource> LootRecipes;
    std::vector<LootTableGdsResource> LootTables;
};

}  // namespace Ostrel::Client::Loot::Api
