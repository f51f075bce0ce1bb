// The plugin's life inside the simulated host: load, registration, initialisation, tasks on
// virtual time, memory statistics, shutdown and unloading.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "tests/plugin/hosted_fixture.h"

namespace Ostrel::Host {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

TEST_F(HostedTest, RegistersWithItsNameVersionAndApi) {
    HostedPlugin& plugin = Load(false);
    EXPECT_EQ(plugin.ShortName(), "kiv-test");
    EXPECT_EQ(FormatVersion(plugin.PluginVersion()), "18.0.0");
    EXPECT_EQ(plugin.State(), PluginState::Registered);
    EXPECT_EQ(plugin.Functions().size(), kTestPluginFunctionCount);
    EXPECT_NE(plugin.FindFunction(Method::Get, "/kiv-test/v1/items/7"), nullptr);
    EXPECT_THAT(plugin.EventNames(), Contains("OnServiceProxyUuidEvent"));
    EXPECT_THAT(plugin.TypeNames(), Contains("KivTestItem"));
    EXPECT_THAT(host.GetTranscript().Texts(CrossingKind::Register),
                ElementsAre("18.0.0 core version -> kiv-test 18.0.0, 12 functions"));
    EXPECT_TRUE(plugin.Initialize());
}

TEST_F(HostedTest, RegistersWithAnyCoreOfItsMajorVersion) {
    // The third member sets the version the simulated core reports. Major version 18 matches the
    // plugin's, while minor and patch differ on purpose.
    auto newer = host.Load({kTestPluginPath, kTestPluginLoader, {18, 4, 2}});
    ASSERT_TRUE(newer.HasValue()) << newer.GetFailure().Message();
    // The plugin goes on reporting its own version, 18.0.0; the core's 18.4.2 shows up in the
    // client name it logs while initialising.
    EXPECT_EQ(FormatVersion(newer.Value()->PluginVersion()), "18.0.0");
    ASSERT_TRUE(newer.Value()->Initialize());
    // No configuration value was stored in this host, so the observer created at start-up has no
    // first state to record.
    EXPECT_THAT(Events(*newer.Value()), IsEmpty());
    EXPECT_TRUE(host.GetTranscript().Contains(CrossingKind::Log,
                                              "initialising as OstrelClient/18.4.2 (kiv-test)"));
}

TEST_F(HostedTest, InitialisationLogsThroughTheHostAndSubscribes) {
    HostedPlugin& plugin = Load();
    EXPECT_EQ(plugin.State(), PluginState::Running);
    // Guards the access to the first log line below, which would be invalid on an empty list.
    ASSERT_FALSE(host.Logs().empty());
    EXPECT_EQ(host.Logs()[0].level, 0);
    EXPECT_EQ(host.Logs()[0].text, "kiv-test: initialising as OstrelClient/18.0.0 (kiv-test)");
    for (const LogLine& line : host.Logs()) {
        EXPECT_EQ(line.text.find("extra detail"), std::string::npos) << "XTR stays excluded";
    }
    std::vector<std::string> names;
    for (const Subscription& subscription : host.Subscriptions()) {
        names.push_back(subscription.name + " " + std::to_string(subscription.flags));
    }
    // ElementsAre fixes the order too, so this also pins the sequence in which initialisation
    // subscribes. Slashes and dots become underscores in the names, as in kiv.test.Ping giving
    // kiv_test_Ping, and the number after each name is its flags value.
    EXPECT_THAT(names,
                ElementsAre("OnServiceProxyUuidEvent 1", "OnServiceProxyMethodEvent 1",
                            "OnServiceProxyAsyncEvent 1",
                            "OnJsonApiEvent_kiv-platform-config_v1_namespaces_Test_Enabled 0",
                            "OnVarnEvent_kiv_test_Ping 1"));
}

TEST_F(HostedTest, ScheduledTaskRunsOnItsVirtualTime) {
    HostedPlugin& plugin = Load();
    EXPECT_EQ(plugin.Call(Method::Get, "/kiv-test/v1/ready").Summary(), "0 false");
    // One millisecond short of the delay: 1499 ms leaves the task waiting and the next 1 ms brings
    // the clock to exactly 1500, where it runs. The time is virtual, so the test does not sleep.
    ASSERT_TRUE(host.Advance(1499ms).HasValue());
    EXPECT_EQ(plugin.Call(Method::Get, "/kiv-test/v1/ready").Summary(), "0 false");
    ASSERT_TRUE(host.Advance(1ms).HasValue());
    EXPECT_EQ(plugin.Call(Method::Get, "/kiv-test/v1/ready").Summary(), "0 true");
    EXPECT_TRUE(host.GetTranscript().Contains(CrossingKind::ScheduleCallback,
                                              "TestPlugin.Ready in 1.500s"));
    EXPECT_TRUE(host.GetTranscript().Contains(CrossingKind::Log, "kiv-test: ready"));
}

// A handler that sets no status answers with 0, which reaches the host unchanged.
TEST_F(HostedTest, RoutesAnswerThroughTheRouter) {
    HostedPlugin& plugin = Load();
    EXPECT_EQ(plugin.Call(Method::Get, "/kiv-test/v1/items/abc").Summary(),
              R"(0 {"count":3,"itemId":"abc"})");
    EXPECT_EQ(plugin.Call(Method::Get, "/kiv-test/v1/items/none").Summary(),
              "404 error: Not found");
    EXPECT_EQ(plugin.Call(Method::Post, "/kiv-test/v1/echo", R"("hi")").Summary(),
              R"(0 "echo: hi")");
}

TEST_F(HostedTest, MemoryStatisticsReadBack) {
    HostedPlugin& plugin = Load();
    // Taken before and after one request, so the growth checked below comes from work done in
    // between. Only the direction is compared, since the exact number of allocations is not fixed.
    const PluginMemoryStats first = plugin.MemoryStats();
    (void)plugin.Call(Method::Get, "/kiv-test/v1/items/abc");
    const PluginMemoryStats second = plugin.MemoryStats();
    const uint64_t allocations = first.allocations;
    const uint64_t later = second.allocations;
    const uint64_t reserved = second.reserved;
    EXPECT_GT(allocations, 0u) << "the plugin's own operator new counts";
    EXPECT_GT(later, allocations);
    EXPECT_EQ(reserved, 0u);
}

TEST_F(HostedTest, ShutdownWithdrawsItsSubscriptionsAndTheLibraryUnloads) {
    HostedPlugin& plugin = Load();
    // Adds a sixth subscription at run time to the five made during initialisation, so the report
    // must cover both kinds.
    ASSERT_EQ(plugin.Call(Method::Post, "/kiv-test/v1/observe", R"("/kiv-x/v1/a/1")").Summary(),
              "0 true");
    auto report = plugin.Shutdown();
    ASSERT_TRUE(report.HasValue()) << report.GetFailure().Message();
    // Compared in sorted order, so the test does not depend on the sequence in which shutdown
    // withdraws them.
    EXPECT_THAT(SortedUnsubscribed(report.Value()),
                ElementsAre("OnJsonApiEvent_kiv-platform-config_v1_namespaces_Test_Enabled",
                            "OnJsonApiEvent_kiv-x_v1_a", "OnServiceProxyAsyncEvent",
                            "OnServiceProxyMethodEvent", "OnServiceProxyUuidEvent",
                            "OnVarnEvent_kiv_test_Ping"));
    EXPECT_THAT(report.Value().leftSubscribed, IsEmpty());
    // The clock was never advanced, so the task due at 1.5 s is still pending and shutdown has to
    // discard it instead of running it.
    EXPECT_EQ(report.Value().droppedCallbacks, 1u) << "the ready task never ran";
    EXPECT_EQ(plugin.State(), PluginState::ShutDown);
    // Unloading follows a completed shutdown, when no subscription or callback is left that could
    // lead back into the library.
    auto unloaded = plugin.Unload();
    EXPECT_TRUE(unloaded.HasValue()) << unloaded.GetFailure().Message();
    // The HostedPlugin object outlives the library it described, so its state can still be read
    // after unloading.
    EXPECT_EQ(plugin.State(), PluginState::Unloaded);
}

TEST_F(HostedTest, TwoLoadsOfTheLibraryKeepTheirOwnState) {
    HostedPlugin& first = Load();
    // The first instance is shut down and unloaded before the library is loaded again, so the two
    // are never active together.
    ASSERT_TRUE(first.Shutdown().HasValue());
    ASSERT_TRUE(first.Unload().HasValue());
    HostedPlugin& second = Load();
    EXPECT_EQ(second.Call(Method::Get, "/kiv-test/v1/ready").Summary(), "0 false");
    // Reads the handle of the unloaded instance through the old reference. The host therefore has
    // to keep that object in place when a second plugin is added, and must not give its handle out
    // again.
    EXPECT_NE(first.ClientHandle(), second.ClientHandle());
}

}  // namespace
}  // namespace Ostrel::Host
