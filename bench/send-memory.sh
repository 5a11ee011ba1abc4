#!/usr/bin/env bash
# Peak memory and time of sending a 3 GB file with quorlinctl under a 2 GB address-space limit:
# the file goes out in pieces, so memory stays small whatever its size. The figures to beat are
# 100 MB and 1 s. Uses the Release build in build/bench (made on first use).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -x build/bench/bin/quorlinctl ]; then
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLIN_BUILD_TESTS=OFF >/dev/null
  cmake --build build/bench --target quorlinctl >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
truncate -s 3G "$work/big.bin" # sparse: no disk used
printf '[Printer Address]\nIP=127.0.0.254\n' >"$work/Printer.ini"
export QUORLIN_CONFIG_DIR="$work" QUORLIN_LOG_DIR="$work/logs"
/usr/bin/time -f "%M KB peak, %e s" prlimit --as=$((2 << 30)) \
  build/bench/bin/quorlinctl send --file "$work/big.bin" --output /dev/null
