#!/usr/bin/env bash
# Builds the benchmarks optimised (build/bench, and build/bench-x86 for the 32-bit host call) and
# runs them on the shared corpora, then prints every benchmark's times, the ratio tables, the
# memory table and the targets table, whose instruction counts it takes first under callgrind.
# Arguments go to the 64-bit run after the defaults below, so they may override them (e.g.
# --benchmark_filter=ParseJson, --rounds=1). KIV_BENCH_DATA names another corpus folder.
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
# The instructions of one iteration of each benchmark the targets table counts, under callgrind
# (scripts/bench-instructions.sh): repeatable where times are noisy. KIV_BENCH_COUNTS=no, or no
# valgrind, leaves them out.
counts=build/bench/instruction-counts.txt
: >"${counts}"
if [[ ${KIV_BENCH_COUNTS:-yes} != no ]] && command -v valgrind >/dev/null; then
  while read -r name corpus; do
    report=$(scripts/bench-instructions.sh "^${name}\$" "${corpus}")
    count=$(sed -n 's/^instructions: //p' <<<"${report}" | tr -d ,)
    profile=$(sed -n 's/^profile: //p' <<<"${report}")
    rm -f "${profile}" "${profile}.log"
    echo "${name} ${count:-0}" >>"${counts}"
  done <<'ROWS'
DirectCall/post-craft none
DirectCall/post-craft-10000 none
InventoryApply/1000 none
Event/publish-player-loot none
HostCall/get-player-loot none
DirectCall/get-player-loot none
ParseJson/canada canada
RapidJsonParseFull/canada canada
ParseJson/citm_catalog citm_catalog
RapidJsonParseFull/citm_catalog citm_catalog
ParseJson/twitter twitter
RapidJsonParseFull/twitter twitter
ROWS
fi
# Each benchmark runs five times, each time in a fresh process and in a new order among the
# others; the ratios use each one's best time: the least disturbed by whatever else the machine
# is doing. The 32-bit host call comes first, so that the targets table ends the report.
KIV_BENCH_CORPORA=none build/bench-x86/bench/kiv_bench --rounds=5 --benchmark_filter='Call/'
echo
build/bench/bench/kiv_bench --rounds=5 --instructions="${counts}" "$@"
