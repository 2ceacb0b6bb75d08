#!/usr/bin/env bash
# Installs what is missing, checks the format, builds, and runs every test: the Windows tree's
# tests under Wine, the full suite (with the Linux side's tests of the Windows programs),
# clang-tidy's bug-prone checks over the sources, the core again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the hand-overs and the update service under ThreadSanitizer, and
# the fuzz targets for a short fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
jobs=$(nproc)
# Every tool the tests use was installed just now: a test that finds one missing fails
# instead of skipping, so a broken install step cannot pass as green.
export PELTO_REQUIRE_TOOLS=1

# The tree is in the format of .clang-format.
./scripts/check-format.sh

# The Windows tree (mingw-w64) and its tests under Wine; the Linux tree's tests/windows/ then
# drive its programs from the Linux side.
PELTO_JOBS=$jobs ./scripts/windows-test.sh build-win

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELTO_WERROR=ON -DPELTO_BUILD_TESTS=ON \
    -DPELTO_WINDOWS_BUILD_DIR="$PWD/build-win"
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs" -LE system-install
./scripts/check-package.sh build
# Bug-prone patterns (clang-tidy, .clang-tidy) in the tree's own sources, as this build
# compiles them and with the headers it generated.
TIDY_JOBS=$jobs ./scripts/check-tidy.sh build
# Installs this build's package into the machine through PackageKit, and removes it again.
ctest --test-dir build --output-on-failure -L system-install

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELTO_WERROR=ON \
    -DPELTO_SANITIZE=address,undefined -DPELTO_BUILD_UI=OFF -DPELTO_BUILD_TESTS=ON
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure --no-tests=error -j "$jobs" -L core

# The hand-overs, the HTTP client and the threads of the update service (connection thread,
# update threads) once more under ThreadSanitizer.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELTO_WERROR=ON \
    -DPELTO_SANITIZE=thread -DPELTO_BUILD_UI=OFF
cmake --build build-tsan -j "$jobs"
ctest --test-dir build-tsan --output-on-failure --no-tests=error -j "$jobs" -L 'update|foundation|net'
# The copy and the writes to a drive, which the update threads run.
ctest --test-dir build-tsan --output-on-failure --no-tests=error -j "$jobs" \
    -R '^device_(CopyFileWithProgress|DeviceFileWriter|DeviceContent)_test$'

if [ -x scripts/fuzz.sh ]; then
    ./scripts/fuzz.sh 30
fi
