// Craft and redeem replies applied to a plugin object on its own (no host): the count changes,
// the records the deltas carry, the ownership of redeemed items, the order of added deltas and
// the error texts. The calls themselves are tested end to end through the simulated host.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loot/loot_plugin.h"

namespace Ostrel::Client::Loot {
namespace {

using Api::PlayerLoot;
using Api::PlayerLootDelta;
using Api::PlayerLootUpdate;
using VARN::PlayerLootDTO;
using VARN::PlayerLootResultDTO;

// Feeds hand-built craft and redeem replies to one plugin object and checks two results of each:
// the returned update with its deltas, and the counts left in the plugin's loot map. The fixture
// registers types, then adds definitions, then loads a small starting stock, so expected counts
// are that stock plus or minus the reply. Most tests build a reply with Reply, pass it through
// Process and read the map with Count or directly. The serialization test uses a bare plugin
// instead, because it needs the service types to be absent.
VARN::LootItemClientDTO Definition(const std::string& lootName, const std::string& type) {
    VARN::LootItemClientDTO definition;
    definition.lootName = lootName;
    definition.type = type;
    return definition;
}

class LootTransactionStateTest : public testing::Test {
protected:
    void SetUp() override {
        plugin_.GetApiRouter()->Initialize();
        plugin_.RegisterApiTypes();
        // Without this step crafts, redeems and replies stop at the serialization errors that
        // LootTransactionSerializationTest expects.
        plugin_.RegisterVarnDtoTypes();
        // The map is keyed by lootName. "UNKNOWN" has no entry here, and the sort test relies on
        // that.
        for (const VARN::LootItemClientDTO& definition :
             {Definition("CHEST_generic", "CHEST"), Definition("KEY", "MATERIAL"),
              Definition("SKIN_RENTAL_1", "SKIN_RENTAL"), Definition("CHAMPION_1", "CHAMPION"),
              Definition("CHAMPION_RENTAL_1", "CHAMPION_RENTAL"),
              Definition("CURRENCY_champion", "CURRENCY"), Definition("ODD", "ODD_TYPE")}) {
            plugin_.lootItemDefinitions[definition.lootName] = definition;
        }
        // Starting stock: 3 chests, 1 key, 1 champion rental and 100 currency. SKIN_RENTAL_1,
        // CHAMPION_1 and ODD are defined but not held, so tests can use them as new or missing
        // loot.
        plugin_.UpdatePlayerLoot({{"CHEST_generic", "", 3, -1},
                                  {"KEY", "", 1, -1},
                                  {"CHAMPION_RENTAL_1", "", 1, -1},
                                  {"CURRENCY_champion", "", 100, -1}});
        plugin_.initialLoadPending = false;
    }

    // Returns by value, so the caller's result does not refer to the local one that the plugin
    // fills. The request id matters only to the overlap test, which passes the id it registered
    // earlier.
    TypedCallResult<PlayerLootUpdate> Process(MaybeType<Failure, PlayerLootResultDTO> reply,
                                              const std::string& requestId = "request") {
        TypedCallResult<PlayerLootUpdate> result;
        return plugin_.ProcessPlayerLootUpdateResponse(result, requestId, std::move(reply));
    }

    static PlayerLootResultDTO Reply(std::vector<PlayerLootDTO> added,
                                     std::vector<PlayerLootDTO> removed,
                                     std::vector<std::string> redeemed = {},
                                     const std::string& status = "OK") {
        return {status, "", std::move(added), std::move(removed), std::move(redeemed)};
    }

    // Gives 0 both for loot that is not held and for a held record with count 0; tests that care
    // about the difference ask contains(). find() is used because operator[] would insert a
    // record.
    int32_t Count(const std::string& lootId) {
        auto held = plugin_.playerLoot.find(lootId);
        return held != plugin_.playerLoot.end() ? held->second.count : 0;
    }

    LootPlugin plugin_;
};

TEST_F(LootTransactionStateTest, AppliesAddedAndRemovedCounts) {
    const TypedCallResult<PlayerLootUpdate> result =
        Process(Reply({{"CHEST_generic", "", 2, -1}, {"SKIN_RENTAL_1", "", 1, -1}},
                      {{"KEY", "", 1, -1}, {"CHEST_generic", "", 1, -1}}));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.status, 0u);
    // Additions come before removals: 3 + 2 = 5, then 5 - 1 = 4.
    EXPECT_EQ(Count("CHEST_generic"), 4);
    EXPECT_EQ(Count("SKIN_RENTAL_1"), 1);
    EXPECT_FALSE(plugin_.playerLoot.contains("KEY"));  // its last unit went

    const PlayerLootUpdate& update = result.value;
    // Asserted before indexing, so a short list ends the test instead of being read past its end.
    ASSERT_EQ(update.added.size(), 2u);
    ASSERT_EQ(update.removed.size(), 2u);
    // CHEST is no listed type and sorts before SKIN_RENTAL.
    EXPECT_EQ(update.added[0].playerLoot.lootId, "CHEST_generic");
    // deltaCount is the amount in the reply, while playerLoot.count is the total at that step (5
    // here, before the removal brings it to 4).
    EXPECT_EQ(update.added[0].deltaCount, 2);
    EXPECT_EQ(update.added[0].playerLoot.count, 5);  // the record after the addition
    EXPECT_TRUE(update.added[0].playerLoot.isNew);
    EXPECT_EQ(update.added[1].playerLoot.lootId, "SKIN_RENTAL_1");
    EXPECT_TRUE(plugin_.playerLoot.at("SKIN_RENTAL_1").isNew);
    // Removed deltas keep the reply's order and carry the record after the removal.
    EXPECT_EQ(update.removed[0].playerLoot.lootId, "KEY");
    // The key is gone from the map, yet its delta still carries the record with count 0 and its
    // type.
    EXPECT_EQ(update.removed[0].playerLoot.count, 0);
    EXPECT_EQ(update.removed[0].playerLoot.type, "MATERIAL");
    EXPECT_EQ(update.removed[1].playerLoot.count, 4);
}

TEST_F(LootTransactionStateTest, SortsAddedDeltasByType) {
    const TypedCallResult<PlayerLootUpdate> result = Process(Reply({{"SKIN_RENTAL_1", "", 1, -1},
                                                                    {"CHAMPION_1", "", 1, -1},
                                                                    {"ODD", "", 1, -1},
                                                                    {"UNKNOWN", "", 1, -1}},
                                                                   {}));
    ASSERT_TRUE(result.ok);
    std::vector<std::string> types;
    for (const PlayerLootDelta& delta : result.value.added) {
        types.push_back(delta.playerLoot.type);
    }
    // Unlisted types (and a record without definition, whose type is empty) come first.
    ASSERT_EQ(types.size(), 4u);
    // Only the last two places are checked; the order of "ODD" and "UNKNOWN" between themselves is
    // left open.
    EXPECT_EQ(types[2], "CHAMPION");
    EXPECT_EQ(types[3], "SKIN_RENTAL");
    // Loot without a definition still yields a delta, as the four types show, but it gets no
    // record in the map.
    EXPECT_FALSE(plugin_.playerLoot.contains("UNKNOWN"));
}

TEST_F(LootTransactionStateTest, MarksRedeemedItemsOwnedOrRented) {
    // Set beforehand so the check below shows that redeeming currency does not mark it owned or
    // rented.
    plugin_.playerLoot["CURRENCY_champion"].itemStatus = Api::ItemOwnershipStatus::NONE;
    const TypedCallResult<PlayerLootUpdate> result =
        Process(Reply({}, {}, {"CHAMPION_RENTAL_1", "CURRENCY_champion", "CHAMPION_1"}));
    ASSERT_TRUE(result.ok);
    const PlayerLoot& rental = plugin_.playerLoot.at("CHAMPION_RENTAL_1");
    EXPECT_EQ(rental.itemStatus, Api::ItemOwnershipStatus::RENTAL);
    EXPECT_EQ(rental.redeemableStatus, Api::RedeemableStatus::ALREADY_RENTED);
    // Being listed as redeemed does not lower the count; only the reply's removed list does, and
    // it is empty here.
    EXPECT_EQ(rental.count, 1);
    const PlayerLoot& currency = plugin_.playerLoot.at("CURRENCY_champion");
    EXPECT_EQ(currency.itemStatus, Api::ItemOwnershipStatus::NONE);
    ASSERT_EQ(result.value.redeemed.size(), 3u);
    EXPECT_EQ(result.value.redeemed[0].deltaCount, 1);
    // The delta is taken after the status change, so it already shows the new status.
    EXPECT_EQ(result.value.redeemed[0].playerLoot.redeemableStatus,
              Api::RedeemableStatus::ALREADY_RENTED);
    // Not held: the definition's record, and nothing changes.
    EXPECT_EQ(result.value.redeemed[2].playerLoot.type, "CHAMPION");
    EXPECT_EQ(result.value.redeemed[2].playerLoot.count, 0);
    EXPECT_FALSE(plugin_.playerLoot.contains("CHAMPION_1"));
}

TEST_F(LootTransactionStateTest, ErrorsLeaveTheLootAlone) {
    // A full copy of the map, compared at the end so that a change to any record by either failure
    // shows.
    const auto before = plugin_.playerLoot;
    const TypedCallResult<PlayerLootUpdate> status =
        Process(Reply({{"CHEST_generic", "", 2, -1}}, {}, {}, "ok"));
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.status, 500u);
    EXPECT_EQ(status.error, "Unexpected status in ProcessPlayerLootUpdateResponse: ok");

    const TypedCallResult<PlayerLootUpdate> failed =
        Process(MaybeType<Failure, PlayerLootResultDTO>(Failure(std::string("Transport down"))));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.status, 500u);
    EXPECT_EQ(failed.error, "Error in ProcessPlayerLootUpdateResponse: Transport down");
    EXPECT_EQ(plugin_.playerLoot, before);
}

TEST_F(LootTransactionStateTest, DisabledLootRefusesBeforeAnythingElse) {
    plugin_.lootEnabled = false;
    // Both calls run while the list is built, before the first check. Each names loot that is
    // held, so a missing item cannot be the cause of the refusal.
    for (const TypedCallResult<PlayerLootUpdate>& refused :
         {plugin_.CraftPlayerLoot("R", {"CHEST_generic"}, std::nullopt),
          plugin_.RedeemPlayerLoot("CHAMPION_RENTAL_1")}) {
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.status, 500u);
        EXPECT_EQ(refused.error, "Loot disabled.");
    }
    // A refused call must not leave a transaction registered, so the enabled check has to come
    // before the tracking.
    EXPECT_TRUE(plugin_.refreshOverlaps.Empty());
}

// Without the service's types nothing converts: both texts come before any change or call.
TEST(LootTransactionSerializationTest, UnregisteredRecordsAreTheSerializationErrors) {
    LootPlugin plugin;
    plugin.GetApiRouter()->Initialize();
    plugin.RegisterApiTypes();
    // With this false both calls would end in "Loot disabled." before reaching serialization.
    plugin.lootEnabled = true;
    const TypedCallResult<PlayerLootUpdate> request =
        plugin.CraftPlayerLoot("R", {"CHEST_generic"}, std::nullopt);
    EXPECT_EQ(request.status, 500u);
    EXPECT_EQ(request.error, "Error serializing request payload.");
    const TypedCallResult<PlayerLootUpdate> redeem = plugin.RedeemPlayerLoot("CHEST_generic");
    EXPECT_EQ(redeem.error, "Error serializing request payload.");

    TypedCallResult<PlayerLootUpdate> result;
    // The returned value is ignored: the outcome is also written into the result passed in.
    plugin.ProcessPlayerLootUpdateResponse(
        result, "request", PlayerLootResultDTO{"OK", "", {{"CHEST_generic", "", 1, -1}}, {}, {}});
    EXPECT_EQ(result.status, 500u);
    EXPECT_EQ(result.error, "Error serializing result payload.");
    EXPECT_TRUE(plugin.playerLoot.empty());
}

// A refresh applied during the wait may or may not hold the transaction: its changes still
// apply to the counts of the moment, and the refresh that follows settles them
// (craft_redeem_world_test.cpp).
TEST_F(LootTransactionStateTest, ChangesApplyToTheCountsOfTheMomentAfterAnOverlappingRefresh) {
    plugin_.refreshOverlaps.TransactionSent("overlapped");
    plugin_.refreshOverlaps.RefreshSent(1);
    // A refresh applied while a transaction is open returns false.
    ASSERT_FALSE(plugin_.refreshOverlaps.RefreshApplied(1));
    plugin_.playerLoot.at("CHEST_generic").count = 5;  // what the refresh brought
    const TypedCallResult<PlayerLootUpdate> result =
        Process(Reply({{"CHEST_generic", "", 2, -1}}, {{"KEY", "", 1, -1}}), "overlapped");
    ASSERT_TRUE(result.ok);
    // 5 + 2 = 7: the change is added to the refreshed count, not to the 3 held at the start.
    EXPECT_EQ(Count("CHEST_generic"), 7);
    EXPECT_EQ(Count("KEY"), 0);
    EXPECT_EQ(result.value.added[0].playerLoot.count, 7);
    // Handling the reply under the id given to TransactionSent closes the entry, and nothing of
    // the refresh stays behind.
    EXPECT_TRUE(plugin_.refreshOverlaps.Empty());
}

}  // namespace
}  // namespace Ostrel::Client::Loot
