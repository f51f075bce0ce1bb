/*
 * Runs the library's global setup and teardown with tracing functions that only count their calls.
 * The loader hook puts them in place, InitLibraryGlobals() registers four providers through them,
 * and ShutdownLibraryGlobals() has to return every registration and release the CPU topology.
 */
#include "common/library_globals.h"

#include <gtest/gtest.h>

#include "common/system_info.h"
#include "common/trace_providers.h"

namespace Ostrel {
namespace {

int registrations = 0;
int unregistrations = 0;

uint32_t KIV_EVENT_TRACE_API Register(const Platform::TraceGuid*, Platform::TraceEnableCallback,
                                      void*, uint64_t* handle) {
    *handle = static_cast<uint64_t>(++registrations);
    return 0;
}
uint32_t KIV_EVENT_TRACE_API Write(uint64_t, const Platform::EventDescriptor*, uint32_t,
                                   Platform::EventDataDescriptor*) {
    return 0;
}
uint32_t KIV_EVENT_TRACE_API Unregister(uint64_t) {
    ++unregistrations;
    return 0;
}
bool Load(Platform::EventTraceFunctions& functions) {
    functions = {&Register, &Write, &Unregister};
    return true;
}

TEST(LibraryGlobalsTest, LoadBuildsAndUnloadReleases) {
    registrations = 0;
    unregistrations = 0;
    Platform::SetEventTraceLoaderForTesting(&Load);
    InitLibraryGlobals();
    // The loader is needed only during initialization; the later unregistrations still reach the
    // functions loaded then.
    Platform::SetEventTraceLoaderForTesting(nullptr);
    ASSERT_NE(SystemCpuTopology(), nullptr);
    EXPECT_GE(SystemCpuTopology()->CountCores(), 1u);
    EXPECT_EQ(registrations, 4);
    EXPECT_NE(LibraryTraceProviders().Provider(0).handle, 0u);

    ShutdownLibraryGlobals();
    EXPECT_EQ(SystemCpuTopology(), nullptr);
    EXPECT_EQ(unregistrations, 4);
    EXPECT_EQ(LibraryTraceProviders().Provider(0).handle, 0u);

    // A library loaded again on a system without event tracing registers nothing.
    InitLibraryGlobals();
    EXPECT_NE(SystemCpuTopology(), nullptr);
    // The counters were not reset, so 4 means that the second load added nothing.
    EXPECT_EQ(registrations, 4);
    ShutdownLibraryGlobals();
    EXPECT_EQ(unregistrations, 4);
}

}  // namespace
}  // namespace Ostrel
