#!/usr/bin/env bash
# Installs what is missing, builds the programs and starts the tool with a settings folder of
# its own (build/demo), so that the user's own settings stay untouched.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLIN_BUILD_TESTS=OFF
cmake --build build/release -j"$(nproc)"

demo="$PWD/build/demo"
mkdir -p "$demo"
export QUORLIN_CONFIG_DIR="$demo" QUORLIN_LOG_DIR="$demo/logs" QUORLIN_CACHE_DIR="$demo/cache"
exec build/release/bin/quorlin "$@"
