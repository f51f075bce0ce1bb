#!/usr/bin/env bash
# The one test command: installs what is missing, then builds and runs every test in four legs:
# 64-bit with AddressSanitizer and UndefinedBehaviorSanitizer, 32-bit (-m32), 64-bit with
# ThreadSanitizer (the runtime's, the host's and the loot plugin's tests), and the real target,
# 32-bit Windows built with mingw-w64, whose tests run under Wine; then an optimised Release build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/format.sh --check
scripts/check-layers.sh

# KIV_JOBS caps the parallel jobs (several checkouts may build on one machine at once).
jobs=${KIV_JOBS:-$(nproc)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

# Every test binary once more on its own, shuffled and repeated: each case must own the
# process-wide state it checks, since CTest's one process per case would hide a leak between them.
run_binaries_shuffled() {
  local name=$1 binary
  for binary in "build/${name}"/tests/*_tests; do
    echo "--- ${binary} --gtest_shuffle --gtest_repeat=2"
    KIV_TEST_DATA="${PWD}/tests/data" "${binary}" --gtest_shuffle --gtest_repeat=2 --gtest_brief=1
  done
}

# The legs are the presets of CMakePresets.json; these legs also build the benchmarks.
run_leg() {
  local name=$1
  echo "=== ${name} ==="
  cmake --preset "${name}" -DKIV_BUILD_BENCH=ON
  cmake --build --preset "${name}" -j "${jobs}"
  ctest --preset "${name}" -j "${jobs}"
  run_binaries_shuffled "${name}"
  # One iteration of each benchmark, only to keep them working; speed is measured by bench.sh.
  "build/${name}/bench/kiv_bench" --benchmark_min_time=0 --benchmark_color=false
}

run_leg x64-sanitize
run_leg x86

# The thread-sanitizer leg: the test binaries of the runtime, the simulated host and the loot
# plugin, where cases start host threads, deliver from them and shut down inside calls, each
# binary in one process, shuffled and repeated, then the kiv-host scenarios; any report ends the
# run. Death tests are left to the other legs: their forked children do not run under it.
echo "=== x64-tsan ==="
cmake --preset x64-tsan
cmake --build --preset x64-tsan -j "${jobs}"
for name in plugin host loot; do
  binary=build/x64-tsan/tests/${name}_tests
  echo "--- ${binary} --gtest_shuffle --gtest_repeat=2"
  KIV_TEST_DATA="${PWD}/tests/data" "${binary}" --gtest_filter='-*DeathTest*' --gtest_shuffle \
    --gtest_repeat=2 --gtest_brief=1
done
ctest --preset x64-tsan -j "${jobs}"

# The Windows leg: no sanitizers, and no benchmarks (Google Benchmark is not built for mingw).
echo "=== mingw-x86 ==="
scripts/build-mingw-deps.sh
export WINEPREFIX=${PWD}/build/wine WINEARCH=win32 WINEDEBUG=-all
# No prompts to install Wine's .NET and HTML engines into a fresh prefix.
export WINEDLLOVERRIDES="mscoree=;mshtml="
stop_wineserver() { wineserver -k 2>/dev/null || true; }
trap stop_wineserver EXIT
# One server for the whole leg, its prefix set up before ctest starts many programs at once
# (else they race to create it and hang). The server starts in the prefix's folder, so it must exist.
mkdir -p "${WINEPREFIX}"
wineserver -p
wine cmd /c exit
cmake --preset mingw-x86
cmake --build --preset mingw-x86 -j "${jobs}"
# Without Wine's 32-bit part a 32-bit program prints nothing and exits 0: every test would vanish.
if ! wine build/mingw-x86/tests/platform_tests.exe --gtest_list_tests | grep -q '^[A-Za-z]'; then
  echo "Wine ran no 32-bit program: is wine32:i386 installed?" >&2
  exit 1
fi
# Under ctest, a Wine process of binding_tests now and then dies of SIGSEGV after its test has
# passed (about one run in 500, never seen outside ctest): a failed test gets two more runs.
ctest --preset mingw-x86 -j "${jobs}"
stop_wineserver

# A plain optimised build with the tests and benchmarks, as anyone would configure it (warnings
# reported, not errors); its tests run once, since optimisation is where undefined behaviour shows.
echo "=== release ==="
cmake --preset release
cmake --build --preset release -j "${jobs}"
ctest --preset release -j "${jobs}"

# Fuzz smoke run: every libFuzzer target for a bounded time on a copy of its seed corpus. Any
# crash, leak, sanitizer report or stuck input ends the run with a non-zero status.
fuzz_seconds=${KIV_FUZZ_SECONDS:-15}
echo "=== fuzz (${fuzz_seconds}s per target) ==="
cmake --preset fuzz
mapfile -t fuzz_targets < <(cd fuzz && ls -- *_fuzzer.cpp | sed 's/\.cpp$//')
cmake --build --preset fuzz -j "${jobs}" --target "${fuzz_targets[@]}"
for target in "${fuzz_targets[@]}"; do
  name=${target%_fuzzer}
  work=build/fuzz/run/${name}
  rm -rf "${work}"
  mkdir -p "${work}/corpus" "${work}/artifacts"
  echo "--- ${target}"
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=${PWD}/fuzz/ubsan.supp" \
    "build/fuzz/fuzz/${target}" -max_total_time="${fuzz_seconds}" -timeout=60 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="${work}/artifacts/" "${work}/corpus" "fuzz/corpus/${name}"
done
echo "fuzz: ${#fuzz_targets[@]} passed, 0 failed"
