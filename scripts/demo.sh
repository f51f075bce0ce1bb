#!/usr/bin/env bash
# The demo: builds the simulated host (kiv-host) and the plugins it can drive, then runs a
# scenario and prints its transcript, one line per crossing of the plugin boundary, and a
# verdict. Usage: scripts/demo.sh [kiv-host options, e.g. --json FILE] [SCENARIO]
# The default is the tour of the loot plugin, host/scenarios/tour.json; the exit status is
# kiv-host's.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=${KIV_JOBS:-$(nproc)}
mkdir -p build
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_BUILD_BENCH=OFF \
  > build/demo-configure.log 2>&1 || { cat build/demo-configure.log; exit 2; }
cmake --build build/demo -j "${jobs}" --target kiv-host kiv_test_plugin kiv_loot_plugin

# The tour unless a scenario is named, before or after the options.
scenario=host/scenarios/tour.json
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    --json | --width | --plugin | --plugin-dir) i=$((i + 1)) ;;
    -*) ;;
    *) scenario= ;;
  esac
done
exec build/demo/host/kiv-host --plugin-dir build/demo/tests --plugin-dir build/demo/loot \
  "$@" ${scenario:+"${scenario}"}
