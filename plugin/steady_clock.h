#pragma once

#include <chrono>
#include <cstdint>

namespace Ostrel {

// The plugin's monotonic clock in nanoseconds, read through the platform layer, so that a
// simulating host can run the plugin on its virtual time (platform/clock_source.h). Task deadlines
// are points of this clock.
struct SteadyClock {
    using rep = int64_t;
    using period = std::nano;
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<SteadyClock>;
    static constexpr bool is_steady = true;

    static time_point now();
};

}  // namespace Ostrel
