// Craft and redeem end to end: the transaction text the loot service receives, the changes the
// caller gets back and the events that follow, the error texts, and a refresh on its way at the
// same time as a craft, in every order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "host/loot_transactions.h"
#include "tests/loot/loot_world_fixture.h"

namespace Ostrel::Client::Loot::Testing {
namespace {

using Host::Method;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::IsEmpty;

constexpr char kOpenChest[] = "/kiv-loot/v1/recipes/CHEST_generic_OPEN/craft";

class CraftRedeemWorldTest : public LootWorldTest {
protected:
    // Loaded, and past the refresh interval the first load started.
    void LoadLoot() {
        // The helper returns nothing because the ASSERT macros can only be used in a function
        // returning void.
        Start();
        ASSERT_FALSE(Call(Method::Get, "/kiv-loot/v1/player-loot").failed);
        ASSERT_TRUE(host_.Advance(std::chrono::seconds(5)).HasValue());
    }

    // Asks the plugin through its own resource, so the number is what the plugin holds and not
    // what the simulated service has stored.
    int64_t Count(const std::string& lootId) {
        const Host::FrontEndResponse held = Call(Method::Get, "/kiv-loot/v1/player-loot/" + lootId);
        return static_cast<int64_t>(held.body.FindMember("count").AsUInt64());
    }

    // The reference points into the update, so the response that owns it must stay alive while the
    // entry is used.
    static const BindingProperty& Delta(const BindingProperty& update, const char* list,
                                        size_t index) {
        return update.FindMember(list).GetElement(index);
    }

    Host::LootService& Service() { return world_->Service(); }
};

TEST_F(CraftRedeemWorldTest, ACraftSendsItsTransactionAndAppliesTheReply) {
    LoadLoot();
    const Host::FrontEndResponse crafted = Call(Method::Post, std::string(kOpenChest) + "?repeat=1",
                                                R"(["CHEST_generic","MATERIAL_key"])");
    ASSERT_FALSE(crafted.failed) << crafted.error;
    EXPECT_EQ(crafted.status, 0u);

    const std::vector<Host::ServiceCall> calls = ServiceCalls("craftPlayerLootWithRefId");
    ASSERT_EQ(calls.size(), 1u);
    const BindingProperty& arguments = calls[0].arguments;
    ASSERT_EQ(arguments.Size(), 2u);
    const std::string& requestId = arguments.GetElement(0).GetString();
    EXPECT_EQ(requestId.size(), 36u);
    EXPECT_EQ(requestId.find_first_not_of("0123456789abcdef-"), std::string::npos) << requestId;
    EXPECT_EQ(arguments.GetElement(1).GetString(),
              "{\r\n"
              "    \"lootNameRefIds\": [\r\n"
              "        {\r\n"
              "            \"lootName\": \"CHEST_generic\",\r\n"
              "            \"refId\": \"\"\r\n"
              "        },\r\n"
              "        {\r\n"
              "            \"lootName\": \"MATERIAL_key\",\r\n"
              "            \"refId\": \"\"\r\n"
              "        }\r\n"
              "    ],\r\n"
              "    \"recipeName\": \"CHEST_generic_OPEN\",\r\n"
              "    \"repeat\": 1\r\n"
              "}");

    const BindingProperty& update = crafted.body;
    ASSERT_EQ(update.FindMember("added").Size(), 1u);
    EXPECT_EQ(Delta(update, "added", 0).FindMember("deltaCount").ToString(), "1");
    const BindingProperty& skin = Delta(update, "added", 0).FindMember("playerLoot");
    EXPECT_EQ(skin.FindMember("lootId").GetString(), "SKIN_RENTAL_12004");
    EXPECT_EQ(skin.FindMember("count").ToString(), "2");
    EXPECT_EQ(skin.FindMember("isNew").ToString(), "true");
    ASSERT_EQ(update.FindMember("removed").Size(), 2u);
    EXPECT_EQ(Delta(update, "removed", 0).FindMember("playerLoot").FindMember("count").ToString(),
              "1");
    EXPECT_EQ(Delta(update, "removed", 1).FindMember("playerLoot").FindMember("lootId").GetString(),
              "MATERIAL_key");
    EXPECT_EQ(Delta(update, "removed", 1).FindMember("playerLoot").FindMember("count").ToString(),
              "2");
    EXPECT_EQ(update.FindMember("redeemed").Size(), 0u);

    EXPECT_EQ(Changes("/kiv-loot/"),
              (std::vector<std::string>{"Update /kiv-loot/v1/player-loot/CHEST_generic",
                                        "Update /kiv-loot/v1/player-loot/MATERIAL_key",
                                        "Update /kiv-loot/v1/player-loot/SKIN_RENTAL_12004",
                                        "Update /kiv-loot/v1/player-loot-map",
                                        "Update /kiv-loot/v2/player-loot-map"}));
}

TEST_F(CraftRedeemWorldTest, RepeatDefaultsToOneAndCountsReachingZeroAreDeleted) {
    LoadLoot();
    const Host::FrontEndResponse crafted =
        Call(Method::Post, "/kiv-loot/v1/recipes/CHAMPION_RENTAL_disenchant/craft",
             R"(["CHAMPION_RENTAL_12"])");
    ASSERT_FALSE(crafted.failed) << crafted.error;
    const std::vector<Host::ServiceCall> calls = ServiceCalls("craftPlayerLootWithRefId");
    ASSERT_EQ(calls.size(), 1u);
    const BindingResult transaction = ParseJson(calls[0].arguments.GetElement(1).GetString());
    ASSERT_TRUE(transaction.IsOk());
    EXPECT_TRUE(Includes(transaction.value,
                         R"({"recipeName":"CHAMPION_RENTAL_disenchant","repeat":1,)"
                         R"("lootNameRefIds":[{"lootName":"CHAMPION_RENTAL_12","refId":""}]})"));
    EXPECT_THAT(Changes("/kiv-loot/v1/player-loot/"),
                AllOf(Contains("Delete /kiv-loot/v1/player-loot/CHAMPION_RENTAL_12"),
                      Contains("Update /kiv-loot/v1/player-loot/CURRENCY_champion")));
    const BindingProperty& removed = Delta(crafted.body, "removed", 0).FindMember("playerLoot");
    EXPECT_EQ(removed.FindMember("lootId").GetString(), "CHAMPION_RENTAL_12");
    EXPECT_EQ(removed.FindMember("count").ToString(), "0");
    EXPECT_EQ(removed.FindMember("type").GetString(), "CHAMPION_RENTAL");  // from its definition
    EXPECT_EQ(Count("CURRENCY_champion"), 2490);
}

TEST_F(CraftRedeemWorldTest, ARedeemedWardSkinIsOwned) {
    LoadLoot();
    const Host::FrontEndResponse redeemed =
        Call(Method::Post, "/kiv-loot/v1/player-loot/WARD_SKIN_7/redeem");
    ASSERT_FALSE(redeemed.failed) << redeemed.error;
    const std::vector<Host::ServiceCall> calls = ServiceCalls("redeemPlayerLoot");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments.GetElement(1).GetString(),
              "{\r\n    \"lootName\": \"WARD_SKIN_7\"\r\n}");
    ASSERT_EQ(redeemed.body.FindMember("redeemed").Size(), 1u);
    const BindingProperty& ward = Delta(redeemed.body, "redeemed", 0);
    EXPECT_EQ(ward.FindMember("deltaCount").ToString(), "1");
    EXPECT_EQ(ward.FindMember("playerLoot").FindMember("itemStatus").GetString(), "OWNED");
    EXPECT_EQ(ward.FindMember("playerLoot").FindMember("redeemableStatus").GetString(),
              "ALREADY_OWNED");
    const Host::FrontEndResponse held = Call(Method::Get, "/kiv-loot/v1/player-loot/WARD_SKIN_7");
    EXPECT_EQ(held.body.FindMember("redeemableStatus").GetString(), "ALREADY_OWNED");
    EXPECT_EQ(held.body.FindMember("count").ToString(), "1");
}

TEST_F(CraftRedeemWorldTest, EachFailureHasItsText) {
    LoadLoot();
    struct Case {
        Host::LootServiceFault fault;
        std::string prefix;
        bool refreshes;
    };
    const Case cases[] = {
        {Host::LootServiceFault::ErrorReply,
         "Error in ProcessPlayerLootUpdateResponse: LOOT_SERVICE_UNAVAILABLE", true},
        {Host::LootServiceFault::BadPayload,
         "Error in ProcessPlayerLootUpdateResponse: "
         R"({"message":"Failed to deserialize response payload \"{\"status\":\"OK\",)"
         R"(\"added\":7,\"removed\":\"x\",\"redeemed\":{}}\" to a )"
         R"(Ostrel::Client::Loot::VARN::PlayerLootResultDTO",)"
         R"("payload":"{\"status\":\"OK\",\"added\":7,\"removed\":\"x\",\"redeemed\":{}}",)"
         R"("type":"Ostrel::Client::Loot::VARN::PlayerLootResultDTO"})",
         true},
        {Host::LootServiceFault::WrongStatus,
         "Unexpected status in ProcessPlayerLootUpdateResponse: FAILED", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(host_.Advance(std::chrono::seconds(5)).HasValue());
        Service().SetFault("craftPlayerLootWithRefId", c.fault);
        Service().SetFault("redeemPlayerLoot", c.fault);
        const uint64_t mark = Mark();
        for (const Host::FrontEndResponse& response :
             {Call(Method::Post, kOpenChest, R"(["CHEST_generic","MATERIAL_key"])"),
              Call(Method::Post, "/kiv-loot/v1/player-loot/WARD_SKIN_7/redeem")}) {
            EXPECT_EQ(response.status, 500u) << c.prefix;
            EXPECT_EQ(response.error.rfind(c.prefix, 0), 0u) << response.error;
        }
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
        // A failed call starts one refresh that is not forced (the second is too soon).
        EXPECT_EQ(ServiceCallsSince(mark, "getAllPlayerLootAndAllDefinitions"),
                  c.refreshes ? 1u : 0u)
            << c.prefix;
        EXPECT_THAT(ChangesSince(mark, "/kiv-loot/v1/player-loot/"), IsEmpty()) << c.prefix;
    }
    EXPECT_EQ(Count("CHEST_generic"), 2);
    EXPECT_EQ(Count("MATERIAL_key"), 3);

    Service().SetFault("craftPlayerLootWithRefId", Host::LootServiceFault::None);
    ASSERT_TRUE(world_->Enter(host_, "lootDisabled"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    const uint64_t disabled = Mark();
    for (const Host::FrontEndResponse& refused :
         {Call(Method::Post, kOpenChest, R"(["CHEST_generic"])"),
          Call(Method::Post, "/kiv-loot/v1/player-loot/WARD_SKIN_7/redeem")}) {
        EXPECT_EQ(refused.Summary(), "500 error: Loot disabled.");
    }
    EXPECT_THAT(Crossings(Host::CrossingKind::Request, disabled), IsEmpty());
}

// Mends names that a zero byte or a malformed escape turned into others: each redeemed or
// crafted the real item, recipe or count. Now each is refused with 400 and nothing is sent.
TEST_F(CraftRedeemWorldTest, ATextAZeroByteOrABadEscapeWouldChangeIsRefused) {
    LoadLoot();
    struct Case {
        std::string url;
        std::string body;
        std::string answer;
    };
    const Case cases[] = {
        {"/kiv-loot/v1/player-loot/WARD_SKIN_7%00evil/redeem", "",
         "400 error: Escaped zero byte (%00) at offset 36 of the URL, in the path parameter "
         "'lootName': a text cannot hold one."},
        {"/kiv-loot/v1/recipes/CHEST_generic_OPEN%00evil/craft",
         R"(["CHEST_generic","MATERIAL_key"])",
         "400 error: Escaped zero byte (%00) at offset 39 of the URL, in the path parameter "
         "'recipeName': a text cannot hold one."},
        {std::string(kOpenChest) + "?repeat=5%00junk", R"(["CHEST_generic","MATERIAL_key"])",
         "400 error: Escaped zero byte (%00) at offset 54 of the URL, in the query argument "
         "'repeat': a text cannot hold one."},
        {kOpenChest, R"(["CHEST_generic\u0000x"])",
         "400 error: Error: A string or key holds an escaped zero character at offset 23."},
        {"/kiv-loot/v1/player-loot/WARD_SKIN_7%G0/redeem", "",
         "400 error: Malformed percent escape at offset 36 of the URL, in the path parameter "
         "'lootName': a \"%\" must be followed by two hexadecimal digits."},
        {std::string(kOpenChest) + "?repeat=%3", R"(["CHEST_generic","MATERIAL_key"])",
         "400 error: Malformed percent escape at offset 53 of the URL, in the query argument "
         "'repeat': a \"%\" must be followed by two hexadecimal digits."},
    };
    for (const Case& c : cases) {
        (void)Call(Method::Post, c.url, c.body);
        EXPECT_EQ(Crossings(Host::CrossingKind::FrontEndResponse),
                  std::vector<std::string>{"POST " + c.url + " " + c.answer});
        EXPECT_EQ(Crossings(Host::CrossingKind::Request), std::vector<std::string>{}) << c.url;
    }
    // A read of a loot id cut short would have answered for another item.
    (void)Call(Method::Get, "/kiv-loot/v1/player-loot/WARD_SKIN_7%00evil");
    EXPECT_EQ(Crossings(Host::CrossingKind::FrontEndResponse),
              std::vector<std::string>{
                  "GET /kiv-loot/v1/player-loot/WARD_SKIN_7%00evil 400 error: Escaped zero byte "
                  "(%00) at offset 36 of the URL, in the path parameter 'lootId': a text cannot "
                  "hold one."});
    EXPECT_EQ(Count("CHEST_generic"), 2);
    EXPECT_EQ(Count("MATERIAL_key"), 3);
    const Host::FrontEndResponse ward = Call(Method::Get, "/kiv-loot/v1/player-loot/WARD_SKIN_7");
    EXPECT_NE(ward.body.FindMember("redeemableStatus").GetString(), "ALREADY_OWNED");
}

// Mends counts left wrong until some later refresh. A craft and a refresh on their way at the
// same time, in each order the service may take them: neither reply says whether the refresh's
// list holds the craft, so the plugin applies the craft's changes and then asks once more (one
// refresh, not forced); when everything has come, the held counts are the service's.
enum class Overlap : uint8_t {
    // The refresh is asked for during the craft's wait and answered in it, built after the
    // service performed the craft (which it does on receipt).
    RefreshBuiltAfterTheCraft,
    // The same, but the service performs the craft only later: the refresh's list predates it.
    RefreshBuiltBeforeTheCraft,
    // The refresh is asked for first and answered last: its list predates the craft, and comes
    // after the craft's reply.
    RefreshAnsweredAfterTheCraft,
    // The refresh is asked for first and answered during the craft's wait.
    RefreshAskedBeforeTheCraft,
    // A forced refresh, asked for and awaited during the craft's wait.
    ForcedRefreshDuringTheWait,
    // A forced refresh whose wait the craft runs in: its list predates the craft and comes
    // after the craft's reply.
    ForcedRefreshAnsweredAfterTheCraft,
};

struct OverlapCase {
    const char* name;
    Overlap overlap;
};

void PrintTo(const OverlapCase& c, std::ostream* out) { *out << c.name; }

class CraftRefreshOverlapTest : public CraftRedeemWorldTest,
                                public ::testing::WithParamInterface<OverlapCase> {
protected:
    // The service performs each craft after the delay, and only then answers it.
    void PerformCraftsAfter(Host::Duration delay) {
        Host::LootService* service = &Service();
        Host::SimulatedHost* host = &host_;
        host_.Backend().Add(
            "loot.craftPlayerLootWithRefId", [service, host, delay](const Host::ServiceCall& call) {
                host->Post(delay, "the loot service performs the craft", [service, host, call] {
                    host->Backend().Reply(
                        call, service->Answer("craftPlayerLootWithRefId", call.arguments));
                });
                Host::ServiceReply later;
                later.timing = Host::ReplyTiming::Never;
                return later;
            });
    }

    int64_t ServiceCount(const std::string& lootName) {
        return Host::PlayerLootCount(Service().Fixture(), lootName, "");
    }
};

TEST_P(CraftRefreshOverlapTest, TheCountsEndAsTheServicesWhateverTheOrder) {
    LoadLoot();
    const uint64_t mark = Mark();
    std::string refreshed;
    const auto queueRefresh = [this, &refreshed](const char* url) {
        plugin_->QueueCall(
            Host::FrontEndRequest(Method::Post, url), std::chrono::seconds(1),
            [&refreshed](const Host::FrontEndResponse& r) { refreshed = r.Summary(); });
    };
    size_t waits = 1;
    // The call made now; the craft, unless it is queued behind it.
    Host::FrontEndRequest now(Method::Post, kOpenChest, R"(["CHEST_generic","MATERIAL_key"])");
    Host::FrontEndResponse crafted;
    switch (GetParam().overlap) {
        case Overlap::RefreshBuiltAfterTheCraft:
            Service().SetFault("craftPlayerLootWithRefId", Host::LootServiceFault::LateReply);
            queueRefresh("/kiv-loot/v1/refresh");
            break;
        case Overlap::RefreshBuiltBeforeTheCraft:
            PerformCraftsAfter(std::chrono::seconds(2));
            queueRefresh("/kiv-loot/v1/refresh");
            break;
        case Overlap::RefreshAnsweredAfterTheCraft:
            Service().SetFault("getAllPlayerLootAndAllDefinitions",
                               Host::LootServiceFault::LateReply);
            ASSERT_EQ(Call(Method::Post, "/kiv-loot/v1/refresh").Summary(),
                      "0 \"REQUESTED_ASYNC\"");
            ASSERT_TRUE(host_.Advance(std::chrono::seconds(1)).HasValue());
            break;
        case Overlap::RefreshAskedBeforeTheCraft:
            Service().SetFault("getAllPlayerLootAndAllDefinitions",
                               Host::LootServiceFault::LateReply);
            Service().SetFault("craftPlayerLootWithRefId", Host::LootServiceFault::LateReply);
            ASSERT_EQ(Call(Method::Post, "/kiv-loot/v1/refresh").Summary(),
                      "0 \"REQUESTED_ASYNC\"");
            ASSERT_TRUE(host_.Advance(std::chrono::seconds(1)).HasValue());
            break;
        case Overlap::ForcedRefreshDuringTheWait:
            Service().SetFault("craftPlayerLootWithRefId", Host::LootServiceFault::LateReply);
            queueRefresh("/kiv-loot/v1/refresh?force=true");
            waits = 2;
            break;
        case Overlap::ForcedRefreshAnsweredAfterTheCraft:
            Service().SetFault("getAllPlayerLootAndAllDefinitions",
                               Host::LootServiceFault::LateReply);
            plugin_->QueueCall(now, std::chrono::seconds(1),
                               [&crafted](const Host::FrontEndResponse& r) { crafted = r; });
            now = Host::FrontEndRequest(Method::Post, "/kiv-loot/v1/refresh?force=true");
            waits = 2;
            break;
    }
    const Host::FrontEndResponse answered = plugin_->Call(now);
    ASSERT_FALSE(answered.failed) << answered.error;
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    if (GetParam().overlap == Overlap::ForcedRefreshAnsweredAfterTheCraft) {
        EXPECT_EQ(crafted.status, 0u) << crafted.Summary();
        EXPECT_TRUE(Includes(crafted.body, R"({"added":[],"removed":[],"redeemed":[]})"));
    }

    for (const char* lootName : {"CHEST_generic", "MATERIAL_key", "SKIN_RENTAL_12004"}) {
        EXPECT_EQ(Count(lootName), ServiceCount(lootName)) << lootName;
    }
    EXPECT_EQ(ServiceCount("CHEST_generic"), 1);
    // The overlapping refresh and one more that is not forced: no wait but the craft's (and a
    // forced refresh's own).
    EXPECT_EQ(ServiceCallsSince(mark, "getAllPlayerLootAndAllDefinitions"), 2u);
    EXPECT_EQ(Crossings(Host::CrossingKind::BeginWait, mark).size(), waits);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, CraftRefreshOverlapTest,
    ::testing::Values(
        OverlapCase{"RefreshBuiltAfterTheCraft", Overlap::RefreshBuiltAfterTheCraft},
        OverlapCase{"RefreshBuiltBeforeTheCraft", Overlap::RefreshBuiltBeforeTheCraft},
        OverlapCase{"RefreshAnsweredAfterTheCraft", Overlap::RefreshAnsweredAfterTheCraft},
        OverlapCase{"RefreshAskedBeforeTheCraft", Overlap::RefreshAskedBeforeTheCraft},
        OverlapCase{"ForcedRefreshDuringTheWait", Overlap::ForcedRefreshDuringTheWait},
        OverlapCase{"ForcedRefreshAnsweredAfterTheCraft",
                    Overlap::ForcedRefreshAnsweredAfterTheCraft}),
    [](const ::testing::TestParamInfo<OverlapCase>& c) { return std::string(c.param.name); });

// Without a refresh on its way the craft's reply is all there is to know: nothing more is
// asked for.
TEST_F(CraftRedeemWorldTest, ACraftAloneAsksForNoRefresh) {
    LoadLoot();
    const uint64_t mark = Mark();
    ASSERT_FALSE(Call(Method::Post, kOpenChest, R"(["CHEST_generic","MATERIAL_key"])").failed);
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_EQ(ServiceCallsSince(mark, "getAllPlayerLootAndAllDefinitions"), 0u);
    EXPECT_EQ(Count("CHEST_generic"), 1);
}

}  // namespace
}  // namespace Ostrel::Client::Loot::Testing
