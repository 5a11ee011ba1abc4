#!/usr/bin/env bash
# Start-up as a technician gets it: the programs built with the Debian package's flags
# (bench/build-packaged.sh, in build/packaged), whole process, hyperfine medians, in one table
# with `python3 -c pass` as the reference: quorlinctl --version, --help, paths and a send to
# /dev/null, and the desktop program from its start to its first idle moment with the main window
# mapped on an X server (Xvfb; the program quits there when QUORLIN_QUIT_WHEN_IDLE is set).
# Then the shared libraries quorlinctl loads, and the window's resident memory.
#   bench/startup.sh [RUNS]                 (default 30 runs a command)
#   QUORLIN_BIN=/usr/bin bench/startup.sh   (the installed package instead of a build)
# Settings, logs and cache go to a temporary folder; nothing is sent to any printer.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-30}

bin=${QUORLIN_BIN:-build/packaged/bin}
if [ -z "${QUORLIN_BIN:-}" ]; then
  bash bench/build-packaged.sh build/packaged -DQUORLIN_BUILD_BENCH=ON -- quorlinctl quorlin uiresource driverprint
fi
ctl=$bin/quorlinctl

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[Printer Set]\r\nPort Select=3\r\n[Printer Address]\r\nIP=127.0.0.1\r\n' >"$work/Printer.ini"
export QUORLIN_CONFIG_DIR="$work" QUORLIN_LOG_DIR="$work/logs" QUORLIN_CACHE_DIR="$work/cache"
load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "machine load at the start: $(load)"

hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/ctl.json" \
  "$ctl --version" "$ctl --help" "$ctl paths" "$ctl send --output /dev/null hi" "python3 -c pass" >/dev/null
# The window on a virtual X server: hyperfine runs inside xvfb-run, so the server's start is not counted.
QT_QPA_PLATFORM=xcb QUORLIN_QUIT_WHEN_IDLE=1 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  hyperfine -N --warmup 2 --runs "$((runs < 10 ? runs : 10))" --export-json "$work/window.json" "$bin/quorlin" >/dev/null

python3 - "$work" "$bin" <<'PY'
import json, sys
work, bin = sys.argv[1], sys.argv[2]
rows = json.load(open(f"{work}/ctl.json"))["results"] + json.load(open(f"{work}/window.json"))["results"]
names = {f"{bin}/quorlin": "quorlin: main window mapped, idle (Xvfb)", "python3 -c pass": "python3 -c pass (reference)"}
print(f"{'whole process':44}  {'median ms':>9}  {'min ms':>7}  {'max ms':>7}")
for r in rows:
    name = names.get(r["command"], r["command"].replace(f"{bin}/", ""))
    ms = [t * 1000 for t in r["times"]]
    print(f"{name:44}  {r['median'] * 1000:9.1f}  {min(ms):7.1f}  {max(ms):7.1f}")
PY
echo "quorlinctl loads $(ldd "$ctl" | grep -c '=>') shared libraries (ldd)"
rss=$(QUORLIN_QUIT_WHEN_IDLE=1 QT_QPA_PLATFORM=offscreen /usr/bin/time -f '%M' "$bin/quorlin" 2>&1 >/dev/null | tail -n 1)
echo "quorlin resident memory: ${rss} KiB (maximum resident set size, offscreen)"
echo "machine load at the end: $(load)"
