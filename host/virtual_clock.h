#pragma once

// The simulated host's time. It moves only when the host moves it, so a run is the same every
// time. While a VirtualClock is the active one, a plugin loaded into this process reads it as
// its steady and wall clocks: the process exports the clock provider that platform/clock_source.h
// looks for (the real host never does), and the provider answers with the active clock, or
// with the system's clocks when none is active. One simulated host at a time is the intended
// use; a second one made while the first lives takes the clock over until it is destroyed.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/clock_source.h"

namespace Ostrel::Host {

using Duration = std::chrono::nanoseconds;

class VirtualClock {
public:
    // Readings start at these: a steady clock that never reads 0, and a fixed calendar day.
    static constexpr int64_t kSteadyStart = 1000 * 1000000000LL;
    static constexpr int64_t kWallStartUnixSeconds = 1714557600;  // 2024-05-01 10:00:00

    // The furthest the clock goes: the plugin's steady reading, kSteadyStart on, stays an i64.
    static constexpr Duration kEnd{INT64_MAX - kSteadyStart};
    // time + delay (delay 0 or more), or kEnd when that would pass it.
    [[nodiscard]] static Duration Later(Duration time, Duration delay);
    // A delay in seconds as the clock counts it, kEnd at most; 0 for one not finite or below 0.
    [[nodiscard]] static Duration FromSeconds(double seconds);

    VirtualClock();
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    // Time since the host started.
    [[nodiscard]] Duration Now() const { return Duration(elapsed_.load()); }
    // Never backwards: an earlier time leaves the clock where it is; never past kEnd.
    void AdvanceTo(Duration time);
    void Advance(Duration step) { AdvanceTo(Later(Now(), step)); }

    // What the plugin reads.
    [[nodiscard]] int64_t SteadyNanoseconds() const { return kSteadyStart + elapsed_.load(); }
    [[nodiscard]] Platform::LocalTime LocalTime() const;

private:
    std::atomic<int64_t> elapsed_{0};
};

}  // namespace Ostrel::Host
