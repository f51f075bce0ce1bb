/*
 * Declares plain data structs and one function that describes them to a BindingRegistry, giving
 * each type a registered name and each member a field name. The structs nest by value: an update
 * holds lists of deltas, and each delta holds a complete loot record. Registration runs from the
 * inside out, enums first and then the records that contain them, and keeps no state outside the
 * registry passed in. Names and members are paired by hand, so a change to a struct needs the
 * matching change in the function.
 */
#pragma once

// Records of the shapes the loot routes serve and the loot service exchanges: a player-loot
// entry of 31 members, the update a craft answers with, the craft transaction sent to the
// service and the result it replies with. Registered the way the plugin registers its types, so
// that a call through the router converts as much as a real one.

#include <cstdint>
#include <string>
#include <vector>

#include "binding/binding_registry.h"
#include "binding/composite_converters.h"

namespace Ostrel::Bench {

// The numbers are repeated in RegisterPlayerLootRecords, and the two places have to agree.
enum class OwnershipStatus : int32_t { None = 0, Free = 1, Rental = 2, Owned = 3 };
// The values are not contiguous, 5 follows 1, so they cannot serve as indexes into a list of
// names.
enum class RedeemStatus : int32_t { Unknown = 0, Redeemable = 1, AlreadyOwned = 5 };

// 17 strings, 3 enums, 7 int32, 2 int64 and 2 bools make up the 31 members, so converting one
// record is mostly string work.
struct PlayerLootRecord {
    std::string lootName, lootId, refId, localizedName, localizedDescription, itemDesc,
        displayCategories, rarity, tags, type, asset, tilePath, splashPath, shadowPath,
        upgradeLootName, upgradeEssenceName, disenchantLootName;
    OwnershipStatus itemStatus = OwnershipStatus::None;
    OwnershipStatus parentItemStatus = OwnershipStatus::None;
    RedeemStatus redeemableStatus = RedeemStatus::Unknown;
    int32_t count = 0, rentalGames = 0, storeItemId = 0, parentStoreItemId = 0, value = 0,
            upgradeEssenceValue = 0, disenchantValue = 0;
    // The expiry starts at -1, not 0, so an untouched record differs from one whose expiry is time
    // zero. LootCountRecord has the same default.
    int64_t expiryTime = -1, rentalSeconds = 0;
    bool isNew = false, isRental = false;
};

// Embeds the whole record by value, so every entry of an update carries all 31 members beside its
// count.
struct PlayerLootDeltaRecord {
    int32_t deltaCount = 0;
    PlayerLootRecord playerLoot;
};

// A default update has three empty lists. All three hold full deltas, unlike the redeemed list of
// LootResultRecord, which is strings.
struct PlayerLootUpdateRecord {
    std::vector<PlayerLootDeltaRecord> added, removed, redeemed;
};

struct LootNameRefIdRecord {
    std::string lootName, refId;
};

// Each ingredient is a pair of loot name and refId. The repeat count starts at 0, so whoever
// builds a transaction has to set it.
struct CraftTransactionRecord {
    std::string recipeName;
    std::vector<LootNameRefIdRecord> lootNameRefIds;
    int32_t repeat = 0;
};

// The short form of a loot entry, four members in place of 31, used in the lists of
// LootResultRecord.
struct LootCountRecord {
    std::string lootName, refId;
    int32_t count = 0;
    int64_t expiryTime = -1;
};

struct LootResultRecord {
    std::string status, details;
    std::vector<LootCountRecord> added, removed;
    std::vector<std::string> redeemed;
};

// Only what is listed here is made known to the registry: a struct member without a Field line is
// left out of the registered type. The strings are the outward names, so renaming a C++ member
// leaves them as they are.
inline void RegisterPlayerLootRecords(BindingRegistry& registry) {
    registry.RegisterType<OwnershipStatus>("KivLootItemOwnershipStatus")
        .AddEnumValue("NONE", 0)
        .AddEnumValue("FREE", 1)
        .AddEnumValue("RENTAL", 2)
        .AddEnumValue("OWNED", 3);
    registry.RegisterType<RedeemStatus>("KivLootRedeemableStatus")
        .AddEnumValue("UNKNOWN", 0)
        .AddEnumValue("REDEEMABLE", 1)
        .AddEnumValue("ALREADY_OWNED", 5);
    using P = PlayerLootRecord;
    // One line per member, in the order of the declaration, which makes a missing one easy to
    // spot.
    registry.RegisterType<P>("KivLootPlayerLoot")
        .Field("lootName", &P::lootName)
        .Field("lootId", &P::lootId)
        .Field("refId", &P::refId)
        .Field("localizedName", &P::localizedName)
        .Field("localizedDescription", &P::localizedDescription)
        .Field("itemDesc", &P::itemDesc)
        .Field("displayCategories", &P::displayCategories)
        .Field("rarity", &P::rarity)
        .Field("tags", &P::tags)
        .Field("type", &P::type)
        .Field("asset", &P::asset)
        .Field("tilePath", &P::tilePath)
        .Field("splashPath", &P::splashPath)
        .Field("shadowPath", &P::shadowPath)
        .Field("upgradeLootName", &P::upgradeLootName)
        .Field("upgradeEssenceName", &P::upgradeEssenceName)
        .Field("disenchantLootName", &P::disenchantLootName)
        .Field("itemStatus", &P::itemStatus)
        .Field("parentItemStatus", &P::parentItemStatus)
        .Field("redeemableStatus", &P::redeemableStatus)
        .Field("count", &P::count)
        .Field("rentalGames", &P::rentalGames)
        .Field("storeItemId", &P::storeItemId)
        .Field("parentStoreItemId", &P::parentStoreItemId)
        .Field("value", &P::value)
        .Field("upgradeEssenceValue", &P::upgradeEssenceValue)
        .Field("disenchantValue", &P::disenchantValue)
        .Field("expiryTime", &P::expiryTime)
        .Field("rentalSeconds", &P::rentalSeconds)
        .Field("isNew", &P::isNew)
        .Field("isRental", &P::isRental);
    // Comes after the loot record, as its playerLoot field is of that type; the update type
    // follows for the same reason.
    registry.RegisterType<PlayerLootDeltaRecord>("KivLootPlayerLootDelta")
        .Field("deltaCount", &PlayerLootDeltaRecord::deltaCount)
        .Field("playerLoot", &PlayerLootDeltaRecord::playerLoot);
    registry.RegisterType<PlayerLootUpdateRecord>("KivLootPlayerLootUpdate")
        .Field("added", &PlayerLootUpdateRecord::added)
        .Field("removed", &PlayerLootUpdateRecord::removed)
        .Field("redeemed", &PlayerLootUpdateRecord::redeemed);
    registry.RegisterType<LootNameRefIdRecord>("LootNameRefId")
        .Field("lootName", &LootNameRefIdRecord::lootName)
        .Field("refId", &LootNameRefIdRecord::refId);
    // Its list holds LootNameRefIdRecord, which is registered just before.
    registry.RegisterType<CraftTransactionRecord>("CraftLootRefTransactionDTO")
        .Field("recipeName", &CraftTransactionRecord::recipeName)
        .Field("lootNameRefIds", &CraftTransactionRecord::lootNameRefIds)
        .Field("repeat", &CraftTransactionRecord::repeat);
    // This name belongs to the short LootCountRecord. The full PlayerLootRecord is registered as
    // "KivLootPlayerLoot", and the two are easily confused.
    registry.RegisterType<LootCountRecord>("PlayerLootDTO")
        .Field("lootName", &LootCountRecord::lootName)
        .Field("refId", &LootCountRecord::refId)
        .Field("count", &LootCountRecord::count)
        .Field("expiryTime", &LootCountRecord::expiryTime);
    // The added and removed lists refer to the type registered above, while redeemed needs only
    // strings.
    registry.RegisterType<LootResultRecord>("PlayerLootResultDTO")
        .Field("status", &LootResultRecord::status)
        .Field("details", &LootResultRecord::details)
        .Field("added", &LootResultRecord::added)
        .Field("removed", &LootResultRecord::removed)
        .Field("redeemed", &LootResultRecord::redeemed);
}

}  // namespace Ostrel::Bench
