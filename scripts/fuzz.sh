#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang and runs each for SECONDS seconds
# on a copy of its seed corpus. Exits non-zero when a target crashes; the input that did
# it is left in build-fuzz/ as <target>-crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-60}
out="$root/build-fuzz"
mkdir -p "$out"

# The few core sources the targets reach; a direct clang line keeps the fuzz build apart
# from the regular CMake trees.
core=(device/PeVersionResource.cpp device/VersionInfo.cpp device/LocalFileSource.cpp
      foundation/Utf8.cpp)
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=all -Wall -Wextra -Werror -I"$root")

# target : seed corpus under tests/data/fuzz/
targets=(PeVersionResource_fuzz:pe VersionBlock_fuzz:version_block)

for entry in "${targets[@]}"; do
    name=${entry%%:*}
    clang++ "${flags[@]}" "${core[@]}" "tests/fuzz/$name.cpp" -o "$out/$name"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for entry in "${targets[@]}"; do
    name=${entry%%:*}
    corpus=${entry#*:}
    cp -r "tests/data/fuzz/$corpus" "$work/$name"
    echo "Fuzzing $name for $seconds s"
    if ! "$out/$name" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
        -artifact_prefix="$out/$name-" -print_final_stats=1 "$work/$name" \
        >"$out/$name.log" 2>&1; then
        echo "$name failed; see $out/$name.log" >&2
        tail -n 40 "$out/$name.log" >&2
        status=1
    else
        grep -E 'stat::number_of_executed_units|cov:' "$out/$name.log" | tail -n 2
    fi
done
exit $status
