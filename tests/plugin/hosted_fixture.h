#pragma once

// Loads the test plugin (tests/plugin/test_plugin/) into a simulated host, as the end-to-end
// tests of the runtime need it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "binding/codecs/json_writer.h"
#include "host/simulated_host.h"
#include "tests/plugin/test_plugin/test_plugin.h"

namespace Ostrel::Host {

inline constexpr const char* kTestPluginPath = KIV_TEST_PLUGIN_PATH;

inline BindingProperty JsonValue(const char* json) {
    BindingResult result = ParseJson(json);
    EXPECT_TRUE(result.IsOk()) << json;
    return result.value;
}

inline std::string ToJsonText(const BindingProperty& value) { return ToJson(value, nullptr, ""); }

// The transcript's texts of the entries after mark, each prefixed with its kind.
inline std::vector<std::string> CrossingsSince(const SimulatedHost& host, uint64_t mark) {
    std::vector<std::string> texts;
    for (const Crossing& crossing : host.GetTranscript().Since(mark)) {
        texts.push_back(std::string(CrossingKindName(crossing.kind)) + " " + crossing.Text());
    }
    return texts;
}

inline std::string PrintedTranscript(const SimulatedHost& host) {
    std::ostringstream out;
    host.GetTranscript().Print(out);
    return out.str();
}

// The test plugin loaded into host, initialised unless asked otherwise.
inline HostedPlugin& LoadTestPlugin(SimulatedHost& host, bool initialize = true) {
    auto loaded = host.Load({kTestPluginPath, kTestPluginLoader});
    EXPECT_TRUE(loaded.HasValue()) << loaded.GetFailure().Message();
    HostedPlugin& plugin = *loaded.Value();
    if (initialize) {
        EXPECT_TRUE(plugin.Initialize());
    }
    return plugin;
}

// The event names a shutdown withdrew, in byte order.
inline std::vector<std::string> SortedUnsubscribed(const ShutdownReport& report) {
    std::vector<std::string> names = report.unsubscribed;
    std::sort(names.begin(), names.end());
    return names;
}

// A host whose plugin, spinning or deadlocked inside a call, ends the run in seconds.
inline HostOptions QuickSilenceCap() {
    HostOptions options;
    options.silenceCap = std::chrono::seconds(5);
    return options;
}

// The payload of an Update of the resource at uri whose data is the text.
inline BindingProperty TextChange(const std::string& uri, const char* data) {
    BindingProperty event;
    event["uri"].SetString(uri);
    event["eventType"].SetString("Update");
    event["data"].SetString(data);
    return event;
}

// How many subscriptions of the name the host holds for the plugin.
inline size_t HeldCount(const SimulatedHost& host, const HostedPlugin& plugin,
                        const std::string& name) {
    const std::vector<Subscription> subscriptions = host.Subscriptions();
    return static_cast<size_t>(
        std::count_if(subscriptions.begin(), subscriptions.end(), [&](const Subscription& held) {
            return held.clientHandle == plugin.ClientHandle() && held.name == name;
        }));
}

class HostedTest : public ::testing::Test {
protected:
    explicit HostedTest(HostOptions options = {}) : host(options) {}

    HostedPlugin& Load(bool initialize = true) { return LoadTestPlugin(host, initialize); }

    // The plugin's own record of what it observed.
    std::vector<std::string> Events(HostedPlugin& plugin) {
        FrontEndResponse response = plugin.Call(Method::Get, "/kiv-test/v1/events");
        std::vector<std::string> events;
        for (size_t i = 0; i < response.body.Size(); ++i) {
            events.push_back(response.body.GetElement(i).GetString());
        }
        return events;
    }

    // Every test ends with the shutdown of the plugins still running (unless a wait is still
    // open), so that what a shutdown leaves behind is a fault of the test too.
    void TearDown() override {
        for (uint32_t handle = 1;; ++handle) {
            HostedPlugin* plugin = host.FindPlugin(handle);
            if (plugin == nullptr) {
                break;
            }
            if (plugin->State() == PluginState::Running && plugin->OpenWaits().empty()) {
                (void)plugin->Shutdown();
            }
        }
        EXPECT_TRUE(host.Faults().empty()) << PrintedTranscript(host);
    }

    SimulatedHost host;
};

}  // namespace Ostrel::Host
