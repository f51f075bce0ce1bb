#pragma once

// The records the loot service and the persistence messaging service exchange with the plugin
// through the login plugin's service proxy and session invoke. They are registered under their
// plain names, each paired with the server's class name (see RegisterLootServiceTypes).

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "binding/value/binding_property.h"

namespace Ostrel::Client::Loot::VARN {

// Registered as LootVarnClientConfigurationDTO.
struct ClientConfigurationDTO {
    std::vector<std::string> lootItemsUsingBreakoutRecipeMenu;
    std::vector<std::string> lootMaterialsToAlwaysRender;
    std::vector<std::string> currenciesUsingCapWallets;
};

struct LootVarnRecipeOutputDTO {
    std::string lootName;
    std::string quantityExpression;
    double probability = 1.0;
    bool allowDuplicates = true;
};

struct LootVarnRecipeSlotClientDTO {
    int32_t slotNumber = 0;
    std::string query;
    std::string quantityExpression;
};

struct LootVarnLootDescriptionDTO {
    std::string lootName;
    std::vector<std::string> childLootTableNames;
    std::unordered_map<std::string, std::string> localizationMap;
    std::unordered_map<std::string, std::string> localizationLongDescriptionMap;
};

struct LootVarnRecipeMetadata {
    std::vector<LootVarnLootDescriptionDTO> guaranteedDescriptions;
    std::vector<LootVarnLootDescriptionDTO> bonusDescriptions;
    bool tooltipsDisabled = false;
};

struct LootVarnRecipeClientDTO {
    std::string recipeName;
    std::string type;
    std::string displayCategories;
    std::string crafterName;
    std::vector<LootVarnRecipeSlotClientDTO> slots;
    std::vector<LootVarnRecipeOutputDTO> outputs;
    LootVarnRecipeMetadata metadata;
    // Not registered, so never on the wire: set when the recipe list is applied, when some
    // slot's or output's expression holds more than digits.
    bool hasQuantityExpression = false;
};

struct LootVarnRecipeListClientDTO {
    std::vector<LootVarnRecipeClientDTO> recipes;
    int64_t lastUpdate = 0;
};

struct LootItemClientDTO {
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

struct PlayerLootDTO {
    std::string lootName;
    std::string refId;
    int32_t count = 0;
    int64_t expiryTime = -1;
};

struct LootItemListClientDTO {
    std::vector<LootItemClientDTO> lootItems;
    int64_t lastUpdate = 0;
};

struct QueryResultDTO {
    // Kept as it came: an object of query names, each a list of loot names. Its shape is only
    // read when the result is applied.
    BindingProperty queryToLootNames;
    int64_t lastUpdate = 0;
};

// The reply of getAllPlayerLootAndAllDefinitions.
struct PlayerLootDefinitionsDTO {
    LootItemListClientDTO lootItemList;
    LootVarnRecipeListClientDTO recipeList;
    QueryResultDTO queryResult;
    std::vector<PlayerLootDTO> playerLoot;
};

// The reply of craft, redeem and the new-player chest.
struct PlayerLootResultDTO {
    std::string status;
    std::string details;
    std::vector<PlayerLootDTO> added;
    std::vector<PlayerLootDTO> removed;
    std::vector<std::string> redeemed;
};

struct RedeemLootTransactionDTO {
    std::string lootName;
};

struct LootNameRefId {
    std::string lootName;
    std::string refId;
};

struct CraftLootRefTransactionDTO {
    std::string recipeName;
    std::vector<LootNameRefId> lootNameRefIds;
    int32_t repeat = 0;
};

// The backend dialog message the plugin follows; params is whatever the sender put there.
struct SimpleDialogMessage {
    uint64_t accountId = 0;
    std::string msgId;
    std::string type;
    BindingProperty params;
};

struct LootSimpleDialogMessageResponse {
    uint64_t accountId = 0;
    std::string msgId;
    std::string command;
};

}  // namespace Ostrel::Client::Loot::VARN
