#pragma once

#include <cstdint>

namespace Ostrel::Platform {

// A monotonic high-resolution counter and its ticks per second (QueryPerformanceCounter and
// QueryPerformanceFrequency on Windows).
int64_t PerformanceCounter();
int64_t PerformanceFrequency();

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
LocalTime CurrentLocalTime();

}  // namespace Ostrel::Platform
