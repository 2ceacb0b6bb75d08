#!/usr/bin/env bash
# The windowed program's performance on a virtual X display (Xvfb, openbox, tint2), against
# the local vendor server serving a software installer of SIZE_MB (default 1024; large enough
# that the copy, not the polling around it, decides the time):
#  1. the software copy onto a device folder with the window showing it, against the same
#     copy by pelto-cli (ROUNDS rounds each, alternating; medians), and the largest gap
#     between the ticks of a 10 ms timer on the user-interface thread during the copies;
#  2. from process start to the window mapped, then the program idle in the tray for
#     IDLE_SECONDS: its private memory and CPU time.
# Exits 1 when the window's throughput is below 0.8 x pelto-cli's or a gap exceeds 50 ms.
# Usage: bench/gui_bench.sh [BUILD_FOLDER] [IDLE_SECONDS]   (defaults: build, 600)
# DISPLAY_NUMBER=N runs the X server on display :N; the run has a session bus of its own.
# SETTLE (default 5) is the pause in seconds after each round's files are removed. On a
# virtual machine with free page reporting the host takes freed memory back a few seconds
# after the guest frees it, and writing into such pages again costs a host fault each: a 1 GiB
# dd took 1.2 s into them and 0.17 s into pages just freed. Without the pause, whichever side
# reaches its copy sooner after the previous round (pelto-cli, which shows no window) writes
# into warm pages and the ratio measures the host instead of the programs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
idle_seconds=${2:-600}
rounds=${ROUNDS:-5}
size_mb=${SIZE_MB:-1024}
settle=${SETTLE:-5}
cmake --build "$build" -j2 --target PeltoUpdater pelto-cli pelto_bench_gui_copy \
    pelto-vendor-server pelto_placeholders >/dev/null

for tool in Xvfb openbox tint2 xdotool xwininfo python3 dbus-daemon; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (see scripts/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
app_pid=
watcher=
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
    [[ -n $watcher ]] && kill "$watcher" 2>/dev/null
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [[ -n ${KEEP:-} ]] && echo "kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

source scripts/lib/desktop.sh
start_session_bus
start_virtual_desktop

# The demo content with a SIZE_MB installer for the regular Pelto; its version stays the
# one current_versions offers.
size=$((size_mb * 1024 * 1024))
cp -r tools/vendor-server/demo "$work/content"
head -c "$size" /dev/urandom >"$work/content/pelto/UpdatePelto.exe"
start_vendor_server "$work/content"

# A fresh data folder and a fresh Pelto with the placeholder software 1.0.
fresh() {
    rm -rf "$work/data" "$work/run" "$work/PELTO"
    mkdir -p "$work/data/Halvane/Pelto Updater/Logs" "$work/run" "$work/PELTO/2577"
    chmod 700 "$work/run"
    : >"$work/PELTO/PELTO.NAV"
    cp "$build/placeholder/mSoarix.exe" "$work/PELTO/2577/MSOARIX.EXE"
    sleep "$settle"
}
run_env=(XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/data"
         XDG_STATE_HOME="$work/data" XDG_CACHE_HOME="$work/data" PELTO_VENDOR_URL="$url"
         PELTO_SYSTEM_MEDIA=0)

# Watches the device folder and prints the wall-clock times (ms) at which the installer's
# copy began (its temporary file appeared) and ended (the installer complete).
cat >"$work/watch.py" <<'EOF'
import os, sys, time
folder, size, ready = sys.argv[1], int(sys.argv[2]), sys.argv[3]
target = os.path.join(folder, "UpdatePelto.exe")
start = None
open(ready, "w").close()
deadline = time.time() + float(os.environ.get("COPY_LIMIT", "300"))
while time.time() < deadline:
    names = os.listdir(folder)
    if start is None and any(n.startswith("UpdatePelto.exe") for n in names):
        start = time.time()
    try:
        if os.stat(target).st_size == size:
            print(int(start * 1000), int(time.time() * 1000))
            sys.exit(0)
    except FileNotFoundError:
        pass
    time.sleep(0.002)
sys.exit(1)
EOF

# Runs one copy with COMMAND...; prints its duration in ms and leaves the times in $work/times.
timed_copy() {
    fresh
    rm -f "$work/ready"
    python3 "$work/watch.py" "$work/PELTO" "$size" "$work/ready" >"$work/times" &
    watcher=$!
    # Python starts slowly on a busy machine; the copy must not begin before it looks.
    until [[ -e $work/ready ]]; do sleep 0.05; done
    env "${run_env[@]}" PELTO_DRIVES="$work/PELTO" "$@" >>"$work/out" 2>&1 &
    app_pid=$!
    if ! wait "$watcher"; then
        echo "the copy did not finish (output in $work/out)" >&2
        exit 2
    fi
    watcher=
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    awk '{ print $2 - $1 }' "$work/times"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/window_ms"
: >"$work/cli_ms"
: >"$work/gaps"
window_copy() {
    timed_copy env PELTO_UI_PROBE="$work/probe" "$build/bench/pelto_bench_gui_copy" -postinst \
        >>"$work/window_ms"
    # The largest tick gap overlapping the copy (a tick at T with gap G covers T-G..T).
    read -r start end <"$work/times"
    awk -v s="$start" -v e="$end" '$1 >= s && $1 - $2 <= e && $2 > max { max = $2; at = $1 - s }
        END { print max + 0, at + 0 }' "$work/probe" >>"$work/gaps"
}
cli_copy() {
    timed_copy "$build/app/cli/pelto-cli" --once --update=software --device "$work/PELTO" \
        >>"$work/cli_ms"
}
for round in $(seq "$rounds"); do
    # The order alternates, so that what one run leaves to the kernel (dirty pages being
    # written back) weighs on both sides alike.
    if ((round % 2)); then window_copy; cli_copy; else cli_copy; window_copy; fi
    read -r gap at < <(tail -n1 "$work/gaps")
    echo "round $round: window $(tail -n1 "$work/window_ms") ms, pelto-cli" \
        "$(tail -n1 "$work/cli_ms") ms, largest UI gap $gap ms (ending $at ms into the copy)"
done
window_ms=$(median <"$work/window_ms")
cli_ms=$(median <"$work/cli_ms")
gap_ms=$(sort -n "$work/gaps" | tail -n1 | cut -d" " -f1)
awk -v w="$window_ms" -v c="$cli_ms" -v g="$gap_ms" -v mb="$size_mb" 'BEGIN {
    printf "software copy %d MiB (median of the rounds): window %.1f MiB/s, pelto-cli %.1f MiB/s, ratio %.2f\n",
        mb, mb * 1000 / w, mb * 1000 / c, c / w
    printf "largest gap of the user-interface timer during the copies: %d ms\n", g }'
verdict=0
awk -v w="$window_ms" -v c="$cli_ms" 'BEGIN { exit !(c / w < 0.8) }' && {
    echo "FAIL: throughput ratio below 0.8"
    verdict=1
}
((gap_ms > 50)) && { echo "FAIL: the user-interface thread stalled over 50 ms"; verdict=1; }

# Start to window, then idle in the tray with no device.
fresh
window() { xdotool search --onlyvisible --name '^Pelto Updater 1.6$' 2>/dev/null | head -n1; }
begin=$(date +%s%N)
env "${run_env[@]}" PELTO_DRIVES= "$build/app/gui/PeltoUpdater" -postinst >>"$work/out" 2>&1 &
app_pid=$!
until [[ -n $(window) ]]; do
    (($(date +%s%N) - begin > 30000000000)) && { echo "no window within 30 s" >&2; exit 2; }
    sleep 0.01
done
echo "start to window mapped: $((($(date +%s%N) - begin) / 1000000)) ms"
sleep 2
xdotool windowactivate --sync "$(window)" key alt+F4
ticks=$(getconf CLK_TCK)
cpu() { sed 's/.*) //' "/proc/$app_pid/stat" | awk '{ print $12 + $13 }'; }
cpu_before=$(cpu)
sleep "$idle_seconds"
cpu_after=$(cpu)
awk '/^Private_(Clean|Dirty):/ { kb += $2 } END {
    printf "private memory after the idle time: %.1f MiB\n", kb / 1024 }' \
    "/proc/$app_pid/smaps_rollup"
awk -v b="$cpu_before" -v a="$cpu_after" -v t="$ticks" -v s="$idle_seconds" 'BEGIN {
    printf "CPU time (user+system): %.2f s in all, %.2f s of it in %d s idle in the tray\n",
        a / t, (a - b) / t, s }'
exit "$verdict"
