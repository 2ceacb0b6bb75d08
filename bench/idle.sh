#!/usr/bin/env bash
# Idle cost of the command-line front end: one minute with no device, against the local
# vendor server. Prints the CPU time used and the peak memory (GNU time).
# Usage: bench/idle.sh BUILD_FOLDER [SECONDS]
set -euo pipefail
build=${1:?build folder}
seconds=${2:-60}
work=$(mktemp -d)
server_pid=
trap '[[ -n $server_pid ]] && kill "$server_pid"; rm -rf "$work"' EXIT

"$build/tools/vendor-server/pelto-vendor-server" >"$work/server" &
server_pid=$!
for _ in $(seq 50); do [[ -s $work/server ]] && break; sleep 0.1; done

XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/data" XDG_STATE_HOME="$work/data" XDG_CACHE_HOME="$work/data" PELTO_VENDOR_URL="$(head -n1 "$work/server")" PELTO_DRIVES= PELTO_SYSTEM_MEDIA=0 \
    /usr/bin/time -f "cpu user %U s, system %S s; peak memory %M KiB" \
    timeout -s INT "$seconds" "$build/app/cli/pelto-cli" >/dev/null 2>"$work/err" || true
tail -n1 "$work/err"
