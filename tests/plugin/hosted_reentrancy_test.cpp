// Host calls that re-enter the plugin while it calls the host, or come from several host
// threads at once, end to end through the simulated host: subscriptions stay in line with the
// host whatever the interleaving, replies meet their calls, and no lock of the plugin is held
// while the host is called.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/plugin/hosted_fixture.h"

namespace Ostrel::Host {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;
using namespace std::chrono_literals;

constexpr const char kSharedName[] = "OnJsonApiEvent_kiv-x_v1_a";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

ServiceReply Crafted(const std::string& itemId) {
    return ServiceReply::Payload(JsonValue(("{\"itemId\":\"" + itemId + "\",\"count\":1}").c_str()),
                                 ReplyTiming::InsidePost);
}

class HostedReentrancyTest : public HostedTest {
protected:
    HostedReentrancyTest() : HostedTest(QuickSilenceCap()) {}

    HostedPlugin& LoadAndStart() {
        HostedPlugin& plugin = Load();
        // The start-up task first, so that it does not run inside a call under test.
        EXPECT_TRUE(host.RunUntilIdle().HasValue());
        return plugin;
    }

    std::string Call(HostedPlugin& plugin, const char* route, const std::string& uri) {
        return plugin.Call(Method::Post, route, Quoted(uri)).Summary();
    }
};

// Mends an observer that went deaf: another thread subscribes a second URI of the name while
// the plugin withdraws the first one at the host. The name stays subscribed and heard.
TEST_F(HostedReentrancyTest, ASubscribeDuringTheWithdrawalOfItsNameKeepsTheHostSubscription) {
    HostedPlugin& plugin = LoadAndStart();
    ASSERT_EQ(Call(plugin, "/kiv-test/v1/observe", "/kiv-x/v1/a/1"), "0 true");
    host.InsideSlot({CrossingKind::Unsubscribe, kSharedName, 1, [&](HostedPlugin&) {
                         host.RunTogether({[&] {
                             EXPECT_EQ(Call(plugin, "/kiv-test/v1/observe", "/kiv-x/v1/a/2"),
                                       "0 true");
                         }});
                     }});
    ASSERT_EQ(Call(plugin, "/kiv-test/v1/unobserve", "/kiv-x/v1/a/1"), "0 true");
    EXPECT_EQ(HeldCount(host, plugin, kSharedName), 1u);
    host.Peers().SetResource("/kiv-x/v1/a/2", JsonValue(R"({"name":"Jinx","level":2})"));
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    EXPECT_THAT(Events(plugin), Contains("Create /kiv-x/v1/a/2 Jinx/2"));
}

// An event delivered inside the subscription of a name makes its observer stop observing: the
// host is left without the name, as the plugin's count says.
TEST_F(HostedReentrancyTest, AnUnobserveInsideTheSubscriptionOfItsNameLeavesItWithdrawn) {
    HostedPlugin& plugin = LoadAndStart();
    const std::string trigger = "/kiv-chain/v1/trigger";
    ASSERT_EQ(Call(plugin, "/kiv-test/v1/observe-chain", trigger), "0 true");
    host.DeliverInside(CrossingKind::Subscribe, kSharedName, "OnJsonApiEvent_kiv-chain_v1_trigger",
                       TextChange(trigger, "-/kiv-x/v1/a/1"));
    ASSERT_EQ(Call(plugin, "/kiv-test/v1/observe", "/kiv-x/v1/a/1"), "0 true");
    EXPECT_THAT(Events(plugin), Contains("Update /kiv-chain/v1/trigger -/kiv-x/v1/a/1"))
        << "the event came inside the subscription";
    EXPECT_EQ(HeldCount(host, plugin, kSharedName), 0u);
    // Observed again, the name is subscribed again.
    ASSERT_EQ(Call(plugin, "/kiv-test/v1/observe", "/kiv-x/v1/a/3"), "0 true");
    EXPECT_EQ(HeldCount(host, plugin, kSharedName), 1u);
}

// Two host threads observe and unobserve URIs of one name in a loop; the first ends observing.
// Whatever the interleaving, the host then holds the name once, and the observer hears.
TEST_F(HostedReentrancyTest, TwoThreadsSubscribingOneNameAgreeWithTheHostAtTheEnd) {
    HostedPlugin& plugin = LoadAndStart();
    constexpr int kRounds = 150;
    auto toggle = [&](const std::string& uri, bool endObserving) {
        return [&, uri, endObserving] {
            for (int round = 0; round < kRounds; ++round) {
                EXPECT_EQ(Call(plugin, "/kiv-test/v1/observe", uri), "0 true");
                EXPECT_EQ(Call(plugin, "/kiv-test/v1/unobserve", uri), "0 true");
            }
            if (endObserving) {
                EXPECT_EQ(Call(plugin, "/kiv-test/v1/observe", uri), "0 true");
            }
        };
    };
    host.RunTogether({toggle("/kiv-x/v1/a/1", true), toggle("/kiv-x/v1/a/2", false)});
    EXPECT_EQ(HeldCount(host, plugin, kSharedName), 1u);
    host.Peers().SetResource("/kiv-x/v1/a/1", JsonValue(R"({"name":"Vi","level":9})"));
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    EXPECT_THAT(Events(plugin), Contains("Create /kiv-x/v1/a/1 Vi/9"));
    // Both withdrawn, the host holds nothing of the name.
    ASSERT_EQ(Call(plugin, "/kiv-test/v1/unobserve", "/kiv-x/v1/a/1"), "0 true");
    EXPECT_EQ(HeldCount(host, plugin, kSharedName), 0u);
}

// Several host threads deliver their replies to one plugin at the same moment; each meets its
// call. Under the thread sanitizer an unguarded reply table is reported here.
TEST_F(HostedReentrancyTest, RepliesDeliveredFromManyThreadsAtOnceEachMeetTheirCall) {
    HostedPlugin& plugin = LoadAndStart();
    ServiceReply never;
    never.timing = ReplyTiming::Never;
    host.Backend().Add("loot.craft", never);
    constexpr int kCalls = 8;
    std::vector<std::string> crafted;
    for (int call = 0; call < kCalls; ++call) {
        const std::string recipe = "r" + std::to_string(call);
        ASSERT_EQ(Call(plugin, "/kiv-test/v1/craft-later", recipe), "0 true");
        crafted.push_back("crafted later " + recipe);
    }
    std::vector<std::function<void()>> replies;
    for (const ServiceCall& call : host.Backend().Calls()) {
        replies.push_back([this, call] {
            host.Backend().Reply(call, Crafted(call.arguments.GetElement(0).GetString()));
        });
    }
    ASSERT_EQ(replies.size(), static_cast<size_t>(kCalls));
    host.RunTogether(std::move(replies));
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    EXPECT_THAT(Events(plugin), UnorderedElementsAreArray(crafted));
}

// Two host threads wait inside the plugin at once, the second starting while the first waits
// and ending after it: each opens and closes its own wait.
TEST_F(HostedReentrancyTest, TwoHostThreadsWaitingAtOnceEachCloseTheirOwnWait) {
    HostedPlugin& plugin = LoadAndStart();
    ServiceReply never;
    never.timing = ReplyTiming::Never;
    host.Backend().Add("loot.craft", never);
    auto answer = [this](const std::string& recipe) {
        for (const ServiceCall& call : host.Backend().Calls()) {
            if (call.arguments.GetElement(0).GetString() == recipe) {
                host.Backend().Reply(call, ServiceReply::Error("no " + recipe));
            }
        }
    };
    constexpr const char kFutureWait[] = "Wait: future";
    host.InsideSlot({CrossingKind::BeginWait, kFutureWait, 1, [&](HostedPlugin&) {
                         host.RunOnThread([&] {
                             EXPECT_EQ(Call(plugin, "/kiv-test/v1/craft", "b"), "500 error: no b");
                         });
                     }});
    std::atomic<int> waiting{0};
    host.InsideSlot({CrossingKind::BeginWait, kFutureWait, 2, [&](HostedPlugin&) {
                         if (++waiting == 2) {
                             answer("a");
                         }
                     }});
    EXPECT_EQ(Call(plugin, "/kiv-test/v1/craft", "a"), "500 error: no a");
    EXPECT_THAT(plugin.OpenWaits(), ElementsAre(testing::StartsWith(kFutureWait)))
        << "the second thread still waits";
    answer("b");
    host.JoinThreads();
    EXPECT_THAT(plugin.OpenWaits(), IsEmpty());
    EXPECT_EQ(host.GetTranscript().Count(CrossingKind::EndWait), 2u);
}

// Mends a deadlock: the host's Log, called for the line of an async reply, delivers the reply
// of a pending call, which needs the service-proxy lock.
TEST_F(HostedReentrancyTest, ALogLineWhoseHostCallDeliversAReplyDoesNotDeadlock) {
    HostedPlugin& plugin = LoadAndStart();
    ServiceReply never;
    never.timing = ReplyTiming::Never;
    host.Backend().Add("loot.craft", never);
    ASSERT_EQ(Call(plugin, "/kiv-test/v1/craft-later", "r"), "0 true");
    ASSERT_EQ(host.Backend().Calls().size(), 1u);
    const ServiceCall call = host.Backend().Calls()[0];
    host.DeliverInside(CrossingKind::Log, "Could not find registered handler for async",
                       "OnServiceProxyUuidEvent", ServiceReplyEvent(call, Crafted("logged")));
    ServiceReply async = Crafted("async");
    async.timing = ReplyTiming::AsAsyncEvent;
    host.Backend().Reply(call, async);
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    EXPECT_THAT(Events(plugin), ElementsAre("crafted later logged"));
}

// A call refused for an empty uuid was never started, and its log says nothing else.
TEST_F(HostedReentrancyTest, ACallRefusedForAnEmptyUuidIsNotLoggedAsStarted) {
    HostedPlugin& plugin = LoadAndStart();
    ServiceReply reply = Crafted("x");
    reply.timing = ReplyTiming::Never;
    reply.answeredUuid = "";
    host.Backend().Add("loot.craft", reply);
    EXPECT_EQ(Call(plugin, "/kiv-test/v1/craft", "r"),
              "500 error: Service proxy request loot.craft got no uuid");
    std::vector<std::string> lines;
    for (const LogLine& line : host.Logs()) {
        lines.push_back(line.text);
    }
    EXPECT_THAT(lines, Contains("kiv-test: Preparing service proxy request: loot.craft"));
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("Started service proxy request"), std::string::npos) << line;
    }
    EXPECT_THAT(lines, Not(Contains(testing::HasSubstr("Fulfilled"))));
}

}  // namespace
}  // namespace Ostrel::Host
