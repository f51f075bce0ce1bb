/*
 * Registers each benchmark with Google Benchmark and keeps its name and fixture in a list beside
 * it, in the same order.
 */
#include "bench/internal/timed_benchmark.h"

#include <utility>

namespace Ostrel::Bench {
namespace {

// A function-local static is built on first use, so registering does not depend on static
// initialization order.
std::vector<TimedBenchmark>& List() {
    static std::vector<TimedBenchmark> list;
    return list;
}

}  // namespace

const std::vector<TimedBenchmark>& TimedBenchmarks() { return List(); }

void RegisterTimed(const std::string& name, BenchmarkFixture fixture,
                   std::function<void(benchmark::State&)> body, benchmark::TimeUnit unit) {
    benchmark::RegisterBenchmark(name.c_str(), [body = std::move(body)](benchmark::State& state) {
        body(state);
    })->Unit(unit);
    List().push_back({name, std::move(fixture)});
}

}  // namespace Ostrel::Bench
