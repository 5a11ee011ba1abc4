#!/usr/bin/env bash
# Start-up of the desktop program: median of 10 offscreen runs from start to an idle, shown main
# window (the program quits at its first idle moment when QUORLIN_QUIT_WHEN_IDLE is set), and the
# resident memory of one such run. Settings, logs and cache go to a temporary folder.
#   bench/startup.sh [path/to/quorlin]     (default: a release build in build/release)
set -euo pipefail
cd "$(dirname "$0")/.."

bin=${1:-build/release/bin/quorlin}
if [ ! -x "$bin" ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLIN_BUILD_TESTS=OFF -DQUORLIN_BUILD_BENCH=OFF
  cmake --build build/release -j"$(nproc)" --target quorlin uiresource
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen QUORLIN_QUIT_WHEN_IDLE=1
export QUORLIN_CONFIG_DIR="$work" QUORLIN_LOG_DIR="$work/logs" QUORLIN_CACHE_DIR="$work/cache"

hyperfine --warmup 2 --runs 10 --export-json "$work/startup.json" "$bin" >/dev/null
python3 - "$work/startup.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
ms = [t * 1000 for t in r["times"]]
print(f"start-up to idle window: median {r['median'] * 1000:.1f} ms "
      f"(min {min(ms):.1f}, max {max(ms):.1f}, {len(ms)} runs)")
PY
rss=$(/usr/bin/time -f '%M' "$bin" 2>&1 >/dev/null | tail -n 1)
echo "resident memory: ${rss} KiB (maximum resident set size)"
