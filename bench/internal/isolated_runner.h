#pragma once

// Runs the benchmarks of TimedBenchmarks(), by default each run in a process of its own.
//
// Why: a benchmark measures the heap it finds as much as its own code. After a peer has built
// and freed a large tree, the allocator's consolidation of those blocks lands in whatever runs
// next, and a writer run in that state looked twenty times slower than on a fresh heap. So every
// run happens in a child forked from the runner, whose heap holds only the corpora: the child
// prepares the benchmark's fixtures, runs it, hands its times back through a pipe and exits.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/internal/timed_benchmark.h"

namespace Ostrel::Bench {

struct RunFigures {
    std::vector<double> seconds;  // CPU seconds per iteration, one entry per completed run
    std::string error;            // the first failure; empty while every run succeeded
    // The benchmark's own counters (heap per entry, say) as its latest run left them.
    std::map<std::string, double> counters;
    [[nodiscard]] double Best() const;    // negative when no run completed
    [[nodiscard]] double Median() const;  // negative when no run completed
};

using RunResults = std::map<std::string, RunFigures>;

struct RunOptions {
    int rounds = 1;
    // False runs everything in this process, which callgrind needs to count one run.
    bool isolate = true;
    uint32_t seed = 1;  // the order of the runs within each round
};

// The benchmarks the --benchmark_filter given to Google Benchmark selects (all without one; a
// leading "-" selects those that do not match), in registration order.
[[nodiscard]] std::vector<const TimedBenchmark*> SelectBenchmarks();

// Runs each selected benchmark once per round, in a new random order every round, so that the
// runs of two benchmarks compared with each other lie close in time.
[[nodiscard]] RunResults RunBenchmarks(const std::vector<const TimedBenchmark*>& selected,
                                       const RunOptions& options);

}  // namespace Ostrel::Bench
