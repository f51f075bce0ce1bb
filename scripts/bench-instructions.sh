#!/usr/bin/env bash
# Counts the instructions one iteration of a benchmark executes, setup excluded, under callgrind:
# a repeatable measure for comparing two builds when timings are too noisy.
#   scripts/bench-instructions.sh '^ParseJson/twitter$' [corpus] [bench binary]
# The corpus argument limits loading to one corpus ("none" loads none, for the host-call
# benchmarks), which keeps the run short. The benchmark runs in the runner's own process and its
# fixture is built outside the counted function. The profile file it prints can be read with
# callgrind_annotate.
set -euo pipefail
cd "$(dirname "$0")/.."
filter=$1
corpus=${2:-}
binary=${3:-build/bench/bench/kiv_bench}
out=$(mktemp /tmp/kiv-callgrind.XXXXXX)
KIV_BENCH_CORPORA=$corpus valgrind --tool=callgrind --callgrind-out-file="$out" \
  --toggle-collect='benchmark::internal::LambdaBenchmark*::Run*' \
  "$binary" --in_process --benchmark_filter="$filter" --benchmark_min_time=0 >/dev/null \
  2>"$out.log"
sed -n 's/.*Collected : /instructions: /p' "$out.log"
echo "profile: $out"
