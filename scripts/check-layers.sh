#!/usr/bin/env bash
# Checks that the library folders include each other one way, as their CMake targets link: each
# folder may include itself and the folders listed for it, and no folder includes another
# folder's internal/. Tests, benchmarks and fuzz targets are not checked (a test may include the
# internals of what it tests). Prints every offending line; fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# Folder -> the folders below it that it may include (the closure of its CMake dependencies).
declare -A allowed=(
  [abi]=""
  [platform]=""
  [common]="abi platform"
  [binding/failure]="abi platform common"
  [binding/types]="abi platform common"
  [binding/value]="abi platform common binding/types"
  [binding/converters]="abi platform common binding/types binding/value"
  [binding/bridge]="abi platform common binding/types binding/value"
  [binding/codecs]="abi platform common binding/types binding/value binding/converters"
  [binding/description]="abi platform common binding/types binding/value binding/converters"
  [api]="abi platform common binding/failure binding/types binding/value binding/converters
         binding/bridge binding/codecs binding/description"
  [plugin]="abi platform common binding/failure binding/types binding/value binding/converters
            binding/bridge binding/codecs binding/description api"
  [loot]="abi platform common binding/failure binding/types binding/value binding/converters
          binding/bridge binding/codecs binding/description api plugin"
  # The simulated host plays the host: the boundary records and the public value, bridge and
  # codec headers, never the plugin runtime.
  [host]="abi platform common binding/failure binding/types binding/value binding/converters
          binding/bridge binding/codecs"
)

# The folder a path belongs to: the longest key it starts with, or nothing.
folder_of() {
  local path=$1 key best=""
  for key in "${!allowed[@]}"; do
    if [[ $path == "$key"/* && ${#key} -gt ${#best} ]]; then
      best=$key
    fi
  done
  printf '%s' "$best"
}

failures=0
while IFS= read -r file; do
  from=$(folder_of "$file")
  [[ -n $from ]] || continue
  while IFS=: read -r line included; do
    to=$(folder_of "$included")
    [[ -n $to ]] || continue
    if [[ $to != "$from" && " ${allowed[$from]//$'\n'/ } " != *" $to "* ]]; then
      echo "$file:$line: $from may not include $included"
      failures=$((failures + 1))
    elif [[ $to != "$from" && $included == */internal/* ]]; then
      echo "$file:$line: $from may not include the internals of $to: $included"
      failures=$((failures + 1))
    fi
  done < <(grep -n '^#include "' "$file" | sed -E 's/^([0-9]+):#include "([^"]+)".*/\1:\2/')
done < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp' '*.c')

if ((failures > 0)); then
  echo "check-layers: ${failures} include(s) against the layer order"
  exit 1
fi
echo "check-layers: every include follows the layer order"
