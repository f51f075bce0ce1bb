#pragma once

// Whole seconds since 1970-01-01 UTC for the loot rules that compare wall-clock times (the
// refresh interval, the retrieval window after login). The reading is anchored to the system
// time once and then advances with the plugin's steady clock, so under a simulating host it
// follows the host's virtual time, and a system clock change never makes an interval negative.

#include <cstdint>

namespace Ostrel::Client::Loot::Internal {

[[nodiscard]] int64_t WallClockSeconds();

}  // namespace Ostrel::Client::Loot::Internal
