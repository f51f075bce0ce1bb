// Recipes and context menus end to end: what the front end is offered for a chest, a champion
// rental, a champion token and an item nobody knows, and the event each read publishes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "binding/codecs/json_writer.h"
#include "tests/loot/loot_world_fixture.h"

namespace Ostrel::Client::Loot::Testing {
namespace {

using Host::Method;
using ::testing::ElementsAre;

class RecipesContextMenuWorldTest : public LootWorldTest {
protected:
    // Logged in, with the collections and logos read and the loot loaded.
    void LogIn() {
        // The steps build on each other: the world is started, the login is entered, its pending
        // work is run to the end, and only then is the loot read. The ASSERT macros return without
        // a value, so this has to stay a void function.
        Start();
        ASSERT_TRUE(world_->Enter(host_, "loggedIn"));
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
        ASSERT_FALSE(Call(Method::Get, "/kiv-loot/v1/player-loot").failed);
    }

    // "name actionType enabled essenceType essenceQuantity" per entry.
    static std::vector<std::string> Entries(const BindingProperty& menu) {
        // Fields are joined with single spaces, so an empty essenceType shows up as two spaces in
        // a row, as in the redeem entry expected below.
        std::vector<std::string> entries;
        for (size_t i = 0; i < menu.Size(); ++i) {
            const BindingProperty& e = menu.GetElement(i);
            entries.push_back(e.FindMember("name").GetString() + " " +
                              e.FindMember("actionType").GetString() + " " +
                              e.FindMember("enabled").ToString() + " " +
                              e.FindMember("essenceType").GetString() + " " +
                              e.FindMember("essenceQuantity").ToString());
        }
        return entries;
    }

    // "eventType data" of every event on uri in the scope.
    std::vector<std::string> EventsOn(const std::string& uri) const {
        std::vector<std::string> out;
        for (const Publication& p : Events(uri)) {
            if (p.uri == uri) {
                out.push_back(p.eventType + " " + ToJson(p.data, nullptr, nullptr));
            }
        }
        return out;
    }
};

TEST_F(RecipesContextMenuWorldTest, AChampionRentalOffersDisenchantRedeemAndUpgrade) {
    LogIn();
    const Host::FrontEndResponse menu =
        Call(Method::Get, "/kiv-loot/v1/player-loot/CHAMPION_RENTAL_12/context-menu");
    ASSERT_FALSE(menu.failed) << menu.error;
    // Rented already, so it cannot be redeemed; its upgrade target, the champion itself, can.
    EXPECT_EQ(Entries(menu.body), (std::vector<std::string>{
                                      "CHAMPION_RENTAL_disenchant DISENCHANT true "
                                      "CURRENCY_champion 90",
                                      "redeem_rental redeem_rental false  0",
                                      "CHAMPION_RENTAL_upgrade UPGRADE true CURRENCY_champion -270",
                                  }));
    const std::string uri = "/kiv-loot/v1/player-loot/CHAMPION_RENTAL_12/context-menu";
    EXPECT_THAT(EventsOn(uri), ElementsAre("Update " + menu.BodyJson()));

    // POST answers and publishes the same.
    const Host::FrontEndResponse posted = Call(Method::Post, uri);
    EXPECT_EQ(posted.BodyJson(), menu.BodyJson());
    EXPECT_THAT(EventsOn(uri), ElementsAre("Update " + menu.BodyJson()));
}

// The part after the dash is the refId, here champion 12, and both upgrades depend on it. The
// order is checked too: essence first, then shard.
TEST_F(RecipesContextMenuWorldTest, AChampionTokenOffersBothTokenUpgrades) {
    LogIn();
    const Host::FrontEndResponse menu =
        Call(Method::Get, "/kiv-loot/v1/player-loot/CHAMPION_TOKEN-12/context-menu");
    ASSERT_FALSE(menu.failed) << menu.error;
    ASSERT_EQ(menu.body.Size(), 2u);
    const BindingProperty& essence = menu.body.GetElement(0);
    EXPECT_EQ(essence.FindMember("name").GetString(), "CHAMPION_TOKEN_essence_upgrade");
    EXPECT_EQ(essence.FindMember("requiredTokens").GetString(), "1");
    // Essence needs no name, so the text is the bare amount and requiredOthersName stays empty.
    // For the shard below, the text joins count and name into "1 Brawler".
    EXPECT_EQ(essence.FindMember("requiredOthers").GetString(), "2400");
    EXPECT_EQ(essence.FindMember("requiredOthersCount").ToString(), "2400");
    EXPECT_EQ(essence.FindMember("requiredOthersName").GetString(), "");
    const BindingProperty& shard = menu.body.GetElement(1);
    EXPECT_EQ(shard.FindMember("name").GetString(), "CHAMPION_TOKEN_shard_upgrade");
    // The token's champion gives its name: the base skin of champion 12.
    EXPECT_EQ(shard.FindMember("requiredTokens").GetString(), "1");
    EXPECT_EQ(shard.FindMember("requiredOthers").GetString(), "1 Brawler");
    EXPECT_EQ(shard.FindMember("requiredOthersCount").ToString(), "1");
    EXPECT_EQ(shard.FindMember("requiredOthersName").GetString(), "Brawler");

    // Without a refId the token upgrades are not offered.
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/player-loot/CHAMPION_TOKEN/context-menu").Summary(),
              "0 []");
}

// Mends a token's champion read two ways (the recipe filter took "12abc" as champion 12 while
// its ownership read no champion): one reader, digits alone, for both.
TEST_F(RecipesContextMenuWorldTest, ATokensRefIdNamesTheSameChampionForRecipesAndOwnership) {
    LogIn();
    const std::vector<std::string> everyRental = {"CHAMPION_RENTAL_12", "CHAMPION_RENTAL_40"};
    const struct {
        const char* refId;
        std::vector<std::string> shardSlot;  // the shard upgrade's second slot
        const char* itemDesc;                // from the champion's base skin
    } cases[] = {
        {"12", {"CHAMPION_RENTAL_12"}, "Brawler"},
        {"12abc", everyRental, ""},
        {"+12", everyRental, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refId);
        const std::string lootId = std::string("CHAMPION_TOKEN-") + c.refId;
        const BindingProperty recipes =
            Call(Method::Get, "/kiv-loot/v1/recipes/initial-item/" + lootId).body;
        std::vector<std::string> shardSlot;
        for (size_t i = 0; i < recipes.Size(); ++i) {
            const BindingProperty& recipe = recipes.GetElement(i);
            if (recipe.FindMember("recipeName").GetString() != "CHAMPION_TOKEN_shard_upgrade") {
                continue;
            }
            const BindingProperty& ids =
                recipe.FindMember("slots").GetElement(1).FindMember("lootIds");
            for (size_t j = 0; j < ids.Size(); ++j) {
                shardSlot.push_back(ids.GetElement(j).GetString());
            }
        }
        std::sort(shardSlot.begin(), shardSlot.end());
        EXPECT_EQ(shardSlot, c.shardSlot);
        EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/player-loot/" + lootId)
                      .body.FindMember("itemDesc")
                      .GetString(),
                  c.itemDesc);
    }
}

TEST_F(RecipesContextMenuWorldTest, AnItemNobodyKnowsHasAnEmptyMenu) {
    LogIn();
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/player-loot/NOBODY_knows-3/context-menu").Summary(),
              "0 []");
    EXPECT_THAT(EventsOn("/kiv-loot/v1/player-loot/NOBODY_knows-3/context-menu"),
                ElementsAre("Update []"));
}

TEST_F(RecipesContextMenuWorldTest, AChestsRecipesListItsSlotsAndTexts) {
    Start();
    // The first read of all loads the loot, then resolves.
    const Host::FrontEndResponse recipes =
        Call(Method::Get, "/kiv-loot/v1/recipes/initial-item/CHEST_generic");
    ASSERT_FALSE(recipes.failed) << recipes.error;
    ASSERT_EQ(recipes.body.Size(), 1u);
    const BindingProperty& open = recipes.body.GetElement(0);
    EXPECT_EQ(open.FindMember("recipeName").GetString(), "CHEST_generic_OPEN");
    EXPECT_EQ(open.FindMember("type").GetString(), "OPEN");
    EXPECT_EQ(open.FindMember("description").GetString(), "Open the chest");
    EXPECT_EQ(open.FindMember("contextMenuText").GetString(), "Open");
    EXPECT_EQ(open.FindMember("requirementText").GetString(), "Needs a key");
    EXPECT_EQ(open.FindMember("imagePath").GetString(), "/fe/kiv-loot/assets/open.png");
    EXPECT_EQ(ToJson(open.FindMember("slots"), nullptr, nullptr),
              R"([{"lootIds":["CHEST_generic"],"quantity":1,"slotNumber":0,"tags":""},)"
              R"({"lootIds":["MATERIAL_key"],"quantity":1,"slotNumber":1,"tags":"key"}])");
    EXPECT_EQ(ToJson(open.FindMember("outputs"), nullptr, nullptr),
              R"([{"lootName":"CHAMPION_RENTAL_40","quantity":1}])");
    EXPECT_THAT(EventsOn("/kiv-loot/v1/recipes/initial-item/CHEST_generic"),
                ElementsAre("Update " + recipes.BodyJson()));

    // Every type for a rental; the expression's quantities come from its value (450).
    const Host::FrontEndResponse rental =
        Call(Method::Post, "/kiv-loot/v1/recipes/initial-item/CHAMPION_RENTAL_12");
    EXPECT_THAT(EventsOn("/kiv-loot/v1/recipes/initial-item/CHAMPION_RENTAL_12"),
                ElementsAre("Update " + rental.BodyJson()));
    std::vector<std::string> names;
    for (size_t i = 0; i < rental.body.Size(); ++i) {
        const BindingProperty& recipe = rental.body.GetElement(i);
        names.push_back(recipe.FindMember("recipeName").GetString());
        if (names.back() == "CHAMPION_RENTAL_upgrade") {
            const BindingProperty& slots = recipe.FindMember("slots");
            EXPECT_EQ(ToJson(slots.GetElement(0).FindMember("lootIds"), nullptr, nullptr),
                      R"(["CHAMPION_RENTAL_12"])");
            EXPECT_EQ(slots.GetElement(1).FindMember("quantity").ToString(), "270");
        }
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"CHAMPION_RENTAL_disenchant", "CHAMPION_RENTAL_upgrade"}));
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/recipes/initial-item/NOTHING").Summary(), "0 []");
}

}  // namespace
}  // namespace Ostrel::Client::Loot::Testing
