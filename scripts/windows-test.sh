#!/usr/bin/env bash
# Builds the Windows tree (mingw-w64, the libraries from Debian's sources) and runs its tests
# under Wine: windows-test.sh [BUILD_DIR] (default build-win), jobs from PELTO_JOBS or nproc.
#
# Every test program runs in the tree's own prefix (BUILD_DIR/wine/prefix, copied once from a
# template with Graphics=null), all of them in one persistent Wine server whose services
# write to /dev/null; the server is ended when the run is over. The tests labelled
# linux-only are not built for Windows.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-win}
jobs=${PELTO_JOBS:-$(nproc)}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELTO_WERROR=ON \
    -DPELTO_BUILD_TESTS=ON -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake"
cmake --build "$build" -j "$jobs"

WINEPREFIX=$(realpath -m "$build/wine/prefix")
export WINEPREFIX
end_server() { wineserver -k >/dev/null 2>&1 || true; }
trap end_server EXIT
# The server and its services start before the first test, outside CTest's sight.
scripts/lib/wine-run.sh cmd /c exit 0 >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" -LE linux-only
