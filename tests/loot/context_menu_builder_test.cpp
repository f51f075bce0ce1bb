/*
 * Checks how BuildContextMenu turns a loot item, its upgrade target, a refId and a recipe lookup
 * into menu entries. Book plays the lookup and records the types it is asked for, so the tests can
 * see both which entries come out and which groups were searched. Recipes give most of the
 * entries, while the redeem and purchase entries come from the item itself. The tests cover the
 * order of the groups, when an entry is enabled, and the essence and token amounts read from a
 * recipe's slots and outputs.
 */
#include "loot/context_menu_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace Ostrel::Client::Loot {
namespace {

using Api::ContextMenu;
using Api::PlayerLoot;
using Api::Recipe;
using Api::RedeemableStatus;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The texts are derived from the name, "OPEN_1" giving "OPEN_1 description" and "OPEN_1 action",
// so a test can work out what an entry should carry.
Recipe MakeRecipe(const std::string& name, const std::string& type,
                  std::vector<Api::RecipeSlot> slots = {},
                  std::vector<Api::RecipeOutput> outputs = {}) {
    Recipe recipe;
    recipe.recipeName = name;
    recipe.type = type;
    recipe.description = name + " description";
    recipe.contextMenuText = name + " action";
    recipe.slots = std::move(slots);
    recipe.outputs = std::move(outputs);
    return recipe;
}

// Recipes by type, handed out the way the plugin's lookup would.
class Book {
public:
    // std::move is only a cast, so the type is still there to serve as the key; the recipe is
    // emptied inside push_back.
    void Add(Recipe recipe) { byType_[recipe.type].push_back(std::move(recipe)); }
    // The returned function holds a pointer to this Book, which must outlive it. The type is
    // recorded before the search, so types without recipes appear in Asked() too, and their result
    // is an empty list.
    RecipesOfType Lookup() {
        return [this](const std::string& type) {
            asked_.push_back(type);
            auto found = byType_.find(type);
            return found != byType_.end() ? found->second : std::vector<Recipe>{};
        };
    }
    const std::vector<std::string>& Asked() const { return asked_; }

private:
    std::map<std::string, std::vector<Recipe>> byType_;
    std::vector<std::string> asked_;
};

std::vector<std::string> Names(const std::vector<ContextMenu>& menu) {
    std::vector<std::string> names;
    for (const ContextMenu& entry : menu) {
        names.push_back(entry.name);
    }
    return names;
}

PlayerLoot Loot(const std::string& type, int32_t storeItemId, RedeemableStatus status,
                bool rental = false) {
    PlayerLoot loot;
    loot.type = type;
    loot.storeItemId = storeItemId;
    loot.redeemableStatus = status;
    loot.isRental = rental;
    return loot;
}

TEST(ContextMenuBuilderTest, ListsTheGroupsInTheirOrder) {
    Book book;
    // Added in the reverse of the menu's order, so the expected order has to come from the
    // builder. OTHER belongs to no group and must not show up.
    for (const char* type : {"TOKENSHARDUPGRADE", "TOKENESSENCEUPGRADE", "FORGE", "UPGRADE",
                             "DISENCHANT", "REROLL", "OPEN", "OTHER"}) {
        book.Add(MakeRecipe(std::string(type) + "_1", type));
    }
    // Two recipes of one type keep the order in which the lookup returned them.
    book.Add(MakeRecipe("OPEN_2", "OPEN"));
    const PlayerLoot item = Loot("CHAMPION", 12, RedeemableStatus::CHAMPION_NOT_OWNED);
    const std::vector<ContextMenu> menu = BuildContextMenu(item, PlayerLoot(), "7", book.Lookup());
    EXPECT_THAT(Names(menu), ElementsAre("OPEN_1", "OPEN_2", "REROLL_1", "DISENCHANT_1", "redeem",
                                         "UPGRADE_1", "purchase_champion", "FORGE_1",
                                         "TOKENESSENCEUPGRADE_1", "TOKENSHARDUPGRADE_1"));
    // Only the open and forge entries carry the recipe's texts.
    for (const ContextMenu& entry : menu) {
        const bool described =
            entry.name == "OPEN_1" || entry.name == "OPEN_2" || entry.name == "FORGE_1";
        EXPECT_EQ(entry.recipeDescription, described ? entry.name + " description" : "")
            << entry.name;
        EXPECT_EQ(entry.recipeContextMenuAction, described ? entry.name + " action" : "")
            << entry.name;
        if (entry.name != "redeem" && entry.name != "purchase_champion") {
            // For recipe entries the action is the recipe's type: cutting "TOKENSHARDUPGRADE_1" at
            // its last underscore gives "TOKENSHARDUPGRADE". The two entries left out have no
            // recipe.
            EXPECT_EQ(entry.actionType, entry.name.substr(0, entry.name.rfind('_')));
        }
    }
    // Without a refId the token upgrades are not even looked up.
    Book plain;
    EXPECT_THAT(BuildContextMenu(item, PlayerLoot(), "", plain.Lookup()),
                ElementsAre(::testing::Field(&ContextMenu::name, "redeem"),
                            ::testing::Field(&ContextMenu::name, "purchase_champion")));
    // The lookups run in menu order, and one is made for each group even when the book is empty.
    EXPECT_THAT(plain.Asked(), ElementsAre("OPEN", "REROLL", "DISENCHANT", "UPGRADE", "FORGE"));
}

TEST(ContextMenuBuilderTest, RedeemEntryFollowsTypeStoreIdAndStatus) {
    struct Case {
        PlayerLoot item;
        std::vector<std::string> names;
        bool enabled;
    };
    // A redeem entry needs a fitting type and a store id above zero: CHAMPION with 0 gets only the
    // purchase entry, SKIN with -1 gets nothing. CHEST and CHAMPION_TOKEN get none even with id 5.
    // The status does not remove a redeem entry, it only disables it. Where no names are expected,
    // the enabled value is not looked at.
    const Case cases[] = {
        {Loot("CHAMPION_RENTAL", 99, RedeemableStatus::ALREADY_RENTED, true),
         {"redeem_rental"},
         false},
        {Loot("CHAMPION_RENTAL", 99, RedeemableStatus::REDEEMABLE_RENTAL, true),
         {"redeem_rental"},
         true},
        {Loot("SKIN", 5, RedeemableStatus::REDEEMABLE), {"redeem"}, true},
        {Loot("BOOST", 5, RedeemableStatus::NOT_REDEEMABLE), {"redeem"}, false},
        {Loot("WARDSKIN", 5, RedeemableStatus::ALREADY_OWNED), {"redeem"}, false},
        {Loot("CHAMPION", 0, RedeemableStatus::CHAMPION_NOT_OWNED), {"purchase_champion"}, true},
        {Loot("SKIN", -1, RedeemableStatus::REDEEMABLE), {}, true},
        {Loot("CHEST", 5, RedeemableStatus::REDEEMABLE), {}, true},
        {Loot("CHAMPION_TOKEN", 5, RedeemableStatus::REDEEMABLE), {}, true},
        {PlayerLoot(), {}, true},  // nobody knows the item: an empty menu
    };
    for (const Case& c : cases) {
        Book book;
        const std::vector<ContextMenu> menu =
            BuildContextMenu(c.item, PlayerLoot(), "", book.Lookup());
        EXPECT_EQ(Names(menu), c.names) << c.item.type << " " << c.item.storeItemId;
        if (!menu.empty()) {
            // Checking the first entry is enough, as no case expects more than one.
            EXPECT_EQ(menu[0].enabled, c.enabled) << c.item.type;
            EXPECT_EQ(menu[0].actionType, menu[0].name);
        }
    }
}

TEST(ContextMenuBuilderTest, EssencesOfDisenchantAndUpgrade) {
    Book book;
    // The essence is taken from the CURRENCY_champion output, 90, and the other output is ignored.
    book.Add(MakeRecipe("D", "DISENCHANT", {}, {{"CURRENCY_champion", 90}, {"X", 1}}));
    book.Add(MakeRecipe("D_none", "DISENCHANT"));
    // The currency sits in the second slot here, so it has to be found by its loot id. The
    // quantity comes out negative because an upgrade spends it: 1050 becomes -1050.
    book.Add(MakeRecipe("U", "UPGRADE",
                        {{0, {"SKIN_RENTAL_1"}, "", 1}, {1, {"CURRENCY_cosmetic"}, "", 1050}}));
    book.Add(MakeRecipe("U_none", "UPGRADE", {{0, {"MATERIAL"}, "", 3}}));
    // Negating INT32_MIN would give 2147483648, one more than an int32_t holds, so the result has
    // to stop at INT32_MAX.
    book.Add(MakeRecipe("U_min", "UPGRADE", {{0, {"CURRENCY_champion"}, "", INT32_MIN}}));
    PlayerLoot target;
    target.redeemableStatus = RedeemableStatus::REDEEMABLE;
    // The default item adds no redeem entry, which leaves the two disenchant recipes at 0 and 1
    // and the three upgrades from 2 on.
    const std::vector<ContextMenu> menu = BuildContextMenu(PlayerLoot(), target, "", book.Lookup());
    ASSERT_EQ(menu.size(), 5u);
    EXPECT_EQ(menu[0].essenceType, "CURRENCY_champion");
    EXPECT_EQ(menu[0].essenceQuantity, 90);
    EXPECT_EQ(menu[1].essenceType, "");
    EXPECT_EQ(menu[1].essenceQuantity, 0);
    EXPECT_EQ(menu[2].essenceType, "CURRENCY_cosmetic");
    EXPECT_EQ(menu[2].essenceQuantity, -1050);
    EXPECT_TRUE(menu[2].enabled);
    EXPECT_EQ(menu[3].essenceType, "");
    EXPECT_EQ(menu[3].essenceQuantity, 0);
    EXPECT_EQ(menu[4].essenceQuantity, INT32_MAX);

    // The upgrade entries follow the upgrade target's status, not the item's.
    for (RedeemableStatus status : {RedeemableStatus::UNKNOWN, RedeemableStatus::ALREADY_OWNED,
                                    RedeemableStatus::REDEEMABLE_RENTAL}) {
        target.redeemableStatus = status;
        const std::vector<ContextMenu> upgrades = BuildContextMenu(
            Loot("SKIN", 5, RedeemableStatus::REDEEMABLE), target, "", book.Lookup());
        // The SKIN item adds a redeem entry after the two disenchant entries, which moves U from
        // index 2 to 3.
        EXPECT_EQ(upgrades[3].name, "U");
        EXPECT_EQ(upgrades[3].enabled, status == RedeemableStatus::REDEEMABLE_RENTAL);
    }
}

TEST(ContextMenuBuilderTest, TokenUpgradesNameWhatTheyNeed) {
    Book book;
    // The first slot's quantity is the number of tokens and the second slot's is the other cost: 2
    // and 1350.
    book.Add(MakeRecipe("E", "TOKENESSENCEUPGRADE", {{0, {}, "", 2}, {1, {}, "", 1350}}));
    book.Add(MakeRecipe("E_none", "TOKENESSENCEUPGRADE"));
    book.Add(MakeRecipe("S", "TOKENSHARDUPGRADE", {{0, {}, "", 1}, {1, {}, "", 3}}));
    book.Add(MakeRecipe("S_one", "TOKENSHARDUPGRADE", {{0, {}, "", -4}}));
    PlayerLoot item;
    item.itemDesc = "D";
    const std::vector<ContextMenu> menu = BuildContextMenu(item, PlayerLoot(), "12", book.Lookup());
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(menu[0].requiredTokens, "2");
    EXPECT_EQ(menu[0].requiredOthers, "1350");
    EXPECT_EQ(menu[0].requiredOthersCount, 1350);
    EXPECT_EQ(menu[0].requiredOthersName, "");
    EXPECT_EQ(menu[1].requiredTokens, "");
    EXPECT_EQ(menu[1].requiredOthers, "");
    EXPECT_EQ(menu[1].requiredOthersCount, 0);
    EXPECT_EQ(menu[2].requiredTokens, "1");
    // A shard upgrade names what it needs, so the item's description follows the number; the
    // essence upgrade above gives the bare number.
    EXPECT_EQ(menu[2].requiredOthers, "3 D");
    EXPECT_EQ(menu[2].requiredOthersCount, 3);
    EXPECT_EQ(menu[2].requiredOthersName, "D");
    // A quantity is written as it stands, even when negative. This recipe has no second slot, so
    // the name remains without a number and the count is 0.
    EXPECT_EQ(menu[3].requiredTokens, "-4");
    EXPECT_EQ(menu[3].requiredOthers, "D");
    EXPECT_EQ(menu[3].requiredOthersCount, 0);
    // The book still holds both kinds of recipe; the missing refId alone empties the menu.
    EXPECT_THAT(BuildContextMenu(item, PlayerLoot(), "", book.Lookup()), IsEmpty());
}

}  // namespace
}  // namespace Ostrel::Client::Loot
