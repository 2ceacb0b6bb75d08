#!/usr/bin/env bash
# Idle cost of the command-line front end: one minute with no device, against the local
# vendor server. Prints the CPU time used and the peak memory (GNU time).
# Usage: bench/idle.sh BUILD_FOLDER [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build folder}
seconds=${2:-60}
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$work"' EXIT
source scripts/lib/desktop.sh
start_vendor_server

XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/data" XDG_STATE_HOME="$work/data" XDG_CACHE_HOME="$work/data" PELTO_VENDOR_URL="$url" PELTO_DRIVES= PELTO_SYSTEM_MEDIA=0 \
    /usr/bin/time -f "cpu user %U s, system %S s; peak memory %M KiB" \
    timeout -s INT "$seconds" "$build/app/cli/pelto-cli" >/dev/null 2>"$work/err" || true
tail -n1 "$work/err"
