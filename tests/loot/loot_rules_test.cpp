// The pure rules of the loot plugin, as tables: loot ids, which service entries become player
// loot, quantity-expression clean-up, rentals and the two sort orders.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "loot/loot_api_types.h"
#include "loot/loot_id.h"
#include "loot/loot_service_types.h"
#include "loot/loot_sort_order.h"
#include "loot/loot_text.h"
#include "loot/loot_vocabulary.h"
#include "loot/player_loot_entry_rules.h"
#include "loot/quantity_expression.h"

namespace Ostrel::Client::Loot {
namespace {

// Checks the plugin's rules as plain functions, with no host or library loaded: a test builds the
// input, calls the rule and compares the result. Most use a table whose rows include the borders,
// such as empty text, the largest integer or a near miss of a name. Where a rule writes into its
// argument, the tables start from a wrong value, so that a write left out shows as a failure.
TEST(LootIdTest, MakeAndParse) {
    // The first dash splits the id and later ones stay in the refId: "x-y-z" gives "x" and "y-z".
    // Without a dash the whole id is the name. "x-" and "x" both come out as name "x" with an
    // empty refId, so parsing and making again does not always restore the id.
    const struct {
        const char* lootId;
        const char* lootName;
        const char* refId;
    } cases[] = {
        {"CHAMPION_TOKEN-266", "CHAMPION_TOKEN", "266"},
        {"CHEST_generic", "CHEST_generic", ""},
        {"x-y-z", "x", "y-z"},
        {"x-", "x", ""},
        {"-7", "", "7"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lootId);
        // Both outputs must be overwritten, even for an empty id or one without a dash.
        std::string lootName = "stale";
        std::string refId = "stale";
        ParseLootId(c.lootId, lootName, refId);
        EXPECT_EQ(lootName, c.lootName);
        EXPECT_EQ(refId, c.refId);
    }
    EXPECT_EQ(MakeLootId("CHAMPION_TOKEN", "266"), "CHAMPION_TOKEN-266");
    // An empty refId adds no dash.
    EXPECT_EQ(MakeLootId("CHEST_generic", ""), "CHEST_generic");

    Api::PlayerLoot loot;
    loot.lootName = "CHAMPION_TOKEN";
    loot.refId = "12";
    // The fields are set directly, which leaves lootId as it was; it follows them only through
    // this call.
    loot.UpdateLootId();
    EXPECT_EQ(loot.lootId, "CHAMPION_TOKEN-12");
}

TEST(LootIdTest, ATokensRefIdNamesAChampionByItsDigitsAlone) {
    // An empty {} means no champion, which is different from the valid id 0. 2147483647 is the
    // largest int32_t, and one more gives no value instead of wrapping. Leading blanks and signs
    // are refused, although common parsers such as std::stoi take them.
    const struct {
        const char* refId;
        std::optional<int32_t> championId;
    } cases[] = {
        {"266", 266},       {"0", 0},      {"2147483647", 2147483647},
        {"2147483648", {}}, {"12abc", {}}, {" 12", {}},
        {"+12", {}},        {"-12", {}},   {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TokenChampionId(c.refId), c.championId) << '"' << c.refId << '"';
    }
}

TEST(PlayerLootEntryRulesTest, KeepsHeldEntriesWhoseRefIdFitsTheType) {
    // Two conditions must both hold: the count is above zero, and the refId fits the type. A
    // CHAMPION_TOKEN needs a refId of digits, while the other types here need an empty one.
    const struct {
        const char* type;
        const char* refId;
        int32_t count;
        bool valid;
    } cases[] = {
        {"CHAMPION_TOKEN", "266", 1, true},
        {"CHAMPION_TOKEN", "0", 5, true},
        {"CHAMPION_TOKEN", "12a", 1, false},
        {"CHAMPION_TOKEN", "-12", 1, false},
        {"CHAMPION_TOKEN", "", 1, false},
        {"CHEST", "", 1, true},
        {"CHEST", "7", 1, false},
        {"SKIN_RENTAL", "", 2, true},
        {"CHEST", "", 0, false},
        {"CHEST", "", -3, false},
        {"CHAMPION_TOKEN", "266", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " refId '" + c.refId + "' count " +
                     std::to_string(c.count));
        // The type is taken from the definition, the refId and count from the player's entry, so
        // the rule needs both objects.
        VARN::LootItemClientDTO definition;
        definition.type = c.type;
        VARN::PlayerLootDTO entry;
        entry.refId = c.refId;
        entry.count = c.count;
        EXPECT_EQ(IsValidPlayerLootEntry(entry, definition), c.valid);
    }
}

TEST(LootTextTest, OnlyBlanksAreRemoved) {
    // Blanks go at the start, in the middle and at the end, while the tab stays. The quantity rule
    // depends on this: a tab left in the text counts as a non-digit.
    std::string text = " 1 0\t2 ";
    RemoveSpaces(text);
    EXPECT_EQ(text, "10\t2");
}

TEST(QuantityExpressionTest, BlanksGoAndAnyNonDigitMarksTheRecipe) {
    // Blanks are removed before the digits are checked, so "1 0" becomes the plain number "10".
    // Any other character makes it an expression, even the minus in "-1" or a tab, while empty
    // text does not. One such text among the slots or outputs is enough to set the flag for the
    // whole recipe.
    const struct {
        std::vector<const char*> slots;
        std::vector<const char*> outputs;
        std::vector<const char*> cleanSlots;
        std::vector<const char*> cleanOutputs;
        bool hasQuantityExpression;
    } cases[] = {
        {{"1 0"}, {}, {"10"}, {}, false},
        {{"3 "}, {" 1"}, {"3"}, {"1"}, false},
        {{"value * 0.2"}, {}, {"value*0.2"}, {}, true},
        {{"1"}, {"rentalGames+1"}, {"1"}, {"rentalGames+1"}, true},
        {{""}, {""}, {""}, {""}, false},
        {{"-1"}, {}, {"-1"}, {}, true},
        {{"1\t"}, {}, {"1\t"}, {}, true},
        {{}, {}, {}, {}, false},
    };
    for (const auto& c : cases) {
        VARN::LootVarnRecipeClientDTO recipe;
        recipe.recipeName = "Recipe With Blanks";
        recipe.hasQuantityExpression = !c.hasQuantityExpression;  // must be recomputed
        for (const char* expression : c.slots) {
            recipe.slots.push_back({0, "q", expression});
        }
        for (const char* expression : c.outputs) {
            recipe.outputs.push_back({"OUT", expression, 1.0, true});
        }
        NormalizeQuantityExpressions(recipe);
        SCOPED_TRACE(c.slots.empty() ? "(no slots)" : c.slots.front());
        EXPECT_EQ(recipe.hasQuantityExpression, c.hasQuantityExpression);
        // The clean-up touches quantity expressions only; the blanks in the name remain.
        EXPECT_EQ(recipe.recipeName, "Recipe With Blanks");
        // Fatal, so that the loop does not index past the end of a shorter list.
        ASSERT_EQ(recipe.slots.size(), c.cleanSlots.size());
        for (size_t i = 0; i < c.cleanSlots.size(); ++i) {
            EXPECT_EQ(recipe.slots[i].quantityExpression, c.cleanSlots[i]);
        }
        ASSERT_EQ(recipe.outputs.size(), c.cleanOutputs.size());
        for (size_t i = 0; i < c.cleanOutputs.size(); ++i) {
            EXPECT_EQ(recipe.outputs[i].quantityExpression, c.cleanOutputs[i]);
        }
    }
}

TEST(PlayerLootRentalTest, OnlyTypesEndingInRental) {
    // The text has to stand at the very end: "SKIN_RENTAL_X" contains it and fails, while
    // "_RENTAL" with nothing before it passes.
    const struct {
        const char* type;
        bool rental;
    } cases[] = {
        {"SKIN_RENTAL", true},    {"CHAMPION_RENTAL", true}, {"SKIN", false}, {"CHROMA", false},
        {"SKIN_RENTAL_X", false}, {"_RENTAL", true},         {"", false},
    };
    for (const auto& c : cases) {
        Api::PlayerLoot loot;
        loot.type = c.type;
        EXPECT_EQ(loot.IsRental(), c.rental) << c.type;
    }
}

TEST(LootSortOrderTest, DisplayCategoriesPutUnlistedFirst) {
    // Holds just one unlisted name, because std::sort may put equivalent elements in either order
    // and two of them would make the result uncertain.
    std::vector<std::string> categories = {"SUMMONERICON", "SKIN", "ODD", "CHEST", "EMOTE"};
    std::sort(categories.begin(), categories.end(), DisplayCategoryOrderLess);
    EXPECT_EQ(categories,
              (std::vector<std::string>{"ODD", "CHEST", "SKIN", "EMOTE", "SUMMONERICON"}));
    // Two unlisted names are equivalent and no name is less than itself. std::sort needs such a
    // strict ordering; a comparison that broke it would be undefined behaviour.
    EXPECT_FALSE(DisplayCategoryOrderLess("ODD", "OTHER"));
    EXPECT_FALSE(DisplayCategoryOrderLess("OTHER", "ODD"));
    EXPECT_FALSE(DisplayCategoryOrderLess("CHEST", "CHEST"));
}

TEST(LootSortOrderTest, DeltasByLootTypeRank) {
    auto delta = [](const char* type) {
        Api::PlayerLootDelta d;
        d.playerLoot.type = type;
        return d;
    };
    // Four different types, so the result is fully determined. Alphabetical order would put
    // CHAMPION before CHAMPION_TOKEN and CURRENCY before SKIN, so the expected list can only come
    // from the ranks.
    std::vector<Api::PlayerLootDelta> deltas = {delta("CURRENCY"), delta("CHAMPION_TOKEN"),
                                                delta("SKIN"), delta("CHAMPION")};
    std::sort(deltas.begin(), deltas.end(), LootDeltaTypeOrderLess);
    std::vector<std::string> types;
    for (const auto& d : deltas) {
        types.push_back(d.playerLoot.type);
    }
    EXPECT_EQ(types, (std::vector<std::string>{"CHAMPION_TOKEN", "CHAMPION", "SKIN", "CURRENCY"}));
}

TEST(LootVocabularyTest, SetsHoldTheirNames) {
    EXPECT_TRUE(IsOneOf(RedeemableLootTypes, "BOOST"));
    EXPECT_TRUE(IsOneOf(RedeemableLootTypes, "TOURNAMENTLOGO"));
    EXPECT_FALSE(IsOneOf(OwnershipStatusLootTypes, "BOOST"));
    // Every type with an ownership status must also be redeemable. The reverse does not hold, as
    // BOOST shows, so a type added to the smaller set has to be added to the larger one too.
    for (std::string_view type : OwnershipStatusLootTypes) {
        EXPECT_TRUE(IsOneOf(RedeemableLootTypes, type)) << type;
    }
    EXPECT_TRUE(IsOneOf(NotifiedChestLootNames, "CHEST_new_player"));
    // Names are compared with their case.
    EXPECT_FALSE(IsOneOf(NotifiedChestLootNames, "chest_new_player"));
    // Pins the first and last phase, so reordering the list fails here even if its contents stay
    // the same.
    EXPECT_EQ(GrantBlockingGameflowPhases.front(), Api::GameflowPhase::ReadyCheck);
    EXPECT_EQ(GrantBlockingGameflowPhases.back(), Api::GameflowPhase::PreEndOfGame);
}

}  // namespace
}  // namespace Ostrel::Client::Loot
