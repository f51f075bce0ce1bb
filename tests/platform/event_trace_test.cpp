/*
 * Checks the loading of the system's event tracing functions and the numbering of threads. A
 * replaceable loader lets the first test decide whether loading succeeds, and that test takes its
 * replacement out again before the later ones use the system's loader. On Windows a provider is
 * then registered, writes one event and is unregistered; elsewhere loading must fail.
 */
#include "platform/event_trace.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <thread>

#include "platform/process.h"

namespace Ostrel::Platform {
namespace {

uint32_t KIV_EVENT_TRACE_API FakeUnregister(uint64_t) { return 0; }

bool LoadFake(EventTraceFunctions& functions) {
    // One filled entry is enough: its address shows which loader ran.
    functions = EventTraceFunctions{nullptr, nullptr, &FakeUnregister};
    return true;
}

bool LoadNothing(EventTraceFunctions&) { return false; }

TEST(EventTraceTest, LoaderCanBeReplaced) {
    EventTraceFunctions functions{};
    SetEventTraceLoaderForTesting(&LoadNothing);
    EXPECT_FALSE(LoadEventTraceFunctions(functions));
    EXPECT_EQ(functions.unregisterProvider, nullptr);

    SetEventTraceLoaderForTesting(&LoadFake);
    EXPECT_TRUE(LoadEventTraceFunctions(functions));
    EXPECT_EQ(functions.unregisterProvider, &FakeUnregister);
    // Null takes the replacement out, and the return value is the loader that was in place.
    // Without this call the fake would stay active for later tests in the process.
    EXPECT_EQ(SetEventTraceLoaderForTesting(nullptr), &LoadFake);
}

#if defined(_WIN32)
// The records and the calling convention must be the ones the system reads: one provider goes
// through a whole life.
TEST(EventTraceTest, SystemFunctionsRegisterWriteAndUnregister) {
    EventTraceFunctions functions{};
    ASSERT_TRUE(LoadEventTraceFunctions(functions));
    const TraceGuid provider{
        0x5E1F0C19, 0x7A3B, 0x4C2D, {0x9E, 0x10, 0x55, 0x21, 0x6B, 0x0D, 0x3C, 0x47}};
    uint64_t handle = 0;
    ASSERT_EQ(functions.registerProvider(&provider, nullptr, nullptr, &handle), 0u);
    EXPECT_NE(handle, 0u);
    const EventDescriptor descriptor{103, 0, 0, 0, 14, 2, 0x1};
    uint32_t number = CurrentThreadNumber();
    // The descriptor holds the address of number, not its value, so number must live until write
    // returns.
    EventDataDescriptor data{reinterpret_cast<uintptr_t>(&number), sizeof number, 0};
    EXPECT_EQ(functions.write(handle, &descriptor, 1, &data), 0u);
    EXPECT_EQ(functions.unregisterProvider(handle), 0u);
}
#else
TEST(EventTraceTest, LinuxHasNoSystemFunctions) {
    EventTraceFunctions functions{};
    EXPECT_FALSE(LoadEventTraceFunctions(functions));
    EXPECT_EQ(functions.registerProvider, nullptr);
}
#endif

TEST(ThreadNumberTest, NumbersTheCallingThread) {
#if !defined(_WIN32)
    EXPECT_EQ(CurrentThreadNumber(), static_cast<uint32_t>(getpid()));  // the main thread
#endif
    uint32_t other = 0;
    // The join comes before the value is read, so no lock is needed to see what the other thread
    // wrote.
    std::thread([&] { other = CurrentThreadNumber(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, CurrentThreadNumber());
}

}  // namespace
}  // namespace Ostrel::Platform
