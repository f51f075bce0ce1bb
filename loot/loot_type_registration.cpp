/*
 * Describes the loot plugin's C++ types to a BindingRegistry, so that they can be converted by
 * name at run time. The two public functions at the end take the registry from the caller, wrap it
 * in a small naming helper and run chains of Field and AddEnumValue calls on the builder that the
 * helper returns. The API helper puts a prefix and tags on its types, while the service helper
 * uses plain names and also fills the map of server class names. Statement order matters: a type
 * that appears as a member of another is registered earlier, within a function and across the
 * calls. The member and enum names are string literals that become the external names, so changing
 * one changes the data format even though the code still compiles.
 */
#include "loot/loot_type_registration.h"

#include <cstdint>

#include "binding/converters/composite_converters.h"
#include "binding/types/type_builder.h"
#include "loot/loot_api_types.h"
#include "loot/loot_service_types.h"

namespace Ostrel::Client::Loot {
namespace {

using namespace Api;
using namespace VARN;

// Carries what the API registrations share, so that the functions below take one argument and
// cannot forget the prefix or the tags. It owns nothing: its members are references to the
// arguments of RegisterLootApiTypes, so an instance must not outlive that call. Type is const and
// still changes the registry, because constness does not reach through a reference member.
struct ApiNaming {
    BindingRegistry& registry;
    // Joined directly to the type name with no separator, so a separator has to be part of the
    // prefix itself.
    const std::string& prefix;
    const std::vector<std::string>& tags;

    // T cannot be deduced from the arguments, so callers write the C++ type and its registered
    // name separately and nothing compares the two. A copied line with only one of them changed
    // still compiles and describes the wrong type.
    template <typename T>
    TypeBuilder Type(const char* name) const {
        // With the prefix "KivLoot", the name "PlayerLootMap" becomes "KivLootPlayerLootMap". The
        // string is local, so the pointer passed on the next line is valid until this method
        // returns.
        const std::string fullName = prefix + name;
        TypeBuilder builder = registry.RegisterType<T>(fullName.c_str());
        // The tags go on here, before the caller chains its fields or enum values, so no
        // registration below has to mention them.
        builder.AddTags(tags);
        return builder;
    }
};

// Registers the enumerations of the loot records ahead of the structures. The number beside a name
// is a literal and is not taken from the C++ enumerator, so a change to an enum in its own header
// must be repeated here by hand or names and values drift apart.
void RegisterApiEnums(const ApiNaming& api) {
    api.Type<LootRarity>("LootRarity")
        .AddEnumValue("Default", 0)
        .AddEnumValue("Epic", 1)
        .AddEnumValue("Legendary", 2)
        .AddEnumValue("Mythic", 3)
        .AddEnumValue("Ultimate", 4);
    // The spelling of a name is part of the format: "Skin_Rental" has an underscore and mixed
    // case, unlike the upper-case "SKIN_RENTAL" in the vocabulary's loot-type lists, and an exact
    // comparison between the two fails.
    api.Type<LootType>("LootType")
        .AddEnumValue("Chest", 0)
        .AddEnumValue("Currency", 1)
        .AddEnumValue("Material", 2)
        .AddEnumValue("Skin", 3)
        .AddEnumValue("Skin_Rental", 4);
    // Not interchangeable with InventoryOwnership below. OWNED is 3 here and 0 there, and the
    // rental state is RENTAL with 2 here but RENTED with 1 there, so a number must be converted by
    // meaning and never cast from one enum to the other.
    api.Type<ItemOwnershipStatus>("ItemOwnershipStatus")
        .AddEnumValue("NONE", 0)
        .AddEnumValue("FREE", 1)
        .AddEnumValue("RENTAL", 2)
        .AddEnumValue("OWNED", 3);
    // Zero means OWNED in this enum, whereas zero is NONE or UNKNOWN in the two status enums
    // beside it. A zero-initialized value therefore reads as owned, not as unset.
    api.Type<InventoryOwnership>("InventoryOwnership")
        .AddEnumValue("OWNED", 0)
        .AddEnumValue("RENTED", 1)
        .AddEnumValue("F2P", 2);
    // Rentals have their own values next to the permanent ones: REDEEMABLE is 1 and
    // REDEEMABLE_RENTAL is 2, NOT_REDEEMABLE is 3 and NOT_REDEEMABLE_RENTAL is 4. A test for one
    // value of a pair does not cover the other.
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

// Registers the player's loot record first, then the notification and the map built around it.
// This runs before RegisterRecipeTypes, whose PlayerLootDelta has a playerLoot member.
void RegisterPlayerLootTypes(const ApiNaming& api) {
    // The quoted name and the member pointer on a line are independent. The compiler checks that
    // the member exists, but not that the text matches it, so a renamed member keeps its old
    // external name until the string is changed too.
    api.Type<PlayerLoot>("PlayerLoot")
        .Field("lootName", &PlayerLoot::lootName)
        .Field("lootId", &PlayerLoot::lootId)
        .Field("refId", &PlayerLoot::refId)
        .Field("localizedName", &PlayerLoot::localizedName)
        .Field("localizedDescription", &PlayerLoot::localizedDescription)
        .Field("itemDesc", &PlayerLoot::itemDesc)
        .Field("displayCategories", &PlayerLoot::displayCategories)
        .Field("rarity", &PlayerLoot::rarity)
        .Field("tags", &PlayerLoot::tags)
        .Field("type", &PlayerLoot::type)
        .Field("asset", &PlayerLoot::asset)
        .Field("tilePath", &PlayerLoot::tilePath)
        .Field("splashPath", &PlayerLoot::splashPath)
        .Field("shadowPath", &PlayerLoot::shadowPath)
        .Field("upgradeLootName", &PlayerLoot::upgradeLootName)
        .Field("upgradeEssenceName", &PlayerLoot::upgradeEssenceName)
        .Field("disenchantLootName", &PlayerLoot::disenchantLootName)
        .Field("itemStatus", &PlayerLoot::itemStatus)
        .Field("parentItemStatus", &PlayerLoot::parentItemStatus)
        .Field("redeemableStatus", &PlayerLoot::redeemableStatus)
        .Field("count", &PlayerLoot::count)
        .Field("rentalGames", &PlayerLoot::rentalGames)
        .Field("storeItemId", &PlayerLoot::storeItemId)
        .Field("parentStoreItemId", &PlayerLoot::parentStoreItemId)
        .Field("value", &PlayerLoot::value)
        .Field("upgradeEssenceValue", &PlayerLoot::upgradeEssenceValue)
        .Field("disenchantValue", &PlayerLoot::disenchantValue)
        .Field("expiryTime", &PlayerLoot::expiryTime)
        .Field("rentalSeconds", &PlayerLoot::rentalSeconds)
        .Field("isNew", &PlayerLoot::isNew)
        .Field("isRental", &PlayerLoot::isRental);
    api.Type<PlayerLootNotification>("PlayerLootNotification")
        .Field("id", &PlayerLootNotification::id)
        .Field("count", &PlayerLootNotification::count)
        .Field("acknowledged", &PlayerLootNotification::acknowledged);
    // The entries field takes its name from the header's constant instead of a literal, so code
    // that looks the entries up by that constant stays in step with this registration. Replacing
    // it with a literal here would let the two diverge unnoticed.
    api.Type<PlayerLootMap>("PlayerLootMap")
        .Field("version", &PlayerLootMap::version)
        .Field(kPlayerLootMapEntriesField, &PlayerLootMap::playerLoot);
}

// Covers recipes and also the configuration, delta, context menu, grant and item records. The
// order runs from the inside out: slots, outputs, descriptions and metadata come before Recipe,
// and the delta comes before the update that groups deltas.
void RegisterRecipeTypes(const ApiNaming& api) {
    // This is the front end's view of a slot. It has lootIds and quantity where the service's
    // LootVarnRecipeSlotClientDTO has query and quantityExpression, so the two records cannot be
    // copied field by field.
    api.Type<RecipeSlot>("RecipeSlot")
        .Field("slotNumber", &RecipeSlot::slotNumber)
        .Field("lootIds", &RecipeSlot::lootIds)
        .Field("tags", &RecipeSlot::tags)
        .Field("quantity", &RecipeSlot::quantity);
    // The registered name is shorter than the C++ name: with the prefix "KivLoot" it is
    // "KivLootRecipeMenuConfig". Searching for the C++ name in registered names or in output finds
    // nothing.
    api.Type<RecipeMenuConfiguration>("RecipeMenuConfig")
        .Field("enabled", &RecipeMenuConfiguration::enabled)
        .Field("lootItemsUsingBreakoutRecipeMenu",
               &RecipeMenuConfiguration::lootItemsUsingBreakoutRecipeMenu)
        .Field("alwaysShowLootIds", &RecipeMenuConfiguration::alwaysShowLootIds);
    // Together with the recipe menu record above, this splits up what the service sends as one
    // ClientConfigurationDTO, where currenciesUsingCapWallets sits beside the recipe menu list.
    api.Type<CurrencyConfiguration>("CurrencyConfiguration")
        .Field("currenciesUsingCapWallets", &CurrencyConfiguration::currenciesUsingCapWallets);
    api.Type<RecipeOutput>("RecipeOutput")
        .Field("lootName", &RecipeOutput::lootName)
        .Field("quantity", &RecipeOutput::quantity);
    api.Type<LootDescription>("LootDescription")
        .Field("lootName", &LootDescription::lootName)
        .Field("childLootTableNames", &LootDescription::childLootTableNames)
        .Field("localizationMap", &LootDescription::localizationMap)
        .Field("localizationLongDescriptionMap", &LootDescription::localizationLongDescriptionMap);
    // Must stay after LootDescription and before Recipe, which has it as its metadata member.
    api.Type<RecipeMetadata>("RecipeMetadata")
        .Field("guaranteedDescriptions", &RecipeMetadata::guaranteedDescriptions)
        .Field("bonusDescriptions", &RecipeMetadata::bonusDescriptions)
        .Field("tooltipsDisabled", &RecipeMetadata::tooltipsDisabled);
    // The description, contextMenuText, requirementText and imagePath members have no counterpart
    // in the service's LootVarnRecipeClientDTO. Members with the same four names are found in
    // LootRecipeGdsResource.
    api.Type<Recipe>("Recipe")
        .Field("recipeName", &Recipe::recipeName)
        .Field("type", &Recipe::type)
        .Field("description", &Recipe::description)
        .Field("contextMenuText", &Recipe::contextMenuText)
        .Field("requirementText", &Recipe::requirementText)
        .Field("imagePath", &Recipe::imagePath)
        .Field("displayCategories", &Recipe::displayCategories)
        .Field("crafterName", &Recipe::crafterName)
        .Field("slots", &Recipe::slots)
        .Field("outputs", &Recipe::outputs)
        .Field("metadata", &Recipe::metadata);
    // Pairs a loot record with a count of its own. deltaCount is the size of the change, while the
    // record inside has a separate count member, so the two must not be mixed up.
    // MakeRedeemedLootDeltas, for instance, sets a change of 1 for a redeemed name.
    api.Type<PlayerLootDelta>("PlayerLootDelta")
        .Field("deltaCount", &PlayerLootDelta::deltaCount)
        .Field("playerLoot", &PlayerLootDelta::playerLoot);
    // Groups the changes into three lists whose names match the last three members of the
    // service's PlayerLootResultDTO. The result's status and details have no place here.
    api.Type<PlayerLootUpdate>("PlayerLootUpdate")
        .Field("added", &PlayerLootUpdate::added)
        .Field("removed", &PlayerLootUpdate::removed)
        .Field("redeemed", &PlayerLootUpdate::redeemed);
    api.Type<ContextMenu>("ContextMenu")
        .Field("name", &ContextMenu::name)
        .Field("actionType", &ContextMenu::actionType)
        .Field("recipeDescription", &ContextMenu::recipeDescription)
        .Field("recipeContextMenuAction", &ContextMenu::recipeContextMenuAction)
        .Field("enabled", &ContextMenu::enabled)
        .Field("essenceType", &ContextMenu::essenceType)
        .Field("essenceQuantity", &ContextMenu::essenceQuantity)
        .Field("requiredTokens", &ContextMenu::requiredTokens)
        .Field("requiredOthers", &ContextMenu::requiredOthers)
        .Field("requiredOthersName", &ContextMenu::requiredOthersName)
        .Field("requiredOthersCount", &ContextMenu::requiredOthersCount);
    api.Type<LootGrantNotification>("LootGrantNotification")
        .Field("id", &LootGrantNotification::id)
        .Field("gameId", &LootGrantNotification::gameId)
        .Field("playerId", &LootGrantNotification::playerId)
        .Field("championId", &LootGrantNotification::championId)
        .Field("playerGrade", &LootGrantNotification::playerGrade)
        .Field("lootName", &LootGrantNotification::lootName)
        .Field("messageKey", &LootGrantNotification::messageKey)
        .Field("msgId", &LootGrantNotification::msgId)
        .Field("accountId", &LootGrantNotification::accountId);
    // Has the same twelve member names, in the same order, as the service's LootItemClientDTO. A
    // member added to one of them usually needs a look at the other.
    api.Type<LootItem>("LootItem")
        .Field("lootName", &LootItem::lootName)
        .Field("asset", &LootItem::asset)
        .Field("type", &LootItem::type)
        .Field("rarity", &LootItem::rarity)
        .Field("value", &LootItem::value)
        .Field("storeItemId", &LootItem::storeItemId)
        .Field("upgradeLootName", &LootItem::upgradeLootName)
        .Field("expiryTime", &LootItem::expiryTime)
        .Field("tags", &LootItem::tags)
        .Field("displayCategories", &LootItem::displayCategories)
        .Field("rentalSeconds", &LootItem::rentalSeconds)
        .Field("rentalGames", &LootItem::rentalGames);
}

// Registers the records about owned content. The nesting sets the order: CollectionsRental is part
// of CollectionsOwnership, which the champion, skin and ward skin records in turn have as their
// ownership member.
void RegisterCollectionTypes(const ApiNaming& api) {
    api.Type<CollectionsRental>("CollectionsRental").Field("rented", &CollectionsRental::rented);
    // Ownership here is a set of separate members, not one of the status enums above, so a reader
    // has to combine owned, rental and freeToPlayReward to reach a single status.
    api.Type<CollectionsOwnership>("CollectionsOwnership")
        .Field("freeToPlayReward", &CollectionsOwnership::freeToPlayReward)
        .Field("owned", &CollectionsOwnership::owned)
        .Field("rental", &CollectionsOwnership::rental);
    api.Type<CollectionsChampionSkinMinimal>("CollectionsChampionSkinMinimal")
        .Field("championId", &CollectionsChampionSkinMinimal::championId)
        .Field("id", &CollectionsChampionSkinMinimal::id)
        .Field("name", &CollectionsChampionSkinMinimal::name)
        .Field("ownership", &CollectionsChampionSkinMinimal::ownership)
        .Field("splashPath", &CollectionsChampionSkinMinimal::splashPath)
        .Field("tilePath", &CollectionsChampionSkinMinimal::tilePath);
    api.Type<CollectionsChampionMinimal>("CollectionsChampionMinimal")
        .Field("id", &CollectionsChampionMinimal::id)
        .Field("ownership", &CollectionsChampionMinimal::ownership);
    api.Type<CollectionsWardSkin>("CollectionsWardSkin")
        .Field("id", &CollectionsWardSkin::id)
        .Field("name", &CollectionsWardSkin::name)
        .Field("ownership", &CollectionsWardSkin::ownership)
        .Field("wardImagePath", &CollectionsWardSkin::wardImagePath)
        .Field("wardShadowImagePath", &CollectionsWardSkin::wardShadowImagePath);
    api.Type<CollectionsSummonerIcons>("CollectionsSummonerIcons")
        .Field("icons", &CollectionsSummonerIcons::icons);
    api.Type<GameDataSummonerIcon>("GameDataSummonerIcon")
        .Field("id", &GameDataSummonerIcon::id)
        .Field("iconPath", &GameDataSummonerIcon::iconPath);
    api.Type<GameDataSummonerEmote>("GameDataSummonerEmote")
        .Field("id", &GameDataSummonerEmote::id)
        .Field("name", &GameDataSummonerEmote::name)
        .Field("inventoryIcon", &GameDataSummonerEmote::inventoryIcon)
        .Field("description", &GameDataSummonerEmote::description);
    // Unlike the champion and skin records, an emote has an ownershipType and no nested ownership
    // record, and its identifier is called itemId instead of id.
    api.Type<CollectionsEmote>("CollectionsEmote")
        .Field("itemId", &CollectionsEmote::itemId)
        .Field("ownershipType", &CollectionsEmote::ownershipType);
}

// Registers the summoner, login and gameflow records. The two enums in this group are registered
// here, directly before the session records that use them, and not in RegisterApiEnums.
void RegisterSessionTypes(const ApiNaming& api) {
    api.Type<Summoner>("Summoner").Field("summonerLevel", &Summoner::summonerLevel);
    api.Type<LoginSummonerLevelAndPoints>("LoginSummonerLevelAndPoints")
        .Field("summonerLevel", &LoginSummonerLevelAndPoints::summonerLevel);
    // An intermediate level that exists for nesting. In a login packet the level is reached as
    // allSummonerData, then summonerLevelAndPoints, then summonerLevel, whereas Summoner has
    // summonerLevel at its top.
    api.Type<LoginAllSummonerData>("LoginAllSummonerData")
        .Field("summonerLevelAndPoints", &LoginAllSummonerData::summonerLevelAndPoints);
    // Has the same four member names as the service's SimpleDialogMessage, but it is a separate
    // API type with the prefix and the tags.
    api.Type<LoginSimpleMessage>("LoginSimpleMessage")
        .Field("accountId", &LoginSimpleMessage::accountId)
        .Field("msgId", &LoginSimpleMessage::msgId)
        .Field("type", &LoginSimpleMessage::type)
        .Field("params", &LoginSimpleMessage::params);
    api.Type<LoginDataPacket>("LoginDataPacket")
        .Field("allSummonerData", &LoginDataPacket::allSummonerData)
        .Field("simpleMessages", &LoginDataPacket::simpleMessages);
    // Registered out of numeric order; the numbers are what the wire carries.
    api.Type<LoginSessionStates>("LoginSessionStates")
        .AddEnumValue("IN_PROGRESS", 0)
        .AddEnumValue("ERROR", 3)
        .AddEnumValue("SUCCEEDED", 1)
        .AddEnumValue("LOGGING_OUT", 2);
    api.Type<LoginSession>("LoginSession")
        .Field("state", &LoginSession::state)
        .Field("summonerId", &LoginSession::summonerId)
        .Field("accountId", &LoginSession::accountId);
    // The phases numbered 4 (ReadyCheck) to 11 (PreEndOfGame) are the eight listed in
    // GrantBlockingGameflowPhases. EndOfGame with 12 and TerminatedInError with 13 are outside
    // that list, so a new phase needs a decision there as well as a number here.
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
    api.Type<GameflowSession>("GameflowSession").Field("phase", &GameflowSession::phase);
}

// Registers the static game data: items, recipes and tables first, then the record that holds all
// three. These types are keyed by id, where the records above use lootName or recipeName.
void RegisterGameDataTypes(const ApiNaming& api) {
    api.Type<LootItemGdsResource>("LootItemGdsResource")
        .Field("id", &LootItemGdsResource::id)
        .Field("name", &LootItemGdsResource::name)
        .Field("description", &LootItemGdsResource::description)
        .Field("image", &LootItemGdsResource::image)
        .Field("startDate", &LootItemGdsResource::startDate)
        .Field("endDate", &LootItemGdsResource::endDate)
        .Field("mappedStoreId", &LootItemGdsResource::mappedStoreId)
        .Field("lifetimeMax", &LootItemGdsResource::lifetimeMax)
        .Field("autoRedeem", &LootItemGdsResource::autoRedeem)
        .Field("rarity", &LootItemGdsResource::rarity)
        .Field("type", &LootItemGdsResource::type);
    api.Type<LootRecipeGdsResource>("LootRecipeGdsResource")
        .Field("id", &LootRecipeGdsResource::id)
        .Field("description", &LootRecipeGdsResource::description)
        .Field("contextMenuText", &LootRecipeGdsResource::contextMenuText)
        .Field("requirementText", &LootRecipeGdsResource::requirementText)
        .Field("imagePath", &LootRecipeGdsResource::imagePath);
    api.Type<LootTableGdsResource>("LootTableGdsResource")
        .Field("id", &LootTableGdsResource::id)
        .Field("description", &LootTableGdsResource::description)
        .Field("descriptionLong", &LootTableGdsResource::descriptionLong)
        .Field("image", &LootTableGdsResource::image);
    // The member names start with a capital letter, unlike those of the other records here. They
    // are external names, so bringing them into line with the rest would change the data format.
    api.Type<LootDataGdsResource>("LootDataGdsResource")
        .Field("LootItems", &LootDataGdsResource::LootItems)
        .Field("LootRecipes", &LootDataGdsResource::LootRecipes)
        .Field("LootTables", &LootDataGdsResource::LootTables);
}

// The service counterpart of ApiNaming. It applies no prefix and no tags, and it writes to two
// places, the registry and the class name map, so that a service type cannot be registered without
// its server class name. Both are references to the caller's objects.
struct ServiceNaming {
    BindingRegistry& registry;
    ServerClassNameMap& serverClassNames;

    // The server class name goes in before the type, keyed by the registered name that the
    // "__class" tagging looks up.
    template <typename T>
    TypeBuilder Type(const char* name, const char* serverClassName) const {
        // Assignment through the index operator inserts a new entry or overwrites an old one. If a
        // name is used twice, the map ends up with the last class name while the registry keeps
        // the first description, so registered names must stay unique.
        serverClassNames[name] = serverClassName;
        return registry.RegisterType<T>(name);
    }
};

}  // namespace

// Runs the API groups in dependency order, with the enums first. The prefix and tags are read
// during the call and are the same for the whole set.
void RegisterLootApiTypes(BindingRegistry& registry, const std::string& typeNamePrefix,
                          const std::vector<std::string>& typeTags) {
    // The references bind by position, so this list must follow the member order of ApiNaming. The
    // helper dies with this function, before the caller's prefix and tags can.
    const ApiNaming api{registry, typeNamePrefix, typeTags};
    RegisterApiEnums(api);
    RegisterPlayerLootTypes(api);
    RegisterRecipeTypes(api);
    RegisterCollectionTypes(api);
    RegisterSessionTypes(api);
    RegisterGameDataTypes(api);
}

// Registers the service records and adds to the caller's map without clearing it, so entries
// already there under other names survive. Calling it again writes the same class names over
// themselves.
void RegisterLootServiceTypes(BindingRegistry& registry, ServerClassNameMap& serverClassNames) {
    const ServiceNaming service{registry, serverClassNames};
    // The registered name has a "LootVarn" prefix that neither the C++ type nor the server class
    // has. The map is keyed by the registered name, so a lookup with plain
    // "ClientConfigurationDTO" misses.
    service
        .Type<ClientConfigurationDTO>("LootVarnClientConfigurationDTO",
                                      "com.ostrelworks.loot.dto.ClientConfigurationDTO")
        .Field("lootItemsUsingBreakoutRecipeMenu",
               &ClientConfigurationDTO::lootItemsUsingBreakoutRecipeMenu)
        .Field("lootMaterialsToAlwaysRender", &ClientConfigurationDTO::lootMaterialsToAlwaysRender)
        .Field("currenciesUsingCapWallets", &ClientConfigurationDTO::currenciesUsingCapWallets);
    // Here the C++ type and the registered name both begin with "LootVarn" and the server class
    // does not: "LootVarnRecipeOutputDTO" maps to a class ending in "RecipeOutputDTO". The server
    // name cannot be derived by one rule for all records, which is why it is spelled out for each.
    service
        .Type<LootVarnRecipeOutputDTO>("LootVarnRecipeOutputDTO",
                                       "com.ostrelworks.loot.dto.RecipeOutputDTO")
        .Field("lootName", &LootVarnRecipeOutputDTO::lootName)
        .Field("quantityExpression", &LootVarnRecipeOutputDTO::quantityExpression)
        .Field("probability", &LootVarnRecipeOutputDTO::probability)
        .Field("allowDuplicates", &LootVarnRecipeOutputDTO::allowDuplicates);
    service
        .Type<LootVarnRecipeSlotClientDTO>("LootVarnRecipeSlotClientDTO",
                                           "com.ostrelworks.loot.dto.RecipeSlotClientDTO")
        .Field("slotNumber", &LootVarnRecipeSlotClientDTO::slotNumber)
        .Field("query", &LootVarnRecipeSlotClientDTO::query)
        .Field("quantityExpression", &LootVarnRecipeSlotClientDTO::quantityExpression);
    service
        .Type<LootVarnLootDescriptionDTO>("LootVarnLootDescriptionDTO",
                                          "com.ostrelworks.loot.dto.LootDescriptionDTO")
        .Field("lootName", &LootVarnLootDescriptionDTO::lootName)
        .Field("childLootTableNames", &LootVarnLootDescriptionDTO::childLootTableNames)
        .Field("localizationMap", &LootVarnLootDescriptionDTO::localizationMap)
        .Field("localizationLongDescriptionMap",
               &LootVarnLootDescriptionDTO::localizationLongDescriptionMap);
    service
        .Type<LootVarnRecipeMetadata>("LootVarnRecipeMetadata",
                                      "com.ostrelworks.loot.dto.RecipeMetadata")
        .Field("guaranteedDescriptions", &LootVarnRecipeMetadata::guaranteedDescriptions)
        .Field("bonusDescriptions", &LootVarnRecipeMetadata::bonusDescriptions)
        .Field("tooltipsDisabled", &LootVarnRecipeMetadata::tooltipsDisabled);
    // Comes after the slot, output and metadata records that it holds, and before the list that
    // holds it.
    service
        .Type<LootVarnRecipeClientDTO>("LootVarnRecipeClientDTO",
                                       "com.ostrelworks.loot.dto.RecipeClientDTO")
        .Field("recipeName", &LootVarnRecipeClientDTO::recipeName)
        .Field("type", &LootVarnRecipeClientDTO::type)
        .Field("displayCategories", &LootVarnRecipeClientDTO::displayCategories)
        .Field("crafterName", &LootVarnRecipeClientDTO::crafterName)
        .Field("slots", &LootVarnRecipeClientDTO::slots)
        .Field("outputs", &LootVarnRecipeClientDTO::outputs)
        .Field("metadata", &LootVarnRecipeClientDTO::metadata);
    service
        .Type<LootVarnRecipeListClientDTO>("LootVarnRecipeListClientDTO",
                                           "com.ostrelworks.loot.dto.RecipeListClientDTO")
        .Field("recipes", &LootVarnRecipeListClientDTO::recipes)
        .Field("lastUpdate", &LootVarnRecipeListClientDTO::lastUpdate);
    service
        .Type<LootItemClientDTO>("LootItemClientDTO", "com.ostrelworks.loot.dto.LootItemClientDTO")
        .Field("lootName", &LootItemClientDTO::lootName)
        .Field("asset", &LootItemClientDTO::asset)
        .Field("type", &LootItemClientDTO::type)
        .Field("rarity", &LootItemClientDTO::rarity)
        .Field("value", &LootItemClientDTO::value)
        .Field("storeItemId", &LootItemClientDTO::storeItemId)
        .Field("upgradeLootName", &LootItemClientDTO::upgradeLootName)
        .Field("expiryTime", &LootItemClientDTO::expiryTime)
        .Field("tags", &LootItemClientDTO::tags)
        .Field("displayCategories", &LootItemClientDTO::displayCategories)
        .Field("rentalSeconds", &LootItemClientDTO::rentalSeconds)
        .Field("rentalGames", &LootItemClientDTO::rentalGames);
    // The loot's name and refId are separate members here, not one combined loot id. Vectors of
    // this record are what MakePlayerLootDeltas turns into deltas, using its count.
    service.Type<PlayerLootDTO>("PlayerLootDTO", "com.ostrelworks.loot.dto.PlayerLootDTO")
        .Field("lootName", &PlayerLootDTO::lootName)
        .Field("refId", &PlayerLootDTO::refId)
        .Field("count", &PlayerLootDTO::count)
        .Field("expiryTime", &PlayerLootDTO::expiryTime);
    service
        .Type<LootItemListClientDTO>("LootItemListClientDTO",
                                     "com.ostrelworks.loot.dto.LootItemListClientDTO")
        .Field("lootItems", &LootItemListClientDTO::lootItems)
        .Field("lastUpdate", &LootItemListClientDTO::lastUpdate);
    service.Type<QueryResultDTO>("QueryResultDTO", "com.ostrelworks.loot.dto.QueryResultDTO")
        .Field("queryToLootNames", &QueryResultDTO::queryToLootNames)
        .Field("lastUpdate", &QueryResultDTO::lastUpdate);
    // Gathers the item list, the recipe list, the query result and the player's loot in one
    // record. The first three each have their own lastUpdate, and there is none at this level, so
    // freshness has to be judged per part.
    service
        .Type<PlayerLootDefinitionsDTO>("PlayerLootDefinitionsDTO",
                                        "com.ostrelworks.loot.dto.PlayerLootDefinitionsDTO")
        .Field("lootItemList", &PlayerLootDefinitionsDTO::lootItemList)
        .Field("recipeList", &PlayerLootDefinitionsDTO::recipeList)
        .Field("queryResult", &PlayerLootDefinitionsDTO::queryResult)
        .Field("playerLoot", &PlayerLootDefinitionsDTO::playerLoot);
    // The redeemed list needs different handling from added and removed: the transaction helpers
    // turn loot entries into deltas with their counts, but take redeemed loot as bare names.
    service
        .Type<PlayerLootResultDTO>("PlayerLootResultDTO",
                                   "com.ostrelworks.loot.dto.PlayerLootResultDTO")
        .Field("status", &PlayerLootResultDTO::status)
        .Field("details", &PlayerLootResultDTO::details)
        .Field("added", &PlayerLootResultDTO::added)
        .Field("removed", &PlayerLootResultDTO::removed)
        .Field("redeemed", &PlayerLootResultDTO::redeemed);
    // The redeem transaction is a loot name alone, with no refId and no repeat, unlike the craft
    // transaction below.
    service
        .Type<RedeemLootTransactionDTO>("RedeemLootTransactionDTO",
                                        "com.ostrelworks.loot.dto.RedeemLootTransactionDTO")
        .Field("lootName", &RedeemLootTransactionDTO::lootName);
    // One ingredient of a craft transaction. A loot id such as "CHAMPION_TOKEN-12" is split at the
    // first "-", giving lootName "CHAMPION_TOKEN" and refId "12".
    service.Type<LootNameRefId>("LootNameRefId", "com.ostrelworks.loot.dto.LootNameRefId")
        .Field("lootName", &LootNameRefId::lootName)
        .Field("refId", &LootNameRefId::refId);
    // The order of the fields here does not set the order in the text sent. Names are sorted byte
    // by byte, so the members come out as lootNameRefIds, recipeName, repeat, the last two being
    // decided by "c" sorting before "p".
    service
        .Type<CraftLootRefTransactionDTO>("CraftLootRefTransactionDTO",
                                          "com.ostrelworks.loot.dto.CraftLootRefTransactionDTO")
        .Field("recipeName", &CraftLootRefTransactionDTO::recipeName)
        .Field("lootNameRefIds", &CraftLootRefTransactionDTO::lootNameRefIds)
        .Field("repeat", &CraftLootRefTransactionDTO::repeat);
    // This record and the response after it belong to a different server package from the loot
    // records above, so the package part of the class name must not be copied from its neighbours.
    service
        .Type<SimpleDialogMessage>(
            "SimpleDialogMessage",
            "com.ostrelworks.platform.messaging.persistence.SimpleDialogMessage")
        .Field("accountId", &SimpleDialogMessage::accountId)
        .Field("msgId", &SimpleDialogMessage::msgId)
        .Field("type", &SimpleDialogMessage::type)
        .Field("params", &SimpleDialogMessage::params);
    // The registered name starts with "Loot" but the server class is plain
    // SimpleDialogMessageResponse. It shares accountId and msgId with the message above and has
    // command in place of type and params.
    service
        .Type<LootSimpleDialogMessageResponse>(
            "LootSimpleDialogMessageResponse",
            "com.ostrelworks.platform.messaging.persistence.SimpleDialogMessageResponse")
        .Field("accountId", &LootSimpleDialogMessageResponse::accountId)
        .Field("msgId", &LootSimpleDialogMessageResponse::msgId)
        .Field("command", &LootSimpleDialogMessageResponse::command);
}

}  // namespace Ostrel::Client::Loot
