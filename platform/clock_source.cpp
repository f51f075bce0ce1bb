/*
 * Answers each clock reading from a table offered by the main program or, without a usable one,
 * from the System functions. Counter, frequency and nanoseconds all consult the same cached
 * choice, so ticks and their rate cannot come from different sources.
 */
#include "platform/clock_source.h"

#include "platform/shared_library.h"

namespace Ostrel::Platform {
namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

const ClockProvider* Provider() {
    // Initialised once even if threads race to the first reading; a null result is kept too, so
    // the lookup is not repeated.
    static const ClockProvider* const provider = [] {
        auto* function =
            reinterpret_cast<ClockProviderFunction>(FindMainProgramSymbol(kClockProviderSymbol));
        return function != nullptr ? AcceptClockProvider(function()) : nullptr;
    }();
    return provider;
}

}  // namespace

const ClockProvider* AcceptClockProvider(const ClockProvider* offered) {
    // Size and version are tested before the function pointers, whose offsets mean nothing in
    // another layout.
    if (offered == nullptr || offered->size != sizeof(ClockProvider) ||
        offered->version != kClockProviderVersion || offered->steadyNanoseconds == nullptr ||
        offered->localTime == nullptr) {
        return nullptr;
    }
    return offered;
}

int64_t PerformanceCounter() {
    const ClockProvider* provider = Provider();
    return provider != nullptr ? provider->steadyNanoseconds() : SystemPerformanceCounter();
}

int64_t PerformanceFrequency() {
    return Provider() != nullptr ? kNanosecondsPerSecond : SystemPerformanceFrequency();
}

int64_t SteadyNanoseconds() {
    const ClockProvider* provider = Provider();
    return provider != nullptr ? provider->steadyNanoseconds() : SystemSteadyNanoseconds();
}

LocalTime CurrentLocalTime() {
    const ClockProvider* provider = Provider();
    if (provider == nullptr) {
        return SystemLocalTime();
    }
    // Zeroed first, so a field the provider leaves unset reads as 0.
    LocalTime now{};
    provider->localTime(&now);
    return now;
}

int64_t SystemSteadyNanoseconds() {
    int64_t ticks = SystemPerformanceCounter();
    int64_t frequency = SystemPerformanceFrequency();
    // At 10,000,000 ticks per second, 25,000,003 ticks are 2 seconds and 5,000,003 ticks over:
    // 2,500,000,300 ns.
    if (frequency == kNanosecondsPerSecond) {
        return ticks;
    }
    // Whole seconds and the rest apart, so the product cannot overflow for a long uptime.
    return ticks / frequency * kNanosecondsPerSecond +
           ticks % frequency * kNanosecondsPerSecond / frequency;
}

}  // namespace Ostrel::Platform
