// The world tests' scope: each check looks at what the actions before it did, never at what an
// earlier check already looked at.

#include "tests/loot/loot_world_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ostrel::Client::Loot::Testing {
namespace {

using Host::CrossingKind;
using Host::Method;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

constexpr char kLoad[] = "getAllPlayerLootAndAllDefinitions";
constexpr char kChampions[] = "/kiv-champions/v1/inventories/1001/champions-minimal";

TEST_F(LootWorldTest, EachCheckLooksAtWhatTheActionsBeforeItDid) {
    Start();
    EXPECT_THAT(Crossings(CrossingKind::Initialize), SizeIs(1));
    // A run of checks looks at the same actions.
    EXPECT_THAT(Crossings(CrossingKind::Initialize), SizeIs(1));

    // A call after a check is the next scope, and what it caused is in it alone.
    EXPECT_FALSE(Call(Method::Get, "/kiv-loot/v1/player-loot").failed);
    EXPECT_THAT(ServiceCalls(kLoad), SizeIs(1));
    EXPECT_THAT(Crossings(CrossingKind::Initialize), IsEmpty());
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/ready").Summary(), "0 false");
    EXPECT_THAT(ServiceCalls(kLoad), IsEmpty());
    EXPECT_THAT(Changes("/kiv-loot/"), IsEmpty());

    // Actions the fixture does not make open the next scope too...
    ASSERT_TRUE(world_->Enter(host_, "loggedIn"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_THAT(Changes("/kiv-loot/v1/ready"), SizeIs(1));
    EXPECT_THAT(Crossings(CrossingKind::FrontEndCall), IsEmpty());
    // ...and make one scope with the calls after them.
    host_.Peers().SetResource(kChampions, host_.Peers().Resource(kChampions));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/ready").Summary(), "0 true");
    EXPECT_THAT(Crossings(CrossingKind::FrontEndCall), SizeIs(1));
    EXPECT_THAT(Crossings(CrossingKind::Request),
                Contains(StartsWith("GET /kiv-champions/v1/inventories/1001/skins-minimal ")));
    EXPECT_THAT(Changes("/kiv-loot/v1/ready"), IsEmpty());

    // A mark starts the scope there, and stays the start for the explicit form.
    const uint64_t mark = Mark();
    EXPECT_THAT(Crossings(CrossingKind::FrontEndCall), IsEmpty());
    EXPECT_FALSE(Call(Method::Get, "/kiv-loot/v1/enabled").failed);
    EXPECT_FALSE(Call(Method::Get, "/kiv-loot/v1/ready").failed);
    EXPECT_THAT(Crossings(CrossingKind::FrontEndCall), SizeIs(1));
    EXPECT_THAT(Crossings(CrossingKind::FrontEndCall, mark), SizeIs(2));
    EXPECT_THAT(Crossings(CrossingKind::FrontEndCall, kWholeRun), SizeIs(5));
    EXPECT_THAT(Crossings(CrossingKind::Initialize, kWholeRun), SizeIs(1));
}

}  // namespace
}  // namespace Ostrel::Client::Loot::Testing
