#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite:
#   1. the fuzz targets (clang, libFuzzer), each for a short fixed time;
#   2. the Debian package: built and checked with lintian (scripts/build-deb.sh), then installed,
#      run and purged in a fresh Debian chroot (scripts/test-deb.sh);
#   3. every unit, integration and dialog test in a build with AddressSanitizer and
#      UndefinedBehaviorSanitizer and warnings as errors.
# The CTest summary of the main suite is the last thing printed; a failed package step is
# reported after it, so that neither hides the other.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUORLIN_FUZZ=ON -DQUORLIN_BUILD_GUI=OFF -DQUORLIN_BUILD_TESTS=OFF -DQUORLIN_BUILD_BENCH=OFF
cmake --build build/fuzz -j"$jobs"
ctest --test-dir build/fuzz --output-on-failure -j"$jobs"

package_status=0
{ bash scripts/build-deb.sh && bash scripts/test-deb.sh; } || package_status=$?

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQUORLIN_SANITIZE=ON -DQUORLIN_WERROR=ON -DQUORLIN_BUILD_BENCH=OFF
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs" --timeout 300
if [ "$package_status" -ne 0 ]; then
  echo "test.sh: the Debian package failed (exit $package_status); see build-deb/test-deb above" >&2
  exit "$package_status"
fi
