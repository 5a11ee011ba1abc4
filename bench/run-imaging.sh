#!/usr/bin/env bash
# The picture path against its peers, on the same files in one run: imaging_bench (decode alone,
# file -> FS q, file -> GS v 0), Python with Pillow, and the JavaScript ESC/POS encoders. Prints
# one table of processor times (median of the repetitions for imaging_bench, ms a run).
#   bench/run-imaging.sh [REPETITIONS]     (default 10)
# Then the whole process, as a technician runs it, with hyperfine: quorlinctl image logo to a file
# against a Pillow script that converts to grey, scales to 576 dots, thresholds and packs GS v 0.
# Builds imaging_bench and quorlinctl in build/bench (Release) when missing; installs the JavaScript
# peers with npm into bench/peers/node_modules (git-ignored) on first use.
set -euo pipefail
cd "$(dirname "$0")/.."
reps=${1:-10}

bin=${IMAGING_BENCH:-build/bench/bin/imaging_bench} # another build: IMAGING_BENCH=path
ctl=${QUORLINCTL:-build/bench/bin/quorlinctl}        # likewise QUORLINCTL=path
if [ ! -x "$bin" ] || [ ! -x "$ctl" ]; then
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLIN_BUILD_GUI=OFF -DQUORLIN_BUILD_TESTS=OFF \
    -DQUORLIN_BUILD_BENCH=ON >/dev/null
  cmake --build build/bench -j"$(nproc)" --target imaging_bench quorlinctl >/dev/null
fi
if [ ! -d bench/peers/node_modules ]; then
  (cd bench/peers && npm ci --no-audit --no-fund --silent)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg)"
# Repetitions of the nine jobs run in a shuffled order, so a machine that grows busier part way
# through slows decoding and the full path alike.
"$bin" --keep-pictures "$work/pictures" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=json --benchmark_out="$work/ours.json" >/dev/null
/usr/bin/python3 bench/peers/pillow_peer.py "$work/pictures" >"$work/pillow.txt"
node bench/peers/js_peer.mjs "$work/pictures" >"$work/js.txt"
echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg)"

/usr/bin/python3 - "$work" <<'PY'
import json, re, sys
work = sys.argv[1]
ours = {}
for b in json.load(open(f"{work}/ours.json"))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        ours[b["run_name"]] = b["cpu_time"]
peers = {}
for f in ("pillow.txt", "js.txt"):
    for line in open(f"{work}/{f}"):
        m = re.match(r"(\S+) (\S+)/(\S+)\s+([\d.]+|n/a) ?m?s?\s*(.*)", line.strip())
        if m:
            peers[(m[1], m[2], m[3], m[5])] = m[4]

def peer(who, job, name, note=""):
    return next((v for (w, j, n, rest), v in peers.items() if w == who and j == job and n == name and note in rest), "n/a")

cols = ["picture", "decode", "FS q", "GS v 0", "FS q/dec", "GSv0/dec", "Pillow FS q", "Pillow GS v 0",
        "rpe GS v 0", "rpe ESC *", "ntp GS v 0"]
rows = []
for name in ("photo_576x2000.png", "lineart_576x2000.png", "photo_1200x1600.jpg"):
    d, q, v = (ours[f"{job}/{name}"] for job in ("decode_only", "file_to_fs_q", "file_to_gs_v_0"))
    rows.append([name, f"{d:.2f}", f"{q:.2f}", f"{v:.2f}", f"{q / d:.2f}x", f"{v / d:.2f}x",
                 peer("pillow", "file_to_fs_q", name, "threshold"), peer("pillow", "file_to_gs_v_0", name, "threshold"),
                 peer("receipt-printer-encoder", "file_to_gs_v_0", name),
                 peer("receipt-printer-encoder", "file_to_esc_star", name),
                 peer("node-thermal-printer", "file_to_gs_v_0", name)])
widths = [max(len(r[i]) for r in rows + [cols]) for i in range(len(cols))]
for r in [cols] + rows:
    print("  ".join(c.rjust(w) if i else c.ljust(w) for i, (c, w) in enumerate(zip(r, widths))))
print("processor time, ms a run; ours: median of the repetitions. rpe: @point-of-sale/receipt-printer-encoder,")
print("ntp: node-thermal-printer (PNG only); Pillow and rpe without dithering (plain threshold).")
PY

# Whole process, both sides in one hyperfine run a picture. quorlinctl writes its block to a file
# and has settings of its own that point at loopback, so nothing is sent anywhere.
printf '[Printer Set]\r\nPort Select=3\r\n[Printer Address]\r\nIP=127.0.0.1\r\n' >"$work/Printer.ini"
export QUORLIN_CONFIG_DIR="$work" QUORLIN_LOG_DIR="$work/logs" QUORLIN_CACHE_DIR="$work/cache"
echo
for name in photo_576x2000.png lineart_576x2000.png photo_1200x1600.jpg; do
  hyperfine -N --warmup 3 --runs "$((reps * 3))" --export-json "$work/$name.json" \
    "$ctl image logo --output /dev/null $work/pictures/$name" \
    "/usr/bin/python3 bench/peers/pillow_peer.py --once $work/pictures/$name" >/dev/null
done
/usr/bin/python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
print(f"{'whole process':24}  {'quorlinctl ms':>13}  {'Pillow ms':>9}  {'ratio':>6}")
for name in ("photo_576x2000.png", "lineart_576x2000.png", "photo_1200x1600.jpg"):
    ours, peer = json.load(open(f"{work}/{name}.json"))["results"]
    print(f"{name:24}  {ours['mean'] * 1000:13.1f}  {peer['mean'] * 1000:9.1f}  {peer['mean'] / ours['mean']:5.1f}x")
print("hyperfine means of wall time a run; ratio: how many times faster quorlinctl is.")
PY
echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg)"
