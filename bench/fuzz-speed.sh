#!/usr/bin/env bash
# The speed of every fuzz target: each runs alone for SECONDS (default 240) on one core, from its
# committed corpus and what the suite's own runs found, with the options the suite gives it (input
# length, memory, time-out) and a fresh seed. New finds go to a scratch folder, so that one
# measurement does not feed the next. Prints a table of executions a second and executions, with
# the machine's load average as each target ended, and exits 1 when a target crashed; the input
# that crashed it is kept in DIR/fuzz-speed (the build folder).
#   bench/fuzz-speed.sh [SECONDS] [TARGET...]     (default 240 s, every target)
# Uses the fuzz build of scripts/test.sh (build/fuzz, or FUZZ_BUILD_DIR=path) and builds it when
# missing; FUZZ_CPU picks the core (default 0).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-240}
shift || true

dir=${FUZZ_BUILD_DIR:-build/fuzz}
if [ ! -f "$dir/CTestTestfile.cmake" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DQUORLIN_FUZZ=ON -DQUORLIN_BUILD_GUI=OFF -DQUORLIN_BUILD_TESTS=OFF \
    -DQUORLIN_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$dir" -j"$(nproc)" --target fuzzers >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each target's command as the suite runs it, one line a target: name, then the arguments.
ctest --test-dir "$dir" --show-only=json-v1 >"$work/tests.json"
/usr/bin/python3 - "$work/tests.json" "$@" >"$work/commands" <<'PY'
import json, sys
wanted = set(sys.argv[2:])
for test in json.load(open(sys.argv[1]))["tests"]:
    if not wanted or test["name"] in wanted:
        print("\t".join([test["name"]] + test["command"]))
PY
if [ ! -s "$work/commands" ]; then
  echo "fuzz-speed.sh: no such fuzz target: $*" >&2
  exit 2
fi

artifacts="$dir/fuzz-speed"
mkdir -p "$artifacts"
status=0
rows=()
while IFS=$'\t' read -r -a command; do
  name=${command[0]}
  args=()
  dirs=()
  for arg in "${command[@]:2}"; do
    case $arg in
    -max_total_time=* | -seed=*) ;;
    -*) args+=("$arg") ;;
    *) dirs+=("$arg") ;;
    esac
  done
  mkdir -p "$work/$name"
  echo "fuzz-speed.sh: $name for $seconds s" >&2
  if ! taskset -c "${FUZZ_CPU:-0}" "${command[1]}" "${args[@]}" -max_total_time="$seconds" -seed=0 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$work/$name" "${dirs[@]}" >"$work/$name.log" 2>&1; then
    echo "fuzz-speed.sh: $name failed; its last lines:" >&2
    tail -n 30 "$work/$name.log" >&2
    status=1
  fi
  load=$(cut -d' ' -f1 /proc/loadavg)
  per_second=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/$name.log")
  total=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log")
  rows+=("$(printf '| `%s` | %s | %s | %s |' "$name" "${per_second:-failed}" "${total:--}" "$load")")
done <"$work/commands"

echo
echo "$seconds s each, one core (cpu ${FUZZ_CPU:-0})"
echo
echo '| target | executions a second | executions | load average (1 min) at the end |'
echo '|---|---:|---:|---:|'
printf '%s\n' "${rows[@]}"
exit "$status"
