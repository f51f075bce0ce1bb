// The steps a login-session event takes, as a table: which changes stop or start the collection
// observers and which one starts the held player afresh. The same changes are driven through the
// simulated host in player_change_world_test.cpp.

#include "loot/player_change_rules.h"

#include <gtest/gtest.h>

namespace Ostrel::Client::Loot {
namespace {

using Api::LoginSessionStates;

// The account defaults to 1 so that a row names it only when it matters: the row passing 0 expects
// no new login, even though the state is SUCCEEDED.
Api::LoginSession Session(LoginSessionStates state, uint64_t summonerId, uint64_t accountId = 1) {
    return {state, summonerId, accountId};
}

// A reset needs a complete login whose summoner differs from a nonzero held one. With 7 held, a
// login of 8 resets; with 0 held, the first login of 7 has nothing to clear and only starts the
// observers.
TEST(PlayerChangeRulesTest, OnlyAnotherSummonersLoginStartsThePlayerAfresh) {
    constexpr auto kSucceeded = LoginSessionStates::SUCCEEDED;
    const struct {
        const char* name;
        // In row order: whether the session was deleted, the session itself, whether a login was
        // already in effect, the summoner being observed (0 for nobody) and the summoner held. A
        // logout ends the observing but not the holding, hence 0 and 7 in the rows after one.
        LoginSessionChange change;
        LoginSessionSteps steps;  // loggedIn, stopObservers, resetPlayer, startObservers
    } cases[] = {
        {"the first login",
         {false, Session(kSucceeded, 7), false, 0, 0},
         {true, false, false, true}},
        {"the same login again",
         {false, Session(kSucceeded, 7), true, 7, 7},
         {true, false, false, false}},
        {"a logout", {true, {}, true, 7, 7}, {false, true, false, false}},
        {"a logout with nobody observed", {true, {}, false, 0, 7}, {false, false, false, false}},
        {"the same summoner after a logout",
         {false, Session(kSucceeded, 7), false, 0, 7},
         {true, false, false, true}},
        {"another summoner after a logout",
         {false, Session(kSucceeded, 8), false, 0, 7},
         {true, false, true, true}},
        // The observers stay through a state change, until the next login.
        {"the state leaving SUCCEEDED",
         {false, Session(LoginSessionStates::LOGGING_OUT, 7), true, 7, 7},
         {false, false, false, false}},
        {"the same summoner after a state change",
         {false, Session(kSucceeded, 7), false, 7, 7},
         {true, true, false, true}},
        {"another summoner after a state change",
         {false, Session(kSucceeded, 8), false, 7, 7},
         {true, true, true, true}},
        {"another summonerId while SUCCEEDED",
         {false, Session(kSucceeded, 8), true, 7, 7},
         {true, true, true, true}},
        {"SUCCEEDED without an account", {false, Session(kSucceeded, 8, 0), true, 7, 7}, {}},
        {"SUCCEEDED without a summoner", {false, Session(kSucceeded, 0), true, 7, 7}, {}},
    };
    for (const auto& c : cases) {
        // The rows share the checks below, so a failure needs the row's name to be traced.
        SCOPED_TRACE(c.name);
        const LoginSessionSteps steps = StepsForLoginSession(c.change);
        EXPECT_EQ(steps.loggedIn, c.steps.loggedIn);
        // Stopping is expected only where a summoner is still observed. When 7 returns after a
        // state change, the old observers are stopped and new ones started, yet nothing is reset.
        EXPECT_EQ(steps.stopObservers, c.steps.stopObservers);
        EXPECT_EQ(steps.resetPlayer, c.steps.resetPlayer);
        EXPECT_EQ(steps.startObservers, c.steps.startObservers);
    }
}

// A message is refused only when both accounts are known and differ, as with 2001 against 2002. A
// 0 on either side means unknown, and the message is accepted.
TEST(PlayerChangeRulesTest, AGrantMessageOfAnotherAccountIsNotTheHeldPlayers) {
    const struct {
        const char* name;
        uint64_t messageAccountId;
        uint64_t heldAccountId;
        bool held;
    } cases[] = {
        {"the held account", 2001, 2001, true},
        {"another account", 2001, 2002, false},
        {"before any login", 2001, 0, true},
        {"a message without an account", 0, 2002, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsHeldPlayersMessage(c.messageAccountId, c.heldAccountId), c.held);
    }
}

}  // namespace
}  // namespace Ostrel::Client::Loot
