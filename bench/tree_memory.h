#pragma once

#include <string>
#include <vector>

#include "bench/internal/corpus.h"
#include "bench/internal/heap_meter.h"

namespace Ostrel::Bench {

// The memory each reader's tree costs on one corpus, beside RapidJSON's Document of the same
// text (measured through the same counters).
struct TreeMemory {
    std::string corpus;
    HeapFigures json;
    HeapFigures messagePack;
    HeapFigures yaml;
    HeapFigures document;
};

// Must run while no other tree or counted block is alive: it restarts the memory counters.
std::vector<TreeMemory> MeasureTreeMemory(const std::vector<Corpus>& corpora);
void PrintTreeMemory(const std::vector<TreeMemory>& rows);

}  // namespace Ostrel::Bench
