#include "loot/recipe_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/strings.h"
#include "loot/loot_id.h"

namespace Ostrel::Client::Loot {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Lets the tests compare joined tags as a set, leaving their order open. Empty pieces survive the
// split, which CollectsEachTagOnce relies on.
std::vector<std::string> SplitTags(const std::string& tags) { return SplitString(tags, ","); }

VARN::LootItemClientDTO Item(const std::string& name, int32_t value, const std::string& tags = "",
                             int32_t storeItemId = -1) {
    VARN::LootItemClientDTO item;
    item.lootName = name;
    item.value = value;
    item.tags = tags;
    item.storeItemId = storeItemId;
    return item;
}

// Slots are written {slot number, query name, quantity text}, and outputs begin with {loot name,
// quantity text}. Quantities are text because they may be expressions such as "value*0.2".
// hasExpression isn't derived from them: a test that wants the expression rules has to pass true.
VARN::LootVarnRecipeClientDTO Definition(const std::string& name, const std::string& type,
                                         std::vector<VARN::LootVarnRecipeSlotClientDTO> slots,
                                         std::vector<VARN::LootVarnRecipeOutputDTO> outputs = {},
                                         bool hasExpression = false) {
    VARN::LootVarnRecipeClientDTO definition;
    definition.recipeName = name;
    definition.type = type;
    definition.slots = std::move(slots);
    definition.outputs = std::move(outputs);
    definition.hasQuantityExpression = hasExpression;
    return definition;
}

// A small inventory: two champion rentals, shards of champions 12 and 40, essences, a chest.
class RecipeBuilderTest : public ::testing::Test {
protected:
    // CHAMPION_TOKEN and MATERIAL_key are defined and queried but not held, which lets the tests
    // tell a known item from an owned one.
    RecipeBuilderTest() {
        for (VARN::LootItemClientDTO item :
             {Item("CHAMPION_RENTAL_12", 450, "x,y", 12),
              Item("CHAMPION_RENTAL_40", 1350, "y,z", 40), Item("CHAMPION_TOKEN", 0, "token"),
              Item("CURRENCY_champion", 1), Item("CHEST_generic", 0, "chest"),
              Item("MATERIAL_key", 0)}) {
            items[item.lootName] = item;
        }
        // Tags and store item ids repeat those of the definitions above, so keep the two in step
        // when changing either.
        Hold("CHAMPION_RENTAL_12", "", 12, "x,y");
        Hold("CHAMPION_RENTAL_40", "", 40, "y,z");
        Hold("CURRENCY_champion", "", -1, "");
        Hold("CHEST_generic", "", -1, "chest");
        // Queries list loot names, not loot ids: "tokens" holds CHAMPION_TOKEN, while a held
        // token's id may be CHAMPION_TOKEN-12.
        queries["champions"] = {"CHAMPION_RENTAL_12", "CHAMPION_RENTAL_40"};
        queries["essence"] = {"CURRENCY_champion"};
        queries["tokens"] = {"CHAMPION_TOKEN"};
        queries["chests"] = {"CHEST_generic"};
        queries["keys"] = {"MATERIAL_key"};
        // Found by recipe name, so only a recipe called CHEST_generic_OPEN gets these texts. The
        // order is name, description, context menu text, requirement text, image path.
        gds.push_back({"CHEST_generic_OPEN", "Open the chest", "Open", "Needs a key", "/open.png"});
    }

    void Hold(const std::string& name, const std::string& refId, int32_t storeItemId,
              const std::string& tags) {
        // CHAMPION_TOKEN with refId 12 is filed under CHAMPION_TOKEN-12, and an empty refId leaves
        // the bare name. Holding the same pair again overwrites the entry; the count stays 1.
        Api::PlayerLoot& loot = playerLoot[MakeLootId(name, refId)];
        loot.lootName = name;
        loot.refId = refId;
        loot.lootId = MakeLootId(name, refId);
        loot.storeItemId = storeItemId;
        loot.tags = tags;
        loot.count = 1;
    }

    // Called afresh for each lookup, so changes a test makes to the members between two lookups
    // are part of the next one.
    RecipeSources Sources() const {
        return {recipes, queries, items, playerLoot, alwaysRender, gds};
    }

    static std::vector<std::string> Names(const std::vector<Api::Recipe>& list) {
        std::vector<std::string> names;
        for (const Api::Recipe& recipe : list) {
            names.push_back(recipe.recipeName);
        }
        return names;
    }

    RecipeDefinitionMap recipes;
    QueryLootNameMap queries;
    LootItemDefinitionMap items;
    PlayerLootById playerLoot;
    std::vector<std::string> alwaysRender;
    std::vector<Api::LootRecipeGdsResource> gds;
};

// A plain recipe applies if the item is in the query of any of its slots; a TOKENSHARDUPGRADE
// recipe or one with a quantity expression applies only through its first slot.
TEST_F(RecipeBuilderTest, AppliesThroughAnySlotOrOnlyTheFirst) {
    recipes["DISENCHANT_any"] =
        Definition("DISENCHANT_any", "DISENCHANT", {{0, "essence", "1"}, {1, "champions", "1"}});
    recipes["SHARD_first"] = Definition("SHARD_first", "TOKENSHARDUPGRADE",
                                        {{0, "essence", "1"}, {1, "champions", "1"}});
    // Same type and queries as DISENCHANT_any, so the expression flag alone accounts for the
    // different result.
    recipes["EXPR_first"] = Definition(
        "EXPR_first", "DISENCHANT", {{0, "essence", "1"}, {1, "champions", "value*1"}}, {}, true);
    recipes["NO_SLOTS"] = Definition("NO_SLOTS", "DISENCHANT", {});
    recipes["UNKNOWN_query"] = Definition("UNKNOWN_query", "DISENCHANT", {{0, "nothing", "1"}});

    // The rental is in slot 1 of all three two-slot recipes, and only the plain one accepts it
    // there.
    EXPECT_THAT(Names(GetRecipesForLoot(Sources(), "CHAMPION_RENTAL_12", "", "")),
                ElementsAre("DISENCHANT_any"));
    // The essence is in slot 0 of the same three, so all apply. The recipe without slots and the
    // one whose query doesn't exist never match.
    EXPECT_THAT(Names(GetRecipesForLoot(Sources(), "CURRENCY_champion", "", "")),
                UnorderedElementsAre("DISENCHANT_any", "SHARD_first", "EXPR_first"));
    // An empty type, as above, means every type; a given type must match exactly, including case.
    EXPECT_THAT(Names(GetRecipesForLoot(Sources(), "CURRENCY_champion", "", "TOKENSHARDUPGRADE")),
                ElementsAre("SHARD_first"));
    EXPECT_THAT(GetRecipesForLoot(Sources(), "CURRENCY_champion", "", "disenchant"), IsEmpty());
    // Without a definition nothing is built, whatever applied.
    queries["essence"].insert("GHOST");
    EXPECT_THAT(GetRecipesForLoot(Sources(), "GHOST", "", ""), IsEmpty());
}

TEST_F(RecipeBuilderTest, FillsSlotsFromHeldLootAndTheEssences) {
    recipes["CHAMPION_RENTAL_disenchant"] = Definition("CHAMPION_RENTAL_disenchant", "DISENCHANT",
                                                       {{0, "champions", "1"}, {1, "essence", "2"}},
                                                       {{"CURRENCY_champion", "90", 1.0, true}});
    // Asking about one rental still lists both in slot 0, since this recipe has no expression and
    // neither rental is always rendered.
    const std::vector<Api::Recipe> built =
        GetRecipesForLoot(Sources(), "CHAMPION_RENTAL_12", "", "DISENCHANT");
    ASSERT_EQ(built.size(), 1u);
    const Api::Recipe& recipe = built[0];
    ASSERT_EQ(recipe.slots.size(), 2u);
    EXPECT_EQ(recipe.slots[0].slotNumber, 0);
    EXPECT_THAT(recipe.slots[0].lootIds,
                UnorderedElementsAre("CHAMPION_RENTAL_12", "CHAMPION_RENTAL_40"));
    // The rentals carry "x,y" and "y,z"; the shared y is kept once.
    EXPECT_THAT(SplitTags(recipe.slots[0].tags), UnorderedElementsAre("x", "y", "z"));
    EXPECT_EQ(recipe.slots[0].quantity, 1);
    // Held, and still listed once.
    EXPECT_THAT(recipe.slots[1].lootIds, ElementsAre("CURRENCY_champion"));
    EXPECT_EQ(recipe.slots[1].tags, "");
    EXPECT_EQ(recipe.slots[1].quantity, 2);
    ASSERT_EQ(recipe.outputs.size(), 1u);
    EXPECT_EQ(recipe.outputs[0].lootName, "CURRENCY_champion");
    EXPECT_EQ(recipe.outputs[0].quantity, 90);
    // No loot data entry: the texts stay empty.
    EXPECT_EQ(recipe.description, "");
    EXPECT_EQ(recipe.imagePath, "");
}

TEST_F(RecipeBuilderTest, EssencesAreOfferedEvenWhenNotHeld) {
    // CURRENCY_champion is no longer held, and CURRENCY_cosmetic has neither a held entry nor an
    // item definition. Both must still be listed, unlike a missing key, whose slot comes out
    // empty.
    playerLoot.erase("CURRENCY_champion");
    queries["essence"].insert("CURRENCY_cosmetic");
    recipes["R"] = Definition("R", "UPGRADE", {{0, "champions", "1"}, {1, "essence", "450"}});
    const std::vector<Api::Recipe> built =
        GetRecipesForLoot(Sources(), "CHAMPION_RENTAL_40", "", "");
    ASSERT_EQ(built.size(), 1u);
    EXPECT_THAT(built[0].slots[1].lootIds, ElementsAre("CURRENCY_champion", "CURRENCY_cosmetic"));
}

// The refId 12 becomes a champion filter, and slot 1 keeps only held loot whose storeItemId is 12,
// which drops CHAMPION_RENTAL_40. Slot 0 is the token itself, although its own storeItemId is -1.
TEST_F(RecipeBuilderTest, ShardUpgradeListsTheItemAndTheShardsOfItsChampion) {
    Hold("CHAMPION_TOKEN", "12", -1, "token");
    recipes["CHAMPION_TOKEN_shard"] = Definition("CHAMPION_TOKEN_shard", "TOKENSHARDUPGRADE",
                                                 {{0, "tokens", "1"}, {1, "champions", "3"}});
    const std::vector<Api::Recipe> built =
        GetRecipesForLoot(Sources(), "CHAMPION_TOKEN", "12", "TOKENSHARDUPGRADE");
    ASSERT_EQ(built.size(), 1u);
    EXPECT_THAT(built[0].slots[0].lootIds, ElementsAre("CHAMPION_TOKEN-12"));
    EXPECT_EQ(built[0].slots[0].tags, "token");
    EXPECT_THAT(built[0].slots[1].lootIds, ElementsAre("CHAMPION_RENTAL_12"));
    EXPECT_EQ(built[0].slots[1].quantity, 3);

    // A refId that holds no number filters nothing.
    const std::vector<Api::Recipe> unfiltered =
        GetRecipesForLoot(Sources(), "CHAMPION_TOKEN", "x", "TOKENSHARDUPGRADE");
    // No token with refId "x" is held, yet the recipe is built: the item's definition is enough.
    ASSERT_EQ(unfiltered.size(), 1u);
    EXPECT_THAT(unfiltered[0].slots[1].lootIds,
                UnorderedElementsAre("CHAMPION_RENTAL_12", "CHAMPION_RENTAL_40"));
}

// The refId is read as the token's ownership reads it (TokenChampionId), so a text with more
// than digits names no champion here either: this mends the two readings of one refId.
TEST(TokenChampionFilterTest, ReadsTheRefIdOfShardUpgradesOnly) {
    struct Case {
        const char* type;
        const char* refId;
        int32_t filter;
    };
    const Case cases[] = {
        {"TOKENSHARDUPGRADE", "12", 12},         {"TOKENSHARDUPGRADE", "0", 0},
        {"TOKENSHARDUPGRADE", " 12abc", -1},     {"TOKENSHARDUPGRADE", "12abc", -1},
        {"TOKENSHARDUPGRADE", "-3", -1},         {"TOKENSHARDUPGRADE", "2147483647", 2147483647},
        {"TOKENSHARDUPGRADE", "", -1},           {"TOKENSHARDUPGRADE", "abc", -1},
        {"TOKENSHARDUPGRADE", "2147483648", -1}, {"TOKENSHARDUPGRADE", "99999999999999999999", -1},
        {"TOKENESSENCEUPGRADE", "12", -1},       {"UPGRADE", "12", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TokenChampionFilter(c.type, c.refId), c.filter) << c.type << " " << c.refId;
    }
}

// Fixing slot 0 means it lists the item asked about and not every held match of its query. An
// expression needs this because its quantities depend on the value of that one item.
TEST_F(RecipeBuilderTest, ExpressionRecipesAndAlwaysRenderedMaterialsFixSlotZero) {
    recipes["CHEST_generic_OPEN"] =
        Definition("CHEST_generic_OPEN", "OPEN", {{0, "chests", "1"}, {1, "keys", "1"}},
                   {{"CHAMPION_RENTAL_12", "1", 1.0, true}});
    // The item's value is 450, so "value*0.2" gives the 90 expected below.
    recipes["VALUE"] = Definition("VALUE", "DISENCHANT", {{0, "champions", "1"}},
                                  {{"CURRENCY_champion", "value*0.2", 1.0, true}}, true);
    const std::vector<Api::Recipe> chest = GetRecipesForLoot(Sources(), "CHEST_generic", "", "");
    ASSERT_EQ(chest.size(), 1u);
    EXPECT_THAT(chest[0].slots[0].lootIds, ElementsAre("CHEST_generic"));
    EXPECT_THAT(chest[0].slots[1].lootIds, IsEmpty());  // no key held
    EXPECT_EQ(chest[0].description, "Open the chest");
    EXPECT_EQ(chest[0].contextMenuText, "Open");
    EXPECT_EQ(chest[0].requirementText, "Needs a key");
    EXPECT_EQ(chest[0].imagePath, "/open.png");

    const std::vector<Api::Recipe> value =
        GetRecipesForLoot(Sources(), "CHAMPION_RENTAL_12", "", "DISENCHANT");
    ASSERT_EQ(value.size(), 1u);
    // CHAMPION_RENTAL_40 is held and in the same query, so without the fixed slot it would appear
    // here and add its tag z.
    EXPECT_THAT(value[0].slots[0].lootIds, ElementsAre("CHAMPION_RENTAL_12"));
    EXPECT_EQ(value[0].slots[0].tags, "x,y");
    EXPECT_EQ(value[0].outputs[0].quantity, 90);

    alwaysRender = {"CHAMPION_RENTAL_40"};
    // VALUE is also a DISENCHANT recipe for rentals and would be a second result. The chest recipe
    // can stay, as its type is filtered out.
    recipes.erase("VALUE");
    // No expression here, so only the alwaysRender entry can fix slot 0; otherwise both rentals
    // would be listed.
    recipes["PLAIN"] = Definition("PLAIN", "DISENCHANT", {{0, "champions", "1"}});
    const std::vector<Api::Recipe> rendered =
        GetRecipesForLoot(Sources(), "CHAMPION_RENTAL_40", "", "DISENCHANT");
    ASSERT_EQ(rendered.size(), 1u);
    EXPECT_THAT(rendered[0].slots[0].lootIds, ElementsAre("CHAMPION_RENTAL_40"));
    EXPECT_EQ(rendered[0].slots[0].tags, "y,z");
}

// Calls BuildRecipes directly, so the definition needn't be in recipes or match a query first.
TEST_F(RecipeBuilderTest, CopiesTheDefinitionsDescriptionsAndFlags) {
    VARN::LootVarnRecipeClientDTO definition =
        Definition("D", "OPEN", {{0, "chests", "1"}}, {{"X", "value%2", 0.5, false}});
    definition.displayCategories = "CHEST";
    definition.crafterName = "crafter";
    definition.metadata.tooltipsDisabled = true;
    // The two maps differ only in the case of their text, "g" and "G", so swapping them in the
    // copy would be noticed.
    definition.metadata.guaranteedDescriptions = {{"G", {"t1"}, {{"en", "g"}}, {{"en", "G"}}}};
    definition.metadata.bonusDescriptions = {{"B1", {}, {}, {}}, {"B2", {"t2"}, {}, {}}};
    Api::Recipe recipe;
    BuildRecipes(Sources(), definition, items["CHEST_generic"], "", recipe);
    EXPECT_EQ(recipe.recipeName, "D");
    EXPECT_EQ(recipe.type, "OPEN");
    EXPECT_EQ(recipe.displayCategories, "CHEST");
    EXPECT_EQ(recipe.crafterName, "crafter");
    EXPECT_TRUE(recipe.metadata.tooltipsDisabled);
    ASSERT_EQ(recipe.metadata.guaranteedDescriptions.size(), 1u);
    EXPECT_EQ(recipe.metadata.guaranteedDescriptions[0].lootName, "G");
    EXPECT_THAT(recipe.metadata.guaranteedDescriptions[0].childLootTableNames, ElementsAre("t1"));
    EXPECT_EQ(recipe.metadata.guaranteedDescriptions[0].localizationMap.at("en"), "g");
    EXPECT_EQ(recipe.metadata.guaranteedDescriptions[0].localizationLongDescriptionMap.at("en"),
              "G");
    ASSERT_EQ(recipe.metadata.bonusDescriptions.size(), 2u);
    EXPECT_EQ(recipe.metadata.bonusDescriptions[1].lootName, "B2");
    ASSERT_EQ(recipe.outputs.size(), 1u);
    // The output is kept with the unusable quantity and not dropped.
    EXPECT_EQ(recipe.outputs[0].quantity, -1);  // an unknown operator
}

TEST_F(RecipeBuilderTest, CollectsEachTagOnce) {
    // An empty piece between commas counts as a tag of its own, whereas loot with no tags at all,
    // like CURRENCY_champion below, adds nothing.
    Hold("EMPTY_PIECES", "", -1, "a,,b");
    EXPECT_THAT(SplitTags(CollectSlotTags(
                    playerLoot, {"CHAMPION_RENTAL_12", "CHAMPION_RENTAL_40", "CURRENCY_champion"})),
                UnorderedElementsAre("x", "y", "z"));
    EXPECT_THAT(SplitTags(CollectSlotTags(playerLoot, {"EMPTY_PIECES"})),
                UnorderedElementsAre("a", "", "b"));
    // An id that isn't held is skipped.
    EXPECT_EQ(CollectSlotTags(playerLoot, {"NOBODY"}), "");
}

}  // namespace
}  // namespace Ostrel::Client::Loot
