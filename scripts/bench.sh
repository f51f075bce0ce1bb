#!/usr/bin/env bash
# Builds the benchmarks optimised (build/bench) and runs them on the shared corpora, then prints
# the ratio and memory tables. Arguments go to Google Benchmark after the defaults below, so they
# may override them (e.g. --benchmark_filter=ParseJson). KIV_BENCH_DATA names another corpus
# folder.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_TESTS=OFF \
  -DKIV_BUILD_BENCH=ON
cmake --build build/bench -j "$(($(nproc) < 8 ? $(nproc) : 8))" --target kiv_bench
# Each benchmark runs five times, interleaved with the others, and the ratios use each one's best
# time: the least disturbed by whatever else the machine is doing.
build/bench/bench/kiv_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_display_aggregates_only=true "$@"
