#!/usr/bin/env bash
# The picture path against its peers, on the same files in one run, as one table:
#   - processor time a run (ms): imaging_bench (decode alone, file -> FS q, file -> GS v 0; median
#     of the repetitions), Python with Pillow, and the JavaScript ESC/POS encoders;
#   - whole process, as a technician runs it (hyperfine means of wall time): quorlinctl logo
#     download to /dev/null against a Pillow script that converts to grey, scales to 576 dots,
#     thresholds and packs GS v 0.
#   bench/run-imaging.sh [REPETITIONS]     (default 10)
# imaging_bench and quorlinctl are built with the Debian package's flags in build/packaged
# (bench/build-packaged.sh; another build: IMAGING_BENCH=path QUORLINCTL=path); the JavaScript
# peers are installed with npm into bench/peers/node_modules (git-ignored) on first use.
set -euo pipefail
cd "$(dirname "$0")/.."
reps=${1:-10}

bin=${IMAGING_BENCH:-build/packaged/bin/imaging_bench}
ctl=${QUORLINCTL:-build/packaged/bin/quorlinctl}
if [ -z "${IMAGING_BENCH:-}${QUORLINCTL:-}" ]; then
  bash bench/build-packaged.sh build/packaged -DQUORLIN_BUILD_BENCH=ON -- imaging_bench quorlinctl
fi
if [ ! -d bench/peers/node_modules ]; then
  (cd bench/peers && npm ci --no-audit --no-fund --silent)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "machine load at the start: $(load)"
# Repetitions of the nine jobs run in a shuffled order, so a machine that grows busier part way
# through slows decoding and the full path alike.
"$bin" --keep-pictures "$work/pictures" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=json --benchmark_out="$work/ours.json" >/dev/null
/usr/bin/python3 bench/peers/pillow_peer.py "$work/pictures" >"$work/pillow.txt"
node bench/peers/js_peer.mjs "$work/pictures" >"$work/js.txt"

# Whole process, both sides in one hyperfine run a picture. quorlinctl writes its block to a file
# and has settings of its own that point at loopback, so nothing is sent anywhere.
printf '[Printer Set]\r\nPort Select=3\r\n[Printer Address]\r\nIP=127.0.0.1\r\n' >"$work/Printer.ini"
export QUORLIN_CONFIG_DIR="$work" QUORLIN_LOG_DIR="$work/logs" QUORLIN_CACHE_DIR="$work/cache"
for name in photo_576x2000.png lineart_576x2000.png photo_1200x1600.jpg; do
  hyperfine -N --warmup 3 --runs "$((reps * 3))" --export-json "$work/$name.json" \
    "$ctl logo download --output /dev/null $work/pictures/$name" \
    "/usr/bin/python3 bench/peers/pillow_peer.py --once $work/pictures/$name" >/dev/null
done

/usr/bin/python3 - "$work" <<'PY'
import json, re, sys
work = sys.argv[1]
ours = {}
for b in json.load(open(f"{work}/ours.json"))["benchmarks"]:
    if b.get("aggregate_name", "median") == "median":  # one repetition reports the run itself
        ours[b["run_name"]] = b["cpu_time"]
peers = {}
for f in ("pillow.txt", "js.txt"):
    for line in open(f"{work}/{f}"):
        m = re.match(r"(\S+) (\S+)/(\S+)\s+([\d.]+|n/a) ?m?s?\s*(.*)", line.strip())
        if m:
            peers[(m[1], m[2], m[3], m[5])] = m[4]

def peer(who, job, name, note=""):
    return next((v for (w, j, n, rest), v in peers.items() if w == who and j == job and n == name and note in rest), "n/a")

cols = ["picture", "decode", "FS q", "GS v 0", "Pillow FS q", "Pillow GS v 0", "rpe GS v 0", "rpe ESC *",
        "ntp GS v 0", "| whole: ours", "Pillow", "faster"]
rows = []
for name in ("photo_576x2000.png", "lineart_576x2000.png", "photo_1200x1600.jpg"):
    d, q, v = (ours[f"{job}/{name}"] for job in ("decode_only", "file_to_fs_q", "file_to_gs_v_0"))
    whole, whole_peer = json.load(open(f"{work}/{name}.json"))["results"]
    rows.append([name, f"{d:.2f}", f"{q:.2f}", f"{v:.2f}",
                 peer("pillow", "file_to_fs_q", name, "threshold"), peer("pillow", "file_to_gs_v_0", name, "threshold"),
                 peer("receipt-printer-encoder", "file_to_gs_v_0", name),
                 peer("receipt-printer-encoder", "file_to_esc_star", name),
                 peer("node-thermal-printer", "file_to_gs_v_0", name),
                 f"{whole['mean'] * 1000:.1f}", f"{whole_peer['mean'] * 1000:.1f}",
                 f"{whole_peer['mean'] / whole['mean']:.1f}x"])
widths = [max(len(r[i]) for r in rows + [cols]) for i in range(len(cols))]
for r in [cols] + rows:
    print("  ".join(c.rjust(w) if i else c.ljust(w) for i, (c, w) in enumerate(zip(r, widths))))
print("Left of |: processor time, ms a run (ours: median of the repetitions; decode: to whole RGBA, as a")
print("preview does). rpe: @point-of-sale/receipt-printer-encoder, ntp: node-thermal-printer (PNG only);")
print("Pillow and rpe without dithering (plain threshold). Right of |: whole process, hyperfine means of")
print("wall time, quorlinctl logo download --output /dev/null against pillow_peer.py --once; faster: how")
print("many times faster quorlinctl is.")
PY
echo "machine load at the end: $(load)"
