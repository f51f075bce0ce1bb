/*
 * Reads the system clocks through clock_gettime: the monotonic one for intervals, the realtime one
 * for calendar time.
 */
#include "platform/clock_source.h"

#include <ctime>

namespace Ostrel::Platform {

int64_t SystemPerformanceCounter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying, since a 32-bit time_t would overflow past 2 seconds.
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t SystemPerformanceFrequency() { return 1000000000; }

LocalTime SystemLocalTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    time_t seconds = now.tv_sec;
    tm fields{};
    localtime_r(&seconds, &fields);
    // tm counts years from 1900 and months from 0; 999,999,999 ns truncates to 999 ms, never 1000.
    return LocalTime{fields.tm_year + 1900,
                     fields.tm_mon + 1,
                     fields.tm_mday,
                     fields.tm_hour,
                     fields.tm_min,
                     fields.tm_sec,
                     static_cast<int32_t>(now.tv_nsec / 1000000)};
}

}  // namespace Ostrel::Platform
