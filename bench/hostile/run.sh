#!/usr/bin/env bash
# Peak memory and time of quorlinctl on small files that claim 16000 x 16000 dots, one of every
# picture format (made by make-hostile.py): each must be refused as soon as its data runs out, in
# well under 100 MB and 1 s. One line a file: name, size, exit status, peak resident KB, seconds.
#   bench/hostile/run.sh [path/to/quorlinctl]    (default: a Release build in build/bench)
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=${1:-build/bench/bin/quorlinctl}
if [ ! -x "$bin" ]; then
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLIN_BUILD_GUI=OFF -DQUORLIN_BUILD_TESTS=OFF \
    -DQUORLIN_BUILD_BENCH=ON >/dev/null
  cmake --build build/bench -j"$(nproc)" --target quorlinctl >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/hostile/make-hostile.py "$work/files"
# Own settings, so nothing is ever sent anywhere but the output file.
export QUORLIN_CONFIG_DIR="$work" QUORLIN_LOG_DIR="$work/logs" QUORLIN_CACHE_DIR="$work/cache"
printf '%-26s %7s %5s %10s %8s\n' file bytes exit "peak KB" seconds
for f in "$work"/files/*; do
  /usr/bin/time -o "$work/time.txt" -f '%x %M %e' "$bin" image logo --output /dev/null "$f" >/dev/null 2>&1 || true
  read -r status peak seconds < <(tail -n 1 "$work/time.txt")
  printf '%-26s %7s %5s %10s %8s\n' "$(basename "$f")" "$(stat -c %s "$f")" "$status" "$peak" "$seconds"
done
echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg)"
