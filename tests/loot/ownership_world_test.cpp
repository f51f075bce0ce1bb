// Ownership end to end: the login that starts the collection observers, the statuses and
// pictures the collections give, readiness, recomputation on a collection change, and the
// observers through a logout and another summoner's login.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "tests/loot/loot_world_fixture.h"

namespace Ostrel::Client::Loot::Testing {
namespace {

using Host::CrossingKind;
using Host::Method;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr char kChampions1001[] = "/kiv-champions/v1/inventories/1001/champions-minimal";
constexpr char kChampions1002[] = "/kiv-champions/v1/inventories/1002/champions-minimal";
// Champion 12 rented and not owned, with champion 40 left out. The logout tests put it into
// summoner 1001's collection once that summoner is gone, to see whether an old observer still
// reacts.
constexpr char kRented12[] =
    R"([{"id":12,"ownership":{"freeToPlayReward":false,"owned":false,"rental":{"rented":true}}}])";

// The check is an EXPECT because ASSERT macros need a function returning void. A text that doesn't
// parse fails the test, but the caller still goes on with whatever value the result holds.
BindingProperty Json(const char* text) {
    BindingResult parsed = ParseJson(text);
    EXPECT_TRUE(parsed.IsOk()) << text;
    return parsed.value;
}

class OwnershipWorldTest : public LootWorldTest {
protected:
    // Enters any named state of the world, "loggedOut" and "secondSummoner" included, then runs
    // the host until idle so that the observers' reads are answered before the caller checks. A
    // failed ASSERT leaves this helper, not the test that called it. No mark is taken here, so a
    // test that needs one takes it before the call.
    void LogIn(const char* state = "loggedIn") {
        ASSERT_TRUE(world_->Enter(host_, state));
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    }

    // Goes through Call, which starts a new scope. Checks such as Logs() or Changes() on an
    // earlier action must therefore come before this or Status().
    BindingProperty Loot(const std::string& lootId) {
        return Call(Method::Get, "/kiv-loot/v1/player-loot/" + lootId).body;
    }

    // Joins both statuses into one text, such as "RENTAL ALREADY_RENTED", so that a single
    // comparison covers the pair.
    std::string Status(const std::string& lootId) {
        const BindingProperty loot = Loot(lootId);
        return loot.FindMember("itemStatus").GetString() + " " +
               loot.FindMember("redeemableStatus").GetString();
    }

    // The GETs of another plugin's resources since the mark.
    std::vector<std::string> Reads(uint64_t mark) const {
        std::vector<std::string> reads;
        for (const std::string& text : Crossings(CrossingKind::Request, mark)) {
            // rfind with position 0 is a prefix test. It drops the POSTs, among them the loot
            // calls through the service proxy, and the second condition drops the plugin's own
            // resources.
            if (text.rfind("GET /kiv-", 0) == 0 && text.find("/kiv-loot/") == std::string::npos) {
                // The search starts at 4, just past "GET ", so it finds the space that ends the
                // path: "GET /kiv-inventory/v1/signedInventory ..." is cut to "GET
                // /kiv-inventory/v1/signedInventory".
                reads.push_back(text.substr(0, text.find(' ', 4)));
            }
        }
        return reads;
    }
};

TEST_F(OwnershipWorldTest, TheLoginReadsTheCollectionsAndMakesLootReady) {
    Start();
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/ready").Summary(), "0 false");
    const uint64_t mark = Mark();
    LogIn();
    // The lists are compared whole, so a missing, repeated or reordered read fails the test. A new
    // observer in the plugin needs its line here, in its place.
    EXPECT_EQ(Reads(mark), (std::vector<std::string>{
                               "GET /kiv-champions/v1/inventories/1001/champions-minimal",
                               "GET /kiv-champions/v1/inventories/1001/skins-minimal",
                               "GET /kiv-collections/v1/inventories/1001/ward-skins",
                               "GET /kiv-collections/v1/inventories/1001/summoner-icons",
                               "GET /kiv-inventory/v1/inventory/emotes",
                               "GET /kiv-inventory/v1/signedInventory",
                           }))
        << "the observers' first reads in their order, the skins with the champions, then the "
           "logos";
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/ready").Summary(), "0 true");

    struct Case {
        const char* lootId;
        const char* status;
        const char* itemDesc;
        const char* tilePath;
    };
    // Champion tiles use the champion's id times 1000 (12 gives 12000.jpg, 40 gives 40000.jpg),
    // while a skin's tile uses the skin's own id. The token for champion 12 shows that champion's
    // RENTAL status, yet stays NOT_REDEEMABLE.
    const Case cases[] = {
        {"CHAMPION_RENTAL_12", "RENTAL ALREADY_RENTED", "Brawler",
         "/kiv-game-data/assets/v1/tiles/12000.jpg"},
        {"CHAMPION_RENTAL_40", "OWNED ALREADY_OWNED", "Sage",
         "/kiv-game-data/assets/v1/tiles/40000.jpg"},
        // A free skin of a champion that is only rented.
        {"SKIN_RENTAL_12004", "FREE CHAMPION_NOT_OWNED", "Ember Brawler",
         "/kiv-game-data/assets/v1/tiles/12004.jpg"},
        {"WARD_SKIN_7", "NONE REDEEMABLE", "Lantern Ward", "/kiv-game-data/assets/v1/wards/7.png"},
        {"EMOTE_5001", "RENTAL REDEEMABLE", "Thumbs Up", "/kiv-game-data/assets/emotes/5001.png"},
        {"SUMMONER_ICON_588", "OWNED ALREADY_OWNED", "",
         "/kiv-game-data/assets/v1/profile-icons/588.jpg"},
        {"LOGO_X", "OWNED ALREADY_OWNED", "", "/fe/kiv-loot/assets/loot_item_icons/logo_x.png"},
        {"CHAMPION_TOKEN-12", "RENTAL NOT_REDEEMABLE", "Brawler",
         "/kiv-game-data/assets/v1/tiles/12000.jpg"},
        {"BOOST_xp_win", "NONE REDEEMABLE", "",
         "/fe/kiv-loot/assets/loot_item_icons/boost_xp_win.png"},
        {"CHEST_generic", "NONE NOT_REDEEMABLE", "", "/fe/kiv-loot/assets/chest_generic.png"},
    };
    for (const Case& c : cases) {
        const BindingProperty loot = Loot(c.lootId);
        // Status reads the item a second time, after the read that gave loot. The EXPECTs let the
        // remaining rows run after a failure, and the lootId in the message names the row.
        EXPECT_EQ(Status(c.lootId), c.status) << c.lootId;
        EXPECT_EQ(loot.FindMember("itemDesc").GetString(), c.itemDesc) << c.lootId;
        EXPECT_EQ(loot.FindMember("tilePath").GetString(), c.tilePath) << c.lootId;
    }
    // Skin 12004 must point back to champion 12, the one whose ownership decides whether the skin
    // may be redeemed.
    EXPECT_EQ(Loot("SKIN_RENTAL_12004").FindMember("parentStoreItemId").ToString(), "12");
    EXPECT_EQ(Loot("WARD_SKIN_7").FindMember("shadowPath").GetString(),
              "/kiv-game-data/assets/v1/wards/7_shadow.png");
    EXPECT_EQ(Loot("LOGO_X").FindMember("splashPath").GetString(),
              "/fe/kiv-loot/assets/loot_item_icons/logo_x_splash.png");
}

TEST_F(OwnershipWorldTest, ACollectionChangeRecomputesAndRepublishes) {
    Start();
    LogIn();
    // Loads the player's loot first, so that the collection change below has items to recompute
    // and publish.
    ASSERT_FALSE(Call(Method::Get, "/kiv-loot/v1/player-loot").failed);
    // The read loads the logos, which schedules a republication of its own.
    (void)Mark();
    // Champion 12 goes from rented to owned. Champion 40 is repeated as owned because the list is
    // given whole, which leaves 12 as the one difference.
    host_.Peers().SetResource(
        kChampions1001,
        Json(
            R"([{"id":12,"ownership":{"freeToPlayReward":false,"owned":true,"rental":{"rented":false}}},
                 {"id":40,"ownership":{"freeToPlayReward":false,"owned":true,"rental":{"rented":false}}}])"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    // The republication runs as a task with its counter in the label.
    EXPECT_THAT(Crossings(CrossingKind::ScheduleCallback),
                Contains(StartsWith("LootPlugin.NotifyAllLootResourceUpdated ")));
    // Checked before any further read: the update must come from the observer, and Status below
    // would begin a new scope. Contains allows for updates of other items.
    EXPECT_THAT(Changes("/kiv-loot/v1/player-loot/"),
                Contains("Update /kiv-loot/v1/player-loot/CHAMPION_RENTAL_12"));
    EXPECT_EQ(Status("CHAMPION_RENTAL_12"), "OWNED ALREADY_OWNED");
    // Its skin's champion is owned now, so the skin may be redeemed.
    EXPECT_EQ(Status("SKIN_RENTAL_12004"), "FREE REDEEMABLE_RENTAL");
}

TEST_F(OwnershipWorldTest, ARepeatedSuccessStartsTheObserversOnce) {
    Start();
    LogIn();
    const uint64_t mark = Mark();
    // The same summoner 1001 succeeds again. Observers started a second time would repeat their
    // first reads, which Reads would list.
    host_.Peers().SetResource("/kiv-login/v1/session",
                              Json(R"({"state":"SUCCEEDED","summonerId":1001,"accountId":2001})"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_TRUE(Reads(mark).empty());
}

TEST_F(OwnershipWorldTest, AFailedSkinReadIsLoggedAndStillCountsAsReady) {
    // Queued before Start so that it is in place when the login makes its first read of the skins.
    // The champions themselves are still answered normally.
    host_.Peers().AddReply(Method::Get, "/kiv-champions/v1/inventories/1001/skins-minimal",
                           Host::PeerReply::Error(503, "busy"));
    Start();
    LogIn();
    // Looks at the login, so it has to precede the Call below.
    EXPECT_THAT(Logs(), Contains(StartsWith("Failed to retrieve minimal champion skins: ")));
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/ready").Summary(), "0 true");
    // Without skins no champion gets its name or status.
    EXPECT_EQ(Loot("CHAMPION_RENTAL_12").FindMember("itemDesc").GetString(), "");
}

// A logout ends the observers and keeps the statuses they gave; the next summoner's own
// collections then decide, and the first one's no longer reach anybody.
TEST_F(OwnershipWorldTest, ALogoutStopsTheObserversAndTheNextSummonersCollectionsDecide) {
    Start();
    LogIn();
    ASSERT_FALSE(Call(Method::Get, "/kiv-loot/v1/player-loot").failed);
    EXPECT_EQ(Status("CHAMPION_RENTAL_12"), "RENTAL ALREADY_RENTED");
    const uint64_t logout = Mark();

    LogIn("loggedOut");
    EXPECT_EQ(ServiceCallsSince(logout, "getAllPlayerLootAndAllDefinitions"), 0u)
        << "no load while logged out";
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/ready").Summary(), "0 true");
    EXPECT_EQ(Status("CHAMPION_RENTAL_12"), "RENTAL ALREADY_RENTED");

    // A change of the old summoner's collections reaches nobody.
    const uint64_t quiet = Mark();
    // The new list keeps champion 12 rented, which matches its kept status, so the check is on
    // published changes and not on the status.
    host_.Peers().SetResource(kChampions1001, Json(kRented12));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_TRUE(ChangesSince(quiet, "/kiv-loot/").empty());

    LogIn("secondSummoner");
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/player-loot").body.Size(), 16u);
    // Champion 12 is rented for summoner 1001 and owned for 1002, so this value tells whose
    // collection decided.
    EXPECT_EQ(Status("CHAMPION_RENTAL_12"), "OWNED ALREADY_OWNED");
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/ready").Summary(), "0 true");
    // Turning 12 from owned to rented shows that the second summoner's observer is live, beyond
    // its first read.
    host_.Peers().SetResource(
        kChampions1002,
        Json(
            R"([{"id":12,"ownership":{"freeToPlayReward":false,"owned":false,"rental":{"rented":true}}}])"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_EQ(Status("CHAMPION_RENTAL_12"), "RENTAL ALREADY_RENTED");
}

TEST_F(OwnershipWorldTest, ALogoutBeforeAnyLoadFetchesNothing) {
    Start();
    LogIn();
    (void)Mark();
    LogIn("loggedOut");
    // Without a method name this counts calls of any method, so a logout with no loot loaded must
    // not reach the back end at all.
    EXPECT_THAT(ServiceCalls(), IsEmpty());
    // With no slash at the end, the prefix covers the list resource as well as the single items.
    EXPECT_THAT(Changes("/kiv-loot/v1/player-loot"), IsEmpty());
}

TEST_F(OwnershipWorldTest, AnotherSummonerWithoutALogoutInBetweenAlsoStartsAfresh) {
    Start();
    LogIn();
    ASSERT_FALSE(Call(Method::Get, "/kiv-loot/v1/player-loot").failed);
    EXPECT_EQ(Status("CHAMPION_RENTAL_12"), "RENTAL ALREADY_RENTED");
    // The session leaves SUCCEEDED without being deleted, then another summoner signs in.
    host_.Peers().SetResource(
        "/kiv-login/v1/session",
        Json(R"({"state":"LOGGING_OUT","summonerId":1001,"accountId":2001})"));
    // Lets the plugin handle LOGGING_OUT before the next session replaces it.
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    LogIn("secondSummoner");
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/player-loot").body.Size(), 16u);
    EXPECT_EQ(Status("CHAMPION_RENTAL_12"), "OWNED ALREADY_OWNED");
    // The first summoner's observer is gone: its change is not applied.
    host_.Peers().SetResource(kChampions1001, Json(kRented12));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    // Had the first summoner's observer still applied its change, this would read "RENTAL
    // ALREADY_RENTED".
    EXPECT_EQ(Status("CHAMPION_RENTAL_12"), "OWNED ALREADY_OWNED");
}

}  // namespace
}  // namespace Ostrel::Client::Loot::Testing
