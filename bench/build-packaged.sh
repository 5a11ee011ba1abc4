#!/usr/bin/env bash
# Builds TARGETS with the Debian package's compiler and linker flags (dpkg-buildflags with the
# hardening of debian/rules, CPPFLAGS folded into the compiler flags and no CMake build type, as
# debhelper's cmake build does), so that the benchmarks measure what a technician installs.
#   bench/build-packaged.sh BUILD_DIR [CMAKE OPTIONS...] -- TARGET...
# Prints nothing but errors; the programs land in BUILD_DIR/bin, the plug-ins in BUILD_DIR/lib/quorlin.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=$1
shift
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  options+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift

eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS" LDFLAGS
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DQUORLIN_BUILD_TESTS=OFF "${options[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)" --target "$@" >/dev/null
