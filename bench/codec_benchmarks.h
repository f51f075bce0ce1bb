#pragma once

#include <memory>
#include <vector>

#include "bench/internal/corpus.h"
#include "bench/internal/ratio_table.h"

namespace Ostrel::Bench {

// The parsed trees and documents the writer and copy benchmarks start from, built by a
// benchmark's preparation and kept alive while the benchmarks run.
struct CorpusFixture;

class CodecBenchmarks {
public:
    // Registers every benchmark of every corpus, ours and the baseline side by side; the corpora
    // must outlive the benchmarks.
    explicit CodecBenchmarks(const std::vector<Corpus>& corpora);
    ~CodecBenchmarks();
    CodecBenchmarks(const CodecBenchmarks&) = delete;
    CodecBenchmarks& operator=(const CodecBenchmarks&) = delete;

    // The pairs the ratio table compares, with their targets.
    static std::vector<Comparison> Comparisons();

private:
    std::vector<std::unique_ptr<CorpusFixture>> fixtures_;
};

}  // namespace Ostrel::Bench
