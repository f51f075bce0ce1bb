/*
 * Checks the helpers that build loot transactions and write them as JSON text, and those that turn
 * loot changes into delta records. The fixture fills a registry with the API and service types
 * before each test, and TransactionText works from that registry. The delta checks need no
 * registry, so they run outside the fixture.
 */
#include "loot/loot_transaction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "loot/loot_type_registration.h"

namespace Ostrel::Client::Loot {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;

class LootTransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry_.Initialize();
        RegisterLootApiTypes(registry_, "KivLoot", {});
        RegisterLootServiceTypes(registry_, serverClassNames_);
    }

    std::string Text(const VARN::CraftLootRefTransactionDTO& transaction) {
        MaybeType<Failure, std::string> text = TransactionText(transaction, &registry_);
        // ASSERT_TRUE cannot be used in a function that returns a value, so EXPECT_TRUE records
        // the failure and an empty string is returned, which keeps Value() from being read on a
        // failed result.
        EXPECT_TRUE(text.HasValue());
        return text.HasValue() ? text.Value() : std::string();
    }

    BindingRegistry registry_;
    ServerClassNameMap serverClassNames_;
};

TEST_F(LootTransactionTest, SplitsLootIdsAndDefaultsTheRepeat) {
    // Each id is split at its first dash only: "x-y-z" gives "x" and "y-z", and "-7" gives an
    // empty name and "7". An id with no dash is all name, and an empty id still yields an entry.
    const VARN::CraftLootRefTransactionDTO craft =
        MakeCraftTransaction("R", {"X-12", "Y", "x-y-z", "-7", ""}, std::nullopt);
    EXPECT_EQ(craft.recipeName, "R");
    EXPECT_EQ(craft.repeat, 1);
    EXPECT_THAT(craft.lootNameRefIds, ElementsAre(AllOf(Field(&VARN::LootNameRefId::lootName, "X"),
                                                        Field(&VARN::LootNameRefId::refId, "12")),
                                                  AllOf(Field(&VARN::LootNameRefId::lootName, "Y"),
                                                        Field(&VARN::LootNameRefId::refId, "")),
                                                  AllOf(Field(&VARN::LootNameRefId::lootName, "x"),
                                                        Field(&VARN::LootNameRefId::refId, "y-z")),
                                                  AllOf(Field(&VARN::LootNameRefId::lootName, ""),
                                                        Field(&VARN::LootNameRefId::refId, "7")),
                                                  AllOf(Field(&VARN::LootNameRefId::lootName, ""),
                                                        Field(&VARN::LootNameRefId::refId, ""))));
    // A repeat that is given passes through unchanged, even zero or negative; only nullopt becomes
    // 1.
    for (int32_t repeat : {3, 0, -2}) {
        EXPECT_EQ(MakeCraftTransaction("R", {}, repeat).repeat, repeat);
    }
    EXPECT_TRUE(MakeCraftTransaction("R", {}, std::nullopt).lootNameRefIds.empty());
}

TEST_F(LootTransactionTest, WritesTheServiceTextByteForByte) {
    // The text uses CRLF line ends, four-space indents and no final line break. Members come out
    // in name order, so lootNameRefIds precedes recipeName.
    EXPECT_EQ(Text(MakeCraftTransaction("CHEST_generic_OPEN", {"CHEST_generic", "KEY-12"}, 3)),
              "{\r\n"
              "    \"lootNameRefIds\": [\r\n"
              "        {\r\n"
              "            \"lootName\": \"CHEST_generic\",\r\n"
              "            \"refId\": \"\"\r\n"
              "        },\r\n"
              "        {\r\n"
              "            \"lootName\": \"KEY\",\r\n"
              "            \"refId\": \"12\"\r\n"
              "        }\r\n"
              "    ],\r\n"
              "    \"recipeName\": \"CHEST_generic_OPEN\",\r\n"
              "    \"repeat\": 3\r\n"
              "}");
    // An empty list stays on one line as [] instead of being opened over several.
    EXPECT_EQ(Text(MakeCraftTransaction("R", {}, std::nullopt)),
              "{\r\n"
              "    \"lootNameRefIds\": [],\r\n"
              "    \"recipeName\": \"R\",\r\n"
              "    \"repeat\": 1\r\n"
              "}");
    VARN::RedeemLootTransactionDTO redeem;
    redeem.lootName = "WARDSKIN_7";
    MaybeType<Failure, std::string> text = TransactionText(redeem, &registry_);
    ASSERT_TRUE(text.HasValue());
    EXPECT_EQ(text.Value(), "{\r\n    \"lootName\": \"WARDSKIN_7\"\r\n}");
}

TEST_F(LootTransactionTest, AnUnregisteredTransactionFails) {
    // Initialized but given no loot types, so the failure comes from the missing registration and
    // not from an unprepared registry.
    BindingRegistry empty;
    empty.Initialize();
    EXPECT_FALSE(TransactionText(MakeCraftTransaction("R", {}, 1), &empty).HasValue());
}

TEST(LootDeltaTest, NamesEachEntryInADefaultRecord) {
    // Starting with one element shows that both calls append: 1 + 2 + 2 = 5, with the new entries
    // from index 1 on.
    std::vector<Api::PlayerLootDelta> deltas(1);
    MakePlayerLootDeltas({{"A", "", 2, 99}, {"CHAMPION_TOKEN", "266", -1, 5}}, deltas);
    MakeRedeemedLootDeltas({"WARD", "B-1"}, deltas);
    ASSERT_EQ(deltas.size(), 5u);
    EXPECT_EQ(deltas[1].deltaCount, 2);
    EXPECT_EQ(deltas[1].playerLoot.lootId, "A");
    EXPECT_EQ(deltas[1].playerLoot.expiryTime, -1);  // not carried over
    EXPECT_EQ(deltas[2].deltaCount, -1);
    // The lootId joins name and refId with a dash; with an empty refId, as for "A" above, it is
    // the name alone.
    EXPECT_EQ(deltas[2].playerLoot.lootId, "CHAMPION_TOKEN-266");
    EXPECT_EQ(deltas[2].playerLoot.refId, "266");
    EXPECT_EQ(deltas[3].deltaCount, 1);
    EXPECT_EQ(deltas[3].playerLoot.lootId, "WARD");
    // A redeemed name is a name, not an id: it is never split.
    EXPECT_EQ(deltas[4].playerLoot.lootName, "B-1");
    EXPECT_EQ(deltas[4].playerLoot.refId, "");
    EXPECT_EQ(deltas[4].playerLoot.lootId, "B-1");
    // Comparing with a default record that has only these two members set proves that a redeemed
    // entry carries no other data.
    Api::PlayerLoot expected;
    expected.lootName = "WARD";
    expected.lootId = "WARD";
    EXPECT_EQ(deltas[3].playerLoot, expected);
}

}  // namespace
}  // namespace Ostrel::Client::Loot
