#!/usr/bin/env bash
# Installs, with apt, whatever the build and the tests need and the machine lacks.
set -euo pipefail

packages=(
  cmake ninja-build g++ g++-multilib pkg-config clang-format
  googletest libgtest-dev libgmock-dev
  rapidjson-dev
  libyaml-dev libyaml-dev:i386
  clang libclang-rt-14-dev
  libbenchmark-dev libbenchmark-dev:i386
  libmsgpack-cxx-dev
)

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  need_update=1
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} > 0)) || [[ -n ${need_update:-} ]]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
fi
