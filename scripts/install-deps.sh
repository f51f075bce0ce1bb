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
  # Benchmark peers only. yaml-cpp's and simdjson's -dev packages exist for one architecture at a
  # time; the 32-bit leg links their i386 runtime libraries with the same headers.
  nlohmann-json3-dev libyaml-cpp-dev libsimdjson-dev libyaml-cpp0.7:i386 libsimdjson14:i386
  # The Windows leg: the cross compilers, Wine with its 32-bit part, and what unpacks libyaml's
  # source package (scripts/build-mingw-deps.sh).
  g++-mingw-w64-i686 wine wine32:i386 dpkg-dev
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
