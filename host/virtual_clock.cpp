#include "host/virtual_clock.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/export.h"

namespace Ostrel::Host {
namespace {

// The latest living clock is the active one.
std::atomic<VirtualClock*> activeClock{nullptr};
std::mutex clocksMutex;
// Call with clocksMutex held. The order is that of construction, from which the destructor picks
// the successor.
std::vector<VirtualClock*>& LivingClocks() {
    static std::vector<VirtualClock*> clocks;
    return clocks;
}

int64_t ProvidedSteadyNanoseconds() {
    VirtualClock* clock = activeClock.load();
    return clock != nullptr ? clock->SteadyNanoseconds() : Platform::SystemSteadyNanoseconds();
}

void ProvidedLocalTime(Platform::LocalTime* out) {
    VirtualClock* clock = activeClock.load();
    *out = clock != nullptr ? clock->LocalTime() : Platform::SystemLocalTime();
}

constexpr Platform::ClockProvider kProvider{sizeof(Platform::ClockProvider),
                                            Platform::kClockProviderVersion,
                                            &ProvidedSteadyNanoseconds, &ProvidedLocalTime};

}  // namespace

VirtualClock::VirtualClock() {
    std::lock_guard lock(clocksMutex);
    LivingClocks().push_back(this);
    activeClock.store(this);
}

VirtualClock::~VirtualClock() {
    std::lock_guard lock(clocksMutex);
    std::vector<VirtualClock*>& clocks = LivingClocks();
    // Clocks may end in any order: of A, B and C, destroying B leaves C active, and destroying C
    // then makes A active.
    clocks.erase(std::find(clocks.begin(), clocks.end(), this));
    activeClock.store(clocks.empty() ? nullptr : clocks.back());
}

Duration VirtualClock::Later(Duration time, Duration delay) {
    // Comparing with the room left avoids overflow in the sum: at kEnd - 5, a delay of 10 exceeds
    // 5 and gives kEnd.
    return delay > kEnd - time ? kEnd : time + delay;
}

Duration VirtualClock::FromSeconds(double seconds) {
    // The negated comparison also catches NaN, for which seconds > 0.0 is false.
    if (!(seconds > 0.0)) {
        return Duration::zero();
    }
    // Compared in double before converting: a larger number does not fit the count at all.
    if (seconds >= std::chrono::duration<double>(kEnd).count()) {
        return kEnd;
    }
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

void VirtualClock::AdvanceTo(Duration time) {
    int64_t target = std::min(time, kEnd).count();
    int64_t current = elapsed_.load();
    // A failed exchange reloads current, so the loop also ends when another thread has already
    // moved the clock to target or beyond.
    while (current < target && !elapsed_.compare_exchange_weak(current, target)) {
    }
}

Platform::LocalTime VirtualClock::LocalTime() const {
    using namespace std::chrono;
    int64_t elapsed = elapsed_.load();
    // Whole milliseconds only: 1999999 elapsed nanoseconds count as 1 ms. No time zone is applied,
    // so the result does not depend on the machine's settings.
    sys_time<milliseconds> now{seconds(kWallStartUnixSeconds) + milliseconds(elapsed / 1000000)};
    sys_days day = floor<days>(now);
    year_month_day date{day};
    hh_mm_ss<milliseconds> time{now - day};
    return Platform::LocalTime{static_cast<int32_t>(date.year()),
                               static_cast<int32_t>(static_cast<unsigned>(date.month())),
                               static_cast<int32_t>(static_cast<unsigned>(date.day())),
                               static_cast<int32_t>(time.hours().count()),
                               static_cast<int32_t>(time.minutes().count()),
                               static_cast<int32_t>(time.seconds().count()),
                               static_cast<int32_t>(time.subseconds().count())};
}

}  // namespace Ostrel::Host

// Exported by every program that links the simulated host; the plugin's platform layer finds it
// in the main program (see platform/clock_source.h).
KIV_EXTERN_C KIV_EXPORT const Ostrel::Platform::ClockProvider* kiv_clock_provider() {
    return &Ostrel::Host::kProvider;
}
