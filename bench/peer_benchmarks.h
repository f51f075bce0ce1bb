#pragma once

// The libraries a user wanting a value tree like ours would pick instead: nlohmann::json (sorted
// members, owned strings) and yaml-cpp; RapidJSON with full-precision numbers, which rounds like
// ParseJson; and simdjson's DOM parser as the ceiling for reading JSON. Each runs on the same
// corpora as our benchmarks, whose names the comparisons pair them with.

#include <memory>
#include <vector>

#include "bench/internal/corpus.h"
#include "bench/internal/ratio_table.h"

namespace Ostrel::Bench {

struct PeerFixture;

class PeerBenchmarks {
public:
    // Registers every peer benchmark of every corpus; the corpora must outlive the benchmarks.
    explicit PeerBenchmarks(const std::vector<Corpus>& corpora);
    ~PeerBenchmarks();
    PeerBenchmarks(const PeerBenchmarks&) = delete;
    PeerBenchmarks& operator=(const PeerBenchmarks&) = delete;

    // Our benchmarks (registered by CodecBenchmarks) against the peers, with the targets.
    static std::vector<Comparison> Comparisons();

private:
    std::vector<std::unique_ptr<PeerFixture>> fixtures_;
};

}  // namespace Ostrel::Bench
