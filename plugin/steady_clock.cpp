/*
 * Turns each platform nanosecond reading into a time point, keeping no state.
 */
#include "plugin/steady_clock.h"

#include "platform/clock_source.h"

namespace Ostrel {

SteadyClock::time_point SteadyClock::now() {
    return time_point(duration(Platform::SteadyNanoseconds()));
}

}  // namespace Ostrel
