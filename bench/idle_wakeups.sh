#!/usr/bin/env bash
# Wake-ups of the programs while nobody looks, and the windowed program's start, against a
# bare Qt program (bench/BareQt.cpp), on a virtual X display with a window manager and a
# tray host (Xvfb, openbox, tint2), the local vendor server and no device:
#  - wake-ups per second (context switches of all threads, from /proc) over SECONDS, of the
#    window in the tray, the window shown, pelto-cli, the bare Qt tray program and the bare
#    Qt window (targets: <= 1 per second in the tray and for pelto-cli);
#  - start to window mapped, PeltoUpdater against the bare Qt window, median of PAIRS
#    alternating pairs, and the median of the ratios within each pair (target: <= 1.2 x).
# Usage: bench/idle_wakeups.sh [BUILD_FOLDER] [SECONDS] [PAIRS]   (defaults: build, 60, 7;
# SECONDS 0: the start figure alone)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-60}
pairs=${3:-7}
settle=${SETTLE:-8}
cmake --build "$build" -j2 --target PeltoUpdater pelto-cli pelto_bench_bare_qt \
    pelto_bench_map_watch pelto-vendor-server >/dev/null
for tool in Xvfb openbox tint2 xwininfo; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (see scripts/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
# The runtime folder on a memory file system, as a desktop session has it.
runtime=$work/run
[[ -d /dev/shm && -w /dev/shm ]] && runtime=$(mktemp -d -p /dev/shm)
pids=()
app_pid=
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work" "$runtime"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

source scripts/lib/desktop.sh
# The tray host is up before a program looks for it, or the window only minimises.
start_virtual_desktop
start_vendor_server

# A first start's folders.
fresh() {
    rm -rf "$work/data" "$work/state" "$work/config" "$work/cache" "$runtime"
    mkdir -p "$work/data" "$work/state" "$work/config" "$work/cache" "$runtime"
    chmod 700 "$runtime"
}
run_env=(XDG_RUNTIME_DIR="$runtime" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
    XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" PELTO_VENDOR_URL="$url"
    PELTO_DRIVES=)

# "TID SWITCHES" for each thread of PID. A thread that ends takes its count with it (Qt's
# pool threads, which its image scaling starts, end after 30 s idle): the wake-ups are summed
# per thread, over the threads alive at the end.
switches() {
    local task
    for task in /proc/"$1"/task/*; do
        awk -v t="${task##*/}" '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 }
            END { print t, n + 0 }' "$task/status" 2>/dev/null || true
    done
}

# Starts NAME's command line, lets it settle, counts its wake-ups over the measured time.
idle() {
    local name=$1
    shift
    fresh
    env "${run_env[@]}" "$@" >/dev/null 2>&1 &
    app_pid=$!
    sleep "$settle"
    switches "$app_pid" >"$work/before"
    sleep "$seconds"
    switches "$app_pid" >"$work/after"
    local woken
    woken=$(awk 'NR == FNR { b[$1] = $2; next } { n += $2 - b[$1] } END { print n + 0 }' \
        "$work/before" "$work/after")
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    awk -v n="$name" -v w="$woken" -v s="$seconds" \
        'BEGIN { printf "%-28s %7.2f wake-ups per second\n", n ":", w / s }'
}

if ((seconds > 0)); then
    idle "window in the tray" "$build/app/gui/PeltoUpdater" -startup -postinst
    idle "window shown" "$build/app/gui/PeltoUpdater" -postinst
    idle "pelto-cli" "$build/app/cli/pelto-cli"
    idle "bare Qt tray program" "$build/bench/pelto_bench_bare_qt" tray
    idle "bare Qt window" "$build/bench/pelto_bench_bare_qt" window
fi

# Milliseconds from the start of the command to its window mapped, from the X server's
# map notices (no polling program competes with the one measured).
mapped_ms() {
    local title=$1
    shift
    fresh
    env "${run_env[@]}" "$build/bench/pelto_bench_map_watch" "$title" "$@" 2>/dev/null ||
        { echo "no window \"$title\" within 30 s" >&2; exit 2; }
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
: >"$work/ours"
: >"$work/bare"
for _ in $(seq "$pairs"); do
    mapped_ms 'Pelto Updater 1.6' "$build/app/gui/PeltoUpdater" -postinst >>"$work/ours"
    mapped_ms 'Bare Qt' "$build/bench/pelto_bench_bare_qt" window >>"$work/bare"
done
ours=$(median <"$work/ours")
bare=$(median <"$work/bare")
# The machine's speed drifts over a run; the ratio within each pair does not see that.
paired=$(paste "$work/ours" "$work/bare" | awk '{ printf "%.4f\n", $1 / $2 }' | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.2f (quartiles %.2f to %.2f)", v[int((NR + 1) / 2)],
        v[int((NR + 3) / 4)], v[int((3 * NR + 1) / 4)] }')
awk -v o="$ours" -v b="$bare" -v p="$pairs" -v r="$paired" 'BEGIN {
    printf "start to window mapped (median of %d pairs): PeltoUpdater %d ms, bare Qt %d ms, ratio %.2f; median ratio within a pair %s\n",
        p, o, b, o / b, r }'
