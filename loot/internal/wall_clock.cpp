/*
 * Pairs one system-time reading with one steady-clock reading, then answers that system time plus
 * the steady time passed since.
 */
#include "loot/internal/wall_clock.h"

#include <chrono>
#include <ctime>

#include "plugin/steady_clock.h"

namespace Ostrel::Client::Loot::Internal {

int64_t WallClockSeconds() {
    struct Anchor {
        int64_t systemSeconds = static_cast<int64_t>(std::time(nullptr));
        SteadyClock::time_point steady = SteadyClock::now();
    };
    // Built on the first call and shared by later ones; 1000 s anchored plus 2.9 s elapsed gives
    // 1002.
    static const Anchor anchor;
    const auto elapsed = SteadyClock::now() - anchor.steady;
    return anchor.systemSeconds + std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
}

}  // namespace Ostrel::Client::Loot::Internal
