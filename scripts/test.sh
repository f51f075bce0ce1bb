#!/usr/bin/env bash
# The one test command: installs what is missing, then builds and runs every test in both legs,
# 64-bit with AddressSanitizer and UndefinedBehaviorSanitizer, and 32-bit (-m32).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/format.sh --check

jobs=$(nproc)
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

run_leg() {
  local name=$1
  shift
  echo "=== ${name} ==="
  cmake -S . -B "build/${name}" -G Ninja -DCMAKE_BUILD_TYPE=Debug "$@"
  cmake --build "build/${name}" -j "${jobs}"
  ctest --test-dir "build/${name}" --output-on-failure -j "${jobs}" --timeout 300
}

run_leg x64-sanitize -DKIV_SANITIZE=ON
run_leg x86 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-linux-m32.cmake \
  -DKIV_GTEST_SOURCE_DIR=/usr/src/googletest
