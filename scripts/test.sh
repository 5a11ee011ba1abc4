#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite:
#   1. the fuzz targets (clang, libFuzzer), each for a short fixed time;
#   2. the Debian package: built and checked with lintian (scripts/build-deb.sh), then installed,
#      run and purged in a fresh Debian chroot (scripts/test-deb.sh), which mostly waits for the
#      package mirror and so runs alongside the next build;
#   3. every unit, integration and dialog test in a build with AddressSanitizer and
#      UndefinedBehaviorSanitizer and warnings as errors, compiled with clang (it compiles this
#      code a third faster than gcc); the package is compiled with gcc, and a gcc warning there
#      fails the run too, so that both compilers keep the code clean.
# Each build builds only what its tests use. The time of each phase is printed at the end, then
# the CTest summary of the main suite; a failed package step is reported after it, so that
# neither hides the other.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
# The test builds link with lld: a third of the processor time of the default linker for the
# sanitized programs. The package keeps Debian's default toolchain.
fast_link=()
for kind in EXE SHARED MODULE; do fast_link+=("-DCMAKE_${kind}_LINKER_FLAGS=-fuse-ld=lld"); done
phase_names=()
phase_seconds=()
phase_start=$SECONDS
end_phase() {
  phase_names+=("$1")
  phase_seconds+=("${2:-$((SECONDS - phase_start))}")
  phase_start=$SECONDS
}
report() {
  echo
  echo "test.sh: time of each phase (load average now $(cut -d' ' -f1-3 /proc/loadavg))"
  for i in "${!phase_names[@]}"; do
    printf '  %-52s %3d:%02d\n' "${phase_names[$i]}" $((phase_seconds[i] / 60)) $((phase_seconds[i] % 60))
  done
  printf '  %-52s %3d:%02d\n' "whole run" $((SECONDS / 60)) $((SECONDS % 60))
  if [ -f build/test/ctest.log ]; then
    echo
    sed -n '/tests passed/,$p' build/test/ctest.log
  fi
}
# The chroot test, started in the background after the package is built: waited for, its output
# shown and its time taken as a phase of its own.
chroot_test=
package_status=0
finish_chroot_test() {
  [ -n "$chroot_test" ] || return 0
  wait "$chroot_test" || true
  chroot_test=
  cat build/deb/test-deb.log
  local seconds=0
  read -r seconds package_status <build/deb/test-deb.result || package_status=1
  end_phase "chroot install test (alongside the sanitizer build)" "$seconds"
}
# Shows the compiler warnings of a build log (file:line:column: warning:); fails when there are any.
no_compiler_warnings() {
  if grep -E '^[^ ]+:[0-9]+:[0-9]+: warning:' "$1"; then
    echo "test.sh: the package build has compiler warnings" >&2
    return 1
  fi
}
trap 'finish_chroot_test; report' EXIT
rm -f build/test/ctest.log build/deb/test-deb.result

bash scripts/install-deps.sh
end_phase "install"

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUORLIN_FUZZ=ON -DQUORLIN_BUILD_GUI=OFF -DQUORLIN_BUILD_TESTS=OFF -DQUORLIN_BUILD_BENCH=OFF "${fast_link[@]}"
cmake --build build/fuzz -j"$jobs" --target fuzzers
end_phase "fuzz build"
ctest --test-dir build/fuzz --output-on-failure -j"$jobs"
end_phase "fuzz run"

package_log=build/deb-build.log
mkdir -p build
if bash scripts/build-deb.sh 2>&1 | tee "$package_log" && no_compiler_warnings "$package_log"; then
  # The chroot test runs in the background; its output is shown when it has finished.
  (
    start=$SECONDS
    status=0
    bash scripts/test-deb.sh >build/deb/test-deb.log 2>&1 || status=$?
    echo "$((SECONDS - start)) $status" >build/deb/test-deb.result
  ) &
  chroot_test=$!
else
  package_status=$?
fi
end_phase "package build and lintian"

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUORLIN_SANITIZE=ON -DQUORLIN_WERROR=ON -DQUORLIN_BUILD_BENCH=OFF "${fast_link[@]}"
cmake --build build/test -j"$jobs"
end_phase "sanitizer build"

finish_chroot_test

ctest --test-dir build/test --output-on-failure -j"$jobs" --timeout 300 | tee build/test/ctest.log
end_phase "tests"
if [ "$package_status" -ne 0 ]; then
  echo "test.sh: the Debian package failed (exit $package_status); see build-deb/test-deb above" >&2
  exit "$package_status"
fi
