#include "loot/loot_type_registration.h"

#include <cstddef>
#include <cstdint>

#include "binding/composite_converters.h"
#include "binding/type_builder.h"
#include "loot/loot_api_types.h"
#include "loot/loot_service_types.h"

namespace Ostrel::Client::Loot {
namespace {

using namespace Api;
using namespace VARN;

struct ApiNaming {
    BindingRegistry& registry;
    const std::string& prefix;
    const std::vector<std::string>& tags;

    template <typename T>
    TypeBuilder Type(const char* name) const {
        const std::string fullName = prefix + name;
        TypeBuilder builder = registry.RegisterType<T>(fullName.c_str());
        builder.AddTags(tags);
        return builder;
    }
};

void RegisterApiEnums(const ApiNaming& api) {
    api.Type<LootRarity>("LootRarity")
        .AddEnumValue("Default", 0)
        .AddEnumValue("Epic", 1)
        .AddEnumValue("Legendary", 2)
        .AddEnumValue("Mythic", 3)
        .AddEnumValue("Ultimate", 4);
    api.Type<LootType>("LootType")
        .AddEnumValue("Chest", 0)
        .AddEnumValue("Currency", 1)
        .AddEnumValue("Material", 2)
        .AddEnumValue("Skin", 3)
        .AddEnumValue("Skin_Rental", 4);
    api.Type<ItemOwnershipStatus>("ItemOwnershipStatus")
        .AddEnumValue("NONE", 0)
        .AddEnumValue("FREE", 1)
        .AddEnumValue("RENTAL", 2)
        .AddEnumValue("OWNED", 3);
    api.Type<InventoryOwnership>("InventoryOwnership")
        .AddEnumValue("OWNED", 0)
        .AddEnumValue("RENTED", 1)
        .AddEnumValue("F2P", 2);
    api.Type<RedeemableStatus>("RedeemableStatus")
        .AddEnumValue("UNKNOWN", 0)
        .AddEnumValue("REDEEMABLE", 1)
        .AddEnumValue("REDEEMABLE_RENTAL", 2)
        .AddEnumValue("NOT_REDEEMABLE", 3)
        .AddEnumValue("NOT_REDEEMABLE_RENTAL", 4)
        .AddEnumValue("ALREADY_OWNED", 5)
        .AddEnumValue("ALREADY_RENTED", 6)
        .AddEnumValue("CHAMPION_NOT_OWNED", 7)
        .AddEnumValue("SKIN_NOT_OWNED", 8);
}

void RegisterPlayerLootTypes(const ApiNaming& api) {
    api.Type<PlayerLoot>("PlayerLoot")
        .Field<std::string>("lootName", offsetof(PlayerLoot, lootName))
        .Field<std::string>("lootId", offsetof(PlayerLoot, lootId))
        .Field<std::string>("refId", offsetof(PlayerLoot, refId))
        .Field<std::string>("localizedName", offsetof(PlayerLoot, localizedName))
        .Field<std::string>("localizedDescription", offsetof(PlayerLoot, localizedDescription))
        .Field<std::string>("itemDesc", offsetof(PlayerLoot, itemDesc))
        .Field<std::string>("displayCategories", offsetof(PlayerLoot, displayCategories))
        .Field<std::string>("rarity", offsetof(PlayerLoot, rarity))
        .Field<std::string>("tags", offsetof(PlayerLoot, tags))
        .Field<std::string>("type", offsetof(PlayerLoot, type))
        .Field<std::string>("asset", offsetof(PlayerLoot, asset))
        .Field<std::string>("tilePath", offsetof(PlayerLoot, tilePath))
        .Field<std::string>("splashPath", offsetof(PlayerLoot, splashPath))
        .Field<std::string>("shadowPath", offsetof(PlayerLoot, shadowPath))
        .Field<std::string>("upgradeLootName", offsetof(PlayerLoot, upgradeLootName))
        .Field<std::string>("upgradeEssenceName", offsetof(PlayerLoot, upgradeEssenceName))
        .Field<std::string>("disenchantLootName", offsetof(PlayerLoot, disenchantLootName))
        .Field<ItemOwnershipStatus>("itemStatus", offsetof(PlayerLoot, itemStatus))
        .Field<ItemOwnershipStatus>("parentItemStatus", offsetof(PlayerLoot, parentItemStatus))
        .Field<RedeemableStatus>("redeemableStatus", offsetof(PlayerLoot, redeemableStatus))
        .Field<int32_t>("count", offsetof(PlayerLoot, count))
        .Field<int32_t>("rentalGames", offsetof(PlayerLoot, rentalGames))
        .Field<int32_t>("storeItemId", offsetof(PlayerLoot, storeItemId))
        .Field<int32_t>("parentStoreItemId", offsetof(PlayerLoot, parentStoreItemId))
        .Field<int32_t>("value", offsetof(PlayerLoot, value))
        .Field<int32_t>("upgradeEssenceValue", offsetof(PlayerLoot, upgradeEssenceValue))
        .Field<int32_t>("disenchantValue", offsetof(PlayerLoot, disenchantValue))
        .Field<int64_t>("expiryTime", offsetof(PlayerLoot, expiryTime))
        .Field<int64_t>("rentalSeconds", offsetof(PlayerLoot, rentalSeconds))
        .Field<bool>("isNew", offsetof(PlayerLoot, isNew))
        .Field<bool>("isRental", offsetof(PlayerLoot, isRental));
    api.Type<PlayerLootNotification>("PlayerLootNotification")
        .Field<std::string>("id", offsetof(PlayerLootNotification, id))
        .Field<int32_t>("count", offsetof(PlayerLootNotification, count))
        .Field<bool>("acknowledged", offsetof(PlayerLootNotification, acknowledged));
    api.Type<PlayerLootMap>("PlayerLootMap")
        .Field<int64_t>("version", offsetof(PlayerLootMap, version))
        .Field<std::unordered_map<std::string, PlayerLoot>>("playerLoot",
                                                            offsetof(PlayerLootMap, playerLoot));
}

void RegisterRecipeTypes(const ApiNaming& api) {
    using Texts = std::vector<std::string>;
    using TextMap = std::unordered_map<std::string, std::string>;
    api.Type<RecipeSlot>("RecipeSlot")
        .Field<int32_t>("slotNumber", offsetof(RecipeSlot, slotNumber))
        .Field<Texts>("lootIds", offsetof(RecipeSlot, lootIds))
        .Field<std::string>("tags", offsetof(RecipeSlot, tags))
        .Field<int32_t>("quantity", offsetof(RecipeSlot, quantity));
    api.Type<RecipeMenuConfiguration>("RecipeMenuConfig")
        .Field<bool>("enabled", offsetof(RecipeMenuConfiguration, enabled))
        .Field<Texts>("lootItemsUsingBreakoutRecipeMenu",
                      offsetof(RecipeMenuConfiguration, lootItemsUsingBreakoutRecipeMenu))
        .Field<Texts>("alwaysShowLootIds", offsetof(RecipeMenuConfiguration, alwaysShowLootIds));
    api.Type<CurrencyConfiguration>("CurrencyConfiguration")
        .Field<Texts>("currenciesUsingCapWallets",
                      offsetof(CurrencyConfiguration, currenciesUsingCapWallets));
    api.Type<RecipeOutput>("RecipeOutput")
        .Field<std::string>("lootName", offsetof(RecipeOutput, lootName))
        .Field<int32_t>("quantity", offsetof(RecipeOutput, quantity));
    api.Type<LootDescription>("LootDescription")
        .Field<std::string>("lootName", offsetof(LootDescription, lootName))
        .Field<Texts>("childLootTableNames", offsetof(LootDescription, childLootTableNames))
        .Field<TextMap>("localizationMap", offsetof(LootDescription, localizationMap))
        .Field<TextMap>("localizationLongDescriptionMap",
                        offsetof(LootDescription, localizationLongDescriptionMap));
    api.Type<RecipeMetadata>("RecipeMetadata")
        .Field<std::vector<LootDescription>>("guaranteedDescriptions",
                                             offsetof(RecipeMetadata, guaranteedDescriptions))
        .Field<std::vector<LootDescription>>("bonusDescriptions",
                                             offsetof(RecipeMetadata, bonusDescriptions))
        .Field<bool>("tooltipsDisabled", offsetof(RecipeMetadata, tooltipsDisabled));
    api.Type<Recipe>("Recipe")
        .Field<std::string>("recipeName", offsetof(Recipe, recipeName))
        .Field<std::string>("type", offsetof(Recipe, type))
        .Field<std::string>("description", offsetof(Recipe, description))
        .Field<std::string>("contextMenuText", offsetof(Recipe, contextMenuText))
        .Field<std::string>("requirementText", offsetof(Recipe, requirementText))
        .Field<std::string>("imagePath", offsetof(Recipe, imagePath))
        .Field<std::string>("displayCategories", offsetof(Recipe, displayCategories))
        .Field<std::string>("crafterName", offsetof(Recipe, crafterName))
        .Field<std::vector<RecipeSlot>>("slots", offsetof(Recipe, slots))
        .Field<std::vector<RecipeOutput>>("outputs", offsetof(Recipe, outputs))
        .Field<RecipeMetadata>("metadata", offsetof(Recipe, metadata));
    api.Type<PlayerLootDelta>("PlayerLootDelta")
        .Field<int32_t>("deltaCount", offsetof(PlayerLootDelta, deltaCount))
        .Field<PlayerLoot>("playerLoot", offsetof(PlayerLootDelta, playerLoot));
    api.Type<PlayerLootUpdate>("PlayerLootUpdate")
        .Field<std::vector<PlayerLootDelta>>("added", offsetof(PlayerLootUpdate, added))
        .Field<std::vector<PlayerLootDelta>>("removed", offsetof(PlayerLootUpdate, removed))
        .Field<std::vector<PlayerLootDelta>>("redeemed", offsetof(PlayerLootUpdate, redeemed));
    api.Type<ContextMenu>("ContextMenu")
        .Field<std::string>("name", offsetof(ContextMenu, name))
        .Field<std::string>("actionType", offsetof(ContextMenu, actionType))
        .Field<std::string>("recipeDescription", offsetof(ContextMenu, recipeDescription))
        .Field<std::string>("recipeContextMenuAction",
                            offsetof(ContextMenu, recipeContextMenuAction))
        .Field<bool>("enabled", offsetof(ContextMenu, enabled))
        .Field<std::string>("essenceType", offsetof(ContextMenu, essenceType))
        .Field<int32_t>("essenceQuantity", offsetof(ContextMenu, essenceQuantity))
        .Field<std::string>("requiredTokens", offsetof(ContextMenu, requiredTokens))
        .Field<std::string>("requiredOthers", offsetof(ContextMenu, requiredOthers))
        .Field<std::string>("requiredOthersName", offsetof(ContextMenu, requiredOthersName))
        .Field<int32_t>("requiredOthersCount", offsetof(ContextMenu, requiredOthersCount));
    api.Type<LootGrantNotification>("LootGrantNotification")
        .Field<int64_t>("id", offsetof(LootGrantNotification, id))
        .Field<uint64_t>("gameId", offsetof(LootGrantNotification, gameId))
        .Field<uint64_t>("playerId", offsetof(LootGrantNotification, playerId))
        .Field<int32_t>("championId", offsetof(LootGrantNotification, championId))
        .Field<std::string>("playerGrade", offsetof(LootGrantNotification, playerGrade))
        .Field<std::string>("lootName", offsetof(LootGrantNotification, lootName))
        .Field<std::string>("messageKey", offsetof(LootGrantNotification, messageKey))
        .Field<std::string>("msgId", offsetof(LootGrantNotification, msgId))
        .Field<uint64_t>("accountId", offsetof(LootGrantNotification, accountId));
    api.Type<LootItem>("LootItem")
        .Field<std::string>("lootName", offsetof(LootItem, lootName))
        .Field<std::string>("asset", offsetof(LootItem, asset))
        .Field<std::string>("type", offsetof(LootItem, type))
        .Field<std::string>("rarity", offsetof(LootItem, rarity))
        .Field<int32_t>("value", offsetof(LootItem, value))
        .Field<int32_t>("storeItemId", offsetof(LootItem, storeItemId))
        .Field<std::string>("upgradeLootName", offsetof(LootItem, upgradeLootName))
        .Field<int64_t>("expiryTime", offsetof(LootItem, expiryTime))
        .Field<std::string>("tags", offsetof(LootItem, tags))
        .Field<std::string>("displayCategories", offsetof(LootItem, displayCategories))
        .Field<int64_t>("rentalSeconds", offsetof(LootItem, rentalSeconds))
        .Field<int32_t>("rentalGames", offsetof(LootItem, rentalGames));
}

void RegisterCollectionTypes(const ApiNaming& api) {
    api.Type<CollectionsRental>("CollectionsRental")
        .Field<bool>("rented", offsetof(CollectionsRental, rented));
    api.Type<CollectionsOwnership>("CollectionsOwnership")
        .Field<bool>("freeToPlayReward", offsetof(CollectionsOwnership, freeToPlayReward))
        .Field<bool>("owned", offsetof(CollectionsOwnership, owned))
        .Field<CollectionsRental>("rental", offsetof(CollectionsOwnership, rental));
    api.Type<CollectionsChampionSkinMinimal>("CollectionsChampionSkinMinimal")
        .Field<int32_t>("championId", offsetof(CollectionsChampionSkinMinimal, championId))
        .Field<int32_t>("id", offsetof(CollectionsChampionSkinMinimal, id))
        .Field<std::string>("name", offsetof(CollectionsChampionSkinMinimal, name))
        .Field<CollectionsOwnership>("ownership",
                                     offsetof(CollectionsChampionSkinMinimal, ownership))
        .Field<std::string>("splashPath", offsetof(CollectionsChampionSkinMinimal, splashPath))
        .Field<std::string>("tilePath", offsetof(CollectionsChampionSkinMinimal, tilePath));
    api.Type<CollectionsChampionMinimal>("CollectionsChampionMinimal")
        .Field<int32_t>("id", offsetof(CollectionsChampionMinimal, id))
        .Field<CollectionsOwnership>("ownership", offsetof(CollectionsChampionMinimal, ownership));
    api.Type<CollectionsWardSkin>("CollectionsWardSkin")
        .Field<int64_t>("id", offsetof(CollectionsWardSkin, id))
        .Field<std::string>("name", offsetof(CollectionsWardSkin, name))
        .Field<CollectionsOwnership>("ownership", offsetof(CollectionsWardSkin, ownership))
        .Field<std::string>("wardImagePath", offsetof(CollectionsWardSkin, wardImagePath))
        .Field<std::string>("wardShadowImagePath",
                            offsetof(CollectionsWardSkin, wardShadowImagePath));
    api.Type<CollectionsSummonerIcons>("CollectionsSummonerIcons")
        .Field<std::vector<int32_t>>("icons", offsetof(CollectionsSummonerIcons, icons));
    api.Type<GameDataSummonerIcon>("GameDataSummonerIcon")
        .Field<int32_t>("id", offsetof(GameDataSummonerIcon, id))
        .Field<std::string>("iconPath", offsetof(GameDataSummonerIcon, iconPath));
    api.Type<GameDataSummonerEmote>("GameDataSummonerEmote")
        .Field<int64_t>("id", offsetof(GameDataSummonerEmote, id))
        .Field<std::string>("name", offsetof(GameDataSummonerEmote, name))
        .Field<std::string>("inventoryIcon", offsetof(GameDataSummonerEmote, inventoryIcon))
        .Field<std::string>("description", offsetof(GameDataSummonerEmote, description));
    api.Type<CollectionsEmote>("CollectionsEmote")
        .Field<int64_t>("itemId", offsetof(CollectionsEmote, itemId))
        .Field<InventoryOwnership>("ownershipType", offsetof(CollectionsEmote, ownershipType));
}

void RegisterSessionTypes(const ApiNaming& api) {
    api.Type<Summoner>("Summoner")
        .Field<uint32_t>("summonerLevel", offsetof(Summoner, summonerLevel));
    api.Type<LoginSummonerLevelAndPoints>("LoginSummonerLevelAndPoints")
        .Field<uint32_t>("summonerLevel", offsetof(LoginSummonerLevelAndPoints, summonerLevel));
    api.Type<LoginAllSummonerData>("LoginAllSummonerData")
        .Field<LoginSummonerLevelAndPoints>("summonerLevelAndPoints",
                                            offsetof(LoginAllSummonerData, summonerLevelAndPoints));
    api.Type<LoginSimpleMessage>("LoginSimpleMessage")
        .Field<uint64_t>("accountId", offsetof(LoginSimpleMessage, accountId))
        .Field<std::string>("msgId", offsetof(LoginSimpleMessage, msgId))
        .Field<std::string>("type", offsetof(LoginSimpleMessage, type))
        .Field<std::vector<std::string>>("params", offsetof(LoginSimpleMessage, params));
    api.Type<LoginDataPacket>("LoginDataPacket")
        .Field<LoginAllSummonerData>("allSummonerData", offsetof(LoginDataPacket, allSummonerData))
        .Field<std::vector<LoginSimpleMessage>>("simpleMessages",
                                                offsetof(LoginDataPacket, simpleMessages));
    // Registered out of numeric order; the numbers are what the wire carries.
    api.Type<LoginSessionStates>("LoginSessionStates")
        .AddEnumValue("IN_PROGRESS", 0)
        .AddEnumValue("ERROR", 3)
        .AddEnumValue("SUCCEEDED", 1)
        .AddEnumValue("LOGGING_OUT", 2);
    api.Type<LoginSession>("LoginSession")
        .Field<LoginSessionStates>("state", offsetof(LoginSession, state))
        .Field<uint64_t>("summonerId", offsetof(LoginSession, summonerId))
        .Field<uint64_t>("accountId", offsetof(LoginSession, accountId));
    api.Type<GameflowPhase>("GameflowPhase")
        .AddEnumValue("None", 0)
        .AddEnumValue("Lobby", 1)
        .AddEnumValue("Matchmaking", 2)
        .AddEnumValue("CheckedIntoTournament", 3)
        .AddEnumValue("ReadyCheck", 4)
        .AddEnumValue("ChampSelect", 5)
        .AddEnumValue("GameStart", 6)
        .AddEnumValue("FailedToLaunch", 7)
        .AddEnumValue("InProgress", 8)
        .AddEnumValue("Reconnect", 9)
        .AddEnumValue("WaitingForStats", 10)
        .AddEnumValue("PreEndOfGame", 11)
        .AddEnumValue("EndOfGame", 12)
        .AddEnumValue("TerminatedInError", 13);
    api.Type<GameflowSession>("GameflowSession")
        .Field<GameflowPhase>("phase", offsetof(GameflowSession, phase));
}

void RegisterGameDataTypes(const ApiNaming& api) {
    api.Type<LootItemGdsResource>("LootItemGdsResource")
        .Field<std::string>("id", offsetof(LootItemGdsResource, id))
        .Field<std::string>("name", offsetof(LootItemGdsResource, name))
        .Field<std::string>("description", offsetof(LootItemGdsResource, description))
        .Field<std::string>("image", offsetof(LootItemGdsResource, image))
        .Field<std::string>("startDate", offsetof(LootItemGdsResource, startDate))
        .Field<std::string>("endDate", offsetof(LootItemGdsResource, endDate))
        .Field<int32_t>("mappedStoreId", offsetof(LootItemGdsResource, mappedStoreId))
        .Field<int32_t>("lifetimeMax", offsetof(LootItemGdsResource, lifetimeMax))
        .Field<bool>("autoRedeem", offsetof(LootItemGdsResource, autoRedeem))
        .Field<LootRarity>("rarity", offsetof(LootItemGdsResource, rarity))
        .Field<LootType>("type", offsetof(LootItemGdsResource, type));
    api.Type<LootRecipeGdsResource>("LootRecipeGdsResource")
        .Field<std::string>("id", offsetof(LootRecipeGdsResource, id))
        .Field<std::string>("description", offsetof(LootRecipeGdsResource, description))
        .Field<std::string>("contextMenuText", offsetof(LootRecipeGdsResource, contextMenuText))
        .Field<std::string>("requirementText", offsetof(LootRecipeGdsResource, requirementText))
        .Field<std::string>("imagePath", offsetof(LootRecipeGdsResource, imagePath));
    api.Type<LootTableGdsResource>("LootTableGdsResource")
        .Field<std::string>("id", offsetof(LootTableGdsResource, id))
        .Field<std::string>("description", offsetof(LootTableGdsResource, description))
        .Field<std::string>("descriptionLong", offsetof(LootTableGdsResource, descriptionLong))
        .Field<std::string>("image", offsetof(LootTableGdsResource, image));
    api.Type<LootDataGdsResource>("LootDataGdsResource")
        .Field<std::vector<LootItemGdsResource>>("LootItems",
                                                 offsetof(LootDataGdsResource, LootItems))
        .Field<std::vector<LootRecipeGdsResource>>("LootRecipes",
                                                   offsetof(LootDataGdsResource, LootRecipes))
        .Field<std::vector<LootTableGdsResource>>("LootTables",
                                                  offsetof(LootDataGdsResource, LootTables));
}

struct ServiceNaming {
    BindingRegistry& registry;
    ServerClassNameMap& serverClassNames;

    // The server class name goes in before the type, keyed by the registered name that the
    // "__class" tagging looks up.
    template <typename T>
    TypeBuilder Type(const char* name, const char* serverClassName) const {
        serverClassNames[name] = serverClassName;
        return registry.RegisterType<T>(name);
    }
};

}  // namespace

void RegisterLootApiTypes(BindingRegistry& registry, const std::string& typeNamePrefix,
                          const std::vector<std::string>& typeTags) {
    const ApiNaming api{registry, typeNamePrefix, typeTags};
    RegisterApiEnums(api);
    RegisterPlayerLootTypes(api);
    RegisterRecipeTypes(api);
    RegisterCollectionTypes(api);
    RegisterSessionTypes(api);
    RegisterGameDataTypes(api);
}

void RegisterLootServiceTypes(BindingRegistry& registry, ServerClassNameMap& serverClassNames) {
    using Texts = std::vector<std::string>;
    using TextMap = std::unordered_map<std::string, std::string>;
    const ServiceNaming service{registry, serverClassNames};
    service
        .Type<ClientConfigurationDTO>("LootVarnClientConfigurationDTO",
                                      "com.ostrelworks.loot.dto.ClientConfigurationDTO")
        .Field<Texts>("lootItemsUsingBreakoutRecipeMenu",
                      offsetof(ClientConfigurationDTO, lootItemsUsingBreakoutRecipeMenu))
        .Field<Texts>("lootMaterialsToAlwaysRender",
                      offsetof(ClientConfigurationDTO, lootMaterialsToAlwaysRender))
        .Field<Texts>("currenciesUsingCapWallets",
                      offsetof(ClientConfigurationDTO, currenciesUsingCapWallets));
    service
        .Type<LootVarnRecipeOutputDTO>("LootVarnRecipeOutputDTO",
                                       "com.ostrelworks.loot.dto.RecipeOutputDTO")
        .Field<std::string>("lootName", offsetof(LootVarnRecipeOutputDTO, lootName))
        .Field<std::string>("quantityExpression",
                            offsetof(LootVarnRecipeOutputDTO, quantityExpression))
        .Field<double>("probability", offsetof(LootVarnRecipeOutputDTO, probability))
        .Field<bool>("allowDuplicates", offsetof(LootVarnRecipeOutputDTO, allowDuplicates));
    service
        .Type<LootVarnRecipeSlotClientDTO>("LootVarnRecipeSlotClientDTO",
                                           "com.ostrelworks.loot.dto.RecipeSlotClientDTO")
        .Field<int32_t>("slotNumber", offsetof(LootVarnRecipeSlotClientDTO, slotNumber))
        .Field<std::string>("query", offsetof(LootVarnRecipeSlotClientDTO, query))
        .Field<std::string>("quantityExpression",
                            offsetof(LootVarnRecipeSlotClientDTO, quantityExpression));
    service
        .Type<LootVarnLootDescriptionDTO>("LootVarnLootDescriptionDTO",
                                          "com.ostrelworks.loot.dto.LootDescriptionDTO")
        .Field<std::string>("lootName", offsetof(LootVarnLootDescriptionDTO, lootName))
        .Field<Texts>("childLootTableNames",
                      offsetof(LootVarnLootDescriptionDTO, childLootTableNames))
        .Field<TextMap>("localizationMap", offsetof(LootVarnLootDescriptionDTO, localizationMap))
        .Field<TextMap>("localizationLongDescriptionMap",
                        offsetof(LootVarnLootDescriptionDTO, localizationLongDescriptionMap));
    service
        .Type<LootVarnRecipeMetadata>("LootVarnRecipeMetadata",
                                      "com.ostrelworks.loot.dto.RecipeMetadata")
        .Field<std::vector<LootVarnLootDescriptionDTO>>(
            "guaranteedDescriptions", offsetof(LootVarnRecipeMetadata, guaranteedDescriptions))
        .Field<std::vector<LootVarnLootDescriptionDTO>>(
            "bonusDescriptions", offsetof(LootVarnRecipeMetadata, bonusDescriptions))
        .Field<bool>("tooltipsDisabled", offsetof(LootVarnRecipeMetadata, tooltipsDisabled));
    service
        .Type<LootVarnRecipeClientDTO>("LootVarnRecipeClientDTO",
                                       "com.ostrelworks.loot.dto.RecipeClientDTO")
        .Field<std::string>("recipeName", offsetof(LootVarnRecipeClientDTO, recipeName))
        .Field<std::string>("type", offsetof(LootVarnRecipeClientDTO, type))
        .Field<std::string>("displayCategories",
                            offsetof(LootVarnRecipeClientDTO, displayCategories))
        .Field<std::string>("crafterName", offsetof(LootVarnRecipeClientDTO, crafterName))
        .Field<std::vector<LootVarnRecipeSlotClientDTO>>("slots",
                                                         offsetof(LootVarnRecipeClientDTO, slots))
        .Field<std::vector<LootVarnRecipeOutputDTO>>("outputs",
                                                     offsetof(LootVarnRecipeClientDTO, outputs))
        .Field<LootVarnRecipeMetadata>("metadata", offsetof(LootVarnRecipeClientDTO, metadata));
    service
        .Type<LootVarnRecipeListClientDTO>("LootVarnRecipeListClientDTO",
                                           "com.ostrelworks.loot.dto.RecipeListClientDTO")
        .Field<std::vector<LootVarnRecipeClientDTO>>("recipes",
                                                     offsetof(LootVarnRecipeListClientDTO, recipes))
        .Field<int64_t>("lastUpdate", offsetof(LootVarnRecipeListClientDTO, lastUpdate));
    service
        .Type<LootItemClientDTO>("LootItemClientDTO", "com.ostrelworks.loot.dto.LootItemClientDTO")
        .Field<std::string>("lootName", offsetof(LootItemClientDTO, lootName))
        .Field<std::string>("asset", offsetof(LootItemClientDTO, asset))
        .Field<std::string>("type", offsetof(LootItemClientDTO, type))
        .Field<std::string>("rarity", offsetof(LootItemClientDTO, rarity))
        .Field<int32_t>("value", offsetof(LootItemClientDTO, value))
        .Field<int32_t>("storeItemId", offsetof(LootItemClientDTO, storeItemId))
        .Field<std::string>("upgradeLootName", offsetof(LootItemClientDTO, upgradeLootName))
        .Field<int64_t>("expiryTime", offsetof(LootItemClientDTO, expiryTime))
        .Field<std::string>("tags", offsetof(LootItemClientDTO, tags))
        .Field<std::string>("displayCategories", offsetof(LootItemClientDTO, displayCategories))
        .Field<int64_t>("rentalSeconds", offsetof(LootItemClientDTO, rentalSeconds))
        .Field<int32_t>("rentalGames", offsetof(LootItemClientDTO, rentalGames));
    service.Type<PlayerLootDTO>("PlayerLootDTO", "com.ostrelworks.loot.dto.PlayerLootDTO")
        .Field<std::string>("lootName", offsetof(PlayerLootDTO, lootName))
        .Field<std::string>("refId", offsetof(PlayerLootDTO, refId))
        .Field<int32_t>("count", offsetof(PlayerLootDTO, count))
        .Field<int64_t>("expiryTime", offsetof(PlayerLootDTO, expiryTime));
    service
        .Type<LootItemListClientDTO>("LootItemListClientDTO",
                                     "com.ostrelworks.loot.dto.LootItemListClientDTO")
        .Field<std::vector<LootItemClientDTO>>("lootItems",
                                               offsetof(LootItemListClientDTO, lootItems))
        .Field<int64_t>("lastUpdate", offsetof(LootItemListClientDTO, lastUpdate));
    service.Type<QueryResultDTO>("QueryResultDTO", "com.ostrelworks.loot.dto.QueryResultDTO")
        .Field<BindingProperty>("queryToLootNames", offsetof(QueryResultDTO, queryToLootNames))
        .Field<int64_t>("lastUpdate", offsetof(QueryResultDTO, lastUpdate));
    service
        .Type<PlayerLootDefinitionsDTO>("PlayerLootDefinitionsDTO",
                                        "com.ostrelworks.loot.dto.PlayerLootDefinitionsDTO")
        .Field<LootItemListClientDTO>("lootItemList",
                                      offsetof(PlayerLootDefinitionsDTO, lootItemList))
        .Field<LootVarnRecipeListClientDTO>("recipeList",
                                            offsetof(PlayerLootDefinitionsDTO, recipeList))
        .Field<QueryResultDTO>("queryResult", offsetof(PlayerLootDefinitionsDTO, queryResult))
        .Field<std::vector<PlayerLootDTO>>("playerLoot",
                                           offsetof(PlayerLootDefinitionsDTO, playerLoot));
    service
        .Type<PlayerLootResultDTO>("PlayerLootResultDTO",
                                   "com.ostrelworks.loot.dto.PlayerLootResultDTO")
        .Field<std::string>("status", offsetof(PlayerLootResultDTO, status))
        .Field<std::string>("details", offsetof(PlayerLootResultDTO, details))
        .Field<std::vector<PlayerLootDTO>>("added", offsetof(PlayerLootResultDTO, added))
        .Field<std::vector<PlayerLootDTO>>("removed", offsetof(PlayerLootResultDTO, removed))
        .Field<Texts>("redeemed", offsetof(PlayerLootResultDTO, redeemed));
    service
        .Type<RedeemLootTransactionDTO>("RedeemLootTransactionDTO",
                                        "com.ostrelworks.loot.dto.RedeemLootTransactionDTO")
        .Field<std::string>("lootName", offsetof(RedeemLootTransactionDTO, lootName));
    service.Type<LootNameRefId>("LootNameRefId", "com.ostrelworks.loot.dto.LootNameRefId")
        .Field<std::string>("lootName", offsetof(LootNameRefId, lootName))
        .Field<std::string>("refId", offsetof(LootNameRefId, refId));
    service
        .Type<CraftLootRefTransactionDTO>("CraftLootRefTransactionDTO",
                                          "com.ostrelworks.loot.dto.CraftLootRefTransactionDTO")
        .Field<std::string>("recipeName", offsetof(CraftLootRefTransactionDTO, recipeName))
        .Field<std::vector<LootNameRefId>>("lootNameRefIds",
                                           offsetof(CraftLootRefTransactionDTO, lootNameRefIds))
        .Field<int32_t>("repeat", offsetof(CraftLootRefTransactionDTO, repeat));
    service
        .Type<SimpleDialogMessage>(
            "SimpleDialogMessage",
            "com.ostrelworks.platform.messaging.persistence.SimpleDialogMessage")
        .Field<uint64_t>("accountId", offsetof(SimpleDialogMessage, accountId))
        .Field<std::string>("msgId", offsetof(SimpleDialogMessage, msgId))
        .Field<std::string>("type", offsetof(SimpleDialogMessage, type))
        .Field<BindingProperty>("params", offsetof(SimpleDialogMessage, params));
    service
        .Type<LootSimpleDialogMessageResponse>(
            "LootSimpleDialogMessageResponse",
            "com.ostrelworks.platform.messaging.persistence.SimpleDialogMessageResponse")
        .Field<uint64_t>("accountId", offsetof(LootSimpleDialogMessageResponse, accountId))
        .Field<std::string>("msgId", offsetof(LootSimpleDialogMessageResponse, msgId))
        .Field<std::string>("command", offsetof(LootSimpleDialogMessageResponse, command));
}

}  // namespace Ostrel::Client::Loot
