#pragma once

#include <cstdint>

namespace Ostrel::Platform {

// The local calendar time with milliseconds (GetLocalTime on Windows); month and day count from 1.
struct LocalTime {
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t millisecond;
};

// The clocks every layer reads: a monotonic high-resolution counter with its ticks per second
// (QueryPerformanceCounter and QueryPerformanceFrequency on Windows), the same counter in
// nanoseconds, and the local time.
int64_t PerformanceCounter();
int64_t PerformanceFrequency();
int64_t SteadyNanoseconds();
LocalTime CurrentLocalTime();

// The seam for simulated time. A process that plays the host for tests or a demo can run the
// plugin on its own virtual clock: when the main program exports a C function named
// kClockProviderSymbol returning a ClockProvider, the four readings above come from that table
// (the counter in nanoseconds, 10^9 ticks per second). The real host exports no such symbol,
// so there the plugin reads the system's clocks. The choice is made at the first reading and
// kept for the life of the process; the provider must return a table that lives as long.
// The table opens with its size and version: one whose words differ from this build's, or that
// lacks a function, is refused and the system's clocks answer, so a program built against
// another layout of the table cannot hand the plugin calls it would misread.
struct ClockProvider {
    uint32_t size;     // sizeof(ClockProvider) in the program that made it
    uint32_t version;  // kClockProviderVersion
    int64_t (*steadyNanoseconds)();
    void (*localTime)(LocalTime* out);
};
inline constexpr uint32_t kClockProviderVersion = 1;
using ClockProviderFunction = const ClockProvider* (*)();
inline constexpr char kClockProviderSymbol[] = "kiv_clock_provider";

// The offered table when this build can use it, else null.
[[nodiscard]] const ClockProvider* AcceptClockProvider(const ClockProvider* offered);

// The system's own clocks, never redirected; a clock provider falls back to them.
int64_t SystemPerformanceCounter();
int64_t SystemPerformanceFrequency();
int64_t SystemSteadyNanoseconds();
LocalTime SystemLocalTime();

}  // namespace Ostrel::Platform
