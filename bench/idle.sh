#!/usr/bin/env bash
# Idle cost of the command-line front end and of the club station: SECONDS each (one minute
# by default) with no device, against the local vendor server. Prints, for each, the CPU
# time used, the peak memory and the wake-ups per second (context switches of all its
# threads, from /proc; target: at most one a second).
# Usage: bench/idle.sh BUILD_FOLDER [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build folder}
seconds=${2:-60}
# The start (the first pass, the catalogues) is not idle time.
settle=${SETTLE:-5}
work=$(mktemp -d)
pids=()
app_pid=
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
source scripts/lib/desktop.sh
start_vendor_server

# The sum of the context switches of PID's threads alive now.
switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print n + 0 }'
}

# Runs NAME's command line for the measured time and prints its figures.
idle() {
    local name=$1
    shift
    rm -rf "$work/data"
    mkdir -p "$work/data"
    XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/data" XDG_STATE_HOME="$work/data" \
        XDG_CACHE_HOME="$work/data" PELTO_VENDOR_URL="$url" PELTO_DRIVES= PELTO_SYSTEM_MEDIA=0 \
        PELTO_JOURNAL=0 "$@" >/dev/null 2>&1 &
    app_pid=$!
    sleep "$settle"
    local before after
    before=$(switches "$app_pid")
    sleep "$seconds"
    after=$(switches "$app_pid")
    # utime and stime (fields 14 and 15, after the command's name in parentheses).
    local ticks cpu memory
    ticks=$(getconf CLK_TCK)
    cpu=$(sed 's/.*) //' /proc/"$app_pid"/stat |
        awk -v t="$ticks" '{ printf "cpu user %.2f s, system %.2f s", $12 / t, $13 / t }')
    memory=$(awk '/^VmHWM:/ { print $2 }' /proc/"$app_pid"/status)
    kill -INT "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    awk -v n="$name" -v c="$cpu" -v m="$memory" -v w=$((after - before)) -v s="$seconds" \
        'BEGIN { printf "%s: %s; peak memory %s KiB; %.2f wake-ups per second\n", n, c, m, w / s }'
}

idle "pelto-cli" "$build/app/cli/pelto-cli"
idle "pelto-cli --station" "$build/app/cli/pelto-cli" --station
