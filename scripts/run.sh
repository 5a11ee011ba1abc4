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

# The demo's Printer.ini: network port kind and the virtual printer's address; every other key
# the tool wrote on earlier runs stays.
python3 - "$demo/Printer.ini" "$printer_address" <<'PY'
import pathlib, re, sys
ini, address = pathlib.Path(sys.argv[1]), sys.argv[2]
text = ini.read_text(encoding="utf-8") if ini.exists() else ""
def put(text, section, key, value):
    head = re.search(r"^\[" + re.escape(section) + r"\][^\n]*\n?", text, re.M | re.I)
    if not head:
        return text + ("" if text.endswith("\n") or not text else "\n") + f"[{section}]\n{key}={value}\n"
    end = re.search(r"^\[", text[head.end():], re.M)
    body_end = head.end() + (end.start() if end else len(text) - head.end())
    body = text[head.end():body_end]
    line = re.compile(r"^\s*" + re.escape(key) + r"\s*=.*$", re.M | re.I)
    body = line.sub(f"{key}={value}", body) if line.search(body) else f"{key}={value}\n" + body
    return text[:head.end()] + body + text[body_end:]
if not ini.exists():
    text = put(text, "Printer Set", "Port Select", "3")
text = put(text, "Printer Address", "IP", address)
ini.write_text(text, encoding="utf-8")
PY

if [ -x build/release/bin/quorlin-vprinter ]; then
  build/release/bin/quorlin-vprinter --address "$printer_address" --config-port 4000 --out "$demo/vprinter" &
  vprinter=$!
  trap 'kill "$vprinter" 2>/dev/null || true' EXIT
else
  echo "run.sh: the virtual printer is not part of this build; starting the tool alone" >&2
fi
build/release/bin/quorlin "$@"
