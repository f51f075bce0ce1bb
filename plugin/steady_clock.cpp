#include "plugin/steady_clock.h"

#include "platform/clock.h"

namespace Ostrel {

SteadyClock::time_point SteadyClock::now() {
    const int64_t ticks = Platform::PerformanceCounter();
    const int64_t frequency = Platform::PerformanceFrequency();
    if (frequency <= 0) {
        return time_point(duration(ticks));
    }
    // Whole seconds and the rest apart, so that ticks * 1e9 cannot overflow.
    constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;
    const int64_t nanoseconds = ticks / frequency * kNanosecondsPerSecond +
                                ticks % frequency * kNanosecondsPerSecond / frequency;
    return time_point(duration(nanoseconds));
}

}  // namespace Ostrel
