// The host shutting the plugin down from inside the plugin's own calls of the host, end to end
// through the simulated host: the plugin's waits end with "Finalizing", it calls the host no
// more once ShutdownPlugin has returned, and it leaves no subscription behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/plugin/hosted_fixture.h"

namespace Ostrel::Host {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

constexpr const char kUuidPost[] = "POST /kiv-login/v1/service-proxy-uuid-requests";

// The crossings after the plugin's shutdown began, each as its kind and text.
std::vector<std::string> CrossingsFromShutdown(const SimulatedHost& host) {
    std::vector<std::string> texts;
    bool from = false;
    for (const Crossing& crossing : host.GetTranscript().Entries()) {
        from = from || crossing.kind == CrossingKind::Shutdown;
        if (from) {
            texts.push_back(std::string(CrossingKindName(crossing.kind)) + " " + crossing.Text());
        }
    }
    return texts;
}

class HostedShutdownInsideTest : public HostedTest {
protected:
    HostedShutdownInsideTest() : HostedTest(QuickSilenceCap()) {}
};

// Mends a wait that spun for ever: shut down inside the uuid request and then answered with a
// uuid, the call is not recorded, and its wait ends at once with "Finalizing".
TEST_F(HostedShutdownInsideTest, InsideTheUuidRequestTheWaitEndsWithFinalizing) {
    HostedPlugin& plugin = Load();
    host.Backend().Add("loot.craft",
                       ServiceReply::Payload(JsonValue(R"({"itemId":"x","count":1})")));
    host.ShutDownInside(CrossingKind::Request, kUuidPost);
    FrontEndResponse response = plugin.Call(Method::Post, "/kiv-test/v1/craft", R"("r")");
    EXPECT_EQ(response.Summary(), "500 error: Finalizing");
    EXPECT_EQ(plugin.State(), PluginState::ShutDown);
    ASSERT_EQ(host.Backend().Calls().size(), 1u) << "the POST was answered";
    // After its shutdown the plugin opened no wait and called the host no more.
    std::vector<std::string> after = CrossingsFromShutdown(host);
    ASSERT_FALSE(after.empty());
    EXPECT_THAT(after.back(), HasSubstr("FrontEndResponse POST /kiv-test/v1/craft"));
    for (const std::string& crossing : after) {
        EXPECT_EQ(crossing.rfind("BeginWait", 0), std::string::npos) << crossing;
        EXPECT_EQ(crossing.rfind("Yield", 0), std::string::npos) << crossing;
    }
    // The reply the service sends later finds no plugin.
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    EXPECT_EQ(host.GetTranscript().Count(CrossingKind::DeliverEvent), 0u);
}

// Shut down inside any other call a waiting craft makes of the host, log lines included: the
// call answers, with "Finalizing" once its wait is cut short, and the plugin calls the host no
// more.
TEST_F(HostedShutdownInsideTest, InsideEveryCallOfAWaitingCraftItEndsCleanly) {
    const std::string crafted = R"(0 {"count":1,"itemId":"x"})";
    const struct {
        CrossingKind slot;
        const char* subject;
        ReplyTiming timing;
        std::string summary;
    } cases[] = {
        // Mends a call answered "No host services" once the shutdown took the host away.
        {CrossingKind::Log, "Preparing service proxy request", ReplyTiming::OnYield,
         "500 error: Finalizing"},
        {CrossingKind::Log, "Started service proxy request", ReplyTiming::OnYield,
         "500 error: Finalizing"},
        {CrossingKind::BeginWait, "Wait: future", ReplyTiming::OnYield, "500 error: Finalizing"},
        {CrossingKind::Yield, "", ReplyTiming::OnYield, "500 error: Finalizing"},
        {CrossingKind::EndWait, "Wait: future", ReplyTiming::OnYield, crafted},
        // Inside the delivery that made the future ready during a yield: its value is answered.
        {CrossingKind::Log, "Fulfilled service proxy request", ReplyTiming::OnYield, crafted},
        {CrossingKind::Log, "Fulfilled service proxy request", ReplyTiming::InsidePost, crafted},
    };
    for (const auto& c : cases) {
        HostedPlugin& plugin = Load();
        ServiceReply reply =
            ServiceReply::Payload(JsonValue(R"({"itemId":"x","count":1})"), c.timing);
        reply.yields = 2;
        host.Backend().Add("loot.craft", reply);
        host.ShutDownInside(c.slot, c.subject);
        EXPECT_EQ(plugin.Call(Method::Post, "/kiv-test/v1/craft", R"("r")").Summary(), c.summary)
            << CrossingKindName(c.slot) << " " << c.subject;
        EXPECT_EQ(plugin.State(), PluginState::ShutDown) << CrossingKindName(c.slot);
        ASSERT_TRUE(host.RunUntilIdle().HasValue());
    }
}

// The callback form, shut down inside the same request: nothing is recorded, and no task is
// handed to a host that is gone.
TEST_F(HostedShutdownInsideTest, InsideTheUuidRequestTheCallbackFormSchedulesNothing) {
    HostedPlugin& plugin = Load();
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    host.Backend().Add("loot.craft",
                       ServiceReply::Payload(JsonValue(R"({"itemId":"x","count":1})")));
    host.ShutDownInside(CrossingKind::Request, kUuidPost);
    const size_t scheduled = host.GetTranscript().Count(CrossingKind::ScheduleCallback);
    EXPECT_EQ(plugin.Call(Method::Post, "/kiv-test/v1/craft-later", R"("r")").Summary(), "0 true");
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    EXPECT_EQ(host.GetTranscript().Count(CrossingKind::ScheduleCallback), scheduled);
    EXPECT_EQ(host.GetTranscript().Count(CrossingKind::RunCallback), 1u) << "the ready task only";
}

// Shut down inside the GET of a streamed body: the body is not read, its stream released once.
TEST_F(HostedShutdownInsideTest, InsideAStreamedGetNothingIsReadAfterIt) {
    HostedPlugin& plugin = Load();
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/body",
                          PeerReply::Stream(StreamScript{{{R"({"a":1})", false}}, 7}));
    host.ShutDownInside(CrossingKind::Request, "GET /kiv-x/v1/body");
    FrontEndResponse response =
        plugin.Call(Method::Post, "/kiv-test/v1/fetch", R"("/kiv-x/v1/body")");
    EXPECT_EQ(response.Summary(),
              "500 error: Error reading streamed response for GET /kiv-x/v1/body: Stream read "
              "error");
    EXPECT_EQ(host.GetTranscript().Count(CrossingKind::StreamRead), 0u);
    EXPECT_EQ(host.ResponseCounts().released, 1u);
    EXPECT_THAT(host.OutstandingResponses(), IsEmpty());
}

// Shut down inside the withdrawal of a name it unobserves: the shutdown withdraws it again,
// and what follows in the plugin calls the host no more.
TEST_F(HostedShutdownInsideTest, InsideAnUnsubscribeNothingStaysSubscribed) {
    HostedPlugin& plugin = Load();
    ASSERT_EQ(plugin.Call(Method::Post, "/kiv-test/v1/observe", R"("/kiv-x/v1/a/1")").Summary(),
              "0 true");
    host.ShutDownInside(CrossingKind::Unsubscribe, "OnJsonApiEvent_kiv-x_v1_a");
    EXPECT_EQ(plugin.Call(Method::Post, "/kiv-test/v1/unobserve", R"("/kiv-x/v1/a/1")").Summary(),
              "0 true");
    EXPECT_EQ(plugin.State(), PluginState::ShutDown);
    EXPECT_EQ(HeldCount(host, plugin, "OnJsonApiEvent_kiv-x_v1_a"), 0u);
    EXPECT_THAT(host.GetTranscript().Texts(CrossingKind::Unsubscribe),
                Contains("OnJsonApiEvent_kiv-x_v1_a -> not subscribed"))
        << "the outer withdrawal found the name gone";
}

// Mends a subscription that outlived the module: events delivered while the shutdown withdraws
// a name make an observer observe a new resource and subscribe backend messages; the host holds
// nothing afterwards.
TEST_F(HostedShutdownInsideTest, ASubscriptionMadeDuringShutdownIsNotLeftAtTheHost) {
    HostedPlugin& plugin = Load();
    const std::string trigger = "/kiv-chain/v1/trigger";
    ASSERT_EQ(
        plugin.Call(Method::Post, "/kiv-test/v1/observe-chain", "\"" + trigger + "\"").Summary(),
        "0 true");
    const std::string name = "OnJsonApiEvent_kiv-chain_v1_trigger";
    const char* const nexts[] = {"+/kiv-late/v1/r/1", "!kiv.late.Ping"};
    for (const char* next : nexts) {
        host.DeliverInside(CrossingKind::Unsubscribe, name, name, TextChange(trigger, next));
    }
    auto report = plugin.Shutdown();
    ASSERT_TRUE(report.HasValue()) << report.GetFailure().Message();
    EXPECT_THAT(report.Value().leftSubscribed, IsEmpty());
    for (const char* next : nexts) {
        EXPECT_THAT(CrossingsFromShutdown(host),
                    Contains("DeliverEvent " + name + " " + ToJsonText(TextChange(trigger, next))))
            << "the observer heard " << next << " during the shutdown";
    }
    EXPECT_THAT(host.Subscriptions(), IsEmpty());
}

}  // namespace
}  // namespace Ostrel::Host
