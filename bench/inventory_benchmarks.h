#pragma once

// How the loot plugin's cost grows with the inventory: a loot-service reply of N player-loot
// entries and their definitions (N = 1,000, 10,000 and 100,000, generated) read from its JSON
// text and applied through definitions, state and publication; and a refresh whose reply
// changes 1% of the entries. Each reports the time and the counted heap per entry.

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/internal/isolated_runner.h"

namespace Ostrel::Bench {

struct InventoryFixture;

class InventoryBenchmarks {
public:
    InventoryBenchmarks();
    ~InventoryBenchmarks();
    InventoryBenchmarks(const InventoryBenchmarks&) = delete;
    InventoryBenchmarks& operator=(const InventoryBenchmarks&) = delete;

    // Per N: time and heap per entry of the first apply and of the 1% refresh, and the growth of
    // the time per entry from the smallest N to the largest (target at most 2).
    static void PrintTable(const RunResults& results);

private:
    std::vector<std::unique_ptr<InventoryFixture>> fixtures_;
};

}  // namespace Ostrel::Bench
