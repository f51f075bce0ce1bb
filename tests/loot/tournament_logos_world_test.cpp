// Tournament logos end to end: the signed inventory read after the login, its token's claims,
// the owned logos it yields, and readiness after every attempt, failed ones included.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "host/unsigned_web_token.h"
#include "tests/loot/loot_world_fixture.h"

namespace Ostrel::Client::Loot::Testing {
namespace {

using Host::CrossingKind;
using Host::Method;
using ::testing::Contains;
using ::testing::SizeIs;
using ::testing::StartsWith;

constexpr char kSignedInventory[] = "/kiv-inventory/v1/signedInventory";

BindingProperty Json(const std::string& text) {
    BindingResult parsed = ParseJson(text);
    EXPECT_TRUE(parsed.IsOk()) << text;
    return parsed.value;
}

// A signed inventory whose logo token holds the claims given.
BindingProperty Inventory(const std::string& claims) {
    BindingProperty inventory;
    inventory["TOURNAMENT_LOGO"].SetString(Host::MakeUnsignedWebToken(Json(claims)));
    return inventory;
}

class TournamentLogosWorldTest : public LootWorldTest {
protected:
    // Loaded, then logged in with the world's session but the inventory the test has set (or
    // none): the checks after it look at the login alone.
    void LogIn() {
        Start();
        ASSERT_FALSE(Call(Method::Get, "/kiv-loot/v1/player-loot").failed);
        (void)Mark();
        host_.Peers().SetResource(
            "/kiv-login/v1/session",
            Json(R"({"state":"SUCCEEDED","summonerId":1001,"accountId":2001})"));
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    }

    std::string LogoStatus() {
        const BindingProperty logo = Call(Method::Get, "/kiv-loot/v1/player-loot/LOGO_X").body;
        return logo.FindMember("itemStatus").GetString() + " " +
               logo.FindMember("redeemableStatus").GetString();
    }
};

TEST_F(TournamentLogosWorldTest, TheLoginLoadsTheOwnedLogos) {
    Start();
    // Loaded before the login, which brings the inventory: no logo is owned yet, and the
    // reads after the login find the loot loaded and load no logos of their own.
    ASSERT_FALSE(Call(Method::Get, "/kiv-loot/v1/player-loot").failed);
    EXPECT_EQ(LogoStatus(), "NONE REDEEMABLE");
    ASSERT_TRUE(world_->Enter(host_, "loggedIn"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    // Read as a task of its own, asking for the logo inventory by name; the logo follows.
    EXPECT_THAT(Crossings(CrossingKind::ScheduleCallback),
                Contains(StartsWith("LootPlugin.LoadTournamentLogoInventory ")));
    EXPECT_THAT(Crossings(CrossingKind::Request),
                Contains(StartsWith(std::string("GET ") + kSignedInventory +
                                    R"( [["TOURNAMENT_LOGO"]] -> 200 )")));
    const auto logo = Events("/kiv-loot/v1/player-loot/LOGO_X");
    ASSERT_THAT(logo, SizeIs(1));
    EXPECT_TRUE(
        Includes(logo[0].data, R"({"itemStatus":"OWNED","redeemableStatus":"ALREADY_OWNED"})"));
    EXPECT_EQ(LogoStatus(), "OWNED ALREADY_OWNED");
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/ready").Summary(), "0 true");

    // A later load without the logo rebuilds the set, and the item follows.
    host_.Peers().SetResource(kSignedInventory, Inventory(R"({"items":{"TOURNAMENT_LOGO":[
        {"inventoryType":"TOURNAMENT_LOGO","payload":{"rewardSpec":{"name":"41"}}}]}})"));
    ASSERT_TRUE(host_.Advance(std::chrono::seconds(5)).HasValue());
    EXPECT_EQ(Call(Method::Post, "/kiv-loot/v1/refresh").Summary(), "0 \"REQUESTED_ASYNC\"");
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_EQ(LogoStatus(), "NONE REDEEMABLE");
}

struct LogoAttempt {
    const char* name;
    bool serve;      // the inventory resource exists
    bool tokenless;  // it holds no logo token
    const char* claims;
    const char* logged;
};

void PrintTo(const LogoAttempt& attempt, std::ostream* out) { *out << attempt.name; }

class LogoAttemptWorldTest : public TournamentLogosWorldTest,
                             public ::testing::WithParamInterface<LogoAttempt> {};

// Mends a plugin that is never ready without a usable logo token: each failed attempt is logged
// and counts as loaded.
TEST_P(LogoAttemptWorldTest, EveryFinishedAttemptCountsForReadiness) {
    const LogoAttempt& c = GetParam();
    if (c.serve) {
        BindingProperty inventory;
        if (c.tokenless) {
            inventory.MakeStructure();
        } else {
            inventory = Inventory(c.claims);
        }
        host_.Peers().PutResource(kSignedInventory, inventory);
    }
    LogIn();
    // The login's own attempt.
    EXPECT_THAT(Crossings(CrossingKind::Request),
                Contains(StartsWith(std::string("GET ") + kSignedInventory + " ")));
    if (*c.logged != '\0') {
        EXPECT_THAT(Logs(), Contains(StartsWith(c.logged)));
    }
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/ready").Summary(), "0 true");
    EXPECT_EQ(LogoStatus(), "NONE REDEEMABLE");
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, LogoAttemptWorldTest,
    ::testing::Values(
        LogoAttempt{"NoInventory", false, false, "",
                    "Failed to retrieve tournament logo player inventory: "},
        LogoAttempt{"NoToken", true, true, "",
                    "Unable to load tournament logo inventory - missing JWT token."},
        LogoAttempt{"NoItems", true, false, R"({"items":null})",
                    "Unable to load tournament logo inventory - missing 'items' in JWT payload."},
        LogoAttempt{"ItemsOfAnotherKind", true, false, R"({"items":[1]})",
                    "Unable to load tournament logo inventory - missing 'items' in JWT payload."},
        LogoAttempt{"NoGroup", true, false, R"({"items":{"EMOTE":[]}})",
                    "Unable to load tournament logo inventory - missing 'TOURNAMENT_LOGO' in JWT "
                    "payload."},
        LogoAttempt{"NoLogos", true, false, R"({"items":{"TOURNAMENT_LOGO":[]}})", ""}),
    [](const ::testing::TestParamInfo<LogoAttempt>& attempt) {
        return std::string(attempt.param.name);
    });

}  // namespace
}  // namespace Ostrel::Client::Loot::Testing
