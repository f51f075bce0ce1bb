#include "platform/event_trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "platform/process.h"

namespace Ostrel::Platform {
namespace {

uint32_t KIV_EVENT_TRACE_API FakeUnregister(uint64_t) { return 0; }

bool LoadFake(EventTraceFunctions& functions) {
    functions = EventTraceFunctions{nullptr, nullptr, &FakeUnregister};
    return true;
}

TEST(EventTraceTest, LoaderCanBeReplaced) {
    EventTraceFunctions functions{};
    EXPECT_FALSE(LoadEventTraceFunctions(functions));  // Linux has no such library
    EXPECT_EQ(functions.unregisterProvider, nullptr);

    SetEventTraceLoaderForTesting(&LoadFake);
    EXPECT_TRUE(LoadEventTraceFunctions(functions));
    EXPECT_EQ(functions.unregisterProvider, &FakeUnregister);
    EXPECT_EQ(SetEventTraceLoaderForTesting(nullptr), &LoadFake);
    EXPECT_FALSE(LoadEventTraceFunctions(functions));
}

TEST(ThreadNumberTest, NumbersTheCallingThread) {
    EXPECT_EQ(CurrentThreadNumber(), static_cast<uint32_t>(getpid()));  // the main thread
    uint32_t other = 0;
    std::thread([&] { other = CurrentThreadNumber(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, CurrentThreadNumber());
}

}  // namespace
}  // namespace Ostrel::Platform
