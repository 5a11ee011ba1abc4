#!/usr/bin/env bash
# Reading and checking a 64 MiB firmware file against reading it alone: prints the medians and
# whether the check stays within the target (read and check in less time than two reads).
#   bench/run-firmware.sh [REPETITIONS]     (default 10)
# Builds firmware_bench in build/bench (Release) when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
reps=${1:-10}

bin=${FIRMWARE_BENCH:-build/bench/bin/firmware_bench} # another build: FIRMWARE_BENCH=path
if [ ! -x "$bin" ]; then
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLIN_BUILD_GUI=OFF -DQUORLIN_BUILD_TESTS=OFF \
    -DQUORLIN_BUILD_BENCH=ON >/dev/null
  cmake --build build/bench -j"$(nproc)" --target firmware_bench >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg)"
"$bin" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=json --benchmark_out="$work/out.json" >/dev/null

/usr/bin/python3 - "$work/out.json" <<'PY'
import json, sys
median = {b["run_name"].split("/")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
          if b.get("aggregate_name") == "median"}
read, both, check = median["ReadFile"], median["ReadAndCheck"], median["CheckInMemory"]
print(f"read 64 MiB        {read:8.1f} ms")
print(f"read and check     {both:8.1f} ms")
print(f"check in memory    {check:8.1f} ms")
verdict = "within" if both < 2 * read else "OVER"
print(f"read and check / read = {both / read:.2f} ({verdict} the target of 2)")
sys.exit(0 if both < 2 * read else 1)
PY
