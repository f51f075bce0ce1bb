#!/usr/bin/env bash
# The demo: builds the simulated host (kiv-host) and the plugins it can drive, then runs a
# scenario and prints its transcript, one line per crossing of the plugin boundary, and a
# verdict. Usage: scripts/demo.sh [kiv-host options, e.g. --quiet, --fold, --json FILE] [SCENARIO]
# Paths are taken from where it is run; a SCENARIO that is no such path may name one of
# host/scenarios/ (loot_menus or loot_menus.json).
# The default is the tour of the loot plugin, host/scenarios/tour.json, which ends with a total
# ("7 of 7 scenarios passed"); the exit status is kiv-host's. The build shows as one progress
# line, its whole log in build/demo-build.log; nothing is rebuilt when nothing changed.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=${KIV_JOBS:-$(nproc)}
log=build/demo-build.log
mkdir -p build
terminal=0
[[ -t 1 ]] && terminal=1

# One line for the build: "[n/N] ..." of ninja rewritten in place on a terminal.
build() {
  if [[ ! -f build/demo/build.ninja ]]; then
    cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_BUILD_BENCH=OFF
  fi
  cmake --build build/demo -j "${jobs}" --target kiv-host kiv_test_plugin kiv_loot_plugin
}
printf 'building kiv-host and the plugins (log: %s)' "${log}"
: > "${log}"
if ! build 2>&1 | tee -a "${log}" | while IFS= read -r line; do
  if [[ ${terminal} == 1 && ${line} =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
    printf '\r\033[Kbuilding kiv-host and the plugins: %s of %s (log: %s)' \
      "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" "${log}"
  fi
done; then
  echo
  echo "the build failed; its last lines (all of them in ${log}):" >&2
  tail -n 20 "${log}" >&2
  exit 2
fi
if [[ ${terminal} == 1 ]]; then
  printf '\r\033[Kbuilt kiv-host and the plugins (log: %s)\n' "${log}"
else
  echo ": done"
fi

# A path as the caller meant it: this script runs from the repository's top.
callers() {
  if [[ $1 == /* || ${caller} == "${PWD}" ]]; then echo "$1"; else echo "${caller}/$1"; fi
}
# The tour unless a scenario is named, before or after the options.
scenario=host/scenarios/tour.json
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    --json | --plugin | --plugin-dir)
      if ((i + 1 < ${#args[@]})); then
        args[i + 1]=$(callers "${args[i + 1]}")
      fi
      i=$((i + 1))
      ;;
    --width | --kinds) i=$((i + 1)) ;;
    -*) ;;
    *)
      scenario=
      if [[ ! -e $(callers "${args[i]}") && -f host/scenarios/${args[i]%.json}.json ]]; then
        args[i]=host/scenarios/${args[i]%.json}.json
      else
        args[i]=$(callers "${args[i]}")
      fi
      ;;
  esac
done
run() {
  build/demo/host/kiv-host --plugin-dir build/demo/tests --plugin-dir build/demo/loot \
    ${args[@]+"${args[@]}"} ${scenario:+"${scenario}"}
}
if [[ ${terminal} == 0 ]]; then
  run && exit 0 || exit $?
fi
# Verdicts and failures in colour, on a terminal only.
set +e
run | sed -e $'s/^PASS .*/\033[32m&\033[0m/' -e $'s/^\\(FAIL\\|ERROR\\) .*/\033[31m&\033[0m/' \
  -e $'s/^  failed in .*/\033[31m&\033[0m/' -e $'s/^[0-9]* of [0-9]* scenarios passed$/\033[1m&\033[0m/'
exit "${PIPESTATUS[0]}"
