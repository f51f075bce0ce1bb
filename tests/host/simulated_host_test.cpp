#include "host/simulated_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "platform/shared_library.h"
#include "tests/host/raw_plugin_fixture.h"

namespace Ostrel::Host {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// Returns the text unchanged if it parses, so that it can be compared exactly. Otherwise the
// prefix makes the comparison fail and shows that the expected text itself was malformed.
std::string Json(const std::string& text) {
    return ParseJson(text).IsOk() ? text : "not JSON: " + text;
}

TEST(SimulatedHostTest, LoadsRegistersAndReadsTheApiDescription) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host, false);
    EXPECT_EQ(plugin.ShortName(), "raw-test");
    EXPECT_EQ(FormatVersion(plugin.PluginVersion()), "18.0.0");
    EXPECT_EQ(plugin.ClientHandle(), 1u);
    EXPECT_EQ(plugin.State(), PluginState::Registered);
    ASSERT_EQ(plugin.Functions().size(), 11u);
    const ExportedFunction& schedule = plugin.Functions()[1];
    EXPECT_EQ(schedule.name, "PostRawV1ScheduleByMs");
    EXPECT_EQ(schedule.urlTemplate, "/raw/v1/schedule/{ms}");
    EXPECT_EQ(schedule.method, 6u);
    EXPECT_THAT(schedule.parameters, ElementsAre("ms"));
    EXPECT_THAT(schedule.locations, ElementsAre(2u));
    EXPECT_THAT(host.GetTranscript().Texts(CrossingKind::Register),
                ElementsAre("18.0.0 core version -> raw-test 18.0.0, 11 functions"));
    EXPECT_TRUE(plugin.Initialize());
    EXPECT_THAT(host.Faults(), IsEmpty());
}

TEST(SimulatedHostTest, RefusesLibrariesThatCannotBeServed) {
    struct Case {
        const char* path;
        const char* loader;
        CoreVersion core;
        const char* message;
    };
    const Case cases[] = {
        {"/nonexistent/libnone.so", "load_none", {}, "Couldn't load '/nonexistent/libnone.so'"},
        {kRawPlugin, "load_nothing", {}, "exports no loader 'load_nothing'"},
        {kRawPlugin, "load_raw_test_plugin_incomplete", {}, "wrote no API description"},
        {kRawPlugin, "load_raw_test_plugin_newer", {18, 6, 9}, "18.7.0"},
        // The plugin refuses a core of another major by writing nothing back.
        {kRawPlugin, "load_raw_test_plugin", {19, 0, 0}, "wrote no entry table"},
    };
    for (const Case& c : cases) {
        SimulatedHost host;
        auto loaded = host.Load({c.path, c.loader, c.core});
        ASSERT_TRUE(loaded.IsFailure()) << c.loader;
        EXPECT_THAT(loaded.GetFailure().Message(), HasSubstr(c.message));
    }
    SimulatedHost host;
    // The same loader failed above for core 18.6.9 with 18.7.0 in the message. A core of exactly
    // 18.7.0 is accepted, so the required version is an inclusive minimum.
    EXPECT_TRUE(host.Load({kRawPlugin, "load_raw_test_plugin_newer", {18, 7, 0}}).HasValue());
}

TEST(SimulatedHostTest, InitialisationLogsAndSubscriptionsArriveAtTheirSlots) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    ASSERT_EQ(host.Logs().size(), 1u);
    EXPECT_EQ(host.Logs()[0].level, 0);
    EXPECT_EQ(host.Logs()[0].text, "raw-test initialising");
    EXPECT_THAT(host.GetTranscript().Texts(CrossingKind::Log),
                ElementsAre("OKAY raw-test initialising"));
    ASSERT_EQ(host.Subscriptions().size(), 1u);
    EXPECT_EQ(host.Subscriptions()[0].name, "OnRawEvent");
    EXPECT_EQ(host.Subscriptions()[0].clientHandle, plugin.ClientHandle());
    EXPECT_THAT(host.GetTranscript().Texts(CrossingKind::Subscribe),
                ElementsAre("OnRawEvent flags 0"));
    // LoadRaw has already initialised the plugin, so a second attempt returns false and leaves a
    // fault.
    EXPECT_FALSE(plugin.Initialize());
    EXPECT_THAT(host.Faults(), ElementsAre(HasSubstr("InitializePlugin refused")));
}

TEST(SimulatedHostTest, ScheduledCallbacksRunOnlyWhenTheirVirtualTimeComes) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    FrontEndResponse scheduled = plugin.Call(Method::Post, "/raw/v1/schedule/1500");
    EXPECT_EQ(scheduled.Summary(), "200 1");
    // Never inside the scheduling call.
    EXPECT_EQ(host.GetTranscript().Count(CrossingKind::RunCallback), 0u);
    ASSERT_EQ(host.Pending().size(), 1u);
    EXPECT_EQ(host.Pending()[0].label, "raw.tick");
    // The due time is a point on the virtual clock, here 0 + 1500 ms, while the transcript entry
    // below gives the delay.
    EXPECT_EQ(host.Pending()[0].due, 1500ms);
    EXPECT_THAT(host.GetTranscript().Texts(CrossingKind::ScheduleCallback),
                ElementsAre("raw.tick in 1.500s (id 1)"));

    // At 1499 ms nothing runs. The further 1 ms reaches 1500 ms exactly, and that is enough: work
    // is due at its time, not after it.
    ASSERT_TRUE(host.Advance(1499ms).HasValue());
    EXPECT_EQ(host.GetTranscript().Count(CrossingKind::RunCallback), 0u);
    uint64_t mark = host.GetTranscript().Mark();
    ASSERT_TRUE(host.Advance(1ms).HasValue());
    std::vector<Crossing> ran = host.GetTranscript().Since(mark);
    // The callback, its log line and its publish make three entries. No DeliverEvent follows,
    // because the plugin subscribes to OnRawEvent and not to OnRawTick.
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[0].kind, CrossingKind::RunCallback);
    // Transcript times are in nanoseconds, so 1500 ms reads 1500000000.
    EXPECT_EQ(ran[0].time, 1500000000);
    EXPECT_EQ(ran[1].Text(), "OKAY tick");
    EXPECT_EQ(ran[2].Text(), "OnRawTick 1");
    EXPECT_EQ(host.Now(), 1500ms);
    ASSERT_EQ(host.Published().size(), 1u);
    EXPECT_EQ(host.Published()[0].payload.GetSigned(), 1);
    EXPECT_THAT(host.Faults(), IsEmpty());
}

TEST(SimulatedHostTest, WorkRunsByDueTimeThenQueuingOrderAndByYieldCount) {
    SimulatedHost host;
    std::vector<std::string> order;
    host.Post(20ms, "late", [&] { order.push_back("late"); });
    host.Post(10ms, "early", [&] { order.push_back("early"); });
    host.Post(10ms, "early too", [&] { order.push_back("early too"); });
    host.Post(0ms, "now", [&] {
        order.push_back("now");
        host.Post(0ms, "now again", [&] { order.push_back("now again"); });
    });
    // RunDue doesn't move the clock, but it does take work queued while it runs. So "now again" is
    // included and the items at 10 ms and 20 ms stay pending.
    ASSERT_TRUE(host.RunDue().HasValue());
    EXPECT_THAT(order, ElementsAre("now", "now again"));
    // RunUntilIdle moves the clock to each due time in turn. The two items at 10 ms keep the order
    // in which they were posted and both precede "late", although that was posted first.
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    EXPECT_THAT(order, ElementsAre("now", "now again", "early", "early too", "late"));
    EXPECT_EQ(host.Now(), 20ms);
}

TEST(SimulatedHostTest, ARunThatNeverEmptiesFailsAtItsCap) {
    HostOptions options;
    options.runCap = 50;
    SimulatedHost host(options);
    // The lambda must capture again by reference: a copy would be taken while the function is
    // still being constructed, and the item couldn't post itself. Each run leaves one more item
    // due at the same time, so only the cap of 50 ends RunDue, with a failure and one fault.
    std::function<void()> again = [&] { host.Post(0ms, "again", again); };
    host.Post(0ms, "again", again);
    auto result = host.RunDue();
    ASSERT_TRUE(result.IsFailure());
    EXPECT_THAT(result.GetFailure().Message(), HasSubstr("after 50 work items"));
    EXPECT_EQ(host.Faults().size(), 1u);
}

TEST(SimulatedHostTest, YieldRunsDueWorkAndMovesTheClockWhenIdle) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    BindingProperty payload;
    payload.SetString("hello");
    host.Post(30ms, "peer change", [&] { host.Publish("OnRawEvent", payload); });
    uint64_t mark = host.GetTranscript().Mark();
    FrontEndResponse waited = plugin.Call(Method::Post, "/raw/v1/wait");
    // The first yield finds nothing due, moves to 30 ms and publishes; the delivery is queued
    // and comes with the second.
    EXPECT_EQ(waited.Summary(), "200 2");
    // A publish by the host itself is recorded as a Note, whereas a publish by the plugin is
    // recorded as a PublishEvent.
    EXPECT_THAT(
        host.GetTranscript().KindsSince(mark),
        ElementsAre(CrossingKind::FrontEndCall, CrossingKind::BeginWait, CrossingKind::Yield,
                    CrossingKind::Note, CrossingKind::Yield, CrossingKind::DeliverEvent,
                    CrossingKind::EndWait, CrossingKind::FrontEndResponse));
    std::vector<Crossing> entries = host.GetTranscript().Since(mark);
    // Depth counts the waits that are open: entries inside the wait have 1, and EndWait is back at
    // 0, level with its BeginWait.
    EXPECT_EQ(entries[2].depth, 1u);
    EXPECT_EQ(entries[2].subject, "raw wait");
    EXPECT_EQ(entries[5].Text(), "OnRawEvent \"hello\"");
    EXPECT_EQ(entries[6].depth, 0u);
    EXPECT_EQ(host.Now(), 30ms);
    EXPECT_EQ(host.YieldCount(), 2u);
    EXPECT_THAT(host.Faults(), IsEmpty());
}

TEST(SimulatedHostTest, WorkBoundToAYieldWaitsForThatYield) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    BindingProperty payload;
    payload.SetSigned(3);
    // Immediate delivery puts the event inside the yield that runs the work, so the wait returns
    // after exactly 3 yields and spends none on a queued delivery.
    host.SetDeliveryMode(DeliveryMode::Immediate);
    host.PostOnYield(3, "third", [&] { host.Publish("OnRawEvent", payload); });
    EXPECT_EQ(plugin.Call(Method::Post, "/raw/v1/wait").Summary(), "200 3");
    // The first two yields run nothing and still leave the clock at 0, because the pending item
    // waits for a yield count and not for a time.
    EXPECT_EQ(host.Now(), 0ms);
}

TEST(SimulatedHostTest, AQueuedFrontEndCallRunsInsideAnotherCallsWaitAndWaitsItself) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    host.Backend().Add("loot.getAll", ServiceReply::Payload(BindingProperty()));
    std::string inner;
    // The call is only queued here and runs at the first yield of the outer wait. Its response
    // goes to the callback, as no caller is there to receive it.
    plugin.QueueCall({Method::Post, "/raw/v1/call", "loot.getAll"}, Duration::zero(),
                     [&](const FrontEndResponse& response) { inner = response.Summary(); });
    uint64_t mark = host.GetTranscript().Mark();
    // The argument lets the wait give up after 3 yields. The whole inner call runs within the
    // first of them, which is why "Yield raw wait" appears once before it and twice after it.
    EXPECT_EQ(plugin.Call(Method::Post, "/raw/v1/wait", "3").Summary(), "200 3");
    EXPECT_EQ(inner,
              R"(200 {"error":"","payload":"","uuid":"00000000-0000-4000-8000-000000000001"})");
    std::vector<std::string> shape;
    for (const Crossing& entry : host.GetTranscript().Since(mark)) {
        // Two spaces for each level of depth make the list read as a call tree: the inner call
        // stands at depth 1 in the outer wait, and its own yield and delivery at 2. The publish
        // note is at 0 because it is the host's own entry and not the plugin's.
        shape.push_back(std::string(entry.depth * 2, ' ') + CrossingKindName(entry.kind) + " " +
                        entry.subject);
    }
    EXPECT_THAT(
        shape,
        ElementsAre("FrontEndCall POST /raw/v1/wait", "BeginWait raw wait", "  Yield raw wait",
                    "  FrontEndCall POST /raw/v1/call", "  Subscribe OnServiceProxyUuidEvent",
                    "  Request POST /kiv-login/v1/service-proxy-uuid-requests",
                    "  BeginWait raw call", "    Yield raw call",
                    "Note publish OnServiceProxyUuidEvent",
                    "    DeliverEvent OnServiceProxyUuidEvent", "  EndWait raw call",
                    "  FrontEndResponse POST /raw/v1/call", "  Yield raw wait", "  Yield raw wait",
                    "EndWait raw wait", "FrontEndResponse POST /raw/v1/wait"));
    EXPECT_THAT(host.Faults(), IsEmpty());
}

// Work that is already due must stay visible to a yield inside the work run before it: the
// delivery queued behind the call comes inside the call's wait, at 0, before the reply at 50.
TEST(SimulatedHostTest, WorkDueBehindAWaitingItemRunsInsideItsWaitBeforeLaterWork) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    ServiceReply reply = ServiceReply::Payload(BindingProperty(), ReplyTiming::Delayed);
    reply.delay = 50ms;
    host.Backend().Add("loot.getAll", reply);
    // This call is first in the queue and waits for its reply at 50 ms. The delivery and the two
    // posts queued behind it are due at 0, so the call's yields have to run them first. A host
    // that took the whole due batch out of its queue before running it would hide them from those
    // yields.
    plugin.QueueCall({Method::Post, "/raw/v1/call", "loot.getAll"});
    BindingProperty payload;
    payload.SetString("due now");
    host.Publish("OnRawEvent", payload);
    std::vector<int> order;
    host.Post(0ms, "due now too", [&] { order.push_back(1); });
    host.Post(0ms, "queued after it", [&] { order.push_back(2); });
    uint64_t mark = host.GetTranscript().Mark();
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    std::vector<std::string> deliveries;
    for (const Crossing& entry : host.GetTranscript().Since(mark)) {
        if (entry.kind == CrossingKind::DeliverEvent) {
            // Depth 1 shows that the event arrived inside the call's wait. Dividing the
            // nanoseconds by 1000000 gives milliseconds.
            deliveries.push_back(std::to_string(entry.depth) + " " +
                                 std::to_string(entry.time / 1000000) + "ms " + entry.subject);
        }
    }
    EXPECT_THAT(deliveries, ElementsAre("1 0ms OnRawEvent", "1 50ms OnServiceProxyUuidEvent"));
    EXPECT_THAT(order, ElementsAre(1, 2));
    EXPECT_THAT(host.Faults(), IsEmpty());
}

// The same inside nested waits: an inner yield finds the due work of every level.
TEST(SimulatedHostTest, NestedWaitsSeeAllWorkThatIsDue) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    ServiceReply reply = ServiceReply::Payload(BindingProperty(), ReplyTiming::Delayed);
    reply.delay = 50ms;
    host.Backend().Add("loot.getAll", reply);
    // This wait may yield only once, but that yield doesn't return until the call it runs has
    // finished, so both waits are still open when the reply comes at 50 ms.
    plugin.QueueCall({Method::Post, "/raw/v1/wait", "1"});
    plugin.QueueCall({Method::Post, "/raw/v1/call", "loot.getAll"});
    host.Post(0ms, "third", [&] { host.Note("third", plugin.ClientHandle()); });
    uint64_t mark = host.GetTranscript().Mark();
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    // The wait's one yield runs the call; the call's yield runs the third item, at 0.
    std::vector<std::string> notes;
    for (const Crossing& entry : host.GetTranscript().Since(mark)) {
        if (entry.kind == CrossingKind::Note) {
            notes.push_back(std::to_string(entry.depth) + " " +
                            std::to_string(entry.time / 1000000) + "ms " + entry.subject);
        }
    }
    // The "third" note carries the plugin's handle, so its depth counts both open waits. The
    // publish note shows 0 although the waits are still open, because the host's own publish isn't
    // tied to the plugin.
    EXPECT_THAT(notes, ElementsAre("2 0ms third", "0 50ms publish OnServiceProxyUuidEvent"));
    EXPECT_EQ(host.Now(), 50ms);
    EXPECT_THAT(host.Faults(), IsEmpty());
}

TEST(SimulatedHostTest, PublishedEventsAreCopiedRecordedAndDeliveredQueuedOrAtOnce) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    uint64_t mark = host.GetTranscript().Mark();
    EXPECT_EQ(plugin.Call(Method::Post, "/raw/v1/publish", "queued").status, 204u);
    // Queued delivery is the default: the call records only the publish, and the DeliverEvent
    // appears once RunDue has run.
    EXPECT_THAT(host.GetTranscript().KindsSince(mark),
                ElementsAre(CrossingKind::FrontEndCall, CrossingKind::PublishEvent,
                            CrossingKind::FrontEndResponse));
    ASSERT_EQ(host.Published().size(), 1u);
    EXPECT_EQ(host.Published()[0].name, "OnRawEvent");
    EXPECT_EQ(host.Published()[0].payload.GetString(), "queued");
    EXPECT_EQ(host.Published()[0].clientHandle, plugin.ClientHandle());
    ASSERT_TRUE(host.RunDue().HasValue());
    EXPECT_THAT(host.GetTranscript().Texts(CrossingKind::DeliverEvent),
                ElementsAre("OnRawEvent \"queued\""));

    host.SetDeliveryMode(DeliveryMode::Immediate);
    mark = host.GetTranscript().Mark();
    (void)plugin.Call(Method::Post, "/raw/v1/publish", "now");
    // In immediate mode the delivery happens during the publish, so the plugin receives its own
    // event before its front-end call has returned. Plugin code must be ready for that re-entry.
    EXPECT_THAT(host.GetTranscript().KindsSince(mark),
                ElementsAre(CrossingKind::FrontEndCall, CrossingKind::PublishEvent,
                            CrossingKind::DeliverEvent, CrossingKind::FrontEndResponse));
}

TEST(SimulatedHostTest, WaitsAreBalancedAndShutdownIsRefusedWhileOneIsOpen) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    (void)plugin.Call(Method::Post, "/raw/v1/wait-close");
    // No wait is open before or after this call, so the unmatched EndWait is the only fault and no
    // imbalance is reported.
    EXPECT_THAT(host.Faults(), ElementsAre("EndWait without an open wait"));

    (void)plugin.Call(Method::Post, "/raw/v1/wait-open");
    EXPECT_THAT(plugin.OpenWaits(), ElementsAre("raw open wait"));
    EXPECT_THAT(host.Faults().back(), HasSubstr("returned with 1 waits open"));
    // A refused shutdown leaves the plugin Running, so it can still take the call that closes the
    // wait, after which a second attempt succeeds.
    auto refused = plugin.Shutdown();
    ASSERT_TRUE(refused.IsFailure());
    EXPECT_STREQ(refused.GetFailure().Message(),
                 "Shutdown refused: the wait 'raw open wait' is open");
    EXPECT_EQ(plugin.State(), PluginState::Running);

    // Closing a wait the call did not open is as unbalanced as leaving one open.
    (void)plugin.Call(Method::Post, "/raw/v1/wait-close");
    EXPECT_THAT(host.Faults().back(), HasSubstr("returned with 0 waits open, 1 before"));
    EXPECT_TRUE(plugin.Shutdown().HasValue());
    EXPECT_EQ(host.Faults().size(), 4u);
}

TEST(SimulatedHostTest, ShutdownDropsThePluginsPendingWorkAndTheLibraryUnloads) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    (void)plugin.Call(Method::Post, "/raw/v1/schedule/1000");
    (void)plugin.Call(Method::Post, "/raw/v1/publish", "pending");
    plugin.QueueCall({Method::Get, "/raw/v1/echo"});
    // One item of each kind is pending now: a callback due at 1000 ms, a queued delivery and a
    // queued call. Shutdown drops all three and reports each under its own count.
    auto report = plugin.Shutdown();
    ASSERT_TRUE(report.HasValue());
    EXPECT_THAT(report.Value().unsubscribed, ElementsAre("OnRawEvent"));
    EXPECT_THAT(report.Value().leftSubscribed, IsEmpty());
    EXPECT_EQ(report.Value().droppedCallbacks, 1u);
    EXPECT_EQ(report.Value().droppedDeliveries, 1u);
    EXPECT_EQ(report.Value().droppedCalls, 1u);
    EXPECT_THAT(host.Subscriptions(), IsEmpty());
    EXPECT_THAT(host.Logs().back().text, "raw-test shut down");
    // Running to idle would reach the callback's 1000 ms if it were still queued. The count of 0
    // shows that nothing calls into the plugin after its shutdown.
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    EXPECT_EQ(host.GetTranscript().Count(CrossingKind::RunCallback), 0u);
    // A URL the plugin exports is no longer routed once it has shut down, and the attempt isn't
    // recorded as a fault.
    EXPECT_EQ(plugin.Call(Method::Get, "/raw/v1/echo").routed, false);

    // Unload follows Shutdown, when no queued work can lead into the library any more. The
    // HostedPlugin object outlives the library, so its State can still be read.
    EXPECT_TRUE(plugin.Unload().HasValue());
    EXPECT_FALSE(Platform::IsSharedLibraryLoaded(kRawPlugin));
    EXPECT_EQ(plugin.State(), PluginState::Unloaded);
    EXPECT_THAT(host.Faults(), IsEmpty());
}

// What a real host would punish: a subscription not withdrawn, or a wait left open, once
// ShutdownPlugin has returned.
TEST(SimulatedHostTest, WhatAShutdownLeavesBehindIsAFault) {
    struct Case {
        const char* misbehaviour;
        const char* fault;
        std::vector<std::string> leftSubscribed;
    };
    const Case cases[] = {
        {"subscription",
         "still subscribed to OnRawLeftover after ShutdownPlugin returned",
         {"OnRawLeftover"}},
        {"wait", "the wait 'raw shutdown wait' is still open after ShutdownPlugin returned", {}},
    };
    for (const Case& c : cases) {
        SimulatedHost host;
        HostedPlugin& plugin = LoadRaw(host);
        (void)plugin.Call(Method::Post, "/raw/v1/misbehave", c.misbehaviour);
        auto report = plugin.Shutdown();
        ASSERT_TRUE(report.HasValue()) << c.misbehaviour;
        EXPECT_EQ(report.Value().leftSubscribed, c.leftSubscribed) << c.misbehaviour;
        EXPECT_THAT(report.Value().endedByShutdown, IsEmpty()) << c.misbehaviour;
        EXPECT_THAT(host.Faults(), ElementsAre(c.fault));
        EXPECT_THAT(host.Subscriptions(), IsEmpty()) << "the host dropped what was left";
    }
}

// A plugin shut down inside its GET goes on to call every slot of the host: each call is a
// fault and does nothing, while cleaning up the responses it holds is none.
TEST(SimulatedHostTest, EverySlotCalledAfterShutdownPluginIsAFault) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    host.ShutDownInside(CrossingKind::Request, "GET /kiv-x/v1/slots");
    (void)plugin.Call(Method::Post, "/raw/v1/misbehave", "every slot");
    EXPECT_EQ(plugin.State(), PluginState::ShutDown);
    std::vector<std::string> expected;
    for (const char* slot :
         {"HostFunction1", "PublishEvent", "SubscribeEvent", "UnsubscribeEvent", "ScheduleCallback",
          "Yield", "BeginWait", "EndWait", "Log", "Request"}) {
        expected.push_back(std::string(slot) + " called by a plugin that is not running");
    }
    EXPECT_THAT(host.Faults(), ElementsAreArray(expected));
    EXPECT_THAT(host.Subscriptions(), IsEmpty());
    EXPECT_THAT(host.Pending(), IsEmpty()) << "the late callback was not scheduled";
    EXPECT_EQ(host.PublishedCount(), 0u);
    EXPECT_EQ(host.ResponseCounts().cleanedUp, 2u);
    EXPECT_THAT(host.OutstandingResponses(), IsEmpty());
}

// The host shuts the plugin down from inside its GET, then answers it: the plugin may still
// release the stream and clean the response up, but a read of the stream is a fault, and is
// refused.
TEST(SimulatedHostTest, AShutdownInsideARequestStillAnswersItButRefusesReads) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/body",
                          PeerReply::Stream(StreamScript{{{"abc", false}}, 3}));
    host.ShutDownInside(CrossingKind::Request, "GET /kiv-x/v1/body");
    const uint64_t mark = host.GetTranscript().Mark();
    FrontEndResponse response = plugin.Call(Method::Post, "/raw/v1/request", "/kiv-x/v1/body");
    EXPECT_EQ(response.BodyJson(), R"({"error":"","status":"200","value":"<read failed>"})");
    EXPECT_THAT(
        host.GetTranscript().KindsSince(mark),
        ElementsAre(CrossingKind::FrontEndCall, CrossingKind::Request, CrossingKind::Shutdown,
                    CrossingKind::Unsubscribe, CrossingKind::Log, CrossingKind::Fault,
                    CrossingKind::StreamRead, CrossingKind::FrontEndResponse));
    EXPECT_THAT(host.Faults(),
                ElementsAre("a stream read after ShutdownPlugin returned (GET /kiv-x/v1/body)"));
    EXPECT_EQ(host.ResponseCounts().released, 1u);
    EXPECT_EQ(host.ResponseCounts().cleanedUp, 1u);
    EXPECT_EQ(plugin.State(), PluginState::ShutDown);
}

// An event delivered from inside a slot call reaches the plugin before the call returns: here
// inside the plugin's own withdrawal at shutdown, while it is still subscribed.
TEST(SimulatedHostTest, AnEventDeliveredInsideASlotCallArrivesDuringIt) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    BindingProperty word;
    word.SetString("last word");
    host.DeliverInside(CrossingKind::Unsubscribe, "OnRawEvent", "OnRawEvent", word);
    const uint64_t mark = host.GetTranscript().Mark();
    ASSERT_TRUE(plugin.Shutdown().HasValue());
    std::vector<std::string> crossings;
    for (const Crossing& crossing : host.GetTranscript().Since(mark)) {
        crossings.push_back(std::string(CrossingKindName(crossing.kind)) + " " + crossing.Text());
    }
    EXPECT_THAT(crossings, ElementsAre(HasSubstr("Shutdown raw-test"), "Unsubscribe OnRawEvent",
                                       "Note deliver OnRawEvent inside the call",
                                       "DeliverEvent OnRawEvent \"last word\"",
                                       "Log WARN raw-test shut down"));
    EXPECT_THAT(host.Faults(), IsEmpty());
}

TEST(SimulatedHostTest, RunTogetherRunsEveryWorkOnAThreadOfItsOwnAtOnce) {
    SimulatedHost host;
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;
    std::vector<std::thread::id> threads;
    auto work = [&] {
        std::unique_lock lock(mutex);
        threads.push_back(std::this_thread::get_id());
        ++count;
        arrived.notify_all();
        // Each waits for the others: works run one after the other would never all arrive.
        arrived.wait_for(lock, std::chrono::seconds(30), [&] { return count == 3; });
    };
    host.RunTogether({work, work, work});
    EXPECT_EQ(count, 3);
    ASSERT_EQ(threads.size(), 3u);
    EXPECT_NE(threads[0], threads[1]);
    EXPECT_NE(threads[1], threads[2]);
    EXPECT_NE(threads[0], std::this_thread::get_id());
}

TEST(SimulatedHostTest, MemoryStatisticsReadBack) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    PluginMemoryStats stats = plugin.MemoryStats();
    // The six nonzero figures all differ, so a value read from the wrong field would show. They
    // also agree with each other: 1000 - 400 = 600 bytes and 10 - 4 = 6 allocations, equal to the
    // peaks.
    EXPECT_EQ(stats.peakBytes, 600u);
    EXPECT_EQ(stats.peakCount, 6u);
    EXPECT_EQ(stats.bytesAllocated, 1000u);
    EXPECT_EQ(stats.allocations, 10u);
    EXPECT_EQ(stats.bytesFreed, 400u);
    EXPECT_EQ(stats.frees, 4u);
    EXPECT_EQ(stats.reserved, 0u);
    EXPECT_THAT(host.GetTranscript().Texts(CrossingKind::MemoryStats),
                ElementsAre("raw-test -> 10 allocations, 4 frees, peak 600 bytes"));
}

TEST(SimulatedHostTest, TheLoadedPluginReadsTheVirtualClock) {
    // The clock provider has to be visible as a symbol of the main program. The readings below
    // then show that the loaded plugin and this program's own Platform call follow the same clock:
    // advancing by 1500 ms adds 1500000000 ns to both.
    EXPECT_NE(Platform::FindMainProgramSymbol(Platform::kClockProviderSymbol), nullptr);
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    EXPECT_EQ(plugin.Call(Method::Get, "/raw/v1/clock").body.GetSigned(),
              VirtualClock::kSteadyStart);
    ASSERT_TRUE(host.Advance(1500ms).HasValue());
    EXPECT_EQ(plugin.Call(Method::Get, "/raw/v1/clock").body.GetSigned(),
              VirtualClock::kSteadyStart + 1500000000);
    EXPECT_EQ(Platform::SteadyNanoseconds(), VirtualClock::kSteadyStart + 1500000000);
}

TEST(SimulatedHostTest, TheWallClockStartsOnAFixedDay) {
    VirtualClock clock;
    Platform::LocalTime start = clock.LocalTime();
    EXPECT_EQ(start.year, 2024);
    EXPECT_EQ(start.month, 5);
    EXPECT_EQ(start.day, 1);
    EXPECT_EQ(start.hour, 10);
    // 90061 s is 86400 + 3600 + 60 + 1, one day, hour, minute and second, so 10:00 on day 1
    // becomes 11:01:01.500 on day 2 and every field changes.
    clock.Advance(std::chrono::seconds(90061) + 500ms);
    // CurrentLocalTime is given no clock, yet it follows the one constructed above, so creating a
    // VirtualClock is enough to put it in force.
    Platform::LocalTime later = Platform::CurrentLocalTime();
    EXPECT_EQ(later.day, 2);
    EXPECT_EQ(later.hour, 11);
    EXPECT_EQ(later.minute, 1);
    EXPECT_EQ(later.second, 1);
    EXPECT_EQ(later.millisecond, 500);
    // A target in the past is ignored, so virtual time never runs backwards.
    clock.AdvanceTo(0ms);
    EXPECT_EQ(clock.Now(), std::chrono::seconds(90061) + 500ms);
}

// Delays come from files and plugins; the clock, and the plugin's steady reading past it, must
// not wrap. Work due beyond the end waits at the end; an Advance beyond it is refused.
TEST(SimulatedHostTest, TheVirtualClockStopsAtItsEnd) {
    using std::chrono::nanoseconds;
    const Duration end = VirtualClock::kEnd;
    struct LaterCase {
        Duration time, delay, expected;
    };
    const LaterCase later[] = {
        {1s, 2s, 3s},
        {end - 1s, 1s, end},
        {end - 1s, 2s, end},
        {1s, end, end},
        {end, nanoseconds(INT64_MAX), end},
    };
    // Later adds the delay but stops at the end: 2 s from a point 1 s before it gives the end
    // itself. The last case adds INT64_MAX ns to the end, where a plain sum would overflow a
    // signed 64-bit count.
    for (const LaterCase& c : later) {
        EXPECT_EQ(VirtualClock::Later(c.time, c.delay), c.expected) << c.time.count();
    }
    struct SecondsCase {
        double seconds;
        Duration expected;
    };
    const SecondsCase seconds[] = {
        {1.5, 1500ms},   {0.0, 0s},       {-2.0, 0s},   {std::nan(""), 0s}, {1e300, end},
        {-HUGE_VAL, 0s}, {HUGE_VAL, end}, {9.3e9, end},  // just past the end, and past any i64
                                                         // count of nanoseconds
    };
    // NaN and negative values give 0, and values past the end give the end. The range must be
    // settled before the conversion, since converting a double that doesn't fit the integer type
    // is undefined in C++.
    for (const SecondsCase& c : seconds) {
        EXPECT_EQ(VirtualClock::FromSeconds(c.seconds), c.expected) << c.seconds;
    }

    SimulatedHost host;
    ASSERT_TRUE(host.Advance(end - 1s).HasValue());
    // Only 1 s is left, so advancing by 2 s fails as a whole: the clock stays where it is and
    // doesn't use up the remaining second.
    auto refused = host.Advance(2s);
    ASSERT_TRUE(refused.IsFailure());
    EXPECT_STREQ(refused.GetFailure().Message(),
                 "Advancing by 2000000000 ns would take the virtual clock past its end");
    EXPECT_EQ(host.Now(), end - 1s);
    bool ran = false;
    // Unlike Advance, a Post past the end is accepted. Its due time becomes the end, so
    // RunUntilIdle still runs it.
    host.Post(1h, "beyond the end", [&ran] { ran = true; });
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    EXPECT_TRUE(ran);
    EXPECT_EQ(host.Now(), end);
    // At the end the steady reading is the largest 64-bit value, which makes kEnd equal to
    // INT64_MAX less kSteadyStart. A later end would make the plugin's reading wrap.
    EXPECT_EQ(Platform::SteadyNanoseconds(), INT64_MAX);
}

TEST(SimulatedHostTest, FrontEndCallsPassTheRequestAndRouteByTemplate) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    FrontEndRequest request;
    // The query part plays no role in choosing the function, but the plugin still receives it, as
    // the echoed url shows.
    request.url = "/raw/v1/echo?x=1";
    request.body = "{\"a\":1}";
    request.headers = {{"x-id", "7"}};
    request.arguments.push_back({"named", BindingProperty()});
    FrontEndResponse echoed = plugin.Call(request);
    ASSERT_TRUE(echoed.routed);
    EXPECT_EQ(echoed.function, "GetRawV1Echo");
    // The echo reports what reached the plugin: named arguments as a count, headers as name=value
    // pairs each ended by a semicolon, and a content type of application/json although the request
    // sets none.
    EXPECT_EQ(echoed.BodyJson(),
              Json(R"({"arguments":"1","body":"{\"a\":1}","contentType":"application/json",)"
                   R"("headers":"x-id=7;","method":"2","url":"/raw/v1/echo?x=1"})"));
    EXPECT_EQ(echoed.status, 200u);
    EXPECT_EQ(echoed.contentType, "");

    // The literal template wins over the one with a parameter; any method reaches the latter.
    EXPECT_EQ(plugin.Call(Method::Get, "/raw/v1/clock").function, "GetRawV1Clock");
    EXPECT_EQ(plugin.Call(Method::Delete, "/raw/v1/clock").function, "GetRawV1EchoAny");
    // An unknown URL gets an ordinary 404 answer with routed false; it isn't counted as a fault.
    FrontEndResponse missing = plugin.Call(Method::Get, "/raw/v2/none");
    EXPECT_FALSE(missing.routed);
    EXPECT_EQ(missing.status, 404u);
    EXPECT_EQ(missing.error, "No exported function for GET /raw/v2/none");
    EXPECT_THAT(host.Faults(), IsEmpty());
}

TEST(SimulatedHostTest, UrlTemplatesMatchSegmentBySegment) {
    struct Case {
        const char* urlTemplate;
        const char* url;
        int score;
    };
    // The score is the number of literal segments that match, so "/a/v1/{id}" scores 2 for
    // "/a/v1/7" and the more specific template can win. -1 means no match: segment counts must
    // agree, letter case matters and an empty segment doesn't fill a parameter. The query is
    // ignored.
    const Case cases[] = {
        {"/a/v1/b", "/a/v1/b", 3},    {"/a/v1/b", "/a/v1/b?q=1", 3},
        {"/a/v1/{id}", "/a/v1/7", 2}, {"/a/v1/{id}/c", "/a/v1/7/c", 3},
        {"/a/v1/{id}", "/a/v1/", -1}, {"/a/v1/{id}", "/a/v1/7/c", -1},
        {"/a/v1/b", "/a/v1/B", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchUrlTemplate(c.urlTemplate, c.url), c.score) << c.urlTemplate << " " << c.url;
    }
}

TEST(SimulatedHostTest, AStuckWaitEndsInTheIdleCapAction) {
    HostOptions options;
    options.idleYieldCap = 5;
    options.idleCapAction = IdleCapAction::ShutDownWaitingPlugin;
    SimulatedHost host(options);
    HostedPlugin& plugin = LoadRaw(host);
    // The raw plugin gives up after 8 yields by itself; the host shut it down after 5.
    FrontEndResponse reply = plugin.Call(Method::Post, "/raw/v1/wait", "8");
    // The shutdown at the fifth yield can't unwind the plugin's running call, so its loop still
    // goes on to 8. The yields after the shutdown cause the faults about a plugin that is not
    // running.
    EXPECT_EQ(reply.Summary(), "200 8");
    EXPECT_EQ(plugin.State(), PluginState::ShutDown);
    std::vector<std::string> faults = host.Faults();
    ASSERT_FALSE(faults.empty());
    EXPECT_EQ(faults[0],
              "the plugin yielded 5 times with nothing pending: its wait 'raw wait' "
              "cannot end");
    EXPECT_THAT(faults, testing::Contains("Yield called by a plugin that is not running"));
    // With nothing pending, each yield moves the clock by 1 ms, so a loop that polls the time
    // still sees it pass: 8 yields make 8 ms.
    EXPECT_EQ(host.Now(), 8ms);
}

TEST(SimulatedHostDeathTest, AStuckWaitAbortsInsteadOfHanging) {
    // In this style the child process runs the test program afresh up to the death statement,
    // instead of continuing from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HostOptions options;
    // Only the cap is set, so the default idle action applies, and that one aborts the process.
    options.idleYieldCap = 3;
    // Host and plugin are created inside the statement, so they exist only in the child that dies.
    // The limit of 1000 yields is far above the cap of 3, so the wait can't give up by itself
    // first.
    EXPECT_DEATH(
        {
            SimulatedHost host(options);
            HostedPlugin& plugin = LoadRaw(host);
            (void)plugin.Call(Method::Post, "/raw/v1/wait", "1000");
        },
        "a wait of plugin #1 cannot end");
}

// A plugin that neither returns nor calls the host cannot be stopped from outside: the silence
// cap ends the process, naming the call.
TEST(SimulatedHostDeathTest, APluginSilentInsideACallEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HostOptions options;
    options.silenceCap = 200ms;
    EXPECT_DEATH(
        {
            SimulatedHost host(options);
            HostedPlugin& plugin = LoadRaw(host);
            (void)plugin.Call(Method::Post, "/raw/v1/misbehave", "spin");
        },
        "the front-end call POST /raw/v1/misbehave has neither returned nor called the host");
}

// A plugin waits while one of its calls on a host thread spins: the waiting plugin's yields,
// which find nothing to run, are no sign of life, so the silence cap still ends the process.
TEST(SimulatedHostDeathTest, AWaitForAHostThreadThatIsSilentInsideACallEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HostOptions options;
    options.silenceCap = 200ms;
    EXPECT_DEATH(
        {
            SimulatedHost host(options);
            HostedPlugin& plugin = LoadRaw(host);
            host.RunOnThread([&] { (void)plugin.Call(Method::Post, "/raw/v1/misbehave", "spin"); });
            (void)plugin.Call(Method::Post, "/raw/v1/wait", "1000000");
        },
        "has neither returned nor called the host for 200 ms");
}

// A long run keeps counts and the latest records only, and forgets responses once cleaned up.
TEST(SimulatedHostTest, KeepingTheLatestRecordsBoundsWhatALongRunHolds) {
    HostOptions options;
    options.keeping = RecordKeeping::Latest;
    options.keptLatest = 4;
    SimulatedHost host(options);
    HostedPlugin& plugin = LoadRaw(host);
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/thing", PeerReply::Value(BindingProperty()));
    constexpr int kRounds = 20;
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_EQ(plugin.Call(Method::Post, "/raw/v1/publish", "p" + std::to_string(i)).status,
                  204u);
        (void)plugin.Call(Method::Post, "/raw/v1/request", "/kiv-x/v1/thing");
    }
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    const Transcript& transcript = host.GetTranscript();
    EXPECT_EQ(transcript.Size(), 4u);
    EXPECT_EQ(transcript.Count(CrossingKind::FrontEndCall), 2u * kRounds);
    EXPECT_EQ(transcript.Count(CrossingKind::FrontEndResponse), 2u * kRounds);
    EXPECT_EQ(transcript.Count(CrossingKind::DeliverEvent), size_t{kRounds});
    EXPECT_EQ(host.Published().size(), 4u);
    EXPECT_EQ(host.PublishedCount(), size_t{kRounds});
    EXPECT_EQ(host.Published().back().payload.GetString(), "p19");
    EXPECT_EQ(host.Peers().Requests().size(), 4u);
    EXPECT_LE(host.Logs().size(), 4u);
    EXPECT_EQ(host.ResponseCounts().filled, size_t{kRounds});
    EXPECT_EQ(host.ResponseCounts().cleanedUp, size_t{kRounds});
    EXPECT_THAT(host.OutstandingResponses(), IsEmpty());
    EXPECT_THAT(host.Faults(), IsEmpty());
}

TEST(SimulatedHostTest, TheTranscriptPrintsOneLinePerCrossingAndWritesJson) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    (void)plugin.Call(Method::Post, "/raw/v1/schedule/250");
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    std::ostringstream printed;
    host.GetTranscript().Print(printed);
    std::string text = printed.str();
    // One newline for each entry also means that no entry's text may bring a raw line break into
    // the output.
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')),
              host.GetTranscript().Size());
    // The columns are the virtual time in seconds, the client handle, the kind of crossing and its
    // text.
    EXPECT_THAT(text, HasSubstr("     0.250  #1  RunCallback      raw.tick\n"));
    EXPECT_THAT(text,
                HasSubstr("     0.000  #1  Initialize       raw-test client handle 1 -> true\n"));

    BindingResult json = ParseJson(host.GetTranscript().ToJson());
    ASSERT_TRUE(json.IsOk());
    const BindingProperty& entries = json.value;
    ASSERT_EQ(entries.Size(), host.GetTranscript().Size());
    // The JSON is an array in recording order with sequence numbers from 1, and loading the
    // library comes before every other crossing.
    EXPECT_EQ(entries.GetElement(0).FindMember("kind").GetString(), "Load");
    EXPECT_EQ(entries.GetElement(0).FindMember("sequence").GetUnsigned(), 1u);
}

}  // namespace
}  // namespace Ostrel::Host
