// The player's loot end to end: the first read fetching it from the loot service inside one
// wait, its publication, the read routes, refreshes with their rate limit and stamps, the
// service's failures, and the chest notifications.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "binding/codecs/json_writer.h"
#include "tests/loot/loot_world_fixture.h"

namespace Ostrel::Client::Loot::Testing {
namespace {

using Host::CrossingKind;
using Host::Method;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

// The sixteen entries of the fixture that every rule keeps.
const std::vector<std::string> kHeldLootIds = {
    "BOOST_xp_win",
    "CHAMPION_RENTAL_12",
    "CHAMPION_RENTAL_40",
    "CHAMPION_TOKEN-12",
    "CHEST_day_one",
    "CHEST_generic",
    "CHEST_new_player",
    "CURRENCY_champion",
    "CURRENCY_cosmetic",
    "EMOTE_5001",
    "LOGO_X",
    "MATERIAL_key",
    "MATERIAL_key_fragment",
    "SKIN_RENTAL_12004",
    "SUMMONER_ICON_588",
    "WARD_SKIN_7",
};

// Takes a copy and returns it sorted, for comparisons where the order is not part of the rule.
// Expected lists compared with the result must be in plain byte order themselves, as kHeldLootIds
// is.
std::vector<std::string> Sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::vector<std::string> LootIdsOf(const BindingProperty& list) {
    std::vector<std::string> ids;
    for (size_t i = 0; i < list.Size(); ++i) {
        ids.push_back(list.GetElement(i).FindMember("lootId").GetString());
    }
    return Sorted(ids);
}

class PlayerLootWorldTest : public LootWorldTest {
protected:
    // The first read, which loads everything.
    void LoadLoot() {
        // ASSERT macros leave only the function they stand in. If the load fails, the test is
        // marked as failed but its body still goes on after this call.
        Start();
        const Host::FrontEndResponse response = Call(Method::Get, "/kiv-loot/v1/player-loot");
        ASSERT_EQ(response.status, 0u);
        ASSERT_FALSE(response.failed) << response.error;
    }

    // "service.method arguments" of each service call in the scope.
    std::vector<std::string> CallTexts() const {
        std::vector<std::string> calls;
        for (const Host::ServiceCall& call : ServiceCalls()) {
            calls.push_back(call.service + "." + call.method + " " + call.argumentsJson);
        }
        return calls;
    }

    // The simulated service itself, not a copy: counts and faults set through it show in the
    // replies to later fetches.
    Host::LootService& Service() { return world_->Service(); }
};

TEST_F(PlayerLootWorldTest, FirstReadFetchesInsideOneWaitAndPublishesEveryItem) {
    Start();
    const Host::FrontEndResponse response = Call(Method::Get, "/kiv-loot/v1/player-loot");
    EXPECT_EQ(response.status, 0u);
    EXPECT_EQ(LootIdsOf(response.body), kHeldLootIds);

    EXPECT_THAT(CallTexts(), ElementsAre("loot.getAllPlayerLootAndAllDefinitions [0,0,0]"));
    EXPECT_THAT(Crossings(CrossingKind::BeginWait), SizeIs(1));
    EXPECT_THAT(Crossings(CrossingKind::EndWait), SizeIs(1));

    std::vector<std::string> items;
    for (const std::string& change : Changes("/kiv-loot/v1/player-loot/")) {
        EXPECT_EQ(change.rfind("Create ", 0), 0u) << change;
        items.push_back(change.substr(change.rfind('/') + 1));
    }
    EXPECT_EQ(Sorted(items), kHeldLootIds);

    // The chests are announced first, then the items; both maps and the categories follow.
    std::vector<std::string> others;
    for (const std::string& change : Changes("/kiv-loot/")) {
        if (change.find(" /kiv-loot/v1/player-loot/") == std::string::npos) {
            others.push_back(change);
        }
    }
    EXPECT_EQ(others, (std::vector<std::string>{
                          "Create /kiv-loot/v1/player-loot-notification",
                          "Create /kiv-loot/v1/player-loot-notification",
                          "Update /kiv-loot/v1/player-loot-notifications",
                          "Update /kiv-loot/v1/player-loot-notifications",
                          "Update /kiv-loot/v1/player-loot-map",
                          "Update /kiv-loot/v2/player-loot-map",
                          "Update /kiv-loot/v1/player-display-categories",
                      }));
    const auto maps = Events("/kiv-loot/v2/player-loot-map");
    ASSERT_THAT(maps, SizeIs(1));
    EXPECT_EQ(maps[0].data.FindMember("version").ToString(), "1");
    EXPECT_EQ(maps[0].data.FindMember("playerLoot").Size(), kHeldLootIds.size());
    const auto categories = Events("/kiv-loot/v1/player-display-categories");
    ASSERT_THAT(categories, SizeIs(1));
    // Unlisted categories first, then in the fixed order.
    EXPECT_EQ(ToJson(categories[0].data, nullptr, ""),
              R"(["ETERNALS","CHEST","CHAMPION","SKIN","EMOTE","WARDSKIN","SUMMONERICON"])");
}

// The items' changes come one after another, of one type, and so do their reads: each carries
// its own item whole, as the map of all items holds it, and nothing of the item before.
TEST_F(PlayerLootWorldTest, EachItemsChangeAndReadCarryThatItemAsTheMapHoldsIt) {
    LoadLoot();
    const std::vector<Publication> creates = Events("/kiv-loot/v1/player-loot/");
    ASSERT_THAT(creates, SizeIs(kHeldLootIds.size()));
    const std::vector<Publication> maps = Events("/kiv-loot/v1/player-loot-map");
    ASSERT_THAT(maps, SizeIs(1));
    Mark();
    for (const Publication& create : creates) {
        const std::string id = create.uri.substr(create.uri.rfind('/') + 1);
        const BindingProperty& entry = maps[0].data.FindMember(id);
        ASSERT_TRUE(entry.IsStructure()) << id;
        const std::string expected = ToJson(entry, nullptr, "");
        EXPECT_EQ(ToJson(create.data, nullptr, ""), expected);
        const Host::FrontEndResponse read = Call(Method::Get, create.uri);
        ASSERT_FALSE(read.failed) << read.error;
        EXPECT_EQ(ToJson(read.body, nullptr, ""), expected);
    }
}

TEST_F(PlayerLootWorldTest, ReadsAfterTheFirstLoadAnswerFromTheState) {
    LoadLoot();
    const uint64_t reads = Mark();
    EXPECT_EQ(
        Call(Method::Get, "/kiv-loot/v2/player-loot-map").body.FindMember("version").ToString(),
        "1");
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/player-loot-map").body.Size(), kHeldLootIds.size());
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/loot-items").body.Size(), 18u);

    const Host::FrontEndResponse chest =
        Call(Method::Get, "/kiv-loot/v1/player-loot/CHEST_generic");
    EXPECT_EQ(chest.body.FindMember("count").ToString(), "2");
    EXPECT_EQ(chest.body.FindMember("asset").GetString(), "chest_generic");
    // Not held, but defined: the definition's record with count 0.
    const Host::FrontEndResponse token =
        Call(Method::Get, "/kiv-loot/v1/player-loot/CHAMPION_TOKEN-266");
    EXPECT_EQ(token.body.FindMember("count").ToString(), "0");
    EXPECT_EQ(token.body.FindMember("lootId").GetString(), "CHAMPION_TOKEN-266");
    EXPECT_EQ(token.body.FindMember("refId").GetString(), "266");
    // Nobody knows it: the default record, never "not found".
    const Host::FrontEndResponse unknown =
        Call(Method::Get, "/kiv-loot/v1/player-loot/NOTHING_here-1");
    EXPECT_EQ(unknown.status, 0u);
    EXPECT_EQ(unknown.body.FindMember("lootId").GetString(), "");
    for (const char* member : {"rentalGames", "storeItemId", "parentStoreItemId", "value",
                               "expiryTime", "rentalSeconds"}) {
        EXPECT_EQ(unknown.body.FindMember(member).ToString(), "-1") << member;
    }

    // None of these asked anybody anything or published anything.
    EXPECT_THAT(Crossings(CrossingKind::Request, reads), IsEmpty());
    EXPECT_THAT(Publications(reads), IsEmpty());
}

TEST_F(PlayerLootWorldTest, RefreshesAreLimitedAndSendTheHeldStamps) {
    LoadLoot();
    // The first read's forced refresh started the interval.
    EXPECT_EQ(Call(Method::Post, "/kiv-loot/v1/refresh").Summary(), "0 \"TOO_FREQUENT\"");
    EXPECT_THAT(ServiceCalls(), IsEmpty());
    ASSERT_TRUE(host_.Advance(std::chrono::milliseconds(2900)).HasValue());
    EXPECT_EQ(Call(Method::Post, "/kiv-loot/v1/refresh?force=false").Summary(),
              "0 \"TOO_FREQUENT\"");
    EXPECT_THAT(ServiceCalls(), IsEmpty());
    ASSERT_TRUE(host_.Advance(std::chrono::milliseconds(100)).HasValue());

    // Not forced: answered at once, applied when the reply comes; nothing changed.
    EXPECT_EQ(Call(Method::Post, "/kiv-loot/v1/refresh").Summary(), "0 \"REQUESTED_ASYNC\"");
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_THAT(CallTexts(), ElementsAre("loot.getAllPlayerLootAndAllDefinitions "
                                         "[1700000100,1700000200,1700000300]"));
    EXPECT_THAT(Publications(), IsEmpty());
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/loot-items").body.Size(), 18u);

    // A forced refresh goes out at once and waits; a count change is one Update and one
    // version step.
    Service().SetPlayerLootCount("CHEST_generic", "", 3);
    EXPECT_EQ(Call(Method::Post, "/kiv-loot/v1/refresh?force=true").Summary(), "0 \"SUCCESS\"");
    EXPECT_THAT(Changes("/kiv-loot/"), ElementsAre("Update /kiv-loot/v1/player-loot/CHEST_generic",
                                                   "Update /kiv-loot/v1/player-loot-map",
                                                   "Update /kiv-loot/v2/player-loot-map"));
    EXPECT_EQ(Events("/kiv-loot/v2/player-loot-map").at(0).data.FindMember("version").ToString(),
              "2");
    EXPECT_EQ(
        Call(Method::Get, "/kiv-loot/v2/player-loot-map").body.FindMember("version").ToString(),
        "2");

    // An item no longer held is one Delete without data.
    Service().SetPlayerLootCount("MATERIAL_key", "", 0);
    ASSERT_TRUE(host_.Advance(std::chrono::seconds(3)).HasValue());
    EXPECT_EQ(Call(Method::Post, "/kiv-loot/v1/refresh?force=true").Summary(), "0 \"SUCCESS\"");
    EXPECT_THAT(Changes("/kiv-loot/v1/player-loot/"),
                ElementsAre("Delete /kiv-loot/v1/player-loot/MATERIAL_key"));
    EXPECT_TRUE(Events("/kiv-loot/v1/player-loot/").at(0).data.IsEmpty());
}

// The versioned map's change carries the same entries as the plain one's, made once: both must
// hold what their reads answer, for a full map and for one that has become empty.
TEST_F(PlayerLootWorldTest, BothMapChangesCarryWhatTheirReadsAnswer) {
    auto expectMapsAsRead = [this](const char* version) {
        const auto plain = Events("/kiv-loot/v1/player-loot-map");
        const auto versioned = Events("/kiv-loot/v2/player-loot-map");
        ASSERT_THAT(plain, SizeIs(1));
        ASSERT_THAT(versioned, SizeIs(1));
        EXPECT_EQ(versioned[0].data.FindMember("version").ToString(), version);
        EXPECT_EQ(ToJson(plain[0].data, nullptr, ""),
                  ToJson(Call(Method::Get, "/kiv-loot/v1/player-loot-map").body, nullptr, ""));
        EXPECT_EQ(ToJson(versioned[0].data, nullptr, ""),
                  ToJson(Call(Method::Get, "/kiv-loot/v2/player-loot-map").body, nullptr, ""));
    };
    LoadLoot();
    expectMapsAsRead("1");

    for (const std::string& lootId : kHeldLootIds) {
        const size_t separator = lootId.find('-');
        Service().SetPlayerLootCount(
            lootId.substr(0, separator),
            separator == std::string::npos ? "" : lootId.substr(separator + 1), 0);
    }
    ASSERT_TRUE(host_.Advance(std::chrono::seconds(3)).HasValue());
    EXPECT_EQ(Call(Method::Post, "/kiv-loot/v1/refresh?force=true").Summary(), "0 \"SUCCESS\"");
    expectMapsAsRead("2");
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/player-loot-map").body.Size(), 0u);
}

TEST_F(PlayerLootWorldTest, ServiceFailuresReachTheCallerAndTheLog) {
    Start();
    Service().SetFault("getAllPlayerLootAndAllDefinitions", Host::LootServiceFault::ErrorReply);
    // The reader gets what there is, and the next one tries again.
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/player-loot").Summary(), "0 []");
    EXPECT_THAT(ServiceCalls(), SizeIs(1));
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/player-loot-map").Summary(), "0 {}");
    EXPECT_THAT(ServiceCalls(), SizeIs(1));

    const Host::FrontEndResponse forced = Call(Method::Post, "/kiv-loot/v1/refresh?force=true");
    EXPECT_EQ(forced.status, 500u);
    EXPECT_EQ(forced.error,
              "Error while calling getAllPlayerLootAndAllDefinitions: LOOT_SERVICE_UNAVAILABLE");

    Service().SetFault("getAllPlayerLootAndAllDefinitions", Host::LootServiceFault::BadPayload);
    const Host::FrontEndResponse garbled = Call(Method::Post, "/kiv-loot/v1/refresh?force=true");
    EXPECT_EQ(garbled.status, 500u);
    // The failure carries its payload and type as fields, so its text is the JSON form.
    EXPECT_EQ(
        garbled.error,
        "Error while calling getAllPlayerLootAndAllDefinitions: "
        R"({"message":"Failed to deserialize response payload \"{\"lootItemList\":7,)"
        R"(\"recipeList\":\"x\",\"queryResult\":[],\"playerLoot\":5}\" to a )"
        R"(Ostrel::Client::Loot::VARN::PlayerLootDefinitionsDTO",)"
        R"("payload":"{\"lootItemList\":7,\"recipeList\":\"x\",\"queryResult\":[],)"
        R"(\"playerLoot\":5}","type":"Ostrel::Client::Loot::VARN::PlayerLootDefinitionsDTO"})");

    ASSERT_TRUE(host_.Advance(std::chrono::seconds(3)).HasValue());
    Service().SetFault("getAllPlayerLootAndAllDefinitions", Host::LootServiceFault::ErrorReply);
    EXPECT_EQ(Call(Method::Post, "/kiv-loot/v1/refresh").Summary(), "0 \"REQUESTED_ASYNC\"");
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_THAT(Logs(), Contains("Loot::RetrievePlayerLootAndDefinitions service async returned "
                                 "error: LOOT_SERVICE_UNAVAILABLE"));

    // A late reply is waited for.
    Service().SetFault("getAllPlayerLootAndAllDefinitions", Host::LootServiceFault::LateReply);
    const Host::Duration before = host_.Now();
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/player-loot").body.Size(), kHeldLootIds.size());
    EXPECT_GE(host_.Now() - before, Host::LootService::kLateReplyDelay);
}

class LootWorldWithoutServiceTest : public LootWorldTest {
protected:
    // Set in the constructor because gtest runs it before SetUp and the test body, so the flag is
    // in place when Start is called.
    LootWorldWithoutServiceTest() { withLootService_ = false; }
};

TEST_F(LootWorldWithoutServiceTest, ARefusedServiceProxyCallIsThe500Text) {
    Start();
    // The call fails before it gets to any loot service: the request to the login plugin for a
    // proxy call is refused, and its error text is appended to the usual prefix.
    const Host::FrontEndResponse forced = Call(Method::Post, "/kiv-loot/v1/refresh?force=true");
    EXPECT_EQ(forced.status, 500u);
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the text and leaves its end open.
    EXPECT_EQ(forced.error.rfind("Error while calling getAllPlayerLootAndAllDefinitions: Error "
                                 "response for POST /kiv-login/v1/service-proxy-uuid-requests",
                                 0),
              0u)
        << forced.error;
}

// Mends a first load that is never applied: a service that stamps its first lists with 0, the
// stamp the plugin starts from, still gets them applied.
TEST_F(PlayerLootWorldTest, ListsStampedZeroAreAppliedWhenNothingIsHeld) {
    // A reference into the service's own data, so the stamps must be changed before the first load
    // fetches them.
    BindingProperty& fixture = Service().Fixture();
    for (const char* list : {"lootItemList", "recipeList", "queryResult"}) {
        fixture[list]["lastUpdate"].SetSigned(0);
    }
    LoadLoot();
    EXPECT_EQ(LootIdsOf(Call(Method::Get, "/kiv-loot/v1/player-loot").body), kHeldLootIds);
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/loot-items").body.Size(), 18u);
    // The second reply, with the stamps held, empties nothing.
    ASSERT_TRUE(host_.Advance(std::chrono::seconds(3)).HasValue());
    // Now the tables are filled and the held stamps are 0 as well, so the lists count as held and
    // are skipped; the sizes below must be the same as before.
    EXPECT_EQ(Call(Method::Post, "/kiv-loot/v1/refresh?force=true").Summary(), "0 \"SUCCESS\"");
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/loot-items").body.Size(), 18u);
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/player-loot").body.Size(), kHeldLootIds.size());
}

TEST_F(PlayerLootWorldTest, ChestNotificationsAreListedAndAcknowledged) {
    LoadLoot();
    const Host::FrontEndResponse listed =
        Call(Method::Get, "/kiv-loot/v1/player-loot-notifications");
    std::vector<std::string> notifications;
    for (size_t i = 0; i < listed.body.Size(); ++i) {
        notifications.push_back(ToJson(listed.body.GetElement(i), nullptr, ""));
    }
    EXPECT_EQ(
        Sorted(notifications),
        (std::vector<std::string>{R"({"acknowledged":false,"count":1,"id":"CHEST_day_one"})",
                                  R"({"acknowledged":false,"count":1,"id":"CHEST_new_player"})"}));

    constexpr char kList[] = "/kiv-loot/v1/player-loot-notifications";
    EXPECT_EQ(
        Call(Method::Post, "/kiv-loot/v1/player-loot-notifications/CHEST_new_player/acknowledge")
            .Summary(),
        "0 \"ACKNOWLEDGED\"");
    EXPECT_THAT(Changes(kList), ElementsAre(std::string("Update ") + kList));
    EXPECT_TRUE(Includes(Events(kList).at(0).data,
                         R"([{"id":"CHEST_new_player","count":1,"acknowledged":true}])"));
    EXPECT_EQ(
        Call(Method::Post, "/kiv-loot/v1/player-loot-notifications/CHEST_1/acknowledge").Summary(),
        "0 \"NOT_FOUND\"");
    EXPECT_THAT(Publications(), IsEmpty());

    // The chest grows: announced again, unacknowledged, and only in the list: only the first
    // load announces chests.
    Service().SetPlayerLootCount("CHEST_new_player", "", 2);
    ASSERT_TRUE(host_.Advance(std::chrono::seconds(3)).HasValue());
    EXPECT_EQ(Call(Method::Post, "/kiv-loot/v1/refresh?force=true").Summary(), "0 \"SUCCESS\"");
    EXPECT_THAT(Changes("/kiv-loot/v1/player-loot-notification"),
                ElementsAre(std::string("Update ") + kList));
    EXPECT_TRUE(Includes(Events(kList).at(0).data,
                         R"([{"id":"CHEST_new_player","count":2,"acknowledged":false}])"));
}

TEST_F(PlayerLootWorldTest, DeletingTheNewMarkOfAnUnmarkedItemChangesNothing) {
    LoadLoot();
    for (const char* url : {"/kiv-loot/v1/player-loot/CHEST_generic/new-notification",
                            "/kiv-loot/v1/player-loot/NOTHING_here/new-notification"}) {
        const Host::FrontEndResponse response = Call(Method::Delete, url);
        EXPECT_TRUE(response.routed) << url;
        EXPECT_EQ(response.status, 0u) << url;
        EXPECT_FALSE(response.failed) << response.error;
        EXPECT_TRUE(response.body.IsEmpty()) << url;
        EXPECT_THAT(Changes("/kiv-loot/"), IsEmpty()) << url;
    }
}

// The start-up task runs only inside the window after a login, and only while nothing is loaded.
TEST_F(PlayerLootWorldTest, RetrievalTaskOnlyInsideTheLoginWindowBeforeTheFirstLoad) {
    const char* kTask = "LootPlugin.RetrievePlayerLootAndDefinitions";
    auto scheduled = [this, kTask] {
        size_t count = 0;
        for (const std::string& text : Crossings(CrossingKind::ScheduleCallback)) {
            count += text.rfind(kTask, 0) == 0 ? 1 : 0;
        }
        return count;
    };
    Start();
    // Loot was enabled before any login: the window is closed.
    EXPECT_EQ(scheduled(), 0u);
    ASSERT_TRUE(world_->Enter(host_, "loggedIn"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_EQ(scheduled(), 1u);

    // 29 seconds after the login a configuration change still schedules it; at 30 it does not.
    const std::string chest = "/kiv-platform-config/v1/namespaces/LootConfig/NewPlayerChestEnabled";
    ASSERT_TRUE(host_.Advance(std::chrono::seconds(29)).HasValue());
    host_.Peers().SetResource(chest, ParseJson("false").value);
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_EQ(scheduled(), 1u);
    ASSERT_TRUE(host_.Advance(std::chrono::seconds(1)).HasValue());
    host_.Peers().SetResource(chest, ParseJson("true").value);
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_EQ(scheduled(), 0u);
}

TEST_F(PlayerLootWorldTest, NoRetrievalTaskOnceLoaded) {
    LoadLoot();
    ASSERT_TRUE(world_->Enter(host_, "loggedIn"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    // The login schedules its own tasks, but not that one.
    EXPECT_THAT(Crossings(CrossingKind::ScheduleCallback),
                AllOf(Not(IsEmpty()),
                      Each(Not(StartsWith("LootPlugin.RetrievePlayerLootAndDefinitions")))));
}

}  // namespace
}  // namespace Ostrel::Client::Loot::Testing
