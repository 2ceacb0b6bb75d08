#!/usr/bin/env bash
# Screenshots of the windowed program on a virtual X display (Xvfb, openbox, tint2): the
# real program against the local vendor server, with folders that play Pelto devices.
# Writes PNG files into a new folder and prints its name. Uses the build in ./build (or
# BUILD=<folder>); builds what it needs there.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
cmake --build "$build" -j2 --target PeltoUpdater pelto-vendor-server pelto_placeholders >/dev/null

for tool in Xvfb openbox tint2 xdotool import; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (see scripts/install-deps.sh)" >&2; exit 1; }
done

out=$(mktemp -d /tmp/pelto-screenshots.XXXXXX)
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x700x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
tint2 >/dev/null 2>&1 &
pids+=($!)
sleep 1

"$build/tools/vendor-server/pelto-vendor-server" >"$work/server" &
pids+=($!)
for _ in $(seq 50); do [[ -s $work/server ]] && break; sleep 0.1; done
url=$(head -n1 "$work/server")

# A Pelto with the placeholder software 1.0: every update is offered.
device() {
    mkdir -p "$1/2577"
    : >"$1/PELTO.NAV"
    cp "$build/placeholder/$2" "$1/2577/MSOARIX.EXE"
}
device "$work/PELTO" mSoarix.exe
device "$work/PELTO3" mSoarixPARA.exe

app_pid=
# Starts the program with a fresh data folder; PELTO_DRIVES as given. "-postinst": the
# demo server offers a newer program, which would otherwise end this one at once.
start() {
    stop
    rm -rf "$work/data" "$work/run"
    mkdir -p "$work/data/Halvane/Pelto Updater/Logs" "$work/run"
    chmod 700 "$work/run"
    XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" PELTO_VENDOR_URL="$url" \
        PELTO_DRIVES="$1" "$build/ui/PeltoUpdater" -postinst "${@:2}" >"$work/app.out" 2>&1 &
    app_pid=$!
    for _ in $(seq 100); do window && break; sleep 0.1; done
}
stop() {
    if [[ -n $app_pid ]]; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
        app_pid=
    fi
}
window() { xdotool search --onlyvisible --name '^Pelto Updater 1.6$' 2>/dev/null | head -n1; }
log() { cat "$work/data/Halvane/Pelto Updater/Logs/main.log" 2>/dev/null; }
wait_log() {
    for _ in $(seq 200); do log | grep -q "$1" && return 0; sleep 0.1; done
    echo "not in the log: $1" >&2
}
shot() { import -window "$(window)" "$out/$1.png"; echo "  $1.png"; }
shot_screen() { import -window root "$out/$1.png"; echo "  $1.png"; }
# Clicks at a point of the main window's client area.
click_at() {
    local id
    id=$(window)
    xdotool mousemove --window "$id" "$1" "$2" click "${3:-1}"
}

echo "Screenshots in $out:"
start ""
sleep 3
shot no-device

start "$work/PELTO"
sleep 6
shot one-device

# A slow airspace download: the airspace row shows its progress.
curl -s "$url/_control/fault?path=%2Fairspace%2F%2A&drip_ms=60" >/dev/null
click_at $((427 + 15 + 100)) $((15 + 136 + 32 + 11))
sleep 4
shot downloading
curl -s "$url/_control/clear" >/dev/null

start "$work/PELTO:$work/PELTO3"
sleep 6
click_at $((427 + 100)) $((15 + 11))
sleep 1
shot_screen two-devices-chooser
xdotool key Escape

xdotool mousemove --window "$(window)" 5 240
sleep 1
shot drawer-open

# The tray: closing the window puts its icon into tint2's tray; its menu opens on a right
# click.
xdotool windowactivate --sync "$(window)" key alt+F4
sleep 2
# The icon is the window of ours that tint2 holds.
tray=$(xwininfo -root -tree | awk '
    { indent = match($0, /[^ ]/) }
    inside && indent <= inside { inside = 0 }
    /\("tint2"/ { inside = indent; next }
    inside && /\("PeltoUpdater"/ { print $1; exit }' || true)
if [[ -n $tray ]]; then
    eval "$(xdotool getwindowgeometry --shell "$((tray))")"
    xdotool mousemove $((X + 4)) $((Y + 4)) click 3
    sleep 1
fi
shot_screen tray-menu
stop
echo "$out"
