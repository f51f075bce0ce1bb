// The benchmark runner: loads the corpora and derives their other forms, measures the trees'
// memory, runs every benchmark (each run in a fresh process unless --in_process), then prints
// every benchmark's times and the ratio tables and the memory table of the run.
//
// Options of its own, besides Google Benchmark's (whose --benchmark_filter selects):
//   --rounds=N            runs each benchmark N times, in a new order each round (default 1)
//   --in_process          runs everything in this process, as callgrind needs
//   --instructions=FILE   instruction counts ("<benchmark> <count>" lines, as scripts/bench.sh
//                         takes them with scripts/bench-instructions.sh); with them the report
//                         ends with the targets table

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/codec_benchmarks.h"
#include "bench/event_benchmarks.h"
#include "bench/host_call_benchmarks.h"
#include "bench/internal/corpus.h"
#include "bench/internal/heap_meter.h"
#include "bench/internal/isolated_runner.h"
#include "bench/internal/ratio_table.h"
#include "bench/internal/target_table.h"
#include "bench/inventory_benchmarks.h"
#include "bench/peer_benchmarks.h"
#include "bench/targets.h"
#include "bench/tree_memory.h"

namespace {

// Takes this runner's own options out of argv, leaving Google Benchmark's.
bool TakeOptions(int& argc, char** argv, Ostrel::Bench::RunOptions& options,
                 Ostrel::Bench::InstructionCounts& counts) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--instructions=", 15) == 0) {
            if (!Ostrel::Bench::ReadInstructionCounts(argv[i] + 15, counts)) {
                std::fprintf(stderr, "--instructions: cannot read %s.\n", argv[i] + 15);
                return false;
            }
        } else if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            options.rounds = std::atoi(argv[i] + 9);
            if (options.rounds < 1) {
                std::fprintf(stderr, "--rounds takes a count of 1 or more.\n");
                return false;
            }
        } else if (std::strcmp(argv[i], "--in_process") == 0) {
            options.isolate = false;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace Ostrel::Bench;
    RunOptions options;
    InstructionCounts counts;
    if (!TakeOptions(argc, argv, options, counts)) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // The counters run from the start, so that heap figures read as differences hold everything.
    RestartCounters();
    std::vector<Corpus> corpora;
    if (!LoadCorpora(CorpusFolder(), corpora)) {
        return 1;
    }
    std::vector<std::string> names;
    for (const Corpus& corpus : corpora) {
        names.push_back(corpus.name);
    }
    // Before any benchmark tree exists, since it restarts the counters.
    std::vector<TreeMemory> memory = MeasureTreeMemory(corpora);

    CodecBenchmarks codecs(corpora);
    PeerBenchmarks peers(corpora);
    HostCallBenchmarks hostCalls;
    EventBenchmarks events;
    InventoryBenchmarks inventory;
    const RunResults results = RunBenchmarks(SelectBenchmarks(), options);

    std::printf("%zu-bit build, %s, best and median of %d round(s):\n", sizeof(void*) * 8,
                options.isolate ? "each run in a fresh process" : "all runs in one process",
                options.rounds);
    PrintRunResults(results);
    PrintRatioTable(results, {"Time ratios against RapidJSON, libyaml and msgpack-c, ours / "
                              "theirs, best times:",
                              CodecBenchmarks::Comparisons(), names});
    PrintRatioTable(results, {"Time ratios against libraries of the same data model, ours / "
                              "theirs, best times:",
                              PeerBenchmarks::Comparisons(), names});
    PrintRatioTable(results, HostCallBenchmarks::Table());
    InventoryBenchmarks::PrintTable(results);
    if (!memory.empty()) {
        PrintTreeMemory(memory);
    }
    if (!counts.empty()) {
        PrintTargetTable(
            "Targets: times are the best of the rounds, instructions one iteration under "
            "callgrind (scripts/bench-instructions.sh, as scripts/bench.sh takes them):",
            Targets(), results, counts);
    }
    benchmark::Shutdown();
    if (const int failures = CountFailures(results); failures > 0) {
        std::fprintf(stderr, "%d benchmark(s) failed.\n", failures);
        return 1;
    }
    return 0;
}
