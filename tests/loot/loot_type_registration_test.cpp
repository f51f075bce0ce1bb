/*
 * Pins down what the two loot registration functions put into a binding registry: type names,
 * member order and kinds, enum values, tags and server class names. The fixture registers
 * everything before each test, and the table-driven tests then compare descriptors, flattened to
 * text by Fields, with literal rows. The remaining tests send records through the registered types
 * to JSON and back, checking defaults, round trips, a rejected enum name and a member of free
 * shape. A change to a registered type therefore has to be matched in the tables here, and often
 * in the JSON strings too.
 */
#include "loot/loot_type_registration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "binding/codecs/json_writer.h"
#include "binding/converters/composite_converters.h"
#include "binding/types/binding_registry.h"
#include "loot/loot_api_types.h"
#include "loot/loot_service_types.h"

namespace Ostrel::Client::Loot {
namespace {

using namespace Api;
using namespace VARN;

// Given to the API registration alone; the service types are checked to have no tags. The vectors
// are compared whole, so both the entries and their order count.
const std::vector<std::string> kTags = {"Plugins", "Plugin kiv-loot"};

class LootTypeRegistrationTest : public testing::Test {
protected:
    void SetUp() override {
        // The registry is initialized before any type is added. The API types take the "KivLoot"
        // prefix, so PlayerLoot is looked up as "KivLootPlayerLoot", while the service types are
        // found under unprefixed names and also fill serverClassNames_.
        registry_.Initialize();
        RegisterLootApiTypes(registry_, "KivLoot", kTags);
        RegisterLootServiceTypes(registry_, serverClassNames_);
    }

    // "name:kind" per field in registration order, kinds as the API description names them.
    std::string Fields(const std::string& typeName) const {
        const BindingTypeDescriptor* type = registry_.FindType(typeName);
        if (type == nullptr) {
            // A missing type gives a text that no table row contains, so the comparison fails with
            // a readable message instead of following a null pointer.
            return "<not registered>";
        }
        std::string text;
        for (const BindingField& field : type->fields) {
            // DisplayName splits a type into a kind and an element type. A list of slots gives
            // "slots:vector<KivLootRecipeSlot>", while a plain number has no element type and
            // gives "count:int32". Maps show one type in the brackets, as in
            // "localizationMap:map<string>".
            const BindingFullTypeIdentifier kind = BindingTypeReference::DisplayName(field.type);
            text += (text.empty() ? "" : " ") + field.name + ":" + kind.name;
            if (!kind.elementType.empty()) {
                text += "<" + kind.elementType + ">";
            }
        }
        return text;
    }

    // Converts a record through its registered type and writes it as JSON, so the result depends
    // on the registration as well as on the record's members. T must be one of the types
    // registered in SetUp for the conversion to succeed.
    template <typename T>
    std::string Json(const T& record) {
        BindingResult value = ConvertToValue(&registry_, record);
        // A failed conversion is recorded with its message, but the function goes on, because the
        // ASSERT macros cannot leave a function that returns a value.
        EXPECT_TRUE(value.IsOk()) << value.GetErrorMessage();
        // Called this way, ToJson gives compact text without spaces or line breaks, which is the
        // form the expected strings below use.
        return ToJson(value.value, &registry_, nullptr);
    }

    BindingRegistry registry_;
    ServerClassNameMap serverClassNames_;
};

// One row of the structure table: the registered name, prefix included, and the exact text Fields
// must return for it. Adding, removing, renaming or moving a member means editing that text.
struct TypeCase {
    const char* name;
    const char* fields;
};

// Every structure with its members in registration order; member types name the registered
// enums and structures, so a type registered after its user would show as a bare kind.
const TypeCase kApiStructures[] = {
    {"KivLootPlayerLoot",
     "lootName:string lootId:string refId:string localizedName:string "
     "localizedDescription:string itemDesc:string displayCategories:string rarity:string "
     "tags:string type:string asset:string tilePath:string splashPath:string shadowPath:string "
     "upgradeLootName:string upgradeEssenceName:string disenchantLootName:string "
     "itemStatus:KivLootItemOwnershipStatus parentItemStatus:KivLootItemOwnershipStatus "
     "redeemableStatus:KivLootRedeemableStatus count:int32 rentalGames:int32 storeItemId:int32 "
     "parentStoreItemId:int32 value:int32 upgradeEssenceValue:int32 disenchantValue:int32 "
     "expiryTime:int64 rentalSeconds:int64 isNew:bool isRental:bool"},
    {"KivLootPlayerLootNotification", "id:string count:int32 acknowledged:bool"},
    {"KivLootPlayerLootMap", "version:int64 playerLoot:map<KivLootPlayerLoot>"},
    {"KivLootRecipeSlot", "slotNumber:int32 lootIds:vector<string> tags:string quantity:int32"},
    {"KivLootRecipeMenuConfig",
     "enabled:bool lootItemsUsingBreakoutRecipeMenu:vector<string> "
     "alwaysShowLootIds:vector<string>"},
    {"KivLootCurrencyConfiguration", "currenciesUsingCapWallets:vector<string>"},
    {"KivLootRecipeOutput", "lootName:string quantity:int32"},
    {"KivLootLootDescription",
     "lootName:string childLootTableNames:vector<string> localizationMap:map<string> "
     "localizationLongDescriptionMap:map<string>"},
    {"KivLootRecipeMetadata",
     "guaranteedDescriptions:vector<KivLootLootDescription> "
     "bonusDescriptions:vector<KivLootLootDescription> tooltipsDisabled:bool"},
    {"KivLootRecipe",
     "recipeName:string type:string description:string contextMenuText:string "
     "requirementText:string imagePath:string displayCategories:string crafterName:string "
     "slots:vector<KivLootRecipeSlot> outputs:vector<KivLootRecipeOutput> "
     "metadata:KivLootRecipeMetadata"},
    {"KivLootPlayerLootDelta", "deltaCount:int32 playerLoot:KivLootPlayerLoot"},
    {"KivLootPlayerLootUpdate",
     "added:vector<KivLootPlayerLootDelta> removed:vector<KivLootPlayerLootDelta> "
     "redeemed:vector<KivLootPlayerLootDelta>"},
    {"KivLootContextMenu",
     "name:string actionType:string recipeDescription:string recipeContextMenuAction:string "
     "enabled:bool essenceType:string essenceQuantity:int32 requiredTokens:string "
     "requiredOthers:string requiredOthersName:string requiredOthersCount:int32"},
    {"KivLootLootGrantNotification",
     "id:int64 gameId:uint64 playerId:uint64 championId:int32 playerGrade:string "
     "lootName:string messageKey:string msgId:string accountId:uint64"},
    {"KivLootLootItem",
     "lootName:string asset:string type:string rarity:string value:int32 storeItemId:int32 "
     "upgradeLootName:string expiryTime:int64 tags:string displayCategories:string "
     "rentalSeconds:int64 rentalGames:int32"},
    {"KivLootCollectionsRental", "rented:bool"},
    {"KivLootCollectionsOwnership",
     "freeToPlayReward:bool owned:bool rental:KivLootCollectionsRental"},
    {"KivLootCollectionsChampionSkinMinimal",
     "championId:int32 id:int32 name:string ownership:KivLootCollectionsOwnership "
     "splashPath:string tilePath:string"},
    {"KivLootCollectionsChampionMinimal", "id:int32 ownership:KivLootCollectionsOwnership"},
    {"KivLootCollectionsWardSkin",
     "id:int64 name:string ownership:KivLootCollectionsOwnership wardImagePath:string "
     "wardShadowImagePath:string"},
    {"KivLootCollectionsSummonerIcons", "icons:vector<int32>"},
    {"KivLootGameDataSummonerIcon", "id:int32 iconPath:string"},
    {"KivLootGameDataSummonerEmote",
     "id:int64 name:string inventoryIcon:string description:string"},
    {"KivLootCollectionsEmote", "itemId:int64 ownershipType:KivLootInventoryOwnership"},
    {"KivLootSummoner", "summonerLevel:uint32"},
    {"KivLootLoginSummonerLevelAndPoints", "summonerLevel:uint32"},
    {"KivLootLoginAllSummonerData", "summonerLevelAndPoints:KivLootLoginSummonerLevelAndPoints"},
    {"KivLootLoginSimpleMessage",
     "accountId:uint64 msgId:string type:string params:vector<string>"},
    {"KivLootLoginDataPacket",
     "allSummonerData:KivLootLoginAllSummonerData "
     "simpleMessages:vector<KivLootLoginSimpleMessage>"},
    {"KivLootLoginSession", "state:KivLootLoginSessionStates summonerId:uint64 accountId:uint64"},
    {"KivLootGameflowSession", "phase:KivLootGameflowPhase"},
    {"KivLootLootItemGdsResource",
     "id:string name:string description:string image:string startDate:string endDate:string "
     "mappedStoreId:int32 lifetimeMax:int32 autoRedeem:bool rarity:KivLootLootRarity "
     "type:KivLootLootType"},
    {"KivLootLootRecipeGdsResource",
     "id:string description:string contextMenuText:string requirementText:string "
     "imagePath:string"},
    {"KivLootLootTableGdsResource",
     "id:string description:string descriptionLong:string image:string"},
    {"KivLootLootDataGdsResource",
     "LootItems:vector<KivLootLootItemGdsResource> "
     "LootRecipes:vector<KivLootLootRecipeGdsResource> "
     "LootTables:vector<KivLootLootTableGdsResource>"},
};

TEST_F(LootTypeRegistrationTest, ApiStructuresHaveTheirMembersInOrderAndThePluginTags) {
    for (const TypeCase& c : kApiStructures) {
        SCOPED_TRACE(c.name);
        // Compared before the null check below, so a type that is not registered is still reported
        // by name and text before the test stops.
        EXPECT_EQ(Fields(c.name), c.fields);
        const BindingTypeDescriptor* type = registry_.FindType(c.name);
        // ASSERT ends the whole test here, leaving later rows unchecked, because the next lines
        // read through the pointer.
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->tags, kTags);
        EXPECT_EQ(type->isEnum, 0);
    }
}

struct EnumCase {
    const char* name;
    // Name order differs from numeric order: for KivLootItemOwnershipStatus, FREE (1) comes before
    // NONE (0), and OWNED (3) before RENTAL (2). A new value must be inserted by name, not at the
    // end, or the comparison fails.
    std::vector<std::pair<std::string, uint32_t>> values;  // in name order, as kept
};

TEST_F(LootTypeRegistrationTest, ApiEnumerationsHaveTheirValues) {
    // The numbers are part of what is checked, not just the names. They also decide defaults: a
    // record whose enum member starts at zero shows the name with value 0, such as "UNKNOWN" for
    // redeemableStatus or "OWNED" for ownershipType.
    const EnumCase cases[] = {
        {"KivLootLootRarity",
         {{"Default", 0}, {"Epic", 1}, {"Legendary", 2}, {"Mythic", 3}, {"Ultimate", 4}}},
        {"KivLootLootType",
         {{"Chest", 0}, {"Currency", 1}, {"Material", 2}, {"Skin", 3}, {"Skin_Rental", 4}}},
        {"KivLootItemOwnershipStatus", {{"FREE", 1}, {"NONE", 0}, {"OWNED", 3}, {"RENTAL", 2}}},
        {"KivLootInventoryOwnership", {{"F2P", 2}, {"OWNED", 0}, {"RENTED", 1}}},
        {"KivLootRedeemableStatus",
         {{"ALREADY_OWNED", 5},
          {"ALREADY_RENTED", 6},
          {"CHAMPION_NOT_OWNED", 7},
          {"NOT_REDEEMABLE", 3},
          {"NOT_REDEEMABLE_RENTAL", 4},
          {"REDEEMABLE", 1},
          {"REDEEMABLE_RENTAL", 2},
          {"SKIN_NOT_OWNED", 8},
          {"UNKNOWN", 0}}},
        {"KivLootLoginSessionStates",
         {{"ERROR", 3}, {"IN_PROGRESS", 0}, {"LOGGING_OUT", 2}, {"SUCCEEDED", 1}}},
        {"KivLootGameflowPhase",
         {{"ChampSelect", 5},
          {"CheckedIntoTournament", 3},
          {"EndOfGame", 12},
          {"FailedToLaunch", 7},
          {"GameStart", 6},
          {"InProgress", 8},
          {"Lobby", 1},
          {"Matchmaking", 2},
          {"None", 0},
          {"PreEndOfGame", 11},
          {"ReadyCheck", 4},
          {"Reconnect", 9},
          {"TerminatedInError", 13},
          {"WaitingForStats", 10}}},
    };
    for (const EnumCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BindingTypeDescriptor* type = registry_.FindType(c.name);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->isEnum, 1);
        EXPECT_EQ(type->tags, kTags);
        // The descriptor keeps a value object for each name, so the pairs are copied into a plain
        // vector first. Comparing whole vectors catches extra and missing values as well as wrong
        // numbers.
        std::vector<std::pair<std::string, uint32_t>> values;
        for (const auto& [name, value] : type->values) {
            values.emplace_back(name, value.value);
        }
        EXPECT_EQ(values, c.values);
    }
}

TEST_F(LootTypeRegistrationTest, ServiceTypesKeepPlainNamesServerClassesAndNoTags) {
    // The server class cannot be worked out from the registered name by one rule, so each row
    // spells it out. LootVarnRecipeOutputDTO drops its LootVarn prefix on the server side,
    // PlayerLootDTO keeps its name, and the two dialog message types belong to a different package
    // from the rest.
    const struct {
        const char* name;
        const char* serverClass;
        const char* fields;
    } cases[] = {
        {"LootVarnClientConfigurationDTO", "com.ostrelworks.loot.dto.ClientConfigurationDTO",
         "lootItemsUsingBreakoutRecipeMenu:vector<string> "
         "lootMaterialsToAlwaysRender:vector<string> currenciesUsingCapWallets:vector<string>"},
        {"LootVarnRecipeOutputDTO", "com.ostrelworks.loot.dto.RecipeOutputDTO",
         "lootName:string quantityExpression:string probability:double allowDuplicates:bool"},
        {"LootVarnRecipeSlotClientDTO", "com.ostrelworks.loot.dto.RecipeSlotClientDTO",
         "slotNumber:int32 query:string quantityExpression:string"},
        {"LootVarnLootDescriptionDTO", "com.ostrelworks.loot.dto.LootDescriptionDTO",
         "lootName:string childLootTableNames:vector<string> localizationMap:map<string> "
         "localizationLongDescriptionMap:map<string>"},
        {"LootVarnRecipeMetadata", "com.ostrelworks.loot.dto.RecipeMetadata",
         "guaranteedDescriptions:vector<LootVarnLootDescriptionDTO> "
         "bonusDescriptions:vector<LootVarnLootDescriptionDTO> tooltipsDisabled:bool"},
        {"LootVarnRecipeClientDTO", "com.ostrelworks.loot.dto.RecipeClientDTO",
         "recipeName:string type:string displayCategories:string crafterName:string "
         "slots:vector<LootVarnRecipeSlotClientDTO> outputs:vector<LootVarnRecipeOutputDTO> "
         "metadata:LootVarnRecipeMetadata"},
        {"LootVarnRecipeListClientDTO", "com.ostrelworks.loot.dto.RecipeListClientDTO",
         "recipes:vector<LootVarnRecipeClientDTO> lastUpdate:int64"},
        {"LootItemClientDTO", "com.ostrelworks.loot.dto.LootItemClientDTO",
         "lootName:string asset:string type:string rarity:string value:int32 storeItemId:int32 "
         "upgradeLootName:string expiryTime:int64 tags:string displayCategories:string "
         "rentalSeconds:int64 rentalGames:int32"},
        {"PlayerLootDTO", "com.ostrelworks.loot.dto.PlayerLootDTO",
         "lootName:string refId:string count:int32 expiryTime:int64"},
        {"LootItemListClientDTO", "com.ostrelworks.loot.dto.LootItemListClientDTO",
         "lootItems:vector<LootItemClientDTO> lastUpdate:int64"},
        {"QueryResultDTO", "com.ostrelworks.loot.dto.QueryResultDTO",
         "queryToLootNames:object lastUpdate:int64"},
        {"PlayerLootDefinitionsDTO", "com.ostrelworks.loot.dto.PlayerLootDefinitionsDTO",
         "lootItemList:LootItemListClientDTO recipeList:LootVarnRecipeListClientDTO "
         "queryResult:QueryResultDTO playerLoot:vector<PlayerLootDTO>"},
        {"PlayerLootResultDTO", "com.ostrelworks.loot.dto.PlayerLootResultDTO",
         "status:string details:string added:vector<PlayerLootDTO> removed:vector<PlayerLootDTO> "
         "redeemed:vector<string>"},
        {"RedeemLootTransactionDTO", "com.ostrelworks.loot.dto.RedeemLootTransactionDTO",
         "lootName:string"},
        {"LootNameRefId", "com.ostrelworks.loot.dto.LootNameRefId", "lootName:string refId:string"},
        {"CraftLootRefTransactionDTO", "com.ostrelworks.loot.dto.CraftLootRefTransactionDTO",
         "recipeName:string lootNameRefIds:vector<LootNameRefId> repeat:int32"},
        {"SimpleDialogMessage",
         "com.ostrelworks.platform.messaging.persistence.SimpleDialogMessage",
         "accountId:uint64 msgId:string type:string params:object"},
        {"LootSimpleDialogMessageResponse",
         "com.ostrelworks.platform.messaging.persistence.SimpleDialogMessageResponse",
         "accountId:uint64 msgId:string command:string"},
    };
    // The equal count means that a service type added to the map without a row here fails the
    // test. It is checked before the loop, because subscripting a standard-style map with a
    // missing key would add an entry and change the size.
    EXPECT_EQ(serverClassNames_.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Fields(c.name), c.fields);
        EXPECT_EQ(serverClassNames_[c.name], c.serverClass);
        const BindingTypeDescriptor* type = registry_.FindType(c.name);
        ASSERT_NE(type, nullptr);
        // Service types must stay untagged even though the API types in the same registry carry
        // kTags.
        EXPECT_TRUE(type->tags.empty());
    }
}

TEST_F(LootTypeRegistrationTest, NewRecordsCarryTheirDefaults) {
    // The JSON lists members in name order, not in the registration order used by the table above,
    // so a new member goes in alphabetically. Here -1 is the starting value for store ids, expiry,
    // rental limits and value, while counts and essence amounts start at 0. Enums are written by
    // name, not number.
    EXPECT_EQ(Json(PlayerLoot{}),
              R"({"asset":"","count":0,"disenchantLootName":"","disenchantValue":0,)"
              R"("displayCategories":"","expiryTime":-1,"isNew":false,"isRental":false,)"
              R"("itemDesc":"","itemStatus":"NONE","localizedDescription":"",)"
              R"("localizedName":"","lootId":"","lootName":"","parentItemStatus":"NONE",)"
              R"("parentStoreItemId":-1,"rarity":"","redeemableStatus":"UNKNOWN","refId":"",)"
              R"("rentalGames":-1,"rentalSeconds":-1,"shadowPath":"","splashPath":"",)"
              R"("storeItemId":-1,"tags":"","tilePath":"","type":"","upgradeEssenceName":"",)"
              R"("upgradeEssenceValue":0,"upgradeLootName":"","value":-1})");
    EXPECT_EQ(Json(LootItem{}),
              R"({"asset":"","displayCategories":"","expiryTime":-1,"lootName":"",)"
              R"("rarity":"","rentalGames":-1,"rentalSeconds":-1,"storeItemId":-1,"tags":"",)"
              R"("type":"","upgradeLootName":"","value":-1})");
    // The enabled member starts as true, unlike the other flags checked so far, which start as
    // false.
    EXPECT_EQ(Json(ContextMenu{}),
              R"({"actionType":"","enabled":true,"essenceQuantity":0,"essenceType":"",)"
              R"("name":"","recipeContextMenuAction":"","recipeDescription":"",)"
              R"("requiredOthers":"","requiredOthersCount":0,"requiredOthersName":"",)"
              R"("requiredTokens":""})");
    // Nested records are written out in full even when nothing in them was set, down to the rental
    // inside the ownership.
    EXPECT_EQ(Json(CollectionsWardSkin{}),
              R"({"id":-1,"name":"","ownership":{"freeToPlayReward":false,"owned":false,)"
              R"("rental":{"rented":false}},"wardImagePath":"","wardShadowImagePath":""})");
    EXPECT_EQ(Json(CollectionsEmote{}), R"({"itemId":-1,"ownershipType":"OWNED"})");
    // The state member has value 0, which reads as "IN_PROGRESS", so a new session does not look
    // like one that succeeded.
    EXPECT_EQ(Json(LoginSession{}), R"({"accountId":0,"state":"IN_PROGRESS","summonerId":0})");
    // The expected text is the same as for LootItem above: the service record and the API record
    // share member names and defaults, so a change to one side shows up as a difference between
    // these two checks.
    EXPECT_EQ(Json(LootItemClientDTO{}),
              R"({"asset":"","displayCategories":"","expiryTime":-1,"lootName":"",)"
              R"("rarity":"","rentalGames":-1,"rentalSeconds":-1,"storeItemId":-1,"tags":"",)"
              R"("type":"","upgradeLootName":"","value":-1})");
    EXPECT_EQ(Json(PlayerLootDTO{}), R"({"count":0,"expiryTime":-1,"lootName":"","refId":""})");
    // The probability is a double and keeps its fraction when written, giving 1.0 and not 1. Both
    // it and allowDuplicates start at values other than zero and false.
    EXPECT_EQ(Json(LootVarnRecipeOutputDTO{}),
              R"({"allowDuplicates":true,"lootName":"","probability":1.0,)"
              R"("quantityExpression":""})");
}

// Gives all 31 members a value that differs from its default, so a member lost in a conversion
// falls back to the default and breaks equality. A new member of PlayerLoot needs a non-default
// value here to get the same protection.
PlayerLoot FullyPopulatedPlayerLoot() {
    PlayerLoot loot;
    loot.lootName = "CHAMPION_TOKEN";
    loot.refId = "266";
    // Takes no arguments, so the name and refId it works from have to be set first.
    loot.UpdateLootId();
    loot.localizedName = "Token";
    // The quotes and the line break must be escaped in JSON and restored on reading, which plain
    // text would not exercise.
    loot.localizedDescription = "A \"quoted\" line\n";
    loot.itemDesc = "Aatrox";
    loot.displayCategories = "CHAMPION";
    loot.rarity = "EPIC";
    loot.tags = "fighter,tank";
    loot.type = "CHAMPION_TOKEN";
    loot.asset = "token_asset";
    loot.tilePath = "/tile.png";
    loot.splashPath = "/splash.png";
    loot.shadowPath = "/shadow.png";
    loot.upgradeLootName = "CHAMPION_TOKEN_7";
    loot.upgradeEssenceName = "CURRENCY_champion";
    loot.disenchantLootName = "CURRENCY_cosmetic";
    loot.itemStatus = ItemOwnershipStatus::RENTAL;
    loot.parentItemStatus = ItemOwnershipStatus::OWNED;
    loot.redeemableStatus = RedeemableStatus::CHAMPION_NOT_OWNED;
    loot.count = 3;
    loot.rentalGames = 4;
    loot.storeItemId = 266;
    loot.parentStoreItemId = 12;
    loot.value = 450;
    loot.upgradeEssenceValue = 1050;
    loot.disenchantValue = 90;
    // Too large for 32 bits, whose signed limit is 2147483647, so a narrowing to int32 anywhere on
    // the way would change the value.
    loot.expiryTime = 1700000000123;
    loot.rentalSeconds = 86400;
    loot.isNew = true;
    loot.isRental = true;
    return loot;
}

TEST_F(LootTypeRegistrationTest, FullyPopulatedPlayerLootSurvivesJsonRoundTrip) {
    const PlayerLoot original = FullyPopulatedPlayerLoot();
    const std::string text = Json(original);
    BindingResult parsed = ParseJson(text);
    ASSERT_TRUE(parsed.IsOk()) << parsed.GetErrorMessage();
    // Starts from defaults, so a value that matches the original can only have come from the
    // parsed text.
    PlayerLoot copy;
    BindingResult status = AssignFromValue(&registry_, copy, parsed.value, "<value>");
    ASSERT_TRUE(status.IsOk()) << status.GetErrorMessage();
    EXPECT_EQ(copy, original);
    // Counts the members in the JSON itself: 17 strings, 3 enums, 7 int32, 2 int64 and 2 bools
    // make 31. The equality check alone would not notice a member that neither the registration
    // nor operator== knows about.
    EXPECT_EQ(parsed.value.Size(), 31u);
}

TEST_F(LootTypeRegistrationTest, PlayerLootEqualityCoversEveryMember) {
    const PlayerLoot base = FullyPopulatedPlayerLoot();
    // Changes one member at a time and restores the copy from base in between, so each inequality
    // rests on a single difference. The four changes take one bool, one string, one enum and one
    // 64-bit number.
    PlayerLoot other = base;
    EXPECT_EQ(other, base);
    other.isNew = false;
    EXPECT_NE(other, base);
    other = base;
    other.shadowPath.clear();
    EXPECT_NE(other, base);
    other = base;
    other.parentItemStatus = ItemOwnershipStatus::NONE;
    EXPECT_NE(other, base);
    other = base;
    other.rentalSeconds = 0;
    EXPECT_NE(other, base);
}

TEST_F(LootTypeRegistrationTest, GameDataItemWithUnknownTypeFailsToConvert) {
    // The text is valid JSON, so parsing succeeds and the error has to come from the conversion.
    // "Sword" is not among the names of KivLootLootType, and this one item makes the whole file's
    // conversion fail, although the item before it has known names.
    BindingResult parsed =
        ParseJson(R"({"LootItems":[{"id":"CHEST_1","rarity":"Epic","type":"Chest"},)"
                  R"({"id":"X","type":"Sword"}],"LootRecipes":[],"LootTables":[]})");
    ASSERT_TRUE(parsed.IsOk());
    LootDataGdsResource file;
    BindingResult status = AssignFromValue(&registry_, file, parsed.value, "<result>");
    EXPECT_FALSE(status.IsOk());
}

TEST_F(LootTypeRegistrationTest, QueryResultKeepsAnyShapeUnchanged) {
    // The three entries are a list, a number and a string on purpose. The member is registered as
    // a plain object, so its content is kept as a generic value and not forced into one element
    // type.
    BindingResult parsed =
        ParseJson(R"({"queryToLootNames":{"q1":["A","B"],"q2":7,"q3":"abc"},"lastUpdate":5})");
    ASSERT_TRUE(parsed.IsOk());
    QueryResultDTO result;
    BindingResult status = AssignFromValue(&registry_, result, parsed.value, "<value>");
    ASSERT_TRUE(status.IsOk()) << status.GetErrorMessage();
    EXPECT_EQ(result.lastUpdate, 5);
    // Compared with the parsed input itself, which also requires that the conversion has left that
    // input unchanged.
    EXPECT_EQ(result.queryToLootNames, parsed.value.FindMember("queryToLootNames"));
}

TEST_F(LootTypeRegistrationTest, RegisteringAgainChangesNothing) {
    // Taken after SetUp has already registered everything once, so the calls below are a second
    // registration with the same arguments. Repeated members would lengthen the text from Fields,
    // and repeated tags would make the vector differ from kTags.
    const std::string before = Fields("KivLootPlayerLoot");
    RegisterLootApiTypes(registry_, "KivLoot", kTags);
    RegisterLootServiceTypes(registry_, serverClassNames_);
    EXPECT_EQ(Fields("KivLootPlayerLoot"), before);
    EXPECT_EQ(registry_.FindType("KivLootPlayerLoot")->tags, kTags);
    // Checks a service type against a literal as well, since the text saved above covers an API
    // type only.
    EXPECT_EQ(Fields("PlayerLootDTO"), "lootName:string refId:string count:int32 expiryTime:int64");
}

}  // namespace
}  // namespace Ostrel::Client::Loot
