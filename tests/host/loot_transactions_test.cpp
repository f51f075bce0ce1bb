/*
 * Exercises AnswerLootTransaction against a JSON fixture that serves as both rule book and player
 * store. A call looks up its recipe, redeem entry or chest there, and crafts and the chest grant
 * change playerLoot in place, so the order of calls inside a test matters. Replies are read
 * through FindMember and the remaining loot through PlayerLootCount. GoogleTest builds a new
 * fixture object for each test, so no counts carry over.
 */
#include "host/loot_transactions.h"

#include <gtest/gtest.h>

#include "binding/codecs/json_reader.h"
#include "binding/codecs/json_writer.h"

namespace Ostrel::Host {
namespace {

BindingProperty Json(const std::string& text) {
    BindingResult parsed = ParseJson(text);
    EXPECT_TRUE(parsed.IsOk()) << text;
    return parsed.value;
}

std::string Text(const BindingProperty& value) { return ToJson(value, nullptr, nullptr); }

// The transaction travels as JSON text in the second array element, not as a nested structure,
// which lets a test pass text that does not parse.
BindingProperty Arguments(const std::string& transaction) {
    BindingProperty arguments;
    arguments.AppendElement().SetString("request-1");
    arguments.AppendElement().SetString(transaction);
    return arguments;
}

class LootTransactionsTest : public ::testing::Test {
protected:
    // Two chests but a single key: the first CHEST_OPEN can be paid for and the second cannot,
    // even though a chest is left.
    BindingProperty fixture = Json(R"({
        "playerLoot": [{"lootName": "CHEST", "refId": "", "count": 2, "expiryTime": -1},
                       {"lootName": "KEY", "refId": "", "count": 1, "expiryTime": -1}],
        "crafts": {"CHEST_OPEN": {
            "added": [{"lootName": "SKIN", "refId": "", "count": 1, "expiryTime": -1}],
            "removed": [{"lootName": "CHEST", "refId": "", "count": 1, "expiryTime": -1},
                        {"lootName": "KEY", "refId": "", "count": 1, "expiryTime": -1}]}},
        "redeems": {"WARD": {"redeemed": ["WARD"]}},
        "newPlayerChest": {"added": [{"lootName": "CHEST_new_player", "refId": "", "count": 1,
                                      "expiryTime": -1}]},
        "clientConfiguration": {"lootMaterialsToAlwaysRender": ["KEY"]}
    })");
};

TEST_F(LootTransactionsTest, CraftAppliesItsOutcomeOnceThenLacksTheKey) {
    const auto first = AnswerLootTransaction(
        kCraftMethod, Arguments(R"({"recipeName":"CHEST_OPEN","repeat":1})"), fixture);
    // Stops here on an empty optional, because the lines below dereference it.
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->FindMember("status").GetString(), "OK");
    EXPECT_EQ(first->FindMember("added").Size(), 1u);
    EXPECT_EQ(first->FindMember("removed").Size(), 2u);
    EXPECT_EQ(PlayerLootCount(fixture, "CHEST", ""), 1);
    EXPECT_EQ(PlayerLootCount(fixture, "KEY", ""), 0);
    EXPECT_EQ(PlayerLootCount(fixture, "SKIN", ""), 1);

    const auto second = AnswerLootTransaction(
        kCraftMethod, Arguments(R"({"recipeName":"CHEST_OPEN","repeat":1})"), fixture);
    // One chest remains but no key, so the craft is refused as a whole: the chest count stays at 1
    // instead of dropping to 0.
    EXPECT_EQ(second->FindMember("status").GetString(), "INSUFFICIENT_LOOT");
    EXPECT_EQ(PlayerLootCount(fixture, "CHEST", ""), 1);
    const auto unknown = AnswerLootTransaction(
        kCraftMethod, Arguments(R"({"recipeName":"NOPE","repeat":1})"), fixture);
    EXPECT_EQ(unknown->FindMember("status").GetString(), "UNKNOWN_RECIPE");
    // Text that is not JSON names no recipe, so it gets the same status as an unknown one.
    const auto garbage = AnswerLootTransaction(kCraftMethod, Arguments("not json"), fixture);
    EXPECT_EQ(garbage->FindMember("status").GetString(), "UNKNOWN_RECIPE");
}

TEST_F(LootTransactionsTest, RepeatScalesTheCounts) {
    // Raises the keys from 1 to 2, exactly what two crafts consume along with the two chests.
    AddPlayerLootCount(fixture, "KEY", "", 1);
    const auto reply = AnswerLootTransaction(
        kCraftMethod, Arguments(R"({"recipeName":"CHEST_OPEN","repeat":2})"), fixture);
    EXPECT_EQ(reply->FindMember("status").GetString(), "OK");
    EXPECT_EQ(reply->FindMember("added").GetElement(0).FindMember("count").GetSigned(), 2);
    EXPECT_EQ(PlayerLootCount(fixture, "CHEST", ""), 0);
    // An entry that reaches zero leaves the list: chests go 2 - 2, keys 2 - 2, and one entry with
    // two skins is added.
    EXPECT_EQ(fixture.FindMember("playerLoot").Size(), 1u);  // only the skins remain
}

TEST_F(LootTransactionsTest, RedeemChestAndConfiguration) {
    const auto redeem =
        AnswerLootTransaction(kRedeemMethod, Arguments(R"({"lootName":"WARD"})"), fixture);
    EXPECT_EQ(Text(redeem->FindMember("redeemed")), R"(["WARD"])");
    // KEY is in playerLoot but has no entry under redeems, so owning it is not enough.
    const auto notRedeemable =
        AnswerLootTransaction(kRedeemMethod, Arguments(R"({"lootName":"KEY"})"), fixture);
    EXPECT_EQ(notRedeemable->FindMember("status").GetString(), "NOT_REDEEMABLE");

    const auto chest = AnswerLootTransaction(kNewPlayerChestMethod, BindingProperty(), fixture);
    EXPECT_EQ(chest->FindMember("added").Size(), 1u);
    EXPECT_EQ(PlayerLootCount(fixture, "CHEST_new_player", ""), 1);
    // Asking again is not an error: the reply is still OK, with an empty added list.
    const auto again = AnswerLootTransaction(kNewPlayerChestMethod, BindingProperty(), fixture);
    EXPECT_EQ(again->FindMember("status").GetString(), "OK");
    EXPECT_EQ(again->FindMember("added").Size(), 0u);

    const auto configuration =
        AnswerLootTransaction(kClientConfigurationMethod, BindingProperty(), fixture);
    // The reply is the fixture's clientConfiguration object itself, with no status member around
    // it.
    EXPECT_EQ(Text(*configuration), R"({"lootMaterialsToAlwaysRender":["KEY"]})");
    // An empty optional, unlike an error status, means that this method is not answered here.
    EXPECT_FALSE(
        AnswerLootTransaction("getAllPlayerLootAndAllDefinitions", BindingProperty(), fixture)
            .has_value());
}

}  // namespace
}  // namespace Ostrel::Host
