#!/usr/bin/env bash
# Wake-ups of the programs while nobody looks, and the windowed program's start, against a
# bare Qt program (bench/BareQt.cpp), on a virtual X display with a window manager and a
# tray host (Xvfb, openbox, tint2), a session bus of the run's own, the local vendor server
# and no device:
#  - wake-ups per second (context switches of all threads, from /proc) over SECONDS, of the
#    window in the tray, the window shown, pelto-cli, the bare Qt tray program and the bare
#    Qt window (targets: <= 1 per second in the tray and for pelto-cli), and the threads of
#    each, by name;
#  - start to window mapped and start to its first paint with content, PeltoUpdater against
#    the bare Qt window, in PAIRS interleaved pairs (which side goes first alternates): the
#    ratio of the medians and the median of the ratios within each pair with its quartiles
#    (target: <= 1.2 x for both).
# Usage: bench/idle_wakeups.sh [BUILD_FOLDER] [SECONDS] [PAIRS]   (defaults: build, 60, 25;
# SECONDS 0: the start figures alone). DISPLAY_NUMBER=N runs the X server on display :N.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-60}
pairs=${3:-25}
settle=${SETTLE:-8}
cmake --build "$build" -j2 --target PeltoUpdater pelto-cli pelto_bench_bare_qt \
    pelto_bench_start_watch pelto-vendor-server >/dev/null
for tool in Xvfb openbox tint2 xwininfo dbus-daemon; do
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
start_session_bus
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
    threads=$(cat /proc/"$app_pid"/task/*/comm 2>/dev/null | sort | uniq -c |
        awk '{ n += $1; list = list sep $1 " " substr($0, index($0, $2)); sep = ", " }
            END { print n " threads: " list }')
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    awk -v n="$name" -v w="$woken" -v s="$seconds" \
        'BEGIN { printf "%-28s %7.2f wake-ups per second; ", n ":", w / s }'
    echo "$threads"
}

if ((seconds > 0)); then
    idle "window in the tray" "$build/app/gui/PeltoUpdater" -startup -postinst
    idle "window shown" "$build/app/gui/PeltoUpdater" -postinst
    idle "pelto-cli" "$build/app/cli/pelto-cli"
    idle "bare Qt tray program" "$build/bench/pelto_bench_bare_qt" tray
    idle "bare Qt window" "$build/bench/pelto_bench_bare_qt" window
fi

# "MAP_MS PAINT_MS": from the start of the command to its window mapped and to its first
# paint with content, from the X server's notices (no polling program competes with the one
# measured).
started_ms() {
    local title=$1
    shift
    fresh
    env "${run_env[@]}" "$build/bench/pelto_bench_start_watch" "$title" "$@" 2>/dev/null ||
        { echo "no window \"$title\" mapped and painted within 30 s" >&2; exit 2; }
}
ours() { started_ms 'Pelto Updater 1.6' "$build/app/gui/PeltoUpdater" -postinst >>"$work/ours"; }
bare() { started_ms 'Bare Qt' "$build/bench/pelto_bench_bare_qt" window >>"$work/bare"; }
: >"$work/ours"
: >"$work/bare"
for pair in $(seq "$pairs"); do
    # Interleaved, and which side goes first alternates: the load of other work on the
    # machine, and what one start leaves warm for the next, weigh on both sides alike.
    if ((pair % 2)); then ours; bare; else bare; ours; fi
done
# One figure: column COLUMN (1 map, 2 paint) of both sides.
figure() {
    local name=$1 column=$2
    paste "$work/ours" "$work/bare" | awk -v c="$column" -v name="$name" -v p="$pairs" '
        { o[NR] = $c; b[NR] = $(c + 2); r[NR] = $c / $(c + 2) }
        function median(v, n,   i, j, t) {
            for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) {
                t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
            return v[int((n + 1) / 2)] }
        END {
            n = NR; mo = median(o, n); mb = median(b, n); mr = median(r, n)
            printf "start to %s (%d pairs): PeltoUpdater %.1f ms, bare Qt %.1f ms, ratio of the medians %.2f; median ratio within a pair %.2f (quartiles %.2f to %.2f)%s\n",
                name, p, mo, mb, mo / mb, mr, r[int((n + 3) / 4)], r[int((3 * n + 1) / 4)],
                (mr > 1.2 ? "  ABOVE the target 1.2" : "") }'
}
figure "window mapped" 1
figure "first paint with content" 2
