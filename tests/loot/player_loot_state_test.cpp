// The player-loot state of a plugin object on its own (no host): how entries are built from the
// service's list, how counts change, how definition lists are applied and what a publication
// run keeps. What goes out to the host is tested end to end through the simulated host.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "loot/loot_plugin.h"

namespace Ostrel::Client::Loot {
namespace {

using Api::PlayerLoot;
using VARN::LootItemClientDTO;
using VARN::PlayerLootDTO;

// Every field copied from a definition gets a recognisable value, so a test can tell where a field
// of an entry came from. The expiry of 99 matters most, as it differs from the expiries in the
// service lists below (1000, 5, 6 and -1).
LootItemClientDTO Definition(const char* lootName, const char* type, int32_t storeItemId = -1) {
    LootItemClientDTO definition;
    definition.lootName = lootName;
    definition.type = type;
    definition.asset = std::string(lootName) + "_asset";
    definition.rarity = "EPIC";
    definition.tags = "t";
    definition.displayCategories = "CHEST";
    definition.storeItemId = storeItemId;
    definition.value = 450;
    definition.rentalGames = 2;
    definition.rentalSeconds = 60;
    definition.expiryTime = 99;
    definition.upgradeLootName = "UP";
    return definition;
}

class PlayerLootStateTest : public testing::Test {
protected:
    // Writes the definition table directly instead of going through ApplyLootItemList, so the
    // plugin starts each test with three definitions but without any list having been applied.
    // Tests about applying lists therefore build a LootPlugin of their own.
    void SetUp() override {
        for (const LootItemClientDTO& d :
             {Definition("CHEST_generic", "CHEST"), Definition("CHAMPION_TOKEN", "CHAMPION_TOKEN"),
              Definition("SKIN_RENTAL_12004", "SKIN_RENTAL", 12004)}) {
            plugin_.lootItemDefinitions[d.lootName] = d;
        }
    }

    // Also checks the rule that an entry is stored under its own lootId, so a test that calls this
    // covers both the set of ids and the keys. The ids are sorted to make the result independent
    // of the map's iteration order.
    std::vector<std::string> HeldIds() const {
        std::vector<std::string> ids;
        for (const auto& [lootId, loot] : plugin_.playerLoot) {
            EXPECT_EQ(loot.lootId, lootId);
            ids.push_back(lootId);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // gtest constructs a new fixture object for each test, so changes made to this plugin do not
    // carry over to the next one.
    LootPlugin plugin_;
};

TEST_F(PlayerLootStateTest, RebuildKeepsOnlyValidEntriesWithDefinitions) {
    // This entry is missing from the list passed next, so it survives only if the rebuild merges
    // into the old map instead of replacing it.
    plugin_.playerLoot["STALE"] = PlayerLoot{};
    // The columns are loot name, refId, count and expiry. The name selects the definition and the
    // refId must suit its type: a token needs one made of digits, a chest must have none. Of the
    // seven rows, the first and the third pass.
    plugin_.UpdatePlayerLoot({
        {"CHEST_generic", "", 2, 1000},
        {"CHEST_generic", "7", 1, -1},     // a refId on a type that takes none
        {"CHAMPION_TOKEN", "266", 1, -1},  // all digits: kept
        {"CHAMPION_TOKEN", "12a", 1, -1},  // not all digits
        {"CHAMPION_TOKEN", "", 1, -1},     // no champion
        {"SKIN_RENTAL_12004", "", 0, -1},  // none held
        {"UNKNOWN_thing", "", 5, -1},      // no definition
    });
    // The key is the loot name, with "-" and the refId appended when there is one:
    // "CHAMPION_TOKEN" and "266" give "CHAMPION_TOKEN-266".
    EXPECT_EQ(HeldIds(), (std::vector<std::string>{"CHAMPION_TOKEN-266", "CHEST_generic"}));

    // Count and expiry come from the service entry and the remaining texts and numbers from the
    // definition. The expiry shows the precedence: the entry says 1000, the definition 99, and
    // 1000 is kept.
    const PlayerLoot& chest = plugin_.playerLoot["CHEST_generic"];
    EXPECT_EQ(chest.count, 2);
    EXPECT_EQ(chest.expiryTime, 1000);
    EXPECT_EQ(chest.asset, "CHEST_generic_asset");
    EXPECT_EQ(chest.rarity, "EPIC");
    EXPECT_EQ(chest.tags, "t");
    EXPECT_EQ(chest.type, "CHEST");
    EXPECT_EQ(chest.displayCategories, "CHEST");
    EXPECT_EQ(chest.upgradeLootName, "UP");
    EXPECT_EQ(chest.value, 450);
    EXPECT_EQ(chest.rentalGames, 2);
    EXPECT_EQ(chest.rentalSeconds, 60);
    EXPECT_EQ(chest.storeItemId, -1);
    // The definition has 2 rental games and 60 rental seconds, yet the chest is no rental: the
    // flag does not follow from those two numbers.
    EXPECT_FALSE(chest.isRental);
    EXPECT_FALSE(chest.isNew);
    EXPECT_EQ(plugin_.playerLoot["CHAMPION_TOKEN-266"].refId, "266");
}

TEST_F(PlayerLootStateTest, RebuildCarriesIsNewFromThePublishedCopy) {
    // Only the flag is set in the published copy. The service list knows nothing of it, so a
    // rebuild that did not look here would lose the mark on every refresh.
    PlayerLoot published;
    published.isNew = true;
    plugin_.publishedPlayerLoot["CHEST_generic"] = published;
    plugin_.UpdatePlayerLoot({{"CHEST_generic", "", 1, -1}, {"SKIN_RENTAL_12004", "", 1, -1}});
    EXPECT_TRUE(plugin_.playerLoot["CHEST_generic"].isNew);
    // Without a published copy an entry from the service list starts unmarked, even though it is
    // new to the map.
    EXPECT_FALSE(plugin_.playerLoot["SKIN_RENTAL_12004"].isNew);
    EXPECT_TRUE(plugin_.playerLoot["SKIN_RENTAL_12004"].isRental);
}

TEST_F(PlayerLootStateTest, LaterDuplicateEntryWins) {
    // Both rows have the same key. The counts are not added up, which would give 5; the second row
    // replaces the first whole, expiry included.
    plugin_.UpdatePlayerLoot({{"CHEST_generic", "", 1, 5}, {"CHEST_generic", "", 4, 6}});
    EXPECT_EQ(plugin_.playerLoot.size(), 1u);
    EXPECT_EQ(plugin_.playerLoot["CHEST_generic"].count, 4);
    EXPECT_EQ(plugin_.playerLoot["CHEST_generic"].expiryTime, 6);
}

// Mends negative counts: a loss that reaches 0 or less removes the entry, and only a gain
// creates one.
TEST_F(PlayerLootStateTest, CountChangesNeverLeaveANonPositiveCount) {
    // Zero stands for absence in both count columns. Where the expected count is 0 there is no
    // entry to look at, so isNew is not compared in those rows.
    const struct {
        const char* name;
        int32_t held;  // 0: not held
        int32_t delta;
        int32_t count;  // 0: no entry afterwards
        bool isNew;
    } cases[] = {
        {"gain on a held entry", 3, 2, 5, true},
        {"loss on a held entry", 3, -1, 2, false},
        {"loss of exactly what is held", 3, -3, 0, false},
        {"loss of more than is held", 3, -4, 0, false},
        {"gain on an entry not held", 0, 2, 2, true},
        {"loss on an entry not held", 0, -2, 0, false},
        {"no change", 3, 0, 3, false},
        {"no change on an entry not held", 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plugin_.playerLoot.clear();
        if (c.held > 0) {
            // A rebuild without a published copy leaves isNew false, so a true flag after the next
            // call can only come from the delta.
            plugin_.UpdatePlayerLoot({{"CHEST_generic", "", c.held, -1}});
        }
        // Despite its name this call changes the count. With 3 held, a delta of -4 would give -1,
        // so the entry is removed; with nothing held, +2 creates an entry of 2, while -2 and 0
        // create none.
        plugin_.FindPlayerLootByName("CHEST_generic", "", c.delta);
        // Looked up with find, because operator[] would insert a default entry and hide that the
        // entry had been removed.
        auto entry = plugin_.playerLoot.find("CHEST_generic");
        if (c.count == 0) {
            EXPECT_EQ(entry, plugin_.playerLoot.end());
            continue;
        }
        ASSERT_NE(entry, plugin_.playerLoot.end());
        EXPECT_EQ(entry->second.count, c.count);
        EXPECT_EQ(entry->second.isNew, c.isNew);
    }
    plugin_.playerLoot.clear();
    // Even a gain needs a definition to build the entry from; without one the map stays empty.
    plugin_.FindPlayerLootByName("UNKNOWN_thing", "", 3);
    EXPECT_TRUE(plugin_.playerLoot.empty());
}

TEST_F(PlayerLootStateTest, CreatedFromADeltaTakesTheDefinitionsExpiry) {
    // A delta brings no expiry with it, unlike a row of the service list, so the new entry falls
    // back on the definition's 99.
    plugin_.FindPlayerLootByName("CHAMPION_TOKEN", "266", 1);
    const PlayerLoot& token = plugin_.playerLoot["CHAMPION_TOKEN-266"];
    EXPECT_EQ(token.count, 1);
    EXPECT_EQ(token.expiryTime, 99);
    EXPECT_TRUE(token.isNew);
}

TEST_F(PlayerLootStateTest, EntryLookupLeavesTheMapAsItWas) {
    plugin_.UpdatePlayerLoot({{"CHEST_generic", "", 2, -1}});
    PlayerLoot held;
    // The lookup fills the caller's record and has three outcomes, tried in this order below: a
    // copy of the held entry, a record built from the definition with count 0, or the record left
    // equal to a default one.
    plugin_.UpdatePlayerLootEntry("CHEST_generic", "", held);
    EXPECT_EQ(held, plugin_.playerLoot["CHEST_generic"]);

    PlayerLoot fromDefinition;
    plugin_.UpdatePlayerLootEntry("SKIN_RENTAL_12004", "", fromDefinition);
    EXPECT_EQ(fromDefinition.count, 0);
    EXPECT_EQ(fromDefinition.lootId, "SKIN_RENTAL_12004");
    EXPECT_EQ(fromDefinition.storeItemId, 12004);
    EXPECT_EQ(fromDefinition.expiryTime, 99);

    PlayerLoot unknown;
    plugin_.UpdatePlayerLootEntry("UNKNOWN_thing", "", unknown);
    EXPECT_EQ(unknown, PlayerLoot{});
    // The two lookups of items not held must not have added entries, which a lookup through
    // operator[] would do.
    EXPECT_EQ(HeldIds(), (std::vector<std::string>{"CHEST_generic"}));
}

VARN::LootItemListClientDTO ItemList(int64_t stamp, std::vector<LootItemClientDTO> items) {
    return {std::move(items), stamp};
}

TEST_F(PlayerLootStateTest, ItemListsApplyUnlessTheirStampIsHeld) {
    // The fixture's plugin already holds three definitions, and the first step below depends on an
    // empty table: stamp 0 equals the stamp a new plugin starts with, so only the emptiness gets
    // the list applied.
    LootPlugin plugin;
    LootItemClientDTO skin = Definition("SKIN_1", "SKIN");
    skin.displayCategories = "SKIN";
    LootItemClientDTO both = Definition("SKIN_2", "SKIN");
    both.displayCategories = "CHEST,SKIN";

    // Nothing held yet: applied whatever the stamp, 0 included (mends a first list stamped 0
    // that would never be applied).
    plugin.ApplyLootItemList(ItemList(0, {skin}));
    EXPECT_EQ(plugin.lootItemDefinitions.size(), 1u);

    // The stamp held: skipped.
    plugin.ApplyLootItemList(ItemList(0, {skin, both}));
    EXPECT_EQ(plugin.lootItemDefinitions.size(), 1u);

    // A new stamp replaces the table whole; the categories only grow, each text whole.
    plugin.ApplyLootItemList(ItemList(7, {both}));
    EXPECT_EQ(plugin.lootItemDefinitions.count("SKIN_1"), 0u);
    EXPECT_EQ(plugin.lootItemsLastUpdate, 7);
    EXPECT_EQ(plugin.displayCategories, (std::unordered_set<std::string>{"SKIN", "CHEST,SKIN"}));

    // An empty list with a new stamp is still a list: it clears the table, while the two
    // categories gathered earlier stay.
    plugin.ApplyLootItemList(ItemList(8, {}));
    EXPECT_TRUE(plugin.lootItemDefinitions.empty());
    EXPECT_EQ(plugin.displayCategories.size(), 2u);
}

TEST_F(PlayerLootStateTest, RecipesAreStoredWithCleanExpressions) {
    LootPlugin plugin;
    VARN::LootVarnRecipeClientDTO plain;
    plain.recipeName = "CHEST_generic_OPEN";
    // The blank inside the expression is there to be removed: "1 0" is stored as "10".
    plain.slots.push_back({0, "q", "1 0"});
    VARN::LootVarnRecipeClientDTO computed;
    computed.recipeName = "SKIN_disenchant";
    computed.outputs.push_back({"CURRENCY_cosmetic", "value * 0.2", 1.0, true});
    plugin.ApplyRecipeList({{plain, computed}, 3});
    EXPECT_EQ(plugin.recipesLastUpdate, 3);
    EXPECT_EQ(plugin.recipeDefinitions["CHEST_generic_OPEN"].slots[0].quantityExpression, "10");
    // A plain number in a slot does not mark the recipe as having a quantity expression; the
    // computed output of the other recipe does.
    EXPECT_FALSE(plugin.recipeDefinitions["CHEST_generic_OPEN"].hasQuantityExpression);
    EXPECT_TRUE(plugin.recipeDefinitions["SKIN_disenchant"].hasQuantityExpression);
}

TEST_F(PlayerLootStateTest, QueryResultsOfEveryShape) {
    // An array gives one name per element, with duplicates merged and a non-string read as "". A
    // value that is not an array gives a single "" if it holds something, and no name if it is
    // null, an empty text or an empty object. A top level that is not an object gives an empty
    // table.
    const struct {
        const char* json;
        std::unordered_map<std::string, std::unordered_set<std::string>> table;
    } cases[] = {
        {R"({"q":["A","B","A"]})", {{"q", {"A", "B"}}}},
        {R"({"q":[7,"A"]})", {{"q", {"", "A"}}}},
        {R"({"q":"abc"})", {{"q", {""}}}},
        {R"({"q":""})", {{"q", {}}}},
        {R"({"q":{}})", {{"q", {}}}},
        {R"({"q":{"x":1}})", {{"q", {""}}}},
        {R"({"q":null})", {{"q", {}}}},
        {R"({"q":5,"r":[]})", {{"q", {""}}, {"r", {}}}},
        {R"(["q"])", {}},
        {R"("q")", {}},
    };
    int64_t stamp = 1;
    LootPlugin plugin;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        BindingResult parsed = ParseJson(c.json);
        ASSERT_TRUE(parsed.IsOk());
        VARN::QueryResultDTO result;
        result.queryToLootNames = parsed.value;
        // A new stamp for each row, so that no result can be taken for the one already held. The
        // whole table is compared, so names left over from the previous row would show.
        result.lastUpdate = stamp++;
        plugin.ApplyQueryResult(result);
        EXPECT_EQ(plugin.queryToLootNames, c.table);
    }
}

TEST_F(PlayerLootStateTest, ChestNotificationsOnlyGrow) {
    PlayerLoot chest;
    chest.lootName = "CHEST_new_player";
    chest.lootId = "CHEST_new_player";
    // Traced: 0 creates nothing, 2 creates a notification, a second 2 leaves it acknowledged, 1
    // does not lower the stored 2, and 3 raises it and makes it unacknowledged again. The
    // notification thus keeps the highest count seen.
    const struct {
        int32_t count;
        int32_t notified;  // 0: no notification
        bool acknowledged;
    } steps[] = {{0, 0, false}, {2, 2, false}, {2, 2, true}, {1, 2, true}, {3, 3, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.count);
        chest.count = step.count;
        plugin_.UpdatePlayerLootNotifications(chest);
        auto notification = plugin_.playerLootNotifications.find("CHEST_new_player");
        if (step.notified == 0) {
            EXPECT_EQ(notification, plugin_.playerLootNotifications.end());
            continue;
        }
        ASSERT_NE(notification, plugin_.playerLootNotifications.end());
        EXPECT_EQ(notification->second.count, step.notified);
        EXPECT_EQ(notification->second.acknowledged, step.acknowledged);
        // Acknowledged between the steps; a growth clears it again.
        EXPECT_EQ(plugin_.AcknowledgePlayerLootNotification("CHEST_new_player").value,
                  "ACKNOWLEDGED");
    }
    EXPECT_EQ(plugin_.AcknowledgePlayerLootNotification("CHEST_day_one").value, "NOT_FOUND");

    // A chest with a refId never matches: its lootId is not the bare name.
    chest.lootId = "CHEST_day_one-1";
    // With a count of 5 this would be a growth for a matching chest, so the unchanged size below
    // is due to the lootId alone.
    chest.count = 5;
    plugin_.UpdatePlayerLootNotifications(chest);
    EXPECT_EQ(plugin_.playerLootNotifications.size(), 1u);
}

TEST_F(PlayerLootStateTest, FreshPluginDefaults) {
    LootPlugin plugin;
    EXPECT_FALSE(plugin.lootEnabled);
    EXPECT_TRUE(plugin.initialLoadPending);
    EXPECT_EQ(plugin.readyGoalFlags, 0x3F);
    EXPECT_EQ(plugin.retrieveWindowSeconds, 30);
    EXPECT_EQ(plugin.minRefreshIntervalSeconds, 3);
    EXPECT_TRUE(plugin.lootGrantNotificationsAllowed);
    EXPECT_EQ(plugin.playerLootMapVersion, 0);
    EXPECT_EQ(plugin.lootDataUrl, "/kiv-game-data/assets/v1/loot.json");
    EXPECT_EQ(plugin.nextLootGrantId, 0);
    EXPECT_FALSE(plugin.RefreshPlayerLoot(true).value.empty());
    // Forcing does not get past the enabled check, which comes first. The refused calls also leave
    // lastRefreshTime at 0, so they do not start the refresh interval.
    EXPECT_EQ(plugin.RefreshPlayerLoot(true).value, "LOOT_DISABLED");
    EXPECT_EQ(plugin.lastRefreshTime, 0);
}

}  // namespace
}  // namespace Ostrel::Client::Loot
