// A player change while a loot-service reply is on its way: a logout and the next summoner's
// login arrive before the reply sent for the first summoner. Whatever the call (a refresh in
// the background, a forced refresh, a craft, a redeem), that reply must not become the next
// player's loot, and the next player's first read still loads its own; nor may a chest request
// of the first summoner decide the next one's, nor a read from another plugin whose streamed
// body yields across the change decide the next one's ownership.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "binding/codecs/json_writer.h"
#include "host/loot_transactions.h"
#include "tests/loot/loot_world_fixture.h"

namespace Ostrel::Client::Loot::Testing {
namespace {

using Host::Method;
using ::testing::Contains;
using ::testing::SizeIs;

constexpr char kRefreshMethod[] = "getAllPlayerLootAndAllDefinitions";
constexpr char kChestMethod[] = "checkAndGrantNewPlayerChest";

class PlayerChangeWorldTest : public LootWorldTest {
protected:
    // Summoner 1001 signed in with the loot loaded, past the refresh interval.
    void LoadFirstPlayer() {
        Start();
        ASSERT_TRUE(world_->Enter(host_, "loggedIn"));
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
        ASSERT_FALSE(Call(Method::Get, "/kiv-loot/v1/player-loot").failed);
        ASSERT_TRUE(host_.Advance(std::chrono::seconds(5)).HasValue());
    }

    // Replies of the method come 50 ms after the call. The service answers for the player who
    // asked, and from then on holds the next player's loot: 7 generic chests, no rental skin.
    void DelayRepliesOf(const std::string& method) {
        Host::LootService* service = &world_->Service();
        host_.Backend().Add("loot." + method, [service, method](const Host::ServiceCall& call) {
            Host::ServiceReply reply = service->Answer(method, call.arguments);
            reply.timing = Host::ReplyTiming::Delayed;
            reply.delay = std::chrono::milliseconds(50);
            service->SetPlayerLootCount("CHEST_generic", "", 7);
            service->SetPlayerLootCount("SKIN_RENTAL_12004", "", 0);
            return reply;
        });
    }

    // The first GET of the url streams its body, one byte and then the rest after a yield, so
    // that what is queued runs in between; every later GET fails.
    std::shared_ptr<bool> StreamFirstRead(const std::string& url) {
        const std::string body = ToJson(host_.Peers().Resource(url), nullptr, nullptr);
        auto streamed = std::make_shared<bool>(false);
        host_.Peers().AddHandler(Method::Get, url, [body, streamed](const Host::PeerRequest&) {
            if (*streamed) {
                return Host::PeerReply::Error(503, "Service unavailable");
            }
            *streamed = true;
            return Host::PeerReply::Stream(
                {{{body.substr(0, 1), true}, {body.substr(1), false}}, 0});
        });
        return streamed;
    }

    // A loot grant message "m-1" of the first summoner's account, from the back end.
    void PushFirstAccountsGrant() {
        BindingProperty message;
        message["accountId"].SetUnsigned(2001);
        message["msgId"].SetString("m-1");
        message["type"].SetString("championMasteryLootGrant");
        message["params"].AppendElement().SetString(R"({"gameId":1,"lootName":"CHEST_generic"})");
        host_.Peers().PushBackendMessage(
            "com.ostrelworks.platform.messaging.persistence.SimpleDialogMessage", message);
    }
};

// The previous player's chest request, failing late, must not clear the next player's flag:
// the next player's chest would be asked for again.
TEST_F(PlayerChangeWorldTest, APreviousPlayersChestReplyLeavesTheNextPlayersCheckAlone) {
    LoadFirstPlayer();
    Host::LootService* service = &world_->Service();
    bool first = true;
    host_.Backend().Add(
        "loot.checkAndGrantNewPlayerChest", [service, &first](const Host::ServiceCall& call) {
            if (!first) {
                return service->Answer("checkAndGrantNewPlayerChest", call.arguments);
            }
            first = false;
            Host::ServiceReply reply = Host::ServiceReply::Error(Host::LootService::kErrorText,
                                                                 Host::ReplyTiming::Delayed);
            reply.delay = std::chrono::milliseconds(50);
            return reply;
        });
    ASSERT_TRUE(world_->Enter(host_, "levelTen"));
    ASSERT_TRUE(host_.RunDue().HasValue());
    ASSERT_THAT(ServiceCalls(kChestMethod), SizeIs(1));
    // The next player signs in at the same level and asks for its own chest.
    ASSERT_TRUE(world_->Enter(host_, "loggedOut"));
    ASSERT_TRUE(world_->Enter(host_, "secondSummoner"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());

    EXPECT_THAT(ServiceCalls(kChestMethod), SizeIs(1));
    EXPECT_THAT(Logs(), Contains("Dropped the reply of checkAndGrantNewPlayerChest sent for the "
                                 "previous player."));
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/new-player-check-done").Summary(), "0 true");

    // The failed request was the first summoner's: its next login asks again.
    ASSERT_TRUE(world_->Enter(host_, "loggedOut"));
    ASSERT_TRUE(world_->Enter(host_, "loggedIn"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_THAT(ServiceCalls(kChestMethod), SizeIs(1));
}

struct WaitingCall {
    const char* name;
    const char* url;
    const char* body;
    const char* serviceMethod;
    const char* answer;
};

void PrintTo(const WaitingCall& call, std::ostream* out) { *out << call.name; }

class PlayerChangeDuringCallTest : public PlayerChangeWorldTest,
                                   public ::testing::WithParamInterface<WaitingCall> {};

TEST_P(PlayerChangeDuringCallTest, AReplySentForThePreviousPlayerIsNeverApplied) {
    const WaitingCall& c = GetParam();
    LoadFirstPlayer();
    DelayRepliesOf(c.serviceMethod);
    std::string answer;
    plugin_->QueueCall(Host::FrontEndRequest(Method::Post, c.url, c.body), Host::Duration::zero(),
                       [&answer](const Host::FrontEndResponse& r) { answer = r.Summary(); });
    // Queued behind the call: a call that waits for its reply sees them inside its wait.
    ASSERT_TRUE(world_->Enter(host_, "loggedOut"));
    ASSERT_TRUE(world_->Enter(host_, "secondSummoner"));
    (void)Mark();
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());

    EXPECT_EQ(answer, c.answer);
    EXPECT_THAT(Logs(), Contains(std::string("Dropped the reply of ") + c.serviceMethod +
                                 " sent for the previous player."));
    // The previous player's loot went with Delete events, and nothing came in its place.
    const std::vector<std::string> changes = Changes("/kiv-loot/v1/player-loot/");
    EXPECT_FALSE(changes.empty());
    for (const std::string& change : changes) {
        EXPECT_EQ(change.rfind("Delete ", 0), 0u) << change;
    }
    // The next player's first read loads its own loot.
    const Host::FrontEndResponse map = Call(Method::Get, "/kiv-loot/v1/player-loot-map");
    EXPECT_THAT(ServiceCalls(kRefreshMethod), SizeIs(1));
    EXPECT_EQ(map.body.FindMember("CHEST_generic").FindMember("count").ToString(), "7");
    EXPECT_FALSE(map.body.HasMember("SKIN_RENTAL_12004"));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, PlayerChangeDuringCallTest,
    ::testing::Values(
        WaitingCall{"BackgroundRefresh", "/kiv-loot/v1/refresh", "", kRefreshMethod,
                    "0 \"REQUESTED_ASYNC\""},
        WaitingCall{"ForcedRefresh", "/kiv-loot/v1/refresh?force=true", "", kRefreshMethod,
                    "500 error: The player changed while the refresh waited for the loot service."},
        WaitingCall{"Craft", "/kiv-loot/v1/recipes/CHEST_generic_OPEN/craft",
                    R"(["CHEST_generic","MATERIAL_key"])", "craftPlayerLootWithRefId",
                    "500 error: The player changed while the transaction waited for the loot "
                    "service."},
        WaitingCall{"Redeem", "/kiv-loot/v1/player-loot/WARD_SKIN_7/redeem", "", "redeemPlayerLoot",
                    "500 error: The player changed while the transaction waited for the loot "
                    "service."}),
    [](const ::testing::TestParamInfo<WaitingCall>& call) { return std::string(call.param.name); });

// What makes the first player's plugin read the streamed resource.
enum class StreamedReadStart : uint8_t {
    Login,            // the first read of a collection observer
    Refresh,          // the logo load of a refresh that is not forced
    ChampionsUpdate,  // the skins read of a champions change
};

struct StreamedRead {
    const char* name;
    const char* url;  // its first read streams the first player's body; every later one fails
    StreamedReadStart start;
    // A member of the next player's item that would show the first player's body.
    const char* lootId;
    const char* member;
    const char* expected;
};

void PrintTo(const StreamedRead& read, std::ostream* out) { *out << read.name; }

class PlayerChangeDuringStreamTest : public PlayerChangeWorldTest,
                                     public ::testing::WithParamInterface<StreamedRead> {};

TEST_P(PlayerChangeDuringStreamTest, ABodyReadForThePreviousPlayerIsNeverApplied) {
    const StreamedRead& c = GetParam();
    if (c.start == StreamedReadStart::Login) {
        Start();
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    } else {
        LoadFirstPlayer();
    }
    // The change queued below comes inside the read.
    const std::shared_ptr<bool> streamed = StreamFirstRead(c.url);
    switch (c.start) {
        case StreamedReadStart::Login:
            ASSERT_TRUE(world_->Enter(host_, "loggedIn"));
            break;
        case StreamedReadStart::Refresh:
            ASSERT_EQ(Call(Method::Post, "/kiv-loot/v1/refresh").Summary(),
                      "0 \"REQUESTED_ASYNC\"");
            break;
        case StreamedReadStart::ChampionsUpdate:
            host_.Peers().SetResource(
                "/kiv-champions/v1/inventories/1001/champions-minimal",
                host_.Peers().Resource("/kiv-champions/v1/inventories/1001/champions-minimal"));
            break;
    }
    ASSERT_TRUE(world_->Enter(host_, "loggedOut"));
    ASSERT_TRUE(world_->Enter(host_, "secondSummoner"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());

    ASSERT_TRUE(*streamed);
    EXPECT_THAT(Logs(), Contains(std::string("Dropped the reply of ") + c.url +
                                 " sent for the previous player."));
    const Host::FrontEndResponse loot =
        Call(Method::Get, std::string("/kiv-loot/v1/player-loot/") + c.lootId);
    EXPECT_EQ(loot.body.FindMember(c.member).ToString(), c.expected) << loot.Summary();
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/ready").Summary(), "0 true");
}

// The first player holds ward 7, skin 12004 and logo 40; the next player none of them, and its
// own logo load fails, which leaves the owned logos as they were.
INSTANTIATE_TEST_SUITE_P(
    Reads, PlayerChangeDuringStreamTest,
    ::testing::Values(
        StreamedRead{"WardSkinsFirstRead", "/kiv-collections/v1/inventories/1001/ward-skins",
                     StreamedReadStart::Login, "WARD_SKIN_7", "itemDesc", ""},
        StreamedRead{"SignedInventory", "/kiv-inventory/v1/signedInventory",
                     StreamedReadStart::Refresh, "LOGO_X", "itemStatus", "NONE"},
        StreamedRead{"SkinsOfAChampionsChange", "/kiv-champions/v1/inventories/1001/skins-minimal",
                     StreamedReadStart::ChampionsUpdate, "SKIN_12004", "itemDesc", ""}),
    [](const ::testing::TestParamInfo<StreamedRead>& read) {
        return std::string(read.param.name);
    });

constexpr char kSession[] = "/kiv-login/v1/session";
constexpr uint64_t kFirstSummoner = 1001;
constexpr uint64_t kSecondSummoner = 1002;

// How the session goes from one summoner to the next.
enum class Leaving : uint8_t {
    None,         // its summonerId changes while it stays SUCCEEDED
    Logout,       // it is deleted, then comes back
    StateChange,  // it leaves SUCCEEDED, then comes back
};

struct PlayerChange {
    const char* name;
    Leaving leaving;
};

void PrintTo(const PlayerChange& change, std::ostream* out) { *out << change.name; }

class PlayerChangeWayTest : public PlayerChangeWorldTest,
                            public ::testing::WithParamInterface<PlayerChange> {
protected:
    void SetSession(const char* state, uint64_t summonerId) {
        BindingProperty session;
        session["state"].SetString(state);
        session["summonerId"].SetUnsigned(summonerId);
        session["accountId"].SetUnsigned(summonerId + 1000);
        host_.Peers().SetResource(kSession, session);
    }

    // Summoner 1001 at the chest's level with its loot, a grant and the chest notifications,
    // and loot ready; past the refresh interval.
    void LoadPlayerWithEverything() {
        LoadFirstPlayer();
        ASSERT_TRUE(world_->Enter(host_, "levelTen"));
        PushFirstAccountsGrant();
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
        ASSERT_TRUE(host_.Advance(std::chrono::seconds(5)).HasValue());
        ASSERT_THAT(ServiceCalls(kChestMethod), SizeIs(1));
        ASSERT_EQ(Call(Method::Get, "/kiv-loot/v1/loot-grants").body.Size(), 1u);
        ASSERT_EQ(Call(Method::Get, "/kiv-loot/v1/player-loot-notifications").body.Size(), 2u);
        ASSERT_EQ(Call(Method::Get, "/kiv-loot/v1/ready").Summary(), "0 true");
    }

    // From summoner from to summoner to, the case's way. Leaving publishes nothing: a logout
    // stops the observers and nothing more.
    void ChangePlayer(uint64_t from, uint64_t to) {
        const uint64_t away = Mark();
        switch (GetParam().leaving) {
            case Leaving::None:
                break;
            case Leaving::Logout:
                host_.Peers().DeleteResource(kSession);
                break;
            case Leaving::StateChange:
                SetSession("LOGGING_OUT", from);
                break;
        }
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
        EXPECT_TRUE(ChangesSince(away, "/kiv-loot/").empty())
            << testing::PrintToString(ChangesSince(away, "/kiv-loot/"));
        SetSession("SUCCEEDED", to);
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    }

    std::vector<std::string> ReadyEvents(uint64_t mark) const {
        std::vector<std::string> out;
        for (const Publication& p : EventsSince(mark, "/kiv-loot/v1/ready")) {
            out.push_back(p.data.ToString());
        }
        return out;
    }

    size_t ChestAnnouncements(uint64_t mark) const {
        size_t count = 0;
        for (const Publication& p : EventsSince(mark, "/kiv-loot/v1/player-loot-notification")) {
            count += p.uri == "/kiv-loot/v1/player-loot-notification" ? 1 : 0;
        }
        return count;
    }
};

using SameSummonerLoginTest = PlayerChangeWayTest;

// Everything held stays through the logout and the login of the same summoner, and the login
// re-arms nothing: no first load, no chest request, no announcement, no Delete.
TEST_P(SameSummonerLoginTest, KeepsEverythingHeldAndStartsNothingAgain) {
    LoadPlayerWithEverything();
    const uint64_t before = Mark();
    ChangePlayer(kFirstSummoner, kFirstSummoner);
    EXPECT_TRUE(ChangesSince(before, "/kiv-loot/").empty())
        << testing::PrintToString(ChangesSince(before, "/kiv-loot/"));
    EXPECT_EQ(ServiceCallsSince(before, "checkAndGrantNewPlayerChest"), 0u);
    EXPECT_EQ(ServiceCallsSince(before, kRefreshMethod), 0u);
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/ready").Summary(), "0 true");
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/new-player-check-done").Summary(), "0 true");
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/loot-grants").body.Size(), 1u);
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/player-loot-notifications").body.Size(), 2u);
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/player-loot").body.Size(), 16u);

    // The first craft after it is one call with one wait, and steps the map version by one.
    const int64_t version = static_cast<int64_t>(
        Call(Method::Get, "/kiv-loot/v2/player-loot-map").body.FindMember("version").AsUInt64());
    const uint64_t craft = Mark();
    ASSERT_FALSE(Call(Method::Post, "/kiv-loot/v1/recipes/CHEST_generic_OPEN/craft",
                      R"(["CHEST_generic","MATERIAL_key"])")
                     .failed);
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_EQ(ServiceCallsSince(craft, "craftPlayerLootWithRefId"), 1u);
    EXPECT_EQ(ServiceCallsSince(craft, kRefreshMethod), 0u);
    EXPECT_EQ(Crossings(Host::CrossingKind::BeginWait, craft).size(), 1u);
    const std::vector<Publication> maps = EventsSince(craft, "/kiv-loot/v2/player-loot-map");
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].data.FindMember("version").ToString(), std::to_string(version + 1));
    EXPECT_EQ(ChestAnnouncements(craft), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SameSummonerLoginTest,
    ::testing::Values(PlayerChange{"LogoutThenSameSummoner", Leaving::Logout},
                      PlayerChange{"StateChangeThenSameSummoner", Leaving::StateChange}),
    [](const ::testing::TestParamInfo<PlayerChange>& c) { return std::string(c.param.name); });

using AnotherSummonerLoginTest = PlayerChangeWayTest;

// Nothing of the first summoner reaches the second: its state goes once, at the second
// summoner's login, with events for what the front end holds; the second is then loaded as at
// start, and ready only once its own collections are held. The first summoner, back again, is
// not asked for the chest a second time.
TEST_P(AnotherSummonerLoginTest, StartsThatPlayerAfreshOnce) {
    LoadPlayerWithEverything();
    const uint64_t before = Mark();
    ChangePlayer(kFirstSummoner, kSecondSummoner);
    const std::vector<std::string> loot = ChangesSince(before, "/kiv-loot/v1/player-loot/");
    EXPECT_EQ(loot.size(), 16u);
    for (const std::string& change : loot) {
        EXPECT_EQ(change.rfind("Delete ", 0), 0u) << change;
    }
    EXPECT_EQ(ChangesSince(before, "/kiv-loot/v1/loot-grants"),
              (std::vector<std::string>{"Delete /kiv-loot/v1/loot-grants"}));
    EXPECT_EQ(ChangesSince(before, "/kiv-loot/v1/player-loot-notifications"),
              (std::vector<std::string>{"Delete /kiv-loot/v1/player-loot-notifications"}));
    EXPECT_EQ(ReadyEvents(before), (std::vector<std::string>{"false", "true"}));
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/loot-grants").Summary(), "0 []");
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/player-loot-notifications").Summary(), "0 []");
    // Its own chest, asked for at its login.
    EXPECT_EQ(ServiceCallsSince(before, "checkAndGrantNewPlayerChest"), 1u);

    // Its first read loads its loot; the held chests are announced once, there.
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/player-loot").body.Size(), 16u);
    EXPECT_THAT(ServiceCalls(kRefreshMethod), SizeIs(1));
    EXPECT_EQ(ChestAnnouncements(ScopeStart()), 2u);
    EXPECT_EQ(ServiceCallsSince(before, kRefreshMethod), 1u);
    EXPECT_EQ(ChestAnnouncements(before), 2u);
    // The first summoner rents champion 12, the second owns it.
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/player-loot/CHAMPION_RENTAL_12")
                  .body.FindMember("itemStatus")
                  .GetString(),
              "OWNED");

    const uint64_t back = Mark();
    ChangePlayer(kSecondSummoner, kFirstSummoner);
    EXPECT_EQ(ServiceCallsSince(back, "checkAndGrantNewPlayerChest"), 0u);
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/new-player-check-done").Summary(), "0 true");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AnotherSummonerLoginTest,
    ::testing::Values(PlayerChange{"LogoutThenAnotherSummoner", Leaving::Logout},
                      PlayerChange{"StateChangeThenAnotherSummoner", Leaving::StateChange},
                      PlayerChange{"DirectSummonerIdChange", Leaving::None}),
    [](const ::testing::TestParamInfo<PlayerChange>& c) { return std::string(c.param.name); });

struct SupersededLogin {
    const char* name;
    bool anotherLogin;  // the logout is followed by the second summoner's login
};

void PrintTo(const SupersededLogin& c, std::ostream* out) { *out << c.name; }

class LoginSupersededTest : public PlayerChangeWorldTest,
                            public ::testing::WithParamInterface<SupersededLogin> {
protected:
    size_t RequestsSince(uint64_t mark, const std::string& prefix) const {
        size_t count = 0;
        for (const std::string& request : Crossings(Host::CrossingKind::Request, mark)) {
            count += request.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return count;
    }
};

// A logout inside the first read of a login: that login goes no further, so nothing is
// observed for the session that is gone (nor for summoner 0), each collection of the next
// login is observed once, and the next logout leaves no collection subscribed.
TEST_P(LoginSupersededTest, StartsNothingMoreForTheSessionThatIsGone) {
    Start();
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    const std::shared_ptr<bool> streamed =
        StreamFirstRead("/kiv-collections/v1/inventories/1001/ward-skins");
    const uint64_t mark = Mark();
    ASSERT_TRUE(world_->Enter(host_, "loggedIn"));
    ASSERT_TRUE(world_->Enter(host_, "loggedOut"));
    if (GetParam().anotherLogin) {
        ASSERT_TRUE(world_->Enter(host_, "secondSummoner"));
    }
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    ASSERT_TRUE(*streamed);

    const size_t next = GetParam().anotherLogin ? 1 : 0;
    EXPECT_EQ(RequestsSince(mark, "GET /kiv-collections/v1/inventories/1001/summoner-icons"), 0u);
    EXPECT_EQ(RequestsSince(mark, "GET /kiv-collections/v1/inventories/0/"), 0u);
    EXPECT_EQ(RequestsSince(mark, "GET /kiv-collections/v1/inventories/1002/summoner-icons"), next);
    EXPECT_EQ(RequestsSince(mark, "GET /kiv-inventory/v1/inventory/emotes"), next);

    ASSERT_TRUE(world_->Enter(host_, "loggedOut"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    for (const Host::Subscription& subscription : host_.Subscriptions()) {
        if (subscription.clientHandle == plugin_->ClientHandle()) {
            EXPECT_TRUE(subscription.name.find("inventor") == std::string::npos)
                << subscription.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, LoginSupersededTest,
                         ::testing::Values(SupersededLogin{"ByALogout", false},
                                           SupersededLogin{"ByALogoutAndAnotherLogin", true}),
                         [](const ::testing::TestParamInfo<SupersededLogin>& c) {
                             return std::string(c.param.name);
                         });

// A grant message of the first summoner's account whose task runs only after the next
// summoner's login (the runtime handles it in a task, queued behind the change): it is not the
// next player's grant.
TEST_F(PlayerChangeWorldTest, AGrantMessageOfThePreviousAccountIsNotTheNextPlayers) {
    LoadFirstPlayer();
    PushFirstAccountsGrant();
    ASSERT_TRUE(world_->Enter(host_, "loggedOut"));
    ASSERT_TRUE(world_->Enter(host_, "secondSummoner"));
    const uint64_t mark = Mark();
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());

    EXPECT_THAT(Logs(), Contains("Dropped the loot grant message with id:m-1 of another account."));
    EXPECT_TRUE(ChangesSince(mark, "/kiv-loot/v1/loot-grants").empty());
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/loot-grants").Summary(), "0 []");
}

// The first summoner's login data packet, whose first acknowledgement the next summoner's
// login comes inside: the rest of the packet is neither shown to the next player nor
// acknowledged for it (it comes again at the first account's next login).
TEST_F(PlayerChangeWorldTest, ThePreviousAccountsLoginPacketStopsAtThePlayerChange) {
    LoadFirstPlayer();
    host_.InsideSlot({Host::CrossingKind::Request, "/kiv-login/v1/session/invoke", 1,
                      [this](Host::HostedPlugin&) {
                          host_.SetDeliveryMode(Host::DeliveryMode::Immediate);
                          EXPECT_TRUE(world_->Enter(host_, "loggedOut"));
                          EXPECT_TRUE(world_->Enter(host_, "secondSummoner"));
                          host_.SetDeliveryMode(Host::DeliveryMode::Queued);
                      }});
    ASSERT_TRUE(world_->Enter(host_, "loginMessages"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());

    // The leaver's message, acknowledged before the change; nothing after it.
    std::vector<std::string> acknowledged;
    for (const Host::SessionInvoke& invoke : Invokes()) {
        acknowledged.push_back(invoke.parameters.GetElement(0).FindMember("msgId").GetString());
    }
    EXPECT_EQ(acknowledged, std::vector<std::string>{"m-leaver"});
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/loot-grants").Summary(), "0 []");
}

// The refresh that brings the first summoner's granted chest waits out the refresh interval,
// and the next summoner signs in meanwhile: that refresh was the first player's, and the next
// player's loot is loaded by its own first read, as at start.
TEST_F(PlayerChangeWorldTest, APreviousPlayersRefreshWaitingForTheIntervalIsDropped) {
    LoadFirstPlayer();
    ASSERT_EQ(Call(Method::Post, "/kiv-loot/v1/refresh").Summary(), "0 \"REQUESTED_ASYNC\"");
    ASSERT_TRUE(world_->Enter(host_, "levelTen"));
    ASSERT_TRUE(host_.RunDue().HasValue());
    const std::vector<Host::PendingWork> pending = host_.Pending();
    ASSERT_TRUE(std::any_of(pending.begin(), pending.end(), [](const Host::PendingWork& work) {
        return work.label == "LootPlugin.RefreshAfterNewPlayerChest";
    }));
    const uint64_t mark = Mark();
    ASSERT_TRUE(world_->Enter(host_, "loggedOut"));
    ASSERT_TRUE(world_->Enter(host_, "secondSummoner"));
    ASSERT_TRUE(host_.Advance(std::chrono::seconds(5)).HasValue());
    EXPECT_EQ(ServiceCallsSince(mark, kRefreshMethod), 0u);

    ASSERT_FALSE(Call(Method::Get, "/kiv-loot/v1/player-loot").failed);
    EXPECT_EQ(ServiceCallsSince(mark, kRefreshMethod), 1u);
    const std::vector<std::string> announced =
        ChangesSince(mark, "/kiv-loot/v1/player-loot-notification");
    EXPECT_EQ(std::count(announced.begin(), announced.end(),
                         "Create /kiv-loot/v1/player-loot-notification"),
              2)
        << "the next player's chests, announced at its first load";
}

// The next player crafts before its first read. The definitions are kept, so the craft's
// publication reads the maps, which loads them with a forced refresh sent after the craft's
// reply, and so holding it: nothing more is asked for, and the counts are the service's.
TEST_F(PlayerChangeWorldTest, ACraftBeforeTheNextPlayersFirstReadAsksOnlyForItsFirstLoad) {
    LoadFirstPlayer();
    ASSERT_TRUE(world_->Enter(host_, "loggedOut"));
    ASSERT_TRUE(world_->Enter(host_, "secondSummoner"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    const uint64_t mark = Mark();
    ASSERT_FALSE(Call(Method::Post, "/kiv-loot/v1/recipes/CHEST_generic_OPEN/craft",
                      R"(["CHEST_generic","MATERIAL_key"])")
                     .failed);
    ASSERT_TRUE(host_.Advance(std::chrono::seconds(5)).HasValue());
    EXPECT_EQ(ServiceCallsSince(mark, kRefreshMethod), 1u);
    const Host::FrontEndResponse chest =
        Call(Method::Get, "/kiv-loot/v1/player-loot/CHEST_generic");
    EXPECT_EQ(static_cast<int64_t>(chest.body.FindMember("count").AsUInt64()),
              Host::PlayerLootCount(world_->Service().Fixture(), "CHEST_generic", ""));
}

// Grants held back during a game go with the player: the next player, signing in during
// that game, is not shown them when it ends.
TEST_F(PlayerChangeWorldTest, GrantsHeldBackInAGameGoWithThePlayer) {
    LoadFirstPlayer();
    ASSERT_TRUE(world_->Enter(host_, "inGame"));
    PushFirstAccountsGrant();
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    ASSERT_EQ(Call(Method::Get, "/kiv-loot/v1/loot-grants").Summary(), "0 []");
    ASSERT_TRUE(world_->Enter(host_, "loggedOut"));
    ASSERT_TRUE(world_->Enter(host_, "secondSummoner"));
    ASSERT_TRUE(world_->Enter(host_, "endOfGame"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/loot-grants").Summary(), "0 []");
}

struct FailedCollection {
    const char* name;
    const char* url;  // the next summoner's collection, whose first read fails
    const char* lootId;
    const char* member;
};

void PrintTo(const FailedCollection& c, std::ostream* out) { *out << c.name; }

class NextPlayersFailedReadTest : public PlayerChangeWorldTest,
                                  public ::testing::WithParamInterface<FailedCollection> {};

// The next summoner's collection cannot be read: its items show nothing of the first
// summoner's collection in its place.
TEST_P(NextPlayersFailedReadTest, ShowsNothingOfThePreviousPlayersCollection) {
    const FailedCollection& c = GetParam();
    LoadFirstPlayer();
    ASSERT_NE(Call(Method::Get, std::string("/kiv-loot/v1/player-loot/") + c.lootId)
                  .body.FindMember(c.member)
                  .GetString(),
              "");
    host_.Peers().AddHandler(Method::Get, c.url, [](const Host::PeerRequest&) {
        return Host::PeerReply::Error(503, "Service unavailable");
    });
    ASSERT_TRUE(world_->Enter(host_, "loggedOut"));
    ASSERT_TRUE(world_->Enter(host_, "secondSummoner"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    const Host::FrontEndResponse loot =
        Call(Method::Get, std::string("/kiv-loot/v1/player-loot/") + c.lootId);
    EXPECT_EQ(loot.body.FindMember(c.member).GetString(), "") << loot.Summary();
}

// The first summoner rents champion 12 (whose base skin names it) and holds ward 7.
INSTANTIATE_TEST_SUITE_P(
    Collections, NextPlayersFailedReadTest,
    ::testing::Values(FailedCollection{"Champions",
                                       "/kiv-champions/v1/inventories/1002/champions-minimal",
                                       "CHAMPION_RENTAL_12", "itemDesc"},
                      FailedCollection{"WardSkins",
                                       "/kiv-collections/v1/inventories/1002/ward-skins",
                                       "WARD_SKIN_7", "itemDesc"}),
    [](const ::testing::TestParamInfo<FailedCollection>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace Ostrel::Client::Loot::Testing
