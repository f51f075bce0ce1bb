#!/usr/bin/env bash
# Prepares what the mingw-w64 build needs beside the toolchain, in build/mingw-deps (or the folder
# KIV_MINGW_DEPS names): libyaml built static from Debian's own source package, with a pkg-config
# file, and a folder that holds only a link to RapidJSON's headers (the compiler must not see the
# rest of /usr/include, whose glibc headers would be mixed in). Does nothing when both are there.
set -euo pipefail
cd "$(dirname "$0")/.."

prefix=$(realpath -m "${KIV_MINGW_DEPS:-build/mingw-deps}")
jobs=${KIV_JOBS:-$(nproc)}
host=i686-w64-mingw32

if [[ ! -e ${prefix}/rapidjson/include/rapidjson ]]; then
  mkdir -p "${prefix}/rapidjson/include"
  ln -sfn /usr/include/rapidjson "${prefix}/rapidjson/include/rapidjson"
fi

if [[ -f ${prefix}/lib/pkgconfig/yaml-0.1.pc ]]; then
  exit 0
fi

# The source comes through an apt configuration of our own, so the system's list of sources
# stays as it is.
work=${prefix}/work
apt_dir=${work}/apt
rm -rf "${work}"
mkdir -p "${apt_dir}/lists/partial" "${apt_dir}/cache/archives/partial" "${work}/source"
suite=$(. /etc/os-release && echo "${VERSION_CODENAME}")
echo "deb-src http://deb.debian.org/debian ${suite} main" >"${apt_dir}/sources.list"
apt_options=(
  -o "Dir::Etc::SourceList=${apt_dir}/sources.list"
  -o "Dir::Etc::SourceParts=${apt_dir}/no-parts"
  -o "Dir::State::Lists=${apt_dir}/lists"
  -o "Dir::Cache=${apt_dir}/cache"
  -o "APT::Sandbox::User=root"
)
apt-get "${apt_options[@]}" update -q
(cd "${work}/source" && apt-get "${apt_options[@]}" source --download-only -q libyaml)
dpkg-source -x "$(ls "${work}"/source/libyaml_*.dsc)" "${work}/libyaml"

cmake -S "${work}/libyaml" -B "${work}/libyaml-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="${host}-gcc-posix" \
  -DCMAKE_INSTALL_PREFIX="${prefix}" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
  -DINSTALL_CMAKE_DIR=lib/cmake/yaml
cmake --build "${work}/libyaml-build" -j "${jobs}"
cmake --install "${work}/libyaml-build"

# Without YAML_DECLARE_STATIC, yaml.h declares every function as imported from a DLL.
version=$(basename "$(ls "${work}"/source/libyaml_*.orig.tar.*)" | sed 's/^libyaml_\(.*\)\.orig.*/\1/')
mkdir -p "${prefix}/lib/pkgconfig"
cat >"${prefix}/lib/pkgconfig/yaml-0.1.pc" <<EOF
prefix=${prefix}
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: LibYAML
Description: Library to parse and emit YAML (static, for ${host})
Version: ${version}
Cflags: -I\${includedir} -DYAML_DECLARE_STATIC
Libs: -L\${libdir} -lyaml
EOF
rm -rf "${work}"
echo "libyaml ${version} for ${host} is in ${prefix}"
