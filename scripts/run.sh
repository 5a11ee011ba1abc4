#!/usr/bin/env bash
# Installs what is missing, builds the programs and starts the virtual printer and the tool with
# a settings folder of their own (build/demo): the tool's printer address points at the virtual
# printer on 127.0.0.91 (port 9100), and the user's own settings stay untouched.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLIN_BUILD_TESTS=OFF -DQUORLIN_BUILD_BENCH=OFF
cmake --build build/release -j"$(nproc)"

demo="$PWD/build/demo"
printer_address=127.0.0.91
mkdir -p "$demo"
export QUORLIN_CONFIG_DIR="$demo" QUORLIN_LOG_DIR="$demo/logs" QUORLIN_CACHE_DIR="$demo/cache"

# The demo's Printer.ini: network port kind on a first run and the virtual printer's address;
# every other key the tool wrote on earlier runs stays.
ctl=build/release/bin/quorlinctl
[ -f "$demo/Printer.ini" ] || "$ctl" ini "Printer Set" "Port Select" 3
"$ctl" ini "Printer Address" "IP" "$printer_address"

if [ -x build/release/bin/quorlin-vprinter ]; then
  build/release/bin/quorlin-vprinter --address "$printer_address" --config-port 4000 --out "$demo/vprinter" &
  vprinter=$!
  trap 'kill "$vprinter" 2>/dev/null || true' EXIT
else
  echo "run.sh: the virtual printer is not part of this build; starting the tool alone" >&2
fi
build/release/bin/quorlin "$@"
