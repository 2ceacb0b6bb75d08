#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELTO_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target PeltoUpdater
exec ./build/ui/PeltoUpdater "$@"
