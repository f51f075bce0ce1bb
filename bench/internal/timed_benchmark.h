#pragma once

// The benchmarks of this program, each registered with Google Benchmark and listed here with its
// fixture: what it needs built before its timed loop (a parsed tree to write, a peer's document
// to copy) and released after it. The runner prepares a benchmark in the process that runs it,
// just before the run, so that no run inherits another's fixtures or freed blocks; it releases
// the fixture before that process exits, since the leak checker cannot see our trees' nodes in
// the value pool's regions and would report the blocks they hold.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace Ostrel::Bench {

struct BenchmarkFixture {
    std::function<void()> prepare;  // either may be empty
    std::function<void()> release;
};

struct TimedBenchmark {
    std::string name;  // "<family>/<row>", e.g. "ParseJson/twitter"
    BenchmarkFixture fixture;
};

// Every benchmark registered through RegisterTimed, in registration order.
const std::vector<TimedBenchmark>& TimedBenchmarks();

// Registers body under name, in milliseconds or microseconds as the unit says.
void RegisterTimed(const std::string& name, BenchmarkFixture fixture,
                   std::function<void(benchmark::State&)> body,
                   benchmark::TimeUnit unit = benchmark::kMillisecond);

}  // namespace Ostrel::Bench
