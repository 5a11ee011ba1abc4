#!/usr/bin/env bash
# Previewing a 10 MB job must take under 1 s and under 200 MB. For six kinds of 10 MB job (receipt
# text, raster pictures, logo downloads, style toggles, page-mode pages, two-dimensional symbols) this
# runs preview_bench (the preview core, file to PNG) and `quorlinctl preview` as a whole program: its
# time with hyperfine, its peak memory with /usr/bin/time. Prints one table and exits 1 when a job is over either target.
#   bench/run-preview.sh [RUNS]     (default 10)
# Builds preview_bench and quorlinctl in build/bench (Release) when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}

dir=${PREVIEW_BENCH_DIR:-build/bench} # another build: PREVIEW_BENCH_DIR=path
if [ ! -x "$dir/bin/preview_bench" ] || [ ! -x "$dir/bin/quorlinctl" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLIN_BUILD_GUI=OFF -DQUORLIN_BUILD_TESTS=OFF \
    -DQUORLIN_BUILD_BENCH=ON >/dev/null
  cmake --build "$dir" -j"$(nproc)" --target preview_bench quorlinctl >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# quorlinctl keeps its settings, logs and cache in the work folder, never the user's.
export QUORLIN_CONFIG_DIR="$work/config" QUORLIN_LOG_DIR="$work/logs" QUORLIN_CACHE_DIR="$work/cache"
mkdir -p "$QUORLIN_CONFIG_DIR"
printf '[Printer Address]\nIP=127.0.0.254\n' >"$QUORLIN_CONFIG_DIR/Printer.ini"
"$dir/bin/preview_bench" --write-jobs "$work/jobs" >/dev/null

echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg)"
"$dir/bin/preview_bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$work/core.json" >/dev/null
for job in text raster logos toggles pages symbols; do
  hyperfine --runs "$runs" --warmup 1 --export-json "$work/$job.time.json" \
    "$dir/bin/quorlinctl preview $work/jobs/$job.bin -o $work/$job.png" >/dev/null
  for _ in 1 2 3; do
    /usr/bin/time -f %M -a -o "$work/$job.rss" "$dir/bin/quorlinctl" preview "$work/jobs/$job.bin" \
      -o "$work/$job.png" >"$work/$job.summary"
  done
done
echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg)"

/usr/bin/python3 - "$work" <<'PY'
import json, os, statistics, sys
work = sys.argv[1]
core = {b["run_name"].split("/")[1]: b for b in json.load(open(f"{work}/core.json"))["benchmarks"]
        if b.get("aggregate_name") == "median"}
print(f"{'job':8} {'MB':>5} {'core ms':>8} {'quorlinctl ms':>14} {'peak MB':>8}  verdict  summary")
over = False
for job in ("text", "raster", "logos", "toggles", "pages", "symbols"):
    size = os.path.getsize(f"{work}/jobs/{job}.bin") / 1e6
    times = json.load(open(f"{work}/{job}.time.json"))["results"][0]["times"]
    wall = statistics.median(times) * 1000
    peak = max(int(line) for line in open(f"{work}/{job}.rss")) / 1024
    ok = wall < 1000 and peak < 200
    over = over or not ok
    summary = open(f"{work}/{job}.summary").read().strip()
    print(f"{job:8} {size:5.1f} {core[job]['real_time']:8.1f} {wall:14.1f} {peak:8.1f}  {'ok' if ok else 'OVER':7}  {summary}")
print("core: preview_bench, file to PNG, median; quorlinctl: whole program, median wall time; peak: max RSS of 3 runs.")
print("targets: under 1000 ms and under 200 MB a 10 MB job.")
sys.exit(1 if over else 0)
PY
