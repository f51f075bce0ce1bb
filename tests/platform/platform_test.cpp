/*
 * Exercises the platform layer through its public functions against the real system: bounded
 * printing, locking, debug text, process facts, clocks, libraries and the heap. The tests share no
 * fixture. The debug sink is process-wide state, so its test puts back the sink it found. Clock
 * and memory figures vary from run to run, so they are checked by order and bounds instead of
 * exact values.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock_source.h"
#include "platform/critical_section.h"
#include "platform/debug_output.h"
#include "platform/heap.h"
#include "platform/print.h"
#include "platform/process.h"
#include "platform/process_memory.h"
#include "platform/shared_library.h"

namespace Ostrel::Platform {
namespace {

// TruncatingVsnprintf takes a va_list, so this turns a variadic call into one. The result is kept
// in a variable because va_end has to run before the return.
int Print(char* buffer, size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int result = TruncatingVsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return result;
}

TEST(TruncatingVsnprintfTest, WritesWhatFitsAndReportsTruncation) {
    char buffer[8];
    EXPECT_EQ(Print(buffer, sizeof buffer, "%d-%s", 42, "ab"), 5);
    EXPECT_STREQ(buffer, "42-ab");
    // Eight characters and the terminator need 9 bytes. The buffer has 8, so 7 characters are
    // kept, still terminated, and the result is -1 where standard vsnprintf would give 8.
    EXPECT_EQ(Print(buffer, sizeof buffer, "%s", "abcdefgh"), -1);
    EXPECT_STREQ(buffer, "abcdefg");
    // With size 0 there is no room even for a terminator, which also counts as truncation.
    EXPECT_EQ(Print(buffer, 0, "%s", "x"), -1);
}

TEST(CriticalSectionTest, IsReentrantAndExcludesOtherThreads) {
    CriticalSection section;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 1000; ++i) {
            CriticalSectionLock outer(section);
            // Taken again by the thread that already holds it; a lock that is not reentrant would
            // hang here.
            CriticalSectionLock inner(section);
            // A plain int, so updates lost between the two threads would leave the total below
            // 2000.
            ++counter;
        }
    };
    std::thread other(work);
    work();
    other.join();
    EXPECT_EQ(counter, 2000);
}

TEST(DebugOutputTest, SinkReceivesTextUntilRemoved) {
    std::string received;
    // The lambda captures nothing, which lets it convert to a plain function pointer; the string
    // travels through the context argument instead.
    auto sink = [](const char* text, void* context) {
        static_cast<std::string*>(context)->append(text);
    };
    DebugOutputSink previous = SetDebugOutputSink(sink, &received);
    OutputDebugText("one\n");
    SetDebugOutputSink(previous, nullptr);
    OutputDebugText("two\n");
    EXPECT_EQ(received, "one\n");
}

TEST(ProcessTest, ExecutablePathAndFileName) {
    char path[1024];
    size_t length = GetExecutablePath(path, sizeof path);
    ASSERT_GT(length, 0u);
    EXPECT_STREQ(FileNamePart(path), KIV_TEST_PROGRAM_NAME);
    EXPECT_STREQ(FileNamePart("C:\\Games\\Client.exe"), "Client.exe");
    EXPECT_STREQ(FileNamePart("plain"), "plain");
    // Four bytes hold three characters and the terminator. The result is the length stored, not
    // the length of the full path.
    EXPECT_EQ(GetExecutablePath(path, 4), 3u);
}

TEST(ProcessMemoryTest, ResidentBytesGrowWithMemoryTouched) {
    const uint64_t before = ResidentBytes();
    EXPECT_GT(before, 0u);
    // 8 MB written through: resident whatever the heap's own reserve.
    std::vector<char> touched(8u << 20, 1);
    // Half of the 8 MB is left as margin, since other pages of the process may be released
    // meanwhile.
    EXPECT_GT(ResidentBytes(), before + (4u << 20));
    EXPECT_EQ(touched.back(), 1);
}

TEST(ClockTest, CounterAdvancesAndLocalTimeIsPlausible) {
    int64_t first = PerformanceCounter();
    int64_t second = PerformanceCounter();
    EXPECT_GE(second, first);
    EXPECT_GT(PerformanceFrequency(), 0);
    LocalTime now = CurrentLocalTime();
    EXPECT_GE(now.year, 2020);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LT(now.millisecond, 1000);
}

TEST(ClockTest, WithoutAProviderTheSystemClocksAnswer) {
    // This test program exports no clock provider, as the real host exports none.
    EXPECT_EQ(FindMainProgramSymbol(kClockProviderSymbol), nullptr);
    EXPECT_EQ(PerformanceFrequency(), SystemPerformanceFrequency());
    // The system clock is read first, so the second reading cannot be smaller if both come from
    // the same clock.
    int64_t system = SystemSteadyNanoseconds();
    int64_t steady = SteadyNanoseconds();
    EXPECT_GE(steady, system);
    EXPECT_LT(steady - system, int64_t{10} * 1000000000);
}

int64_t FixedNanoseconds() { return 7; }
void FixedLocalTime(LocalTime* out) { *out = LocalTime{2001, 2, 3, 4, 5, 6, 7}; }

// The provider table is read from another program: only one of this build's layout is used.
TEST(ClockTest, AProviderIsTakenOnlyWithThisBuildsSizeAndVersion) {
    constexpr uint32_t kSize = sizeof(ClockProvider);
    struct Case {
        const char* what;
        ClockProvider offered;
        bool accepted;
    };
    const Case cases[] = {
        {"this build's", {kSize, kClockProviderVersion, &FixedNanoseconds, &FixedLocalTime}, true},
        {"a smaller table",
         {kSize - 4, kClockProviderVersion, &FixedNanoseconds, &FixedLocalTime},
         false},
        {"a larger table",
         {kSize + 8, kClockProviderVersion, &FixedNanoseconds, &FixedLocalTime},
         false},
        {"no size", {0, kClockProviderVersion, &FixedNanoseconds, &FixedLocalTime}, false},
        {"the next version",
         {kSize, kClockProviderVersion + 1, &FixedNanoseconds, &FixedLocalTime},
         false},
        {"no version", {kSize, 0, &FixedNanoseconds, &FixedLocalTime}, false},
        {"no steady clock", {kSize, kClockProviderVersion, nullptr, &FixedLocalTime}, false},
        {"no local time", {kSize, kClockProviderVersion, &FixedNanoseconds, nullptr}, false},
    };
    for (const Case& c : cases) {
        // Acceptance returns the very table offered, not a copy, so the addresses are compared.
        EXPECT_EQ(AcceptClockProvider(&c.offered), c.accepted ? &c.offered : nullptr) << c.what;
    }
    EXPECT_EQ(AcceptClockProvider(nullptr), nullptr);
}

TEST(SharedLibraryTest, AMissingLibraryIsRefusedWithTheSystemsReason) {
    std::string error;
    EXPECT_EQ(OpenSharedLibrary("/nonexistent/libnothing.so", error), nullptr);
    EXPECT_NE(error.find("libnothing.so"), std::string::npos) << error;
    EXPECT_FALSE(IsSharedLibraryLoaded("/nonexistent/libnothing.so"));
}

TEST(HeapTest, BlockSizeCoversTheRequest) {
    char* copy = HeapStrDup("abc");
    // Three characters and the terminator make 4 bytes; the allocator may round the block up.
    EXPECT_GE(HeapBlockSize(copy), 4u);
    free(copy);
}

}  // namespace
}  // namespace Ostrel::Platform
