// The new-player chest end to end: asked for once per summoner when it reaches the level (and
// not when it is past it), brought by a refresh even when one ran just before, asked again
// after a failed call at that summoner's next trigger, and the flag the front end reads and sets.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "tests/loot/loot_world_fixture.h"

namespace Ostrel::Client::Loot::Testing {
namespace {

using Host::Method;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

constexpr char kCheckDone[] = "/kiv-loot/v1/new-player-check-done";
constexpr char kChest[] = "checkAndGrantNewPlayerChest";
constexpr char kLoad[] = "getAllPlayerLootAndAllDefinitions";

class NewPlayerChestWorldTest : public LootWorldTest {
protected:
    int64_t Count(const std::string& lootId) {
        return static_cast<int64_t>(Call(Method::Get, "/kiv-loot/v1/player-loot/" + lootId)
                                        .body.FindMember("count")
                                        .AsUInt64());
    }

    Host::LootService& Service() { return world_->Service(); }
};

// Mends a granted chest that would not show until some later refresh: the level is reached
// right after the first load, inside the refresh interval, so the granted chest's refresh is
// refused as too frequent and must run once the interval has passed.
TEST_F(NewPlayerChestWorldTest, TheGrantedChestArrivesEvenRightAfterARefresh) {
    Start();
    EXPECT_EQ(Count("CHEST_new_player"), 1);
    ASSERT_TRUE(world_->Enter(host_, "levelTen"));
    ASSERT_TRUE(host_.RunDue().HasValue());
    EXPECT_THAT(ServiceCalls(kChest), SizeIs(1));
    const uint64_t asked = Mark();
    EXPECT_EQ(Call(Method::Get, kCheckDone).Summary(), "0 true");
    ASSERT_TRUE(host_.Advance(std::chrono::seconds(4)).HasValue());
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_THAT(ServiceCalls(kLoad), SizeIs(1));
    EXPECT_EQ(Count("CHEST_new_player"), 2);
    EXPECT_EQ(ServiceCallsSince(asked, kChest), 0u) << "asked once";
}

TEST_F(NewPlayerChestWorldTest, TheFlagIsReadAndSetByTheFrontEnd) {
    Start();
    ASSERT_FALSE(Call(Method::Get, "/kiv-loot/v1/player-loot").failed);
    EXPECT_EQ(Call(Method::Get, kCheckDone).Summary(), "0 false");
    EXPECT_EQ(Call(Method::Post, std::string(kCheckDone) + "/true").Summary(), "0 \"NOT_DONE\"");
    EXPECT_EQ(Call(Method::Get, kCheckDone).Summary(), "0 true");
    // The level is reached, but the check counts as done.
    ASSERT_TRUE(world_->Enter(host_, "levelTen"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_THAT(ServiceCalls(kChest), IsEmpty());
    // Cleared with the conditions holding: asked at once, each time.
    EXPECT_EQ(Call(Method::Post, std::string(kCheckDone) + "/false").Summary(), "0 \"SUBMITTED\"");
    EXPECT_THAT(ServiceCalls(kChest), SizeIs(1));
    EXPECT_EQ(Call(Method::Get, kCheckDone).Summary(), "0 true");
    EXPECT_EQ(Call(Method::Post, std::string(kCheckDone) + "/false").Summary(), "0 \"SUBMITTED\"");
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_THAT(ServiceCalls(kChest), SizeIs(1));
}

// Mends a chest never asked for again after a failed call: the check is left undone.
TEST_F(NewPlayerChestWorldTest, AFailedCallMayBeRepeated) {
    Start();
    Service().SetFault(kChest, Host::LootServiceFault::ErrorReply);
    ASSERT_TRUE(world_->Enter(host_, "levelTen"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_THAT(ServiceCalls(kChest), SizeIs(1));
    EXPECT_THAT(Logs(),
                Contains(StartsWith("Failed to get response for checkAndGrantNewPlayerChest, "
                                    "returned error: LOOT_SERVICE_UNAVAILABLE")));
    EXPECT_EQ(Call(Method::Get, kCheckDone).Summary(), "0 false");

    // Asked again; the grant's own refresh brings the chest, before any read would load it.
    Service().SetFault(kChest, Host::LootServiceFault::None);
    EXPECT_EQ(Call(Method::Post, std::string(kCheckDone) + "/false").Summary(), "0 \"SUBMITTED\"");
    ASSERT_TRUE(host_.Advance(std::chrono::seconds(4)).HasValue());
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_THAT(ServiceCalls(kChest), SizeIs(1));
    EXPECT_THAT(ServiceCalls(kLoad), SizeIs(1));
    EXPECT_EQ(Count("CHEST_new_player"), 2);
    EXPECT_THAT(ServiceCalls(kLoad), IsEmpty());

    // A refused status is an answer: the check stays done.
    Service().SetFault(kChest, Host::LootServiceFault::WrongStatus);
    EXPECT_EQ(Call(Method::Post, std::string(kCheckDone) + "/false").Summary(), "0 \"SUBMITTED\"");
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_THAT(ServiceCalls(kChest), SizeIs(1));
    EXPECT_EQ(Call(Method::Get, kCheckDone).Summary(), "0 true");
}

TEST_F(NewPlayerChestWorldTest, NoLevelConfiguredAsksForNothing) {
    BindingResult zero = ParseJson("0");
    host_.Peers().PutResource("/kiv-platform-config/v1/namespaces/LootConfig/MinSummonerLevel",
                              zero.value);
    Start();
    ASSERT_TRUE(world_->Enter(host_, "levelTen"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_EQ(Call(Method::Post, std::string(kCheckDone) + "/false").Summary(), "0 \"NOT_DONE\"");
    EXPECT_EQ(ServiceCallsSince(kWholeRun, kChest), 0u);
}

struct LevelCase {
    const char* name;
    bool aboveAtLogin;  // else: 9 at the login, then 11
};

void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.name; }

class NewPlayerChestLevelTest : public NewPlayerChestWorldTest,
                                public ::testing::WithParamInterface<LevelCase> {};

// Equal, not at least: a summoner already past the level, or one who passes it between two
// observations, is not asked about.
TEST_P(NewPlayerChestLevelTest, ASummonerAboveTheLevelIsNotAskedAbout) {
    const BindingProperty eleven = ParseJson(R"({"summonerLevel":11})").value;
    if (GetParam().aboveAtLogin) {
        host_.Peers().PutResource("/kiv-summoner/v1/current-summoner", eleven);
    }
    Start();
    const uint64_t mark = Mark();
    ASSERT_TRUE(world_->Enter(host_, "loggedIn"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    if (!GetParam().aboveAtLogin) {
        host_.Peers().SetResource("/kiv-summoner/v1/current-summoner", eleven);
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    }
    EXPECT_EQ(ServiceCallsSince(mark, kChest), 0u);
    EXPECT_EQ(Call(Method::Get, kCheckDone).Summary(), "0 false");
}

INSTANTIATE_TEST_SUITE_P(Levels, NewPlayerChestLevelTest,
                         ::testing::Values(LevelCase{"AboveAtTheLogin", true},
                                           LevelCase{"AJumpFrom9To11", false}),
                         [](const ::testing::TestParamInfo<LevelCase>& c) {
                             return std::string(c.param.name);
                         });

// The same mend, and no wider: a failed request frees the check of the summoner who asked, for
// that summoner's next trigger only; nothing asks again by itself, and another summoner's check
// is its own.
TEST_F(NewPlayerChestWorldTest, AFailedRequestIsAskedAgainOnlyAtThatSummonersNextTrigger) {
    Start();
    ASSERT_TRUE(world_->Enter(host_, "loggedIn"));
    Service().SetFault(kChest, Host::LootServiceFault::ErrorReply);
    ASSERT_TRUE(world_->Enter(host_, "levelTen"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_THAT(ServiceCalls(kChest), SizeIs(1));
    const uint64_t failed = Mark();
    ASSERT_TRUE(host_.Advance(std::chrono::seconds(60)).HasValue());
    EXPECT_EQ(ServiceCallsSince(failed, kChest), 0u) << "no retry loop";

    // The next summoner, at the same level, asks for its own chest.
    Service().SetFault(kChest, Host::LootServiceFault::None);
    const uint64_t second = Mark();
    ASSERT_TRUE(world_->Enter(host_, "loggedOut"));
    ASSERT_TRUE(world_->Enter(host_, "secondSummoner"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_EQ(ServiceCallsSince(second, kChest), 1u);

    // The first summoner's login asks again, once; its later logins ask no more.
    const uint64_t first = Mark();
    ASSERT_TRUE(world_->Enter(host_, "loggedOut"));
    ASSERT_TRUE(world_->Enter(host_, "loggedIn"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_EQ(ServiceCallsSince(first, kChest), 1u);
    const uint64_t again = Mark();
    ASSERT_TRUE(world_->Enter(host_, "loggedOut"));
    ASSERT_TRUE(world_->Enter(host_, "loggedIn"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_EQ(ServiceCallsSince(again, kChest), 0u);
    EXPECT_EQ(Call(Method::Get, kCheckDone).Summary(), "0 true");
}

}  // namespace
}  // namespace Ostrel::Client::Loot::Testing
