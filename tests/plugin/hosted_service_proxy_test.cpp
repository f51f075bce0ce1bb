// Service-proxy calls awaited inside front-end calls, callbacks, session invokes and telemetry,
// end to end through the simulated host and its back-end services.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/plugin/hosted_fixture.h"

namespace Ostrel::Host {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The transcript after mark without the host's own entries and logs: the shape of a call.
std::vector<std::string> CallShape(const SimulatedHost& host, uint64_t mark) {
    std::vector<std::string> shape;
    for (const Crossing& crossing : host.GetTranscript().Since(mark)) {
        switch (crossing.kind) {
            case CrossingKind::Note:
            case CrossingKind::Log:
                break;
            case CrossingKind::BeginWait:
                shape.push_back("BeginWait " + crossing.subject);
                break;
            default:
                shape.push_back(CrossingKindName(crossing.kind));
        }
    }
    return shape;
}

ServiceReply Crafted(const char* itemId, ReplyTiming timing) {
    ServiceReply reply = ServiceReply::Payload(
        JsonValue((std::string(R"({"itemId":")") + itemId + R"(","count":1})").c_str()), timing);
    return reply;
}

class HostedServiceProxyTest : public HostedTest {
protected:
    FrontEndResponse Craft(HostedPlugin& plugin, const char* recipe) {
        return plugin.Call(Method::Post, "/kiv-test/v1/craft", std::string("\"") + recipe + "\"");
    }
};

TEST_F(HostedServiceProxyTest, AwaitedReplyOnTheThirdYield) {
    HostedPlugin& plugin = Load();
    // The start-up task first, so that no idle yield runs it during the wait.
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    ServiceReply reply = Crafted("sword", ReplyTiming::OnYield);
    reply.yields = 3;
    host.Backend().Add("loot.craft", reply);
    const uint64_t mark = host.GetTranscript().Mark();
    EXPECT_EQ(Craft(plugin, "r1").Summary(), R"(0 {"count":1,"itemId":"sword"})");
    EXPECT_THAT(
        CallShape(host, mark),
        ElementsAre("FrontEndCall", "Request",
                    "BeginWait Wait: future<Ostrel::MaybeType<Ostrel::Failure, "
                    "Ostrel::TestPlugin::Item>>",
                    "Yield", "Yield", "Yield", "DeliverEvent", "EndWait", "FrontEndResponse"))
        << PrintedTranscript(host);
    ASSERT_EQ(host.Backend().Calls().size(), 1u);
    const ServiceCall call = host.Backend().Calls()[0];
    EXPECT_EQ(call.service, "loot");
    EXPECT_EQ(call.method, "craft");
    EXPECT_EQ(call.clientHandle, plugin.ClientHandle());
    EXPECT_EQ(call.argumentsJson, R"(["r1"])");
}

TEST_F(HostedServiceProxyTest, ReplyInsideThePostCompletesWithoutAWait) {
    HostedPlugin& plugin = Load();
    host.Backend().Add("loot.craft", Crafted("early", ReplyTiming::InsidePost));
    const uint64_t mark = host.GetTranscript().Mark();
    EXPECT_EQ(Craft(plugin, "r").Summary(), R"(0 {"count":1,"itemId":"early"})");
    for (const std::string& step : CallShape(host, mark)) {
        EXPECT_NE(step.rfind("BeginWait", 0), 0u) << "a ready future makes no wait";
    }
}

TEST_F(HostedServiceProxyTest, CallbackFormRunsInATaskLabelledServiceAndMethod) {
    HostedPlugin& plugin = Load();
    host.Backend().Add("loot.craft", Crafted("shield", ReplyTiming::Delayed));
    EXPECT_EQ(plugin.Call(Method::Post, "/kiv-test/v1/craft-later", R"("r")").Summary(), "0 true");
    EXPECT_THAT(Events(plugin), IsEmpty());
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    EXPECT_THAT(Events(plugin), ElementsAre("crafted later shield"));
    EXPECT_THAT(host.GetTranscript().Texts(CrossingKind::RunCallback),
                testing::Contains("loot.craft"));
}

TEST_F(HostedServiceProxyTest, FailedRepliesKeepTheirTexts) {
    HostedPlugin& plugin = Load();
    host.Backend().Add("loot.craft", ServiceReply::Error("Loot service down"));
    EXPECT_EQ(Craft(plugin, "r").Summary(), "500 error: Loot service down");
    ServiceReply wrong;
    wrong.payload = "[1]";
    host.Backend().Add("loot.craft", wrong);
    EXPECT_EQ(Craft(plugin, "r").Summary(),
              R"(500 error: Failed to deserialize response payload "[1]" to a )"
              "Ostrel::TestPlugin::Item");
    // The callback form hears of a failure in its task.
    host.Backend().Add("loot.craft", ServiceReply::Error("late", ReplyTiming::Queued));
    EXPECT_EQ(plugin.Call(Method::Post, "/kiv-test/v1/craft-later", R"("r")").Summary(), "0 true");
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    EXPECT_THAT(Events(plugin), ElementsAre("craft failed: late"));
}

TEST_F(HostedServiceProxyTest, RepliesFromASecondThread) {
    HostedPlugin& plugin = Load();
    host.Backend().Add("loot.craft", Crafted("threaded", ReplyTiming::FromThread));
    EXPECT_EQ(Craft(plugin, "r").Summary(), R"(0 {"count":1,"itemId":"threaded"})");
    host.JoinThreads();
}

// Each reply lands on a thread of its own while the host thread goes on subscribing new event
// names, so the handler table grows (and rehashes) under the reply's lookup. Unguarded, a lookup
// may meet the table mid-rehash and crash; a thread sanitizer build reports every such access.
TEST_F(HostedServiceProxyTest, RepliesFromOtherThreadsWhileTheHostThreadSubscribes) {
    HostedPlugin& plugin = Load();
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    host.Backend().Add("loot.craft", [](const ServiceCall& call) {
        return Crafted(call.arguments.GetElement(0).GetString().c_str(), ReplyTiming::FromThread);
    });
    constexpr int kCalls = 40;
    constexpr int kNamesPerCall = 25;
    std::vector<std::string> crafted;
    for (int call = 0; call < kCalls; ++call) {
        const std::string recipe = "r" + std::to_string(call);
        ASSERT_EQ(
            plugin.Call(Method::Post, "/kiv-test/v1/craft-later", "\"" + recipe + "\"").Summary(),
            "0 true");
        crafted.push_back("crafted later " + recipe);
        for (int name = 0; name < kNamesPerCall; ++name) {
            const std::string uri =
                "/kiv-peer" + std::to_string(call) + "/v1/r" + std::to_string(name) + "/profile";
            ASSERT_EQ(
                plugin.Call(Method::Post, "/kiv-test/v1/observe", "\"" + uri + "\"").Summary(),
                "0 true");
        }
    }
    host.JoinThreads();
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    EXPECT_THAT(Events(plugin), testing::UnorderedElementsAreArray(crafted));
    // Every name subscribed once, next to the start-up subscriptions.
    EXPECT_EQ(host.GetTranscript().Count(CrossingKind::Subscribe),
              static_cast<size_t>(kCalls * kNamesPerCall) + 5u);
}

TEST_F(HostedServiceProxyTest, NestedWaitsEndInnermostFirst) {
    HostedPlugin& plugin = Load();
    int calls = 0;
    host.Backend().Add("loot.craft", [&calls](const ServiceCall& call) {
        ServiceReply reply =
            Crafted(call.arguments.GetElement(0).GetString().c_str(), ReplyTiming::OnYield);
        // The outer call's reply comes late, after the inner call has been answered.
        reply.yields = ++calls == 1 ? 6 : 1;
        return reply;
    });
    std::string inner;
    plugin.QueueCall({Method::Post, "/kiv-test/v1/craft", R"("inner")"}, Duration::zero(),
                     [&](const FrontEndResponse& response) { inner = response.Summary(); });
    EXPECT_EQ(Craft(plugin, "outer").Summary(), R"(0 {"count":1,"itemId":"outer"})");
    EXPECT_EQ(inner, R"(0 {"count":1,"itemId":"inner"})");
    EXPECT_THAT(Events(plugin), ElementsAre("crafted inner", "crafted outer"));
    uint32_t deepest = 0;
    for (const Crossing& crossing : host.GetTranscript().Entries()) {
        deepest = std::max(deepest, crossing.depth);
    }
    EXPECT_EQ(deepest, 2u);
}

// Mends replies kept for ever: a reply nobody waits for is dropped with a log line, so it can
// neither pile up nor complete the later call that happens to get its uuid.
TEST_F(HostedServiceProxyTest, AReplyNobodyWaitsForIsDroppedNotKeptForALaterCall) {
    HostedPlugin& plugin = Load();
    ServiceCall next;
    next.uuid = "00000000-0000-4000-8000-000000000001";  // the backend's first uuid
    next.service = "loot";
    next.method = "craft";
    host.PublishNow("OnServiceProxyUuidEvent",
                    ServiceReplyEvent(next, Crafted("stale", ReplyTiming::Never)));
    EXPECT_TRUE(host.GetTranscript().Contains(
        CrossingKind::Log,
        "kiv-test: Dropped service proxy reply " + next.uuid + ": no request waits for it"));
    ServiceReply late = Crafted("fresh", ReplyTiming::Delayed);
    late.delay = std::chrono::seconds(1);
    host.Backend().Add("loot.craft", late);
    EXPECT_EQ(Craft(plugin, "r").Summary(), R"(0 {"count":1,"itemId":"fresh"})");
    ASSERT_EQ(host.Backend().Calls().size(), 1u);
    EXPECT_EQ(host.Backend().Calls()[0].uuid, next.uuid);
}

// A reply delivered twice completes its call once; the second, and a reply as a method event,
// which no call can meet, are dropped with a log line each.
TEST_F(HostedServiceProxyTest, RepliesThatCanMeetNoCallAreDroppedWithALogLine) {
    HostedPlugin& plugin = Load();
    host.Backend().Add("loot.craft", Crafted("twice", ReplyTiming::Twice));
    EXPECT_EQ(plugin.Call(Method::Post, "/kiv-test/v1/craft-later", R"("r")").Summary(), "0 true");
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    EXPECT_THAT(Events(plugin), ElementsAre("crafted later twice"));
    host.Backend().Add("loot.craft", Crafted("method", ReplyTiming::AsMethodEvent));
    EXPECT_EQ(plugin.Call(Method::Post, "/kiv-test/v1/craft-later", R"("r")").Summary(), "0 true");
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    EXPECT_THAT(Events(plugin), ElementsAre("crafted later twice"));
    std::vector<std::string> dropped;
    for (const LogLine& line : host.Logs()) {
        if (line.text.find("Dropped service proxy reply") != std::string::npos) {
            dropped.push_back(LogLevelName(line.level) + " " + line.text);
        }
    }
    EXPECT_THAT(dropped, ElementsAre("WARN kiv-test: Dropped service proxy reply "
                                     "00000000-0000-4000-8000-000000000001: no request waits for "
                                     "it",
                                     "WARN kiv-test: Dropped service proxy reply loot.craft: no "
                                     "request waits for it"));
}

// Replies that come while the uuid request is out are kept for it, but only one: a flood of
// strays inside the POST pushes each other out, and the call still meets its own reply.
TEST_F(HostedServiceProxyTest, RepliesInsideThePostAreKeptOneAtATime) {
    HostedPlugin& plugin = Load();
    constexpr int kStrays = 200;
    host.InsideSlot({CrossingKind::Request, "POST /kiv-login/v1/service-proxy-uuid-requests", 1,
                     [&](HostedPlugin&) {
                         for (int stray = 0; stray < kStrays; ++stray) {
                             ServiceCall call;
                             call.uuid = "stray-" + std::to_string(stray);
                             host.PublishNow(
                                 "OnServiceProxyUuidEvent",
                                 ServiceReplyEvent(call, Crafted("stray", ReplyTiming::Never)));
                         }
                     }});
    host.Backend().Add("loot.craft", Crafted("own", ReplyTiming::InsidePost));
    EXPECT_EQ(Craft(plugin, "r").Summary(), R"(0 {"count":1,"itemId":"own"})");
    size_t dropped = 0;
    for (const LogLine& line : host.Logs()) {
        dropped += line.text.find("Dropped service proxy reply stray-") != std::string::npos;
    }
    EXPECT_EQ(dropped, static_cast<size_t>(kStrays));
}

TEST_F(HostedServiceProxyTest, SessionInvokeTagsServerClassNames) {
    HostedPlugin& plugin = Load();
    EXPECT_EQ(plugin.Call(Method::Post, "/kiv-test/v1/ack", R"("m1")").Summary(), "0 true");
    ASSERT_EQ(host.Backend().Invokes().size(), 1u);
    const SessionInvoke invoke = host.Backend().Invokes()[0];
    EXPECT_EQ(invoke.destination, "messaging");
    EXPECT_EQ(invoke.method, "ack");
    EXPECT_EQ(ToJsonText(invoke.parameters),
              R"([{"__class":"com.test.Ack","first":{"__class":"com.test.Item","count":3,)"
              R"("itemId":"c"},"items":[{"__class":"com.test.Item","count":1,"itemId":"a"},)"
              R"({"__class":"com.test.Item","count":2,"itemId":"b"}],"msgId":"m1"}])");

    host.Backend().SetSessionInvokeReply(PeerReply::Error(502, "messaging down"));
    EXPECT_EQ(plugin.Call(Method::Post, "/kiv-test/v1/ack", R"("m2")").Summary(),
              "500 error: Error response for POST /kiv-login/v1/session/invoke: messaging down");
}

TEST_F(HostedServiceProxyTest, TelemetryPostsTheEventWithItsProperties) {
    HostedPlugin& plugin = Load();
    EXPECT_EQ(plugin.Call(Method::Post, "/kiv-test/v1/telemetry", R"("boot up")").Summary(),
              "0 true");
    ASSERT_EQ(host.Backend().Telemetry().size(), 1u);
    EXPECT_EQ(host.Backend().Telemetry()[0].name, "boot up");
    EXPECT_EQ(ToJsonText(host.Backend().Telemetry()[0].properties), R"({"plugin":"kiv-test"})");
    host.Backend().SetTelemetryReply(PeerReply::Error(503, "full"));
    EXPECT_EQ(plugin.Call(Method::Post, "/kiv-test/v1/telemetry", R"("x")").Summary(),
              "500 error: Error response for POST /telemetry/v1/events/x: full");
}

TEST_F(HostedServiceProxyTest, ShutdownWithCallsPendingCallsNoCompletion) {
    HostedPlugin& plugin = Load();
    host.Backend().Add("loot.craft", Crafted("never", ReplyTiming::Never));
    EXPECT_EQ(plugin.Call(Method::Post, "/kiv-test/v1/craft-later", R"("r")").Summary(), "0 true");
    auto report = plugin.Shutdown();
    ASSERT_TRUE(report.HasValue()) << report.GetFailure().Message();
    EXPECT_THAT(SortedUnsubscribed(report.Value()),
                ElementsAre("OnJsonApiEvent_kiv-platform-config_v1_namespaces_Test_Enabled",
                            "OnServiceProxyAsyncEvent", "OnServiceProxyMethodEvent",
                            "OnServiceProxyUuidEvent", "OnVarnEvent_kiv_test_Ping"));
    EXPECT_EQ(host.GetTranscript().Count(CrossingKind::RunCallback), 0u);
}

// A host that gives up on a wait after cap yields with nothing pending and shuts the waiting
// plugin down from inside its yield.
HostOptions ShutsDownAWaitAfterIdleYields(uint32_t cap) {
    HostOptions options;
    options.idleYieldCap = cap;
    options.idleCapAction = IdleCapAction::ShutDownWaitingPlugin;
    return options;
}

// The host gives up on a wait that nothing will end and shuts the plugin down from inside its
// yield: the wait ends with "Finalizing", the handler answers, and only then is the plugin
// object deleted (under the sanitizer leg any use of the deleted module would be reported).
TEST(HostedShutdownTest, AWaitThatNeverEndsIsShutDownFromInsideItsYield) {
    SimulatedHost host(ShutsDownAWaitAfterIdleYields(20));
    HostedPlugin& plugin = LoadTestPlugin(host);
    host.Backend().Add("loot.craft", Crafted("never", ReplyTiming::Never));
    FrontEndResponse response = plugin.Call(Method::Post, "/kiv-test/v1/craft", R"("r")");
    EXPECT_EQ(response.Summary(), "500 error: Finalizing");
    EXPECT_EQ(plugin.State(), PluginState::ShutDown);
    // The host's fault of the stuck wait is the only one: after its shutdown the plugin made
    // no further host call, not even the wait's end.
    EXPECT_THAT(host.Faults(), ElementsAre(HasSubstr("with nothing pending")));
    EXPECT_EQ(host.GetTranscript().Count(CrossingKind::EndWait), 0u);
    // The host names the open wait as ended by the shutdown inside it, not as left open.
    EXPECT_TRUE(host.GetTranscript().Contains(
        CrossingKind::Note,
        "' was open when the host shut the plugin down inside it: it ends "
        "with Finalizing, unclosed"));
    EXPECT_TRUE(plugin.Unload().HasValue());
}

// Shut down inside the yield between two short reads of a streamed body that never ends: the
// read stops at once and the handler answers; no read follows the shutdown.
TEST(HostedShutdownTest, AStreamReadIsShutDownFromInsideItsYield) {
    SimulatedHost host(ShutsDownAWaitAfterIdleYields(5));
    HostedPlugin& plugin = LoadTestPlugin(host);
    StreamScript endless{{{"", true}}, 0};
    endless.endless = true;
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/endless", PeerReply::Stream(endless));
    const uint64_t mark = host.GetTranscript().Mark();
    FrontEndResponse response =
        plugin.Call(Method::Post, "/kiv-test/v1/fetch", R"("/kiv-x/v1/endless")");
    EXPECT_EQ(response.Summary(),
              "500 error: Error reading streamed response for GET /kiv-x/v1/endless: Stream read "
              "error");
    EXPECT_EQ(plugin.State(), PluginState::ShutDown);
    bool shutDown = false;
    size_t readsAfter = 0;
    for (const Crossing& crossing : host.GetTranscript().Since(mark)) {
        shutDown = shutDown || crossing.kind == CrossingKind::Shutdown;
        readsAfter += shutDown && crossing.kind == CrossingKind::StreamRead ? 1 : 0;
    }
    EXPECT_TRUE(shutDown);
    EXPECT_EQ(readsAfter, 0u);
    EXPECT_TRUE(plugin.Unload().HasValue());
}

}  // namespace
}  // namespace Ostrel::Host
