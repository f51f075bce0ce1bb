/*
 * Drives an AppModule through its life against a host that records calls: registration,
 * initialisation, forwarding, tasks, statistics and shutdown. Register comes first and reads the
 * core's version from the record; Initialize then takes the host's services, and later calls on
 * the module show up in host.calls. Scheduled tasks wait in host.callbacks until RunCallbacks. Log
 * level, excluded groups and targets are reached through the global GetLogApi, so the logging
 * tests look there as well as at the module.
 */
#include "plugin/app_module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "common/assertion.h"
#include "common/memory.h"
#include "plugin/internal/module_entry.h"
#include "tests/common/recording_log_target.h"
#include "tests/plugin/recording_host.h"

namespace Ostrel {
namespace {

using Testing::LoggerTest;
using Testing::RecordingHost;

// Opens the module's tables to the tests.
class ProbeModule : public AppModule {
public:
    using AppModule::coreApiVersion;
    using AppModule::hostServices;
    using AppModule::logTarget;
    using AppModule::typeNamePrefix;
    using AppModule::typeTags;
    using AppModuleBase::clientHandle;
    using AppModuleBase::eventHandlers;
    using AppModuleBase::exactObservers;
    using AppModuleBase::finalizing;
    using AppModuleBase::nextTaskId;
    using AppModuleBase::scheduledTasks;
    using AppModuleBase::subscriptionCounts;
    using AppModuleBase::userAgent;

    void RegisterApi() override { ++registerApiCalls; }
    bool OnInitialize() override {
        ++onInitializeCalls;
        return initializeResult;
    }

    int registerApiCalls = 0;
    int onInitializeCalls = 0;
    // What OnInitialize returns; a test sets it to false to see the result passed on by
    // Initialize.
    bool initializeResult = true;
};

// Builds the record as the core hands it over. The braces clear the remaining fields, so whatever
// a test later finds in them was written by Register. The version fields are input and output:
// 18.4.2 goes in as the core's version and 18.0.0 comes back as the plugin's.
PluginRegistration CoreRecord(uint32_t major, uint32_t minor, uint32_t patch) {
    PluginRegistration record{};
    record.majorVersion = major;
    record.minorVersion = minor;
    record.patchVersion = patch;
    return record;
}

class AppModuleTest : public LoggerTest {
protected:
    // Registered against a core of 18.0.0 and initialised with the recording host.
    void Start(ProbeModule& module, PluginRegistration record = CoreRecord(18, 0, 0)) {
        // The record is a by-value parameter because Register writes into it, and it is gone once
        // Start returns.
        module.Register(&record, "kiv-loot");
        ASSERT_TRUE(module.Initialize(host.Services()));
        // Initialisation makes host calls of its own; they are dropped so that a test compares
        // just the calls it causes.
        host.calls.clear();
    }

    // A member of the fixture, so it outlives the modules that tests create in their bodies and
    // that may still call it while being destroyed.
    RecordingHost host;
};

TEST_F(AppModuleTest, FreshModuleHasItsRouterAndEntryTableOnly) {
    ProbeModule module;
    // Ids start at 1, which leaves 0 free as the answer for a refused task.
    EXPECT_EQ(module.nextTaskId, 1u);
    EXPECT_EQ(module.finalizing, 0);
    EXPECT_NE(module.GetApiRouter(), nullptr);
    EXPECT_EQ(module.hostServices, nullptr);
    EXPECT_EQ(module.GetEntryTable()->InitializePlugin, &InitializePlugin);
    EXPECT_EQ(module.GetEntryTable()->ShutdownPlugin, &ShutdownPlugin);
    EXPECT_EQ(module.GetEntryTable()->GetPluginMemoryStats, &GetPluginMemoryStats);
    EXPECT_EQ(module.registerApiCalls, 0);
}

TEST_F(AppModuleTest, RegistrationWritesThePluginsVersionAndIdentity) {
    ProbeModule module;
    PluginRegistration record = CoreRecord(18, 4, 2);
    module.Register(&record, "kiv-loot");
    EXPECT_EQ(record.majorVersion, 18u);
    EXPECT_EQ(record.minorVersion, 0u);
    EXPECT_EQ(record.patchVersion, 0u);
    // Packed words are copied out before gtest takes references to them.
    const PluginEntryTable* entryTable = record.entryTable;
    const void* plugin = record.plugin;
    const char* shortName = record.shortName;
    const ApiDescription* description = record.apiDescription;
    EXPECT_EQ(entryTable, module.GetEntryTable());
    // A conversion to void* keeps the address of the type it starts from, and a base may sit at
    // another address than the whole object. The cast to AppModule* first fixes which address the
    // record has to carry.
    EXPECT_EQ(plugin, static_cast<void*>(static_cast<AppModule*>(&module)));
    EXPECT_STREQ(shortName, "kiv-loot");
    ASSERT_NE(description, nullptr);
    // The module keeps the core's version, which Register has by now overwritten in the record.
    EXPECT_EQ(FormatPluginApiVersion(module.coreApiVersion), "18.4.2");
    EXPECT_EQ(module.GetPluginName().GetFullName(), "nuv-be-kiv-loot");
    EXPECT_EQ(module.typeTags, (std::vector<std::string>{"Plugins", "Plugin kiv-loot"}));
    EXPECT_EQ(module.typeNamePrefix, "KivLoot");
    EXPECT_EQ(module.registerApiCalls, 1);
    EXPECT_NE(module.GetApiRouter()->FindEvent("OnJsonApiEvent"), nullptr);
    EXPECT_TRUE(host.calls.empty()) << "registration makes no host call";
}

// Every exported function runs inside the module's count of calls, the first one included: a
// route outside it would let a shutdown during its wait delete the module under it.
TEST_F(AppModuleTest, EveryExportedFunctionEntersThroughTheModulesCount) {
    class RoutedModule final : public AppModule {
        void RegisterApi() override {
            // Three routes, so that a different entry for the first or the last function would be
            // noticed.
            for (const char* path : {"/kiv-loot/v1/a", "/kiv-loot/v1/b", "/kiv-loot/v1/c"}) {
                AddRoute<HttpMethod::Get>(path, [] { return TypedCallResult<bool>(true); });
            }
        }
    } module;
    PluginRegistration record = CoreRecord(18, 0, 0);
    module.Register(&record, "kiv-loot");
    const ApiDescription* description = record.apiDescription;
    ASSERT_NE(description, nullptr);
    const uint32_t count = description->functionCount;
    ASSERT_EQ(count, 3u);
    for (uint32_t i = 0; i < count; ++i) {
        const HostFunctionCallback callback = description->functions[i].callback;
        EXPECT_EQ(callback, &Internal::ModuleApiEntry) << "function " << i;
    }
}

using AppModuleDeathTest = AppModuleTest;

TEST_F(AppModuleDeathTest, IncompatibleCoreEndsTheProcess) {
    // The major version decides: 17.9.9 and 19.0.0 are refused however close they are, while other
    // tests register against 18.4.2 and 18.2.1.
    for (const PluginRegistration& core :
         {CoreRecord(17, 9, 9), CoreRecord(19, 0, 0), CoreRecord(0, 0, 0)}) {
        // The block runs in a child process, so the failed assertion ends that one and the loop
        // goes on. The text is matched against what the child writes to its error output.
        EXPECT_DEATH(
            {
                ProbeModule module;
                PluginRegistration record = core;
                module.Register(&record, "kiv-loot");
            },
            "Expression: KSQ-EECF0606");
    }
}

TEST_F(AppModuleTest, ForwardingSlotsCallTheirHostSlotOnce) {
    ProbeModule module;
    Start(module);
    // Both structures start zeroed, which is why the recorded request shows 0 arguments.
    HostResponse response{};
    HostRequest request{};
    request.method = 2;
    request.url = "/x";
    request.clientHandle = 3;
    module.CallHostRequest(&response, &request);
    EXPECT_EQ(module.CallHostFunction1(1, 2), 5);
    HostEvent event{};
    event.eventName = "E";
    module.PublishEvent(&event);
    (void)module.SubscribeHostEvent("S", 7, &AppModule::OnHostEvent<PluginResourceEvent>, &module,
                                    1);
    (void)module.UnsubscribeHostEvent("S", 7);
    EXPECT_EQ(module.ScheduleCallback("L", &AppModule::ScheduledTaskCallback, nullptr, 0.25, 0),
              9u);
    module.Yield();
    module.BeginWait("W", 0);
    module.EndWait();
    // The whole list is compared, so a call forwarded twice, left out or made out of order fails
    // as well. The delay of 0.25 is recorded as 0.250.
    EXPECT_EQ(host.calls, (std::vector<std::string>{
                              "Request 2 /x (0 arguments, handle 3)",
                              "HostFunction1 1 2",
                              "PublishEvent E",
                              "SubscribeEvent S 7 1",
                              "UnsubscribeEvent S 7",
                              "ScheduleCallback L 0.250 0",
                              "Yield",
                              "BeginWait W 0",
                              "EndWait",
                          }));
}

TEST_F(AppModuleTest, ForwardingWithoutHostDoesNothing) {
    ProbeModule module;
    module.Yield();
    // Neither Register nor Initialize has run, so there is no host to ask and the result is 0; the
    // same call gives 5 in the test above.
    EXPECT_EQ(module.CallHostFunction1(1, 2), 0);
    HostResponse response{};
    EXPECT_TRUE(module.SendRequest(&response, HttpMethod::Get, "/x").IsFailure());
    // The module's initializeResult is still true, so this false comes from the missing host. The
    // count below confirms that OnInitialize was not reached.
    EXPECT_FALSE(module.Initialize(nullptr));
    EXPECT_EQ(module.onInitializeCalls, 0);
}

TEST_F(AppModuleTest, InitialisationSendsLoggingToTheHost) {
    Testing::DebugOutputCapture debugger;
    ProbeModule module;
    PluginRegistration record = CoreRecord(18, 2, 1);
    module.Register(&record, "kiv-loot");
    // With a failing OnInitialize, the checks below also show that the user agent, the client
    // handle and the logging are set whatever it returns.
    module.initializeResult = false;
    EXPECT_FALSE(module.Initialize(host.Services())) << "OnInitialize's result goes to the host";
    EXPECT_EQ(module.onInitializeCalls, 1);
    // The version is the core's 18.2.1, not the plugin's own 18.0.0.
    EXPECT_EQ(module.userAgent, "OstrelClient/18.2.1 (kiv-loot)");
    EXPECT_EQ(module.clientHandle, 77u);
    const LogApi* log = GetLogApi();
    EXPECT_EQ(log->GetLevel(), kLogOkay);
    EXPECT_EQ(log->GetExcludeGroups(), kLogGroupXtr);
    ASSERT_NE(module.logTarget, nullptr);
    EXPECT_EQ(log->FindTarget("PluginLogTarget"), module.logTarget->Api());

    // Lines logged during initialisation are dropped, leaving the three messages below.
    host.logLines.clear();
    debugger.lines.clear();
    Log(kLogOkay, kLogGroupDbg, "okay %d", 1);
    // Its level is the same as that of the line before, so it is the excluded group alone that
    // keeps it from the host.
    Log(kLogOkay, kLogGroupXtr, "extra");
    Log(kLogError, kLogGroupDbg, "bad");
    EXPECT_EQ(host.logLines, (std::vector<std::pair<int32_t, std::string>>{{kLogOkay, "okay 1"},
                                                                           {kLogError, "bad"}}));
    EXPECT_TRUE(debugger.lines.empty()) << "the built-in targets are detached";
}

TEST_F(AppModuleTest, AnAttachedPluginTargetIsKept) {
    RecordingHost other;
    // Declared after the host whose services it was given, so it is destroyed before that host.
    PluginLogTarget existing(other.Api());
    existing.Configure({kLogWarn, 0, 0, kDefaultLogTargetFormat});
    const LogApi* log = GetLogApi();
    // Both values differ from the kLogOkay and kLogGroupXtr that initialisation sets when it
    // attaches its own target, so an overwrite would show below.
    log->SetLevel(kLogWarn);
    log->SetExcludeGroups(0);

    ProbeModule module;
    Start(module, CoreRecord(18, 0, 0));
    EXPECT_EQ(module.logTarget, nullptr);
    EXPECT_EQ(log->GetLevel(), kLogWarn);
    EXPECT_EQ(log->GetExcludeGroups(), 0u);
    EXPECT_EQ(log->FindTarget("PluginLogTarget"), existing.Api());
    EXPECT_EQ(module.userAgent, "OstrelClient/18.0.0 (kiv-loot)");
    EXPECT_EQ(module.onInitializeCalls, 1);
    // Three handlers, matching the three OnServiceProxy names that the shutdown test sees
    // withdrawn.
    EXPECT_EQ(module.eventHandlers.size(), 3u) << "the service proxy is set up";
}

TEST_F(AppModuleTest, TasksGetFreshIdsAndTheirDelays) {
    ProbeModule module;
    Start(module);
    int runs = 0;
    // The delays are worked out from a later clock reading than this one. The 1.5 seconds
    // therefore come out slightly short and get a tolerance, while times already past must give
    // exactly 0.
    const SteadyClock::time_point now = SteadyClock::now();
    (void)module.ScheduleTask(
        "past", [&] { ++runs; }, now - std::chrono::seconds(5));
    (void)module.ScheduleTask(
        "later", [&] { ++runs; }, now + std::chrono::milliseconds(1500));
    (void)module.ScheduleTask(
        "far past", [&] { ++runs; }, SteadyClock::time_point::min());
    ASSERT_EQ(host.callbacks.size(), 3u);
    EXPECT_EQ(host.callbacks[0].delay, 0.0);
    EXPECT_NEAR(host.callbacks[1].delay, 1.5, 0.25);
    // Subtracting a positive current time from the smallest time point overflows the clock's
    // signed count and could turn into a huge delay, so this case is checked apart from the
    // ordinary past one.
    EXPECT_EQ(host.callbacks[2].delay, 0.0);
    EXPECT_EQ(static_cast<ScheduledTask*>(host.callbacks[0].context)->id, 1u);
    EXPECT_EQ(static_cast<ScheduledTask*>(host.callbacks[1].context)->id, 2u);
    EXPECT_EQ(module.nextTaskId, 4u);

    // A task that schedules another: the new one takes the next id.
    (void)module.ScheduleTask(
        "outer",
        [&] {
            (void)module.ScheduleTask(
                "inner", [&] { ++runs; }, SteadyClock::now());
        },
        SteadyClock::now());
    host.RunCallbacks();
    // The first three tasks and the inner one count; the outer one just schedules. The outer task
    // took id 4 and the inner one 5, so the next is 6.
    EXPECT_EQ(runs, 4);
    EXPECT_TRUE(module.scheduledTasks.empty());
    EXPECT_EQ(module.nextTaskId, 6u);

    // Refused with 0, which no real task has, and without using up an id or reaching the host.
    EXPECT_EQ(module.ScheduleTask("empty", {}, SteadyClock::now()), 0u);
    EXPECT_TRUE(host.callbacks.empty()) << "an empty task is refused";
}

TEST_F(AppModuleTest, MemoryStatisticsAreTheCountersAndEightZeroBytes) {
    PluginMemoryStats stats;
    // Filled with a non-zero pattern, so the zero expected in the reserved bytes has to be written
    // by the call.
    std::memset(&stats, 0xAB, sizeof stats);
    // Other allocations may happen between the readings, so exact equality cannot be expected. The
    // counters are read before and after instead, and each statistic must lie between the two.
    uint64_t before[kAllocationCounterCount];
    GetAllocationCounters(before);
    GetPluginMemoryStats(nullptr, &stats);
    uint64_t after[kAllocationCounterCount];
    GetAllocationCounters(after);
    // Listed in the order of the counter array, since the loop compares them by index.
    const uint64_t read[] = {stats.peakBytes,   stats.peakCount,  stats.bytesAllocated,
                             stats.allocations, stats.bytesFreed, stats.frees};
    for (uint32_t i = 0; i < kAllocationCounterCount; ++i) {
        EXPECT_GE(read[i], before[i]);
        EXPECT_LE(read[i], after[i]);
    }
    EXPECT_EQ(stats.reserved, 0u);
    // A null destination has to be tolerated; the call passes if it returns.
    GetPluginMemoryStats(nullptr, nullptr);
}

TEST_F(AppModuleTest, ShutdownWithdrawsEveryEventNameOnceAndDeletes) {
    // Allocated with new because ShutdownPlugin deletes it; the pointer must not be used after
    // that call.
    auto* module = new ProbeModule;
    Start(*module);
    // The three paths share the prefix /kiv-collections/v1/inventories, which becomes one host
    // event name with its slashes turned into underscores. Three subscriptions must therefore end
    // in a single unsubscribe.
    for (const char* uri : {"/kiv-collections/v1/inventories/1/ward-skins",
                            "/kiv-collections/v1/inventories/1/summoner-icons",
                            "/kiv-collections/v1/inventories/2"}) {
        module->Subscribe(uri);
    }
    module->SubscribeVarnEvent("a.b.C", [](const PluginVarnEvent&) {});
    host.calls.clear();
    ShutdownPlugin(module);
    std::vector<std::string> calls = host.calls;
    // The order of withdrawal is not part of the contract, so the calls are sorted before the
    // comparison.
    std::sort(calls.begin(), calls.end());
    // The 77 is the client handle the module got at initialisation. The dots of a.b.C appear as
    // underscores, like the slashes of the paths.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "UnsubscribeEvent OnJsonApiEvent_kiv-collections_v1_inventories 77",
                         "UnsubscribeEvent OnServiceProxyAsyncEvent 77",
                         "UnsubscribeEvent OnServiceProxyMethodEvent 77",
                         "UnsubscribeEvent OnServiceProxyUuidEvent 77",
                         "UnsubscribeEvent OnVarnEvent_a_b_C 77",
                     }));
}

}  // namespace
}  // namespace Ostrel
