#pragma once

// The two clocks of log records: the elapsed seconds of the #H token and the local time of the
// #D token, both read through the platform's clock source (platform/clock_source.h).

#include <cstdint>

namespace Ostrel {

// The performance counter's ticks per second, read on the first call and kept.
[[nodiscard]] int64_t GetPerformanceFrequency();

// Seconds since the first call of this function (so the first call returns about 0). The clock
// starts with the first log line that uses it, not at library load.
[[nodiscard]] double ElapsedSeconds();

// The local time as year, month, day, hour, minute, second, millisecond.
inline constexpr uint32_t kLocalTimeFieldCount = 7;
void GetLocalTimeFields(int32_t out[kLocalTimeFieldCount]);

}  // namespace Ostrel
