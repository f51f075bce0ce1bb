#!/usr/bin/env bash
# Builds the benchmarks optimised (build/bench, and build/bench-x86 for the 32-bit host call) and
# runs them on the shared corpora, then prints every benchmark's times, the ratio tables and the
# memory table. Arguments go to the 64-bit run after the defaults below, so they may override
# them (e.g. --benchmark_filter=ParseJson, --rounds=1). KIV_BENCH_DATA names another corpus
# folder.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=${KIV_JOBS:-$(($(nproc) < 8 ? $(nproc) : 8))}
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_TESTS=OFF \
  -DKIV_BUILD_BENCH=ON
cmake --build build/bench -j "${jobs}" --target kiv_bench
cmake -S . -B build/bench-x86 -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_TESTS=OFF \
  -DKIV_BUILD_BENCH=ON -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-linux-m32.cmake
cmake --build build/bench-x86 -j "${jobs}" --target kiv_bench
# Each benchmark runs five times, each time in a fresh process and in a new order among the
# others; the ratios use each one's best time: the least disturbed by whatever else the machine
# is doing.
build/bench/bench/kiv_bench --rounds=5 "$@"
echo
KIV_BENCH_CORPORA=none build/bench-x86/bench/kiv_bench --rounds=5 --benchmark_filter='Call/'
