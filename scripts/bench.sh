#!/usr/bin/env bash
# Builds the benchmarks optimised (build/bench) and runs them on the shared corpora; any argument
# goes to Google Benchmark (e.g. --benchmark_filter=ParseJson). The ratio and memory tables follow
# the benchmark lines. KIV_BENCH_DATA names another corpus folder.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_TESTS=OFF \
  -DKIV_BUILD_BENCH=ON
cmake --build build/bench -j "$(($(nproc) < 8 ? $(nproc) : 8))" --target kiv_bench
build/bench/bench/kiv_bench "$@"
