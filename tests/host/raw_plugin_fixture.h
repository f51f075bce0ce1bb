/*
 * Shared helpers that bring up the raw plugin and turn JSON literals into binding values,
 * recording any failure in the running test.
 */
#pragma once

// Loads the raw test plugin (tests/host/raw_test_plugin.cpp) into a simulated host.

#include <gtest/gtest.h>

#include "binding/codecs/json_reader.h"
#include "host/simulated_host.h"

namespace Ostrel::Host {

inline constexpr const char* kRawPlugin = KIV_RAW_TEST_PLUGIN;

// Pass false to get the plugin before its Initialize runs. Use the reference only while host
// lives.
inline HostedPlugin& LoadRaw(SimulatedHost& host, bool initialize = true) {
    auto loaded = host.Load({kRawPlugin, "load_raw_test_plugin"});
    EXPECT_TRUE(loaded.HasValue()) << loaded.GetFailure().Message();
    HostedPlugin& plugin = *loaded.Value();
    if (initialize) {
        EXPECT_TRUE(plugin.Initialize());
    }
    return plugin;
}

inline BindingProperty ParseJsonValue(const char* json) {
    BindingResult result = ParseJson(json);
    EXPECT_TRUE(result.IsOk()) << json;
    return result.value;
}

}  // namespace Ostrel::Host
