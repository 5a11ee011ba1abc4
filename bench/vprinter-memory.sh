#!/usr/bin/env bash
# Peak resident memory of the virtual printer under hostile streams on loopback: 5 MB of random
# bytes, then a GS v 0 header announcing 4 GiB followed by MEGABYTES of data (default 400), then
# a GS 8 L header announcing 4 GiB with the same. It must stay under 200 MB whatever arrives.
#   bench/vprinter-memory.sh [path/to/quorlin-vprinter] [MEGABYTES]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bench/bin/quorlin-vprinter}
megabytes=${2:-400}
if [ ! -x "$bin" ]; then
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLIN_BUILD_TESTS=OFF -DQUORLIN_BUILD_BENCH=ON >/dev/null
  cmake --build build/bench -j"$(nproc)" --target quorlin-vprinter >/dev/null
fi
work=$(mktemp -d)
"$bin" --headless --address 127.0.0.93 --raw-port 0 --config-port off </dev/null >"$work/out.txt" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do grep -q '^ready' "$work/out.txt" && break; sleep 0.1; done
port=$(sed -n 's/^raw: 127.0.0.93:\([0-9]*\)$/\1/p' "$work/out.txt")
/usr/bin/python3 - "$port" "$megabytes" <<'PY'
import os, socket, struct, sys
port, megabytes = int(sys.argv[1]), int(sys.argv[2])
random = os.urandom(5 << 20)
block = b"\xff" * (1 << 20)
for header in (b"\x1d\x76\x30\x00\xff\xff\xff\xff", b"\x1d\x38\x4c\xff\xff\xff\xff\x30\x43", b""):
    with socket.create_connection(("127.0.0.93", port)) as s:
        if not header:
            s.sendall(random)
            continue
        s.sendall(header)
        for _ in range(megabytes):
            s.sendall(block)
PY
sleep 1
echo "peak resident memory: $(sed -n 's/^VmHWM:\s*//p' /proc/$pid/status) (now $(sed -n 's/^VmRSS:\s*//p' /proc/$pid/status))"
