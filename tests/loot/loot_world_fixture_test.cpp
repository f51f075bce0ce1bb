// The world tests' scope: each check looks at what the actions before it did, never at what an
// earlier check already looked at.

#include "tests/loot/loot_world_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace Ostrel::Client::Loot::Testing {
namespace {

using Host::CrossingKind;
using Host::Method;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

constexpr char kLoad[] = "getAllPlayerLootAndAllDefinitions";

TEST_F(LootWorldTest, EachCheckLooksAtWhatTheActionsBeforeItDid) {
    Start();
    EXPECT_THAT(Crossings(CrossingKind::Initialize), SizeIs(1));
    // A run of checks looks at the same actions.
    EXPECT_THAT(Crossings(CrossingKind::Initialize), SizeIs(1));

    // A call is the next scope, and what it caused is in it alone.
    EXPECT_FALSE(Call(Method::Get, "/kiv-loot/v1/player-loot").failed);
    EXPECT_THAT(ServiceCalls(kLoad), SizeIs(1));
    EXPECT_THAT(Crossings(CrossingKind::Initialize), IsEmpty());
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/ready").Summary(), "0 false");
    EXPECT_THAT(ServiceCalls(kLoad), IsEmpty());
    EXPECT_THAT(Changes("/kiv-loot/"), IsEmpty());

    // Actions the fixture does not make open the next scope too.
    ASSERT_TRUE(world_->Enter(host_, "loggedIn"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_THAT(Changes("/kiv-loot/v1/ready"), SizeIs(1));
    EXPECT_THAT(Crossings(CrossingKind::FrontEndCall), IsEmpty());

    // A call begins a scope that holds what follows it: a refresh answered at once makes its
    // service call inside the call and reads the logos after it.
    ASSERT_TRUE(host_.Advance(std::chrono::seconds(3)).HasValue());
    EXPECT_EQ(Call(Method::Post, "/kiv-loot/v1/refresh").Summary(), "0 \"REQUESTED_ASYNC\"");
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_THAT(ServiceCalls(kLoad), SizeIs(1));
    EXPECT_THAT(Crossings(CrossingKind::Request),
                Contains(StartsWith("GET /kiv-inventory/v1/signedInventory ")));
    EXPECT_THAT(Crossings(CrossingKind::FrontEndCall), SizeIs(1));

    // A mark starts the scope there, and stays the start for the explicit form; each call
    // begins a scope of its own.
    const uint64_t mark = Mark();
    EXPECT_THAT(Crossings(CrossingKind::FrontEndCall), IsEmpty());
    EXPECT_FALSE(Call(Method::Get, "/kiv-loot/v1/enabled").failed);
    EXPECT_FALSE(Call(Method::Get, "/kiv-loot/v1/ready").failed);
    EXPECT_THAT(Crossings(CrossingKind::FrontEndCall), SizeIs(1));
    EXPECT_THAT(Crossings(CrossingKind::FrontEndCall, mark), SizeIs(2));
    EXPECT_THAT(Crossings(CrossingKind::FrontEndCall, kWholeRun), SizeIs(5));
    EXPECT_THAT(Crossings(CrossingKind::Initialize, kWholeRun), SizeIs(1));
}

// Start checks its own outcome, as a call with an expectation does in a scenario: a check after
// what follows it does not look at the start.
TEST_F(LootWorldTest, WhatFollowsTheStartIsAScopeOfItsOwn) {
    Start();
    ASSERT_TRUE(world_->Enter(host_, "loggedIn"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_THAT(Crossings(CrossingKind::Initialize), IsEmpty());
    EXPECT_THAT(Changes("/kiv-loot/v1/enabled"), IsEmpty());
    EXPECT_THAT(Changes("/kiv-loot/v1/ready"), SizeIs(1));
}

}  // namespace
}  // namespace Ostrel::Client::Loot::Testing
