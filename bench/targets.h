#pragma once

// The targets of the paths where the player feels the plugin (a craft, a first read, one
// publication, one read through the descriptor) and of the JSON codec against its peers, with
// the figures they were set against.

#include <vector>

#include "bench/internal/target_table.h"

namespace Ostrel::Bench {

[[nodiscard]] std::vector<TargetRow> Targets();

}  // namespace Ostrel::Bench
