#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy (bug-prone patterns) over every C++ source
# of the tree that the build compiles, as compile_commands.json of BUILD_DIR (default
# build) lists them, and fails on any finding. Two at a time with run-clang-tidy where it
# is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${TIDY_JOBS:-2}

if [ ! -f "$build/compile_commands.json" ]; then
    echo "check-tidy: $build/compile_commands.json is missing; configure first" >&2
    exit 2
fi
# The tree's own sources, not what the build generates (moc, resources).
sources="^$PWD/(foundation|net|device|placeholder|update|settings|news|report|app|tools|tests|bench)/.*\\.cpp\$"
# GCC's own warning switches are unknown to clang, and clang's warnings are not this check's
# business (the build's -Werror judges GCC's): without -Wno-error they would fail it as errors,
# for example -Wconversion, which in clang also warns of sign changes.
extra=(-extra-arg=-Wno-unknown-warning-option -extra-arg=-Wno-error)

if command -v run-clang-tidy >/dev/null; then
    run-clang-tidy -quiet -p "$build" -j "$jobs" "${extra[@]}" "$sources"
else
    python3 -c 'import json, re, sys
for entry in json.load(open(sys.argv[1])):
    if re.search(sys.argv[2], entry["file"]):
        print(entry["file"])' "$build/compile_commands.json" "$sources" |
        xargs -n 1 -P "$jobs" clang-tidy --quiet -p "$build" "${extra[@]}"
fi
