#!/usr/bin/env bash
# Builds the engine and runs the demo. Without a display it renders headless and writes
# PNG screenshots, printing where they are.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target kobu-demo
exec build/demo/kobu-demo "$@"
