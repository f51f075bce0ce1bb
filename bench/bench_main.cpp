// The benchmark runner: loads the corpora and derives their other forms, measures the trees'
// memory, runs the benchmarks, then prints the ratio table and the memory table of the run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/codec_benchmarks.h"
#include "bench/internal/corpus.h"
#include "bench/internal/ratio_reporter.h"
#include "bench/tree_memory.h"

int main(int argc, char** argv) {
    using namespace Ostrel::Bench;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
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

    RatioReporter reporter;
    {
        CodecBenchmarks benchmarks(corpora);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    reporter.PrintRatios(CodecBenchmarks::Comparisons(), names);
    PrintTreeMemory(memory);
    benchmark::Shutdown();
    if (reporter.Failures() > 0) {
        std::fprintf(stderr, "%d benchmark(s) failed.\n", reporter.Failures());
        return 1;
    }
    return 0;
}
