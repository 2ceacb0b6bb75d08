#!/usr/bin/env bash
# Screenshots of the windowed program on a virtual X display (Xvfb, openbox, tint2): the
# real program against the local vendor server, with folders that play Pelto devices.
# Writes PNG files into a new folder and prints its name. Uses the build in ./build (or
# BUILD=<folder>); builds what it needs there. With --languages it takes only the windows of
# every language.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
cmake --build "$build" -j2 --target PeltoUpdater pelto-vendor-server pelto_placeholders >/dev/null

for tool in Xvfb openbox tint2 xdotool xwininfo import; do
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

source scripts/lib/desktop.sh
start_session_bus
start_virtual_desktop
start_vendor_server

# A Pelto with the placeholder software 1.0: every update is offered.
device() {
    mkdir -p "$1/2577"
    : >"$1/PELTO.NAV"
    cp "$build/placeholder/$2" "$1/2577/MSOARIX.EXE"
}
device "$work/PELTO" mSoarix.exe
device "$work/PELTO3" mSoarixPARA.exe

app_pid=
app_env=()
app_drives=
# The program with the folders of the last start, in place of the calling shell (so that a
# start in the background is the program's own process). "-postinst": a newer program a
# server may offer is only offered, never installed from here.
run_app() {
    exec env "${app_env[@]}" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/data" \
        XDG_STATE_HOME="$work/data" XDG_CACHE_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
        PELTO_VENDOR_URL="$url" PELTO_DRIVES="$app_drives" "$build/app/gui/PeltoUpdater" \
        -postinst "$@"
}
# Starts the program with a fresh data folder; PELTO_DRIVES as given. Waits for its window
# unless it starts in the tray.
start() {
    stop
    rm -rf "$work/data" "$work/run"
    mkdir -p "$work/data/Halvane/Pelto Updater/Logs" "$work/run"
    chmod 700 "$work/run"
    app_drives=$1
    run_app "${@:2}" >"$work/app.out" 2>&1 &
    app_pid=$!
    [[ " ${*:2} " == *" -startup "* ]] && return 0
    for _ in $(seq 100); do window >/dev/null && break; sleep 0.1; done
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
# The window that has the focus: a dialog just opened. Waits until it is not the main
# window.
dialog() {
    local id
    for _ in $(seq 50); do
        id=$(xdotool getactivewindow 2>/dev/null || true)
        [[ -n $id && $id != "$(window)" ]] && { echo "$id"; return 0; }
        sleep 0.1
    done
    echo "no dialog came up" >&2
    return 1
}
shot_dialog() {
    local id
    id=$(dialog) || return 0
    sleep 0.5
    import -window "$id" "$out/$1.png"
    echo "  $1.png"
}
shot_screen() { import -window root "$out/$1.png"; echo "  $1.png"; }
# Clicks at a point of the main window's client area.
click_at() {
    local id
    id=$(window)
    xdotool mousemove --window "$id" "$1" "$2" click "${3:-1}"
}

# The drawer's buttons, at the middle of each (the drawer holds them 15 from its left edge).
drawer_click() {
    xdotool mousemove --window "$(window)" 5 240
    sleep 1
    click_at 65 "$1"
}
settings_y=$((96 + 11 - 1)) help_y=$((128 + 11 - 1)) about_y=$((160 + 11 - 1))
update_ready_y=$((446 + 11 - 1))

# The version list names a newer program, which cannot be installed from here (no vendor's
# repository, no PackageKit): "Update ready" shows in the drawer and says how to install it.
newer_program() {
    local list
    list=$(sed 's/current_version_peltotray = "[^"]*"/current_version_peltotray = "2.4"/' \
        tools/vendor-server/demo/current_versions.tmpl)
    # Served as text, as the file is: a version list declared a web page is none.
    curl -s -G "$url/_control/fault" --data-urlencode "path=/current_versions.tmpl" \
        --data-urlencode "status=200" --data-urlencode "type=text/plain" \
        --data-urlencode "body=$list" >/dev/null
    app_env=(PELTO_APT_SOURCES="$work/none.sources" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-bus")
}

# Every language of the table, chosen as the system's language (the names the system gives
# them): the main window with a device, the drawer, Settings, the problem report, what
# "Update ready" says of a newer program, and the rows with the vendor's server out of reach.
every_language() {
    local pair code
    newer_program
    local newer=("${app_env[@]}")
    for pair in en:en sl_SI:sl de:de it:it fr:fr es:es nl:nl cz:cs pl:pl hu:hu po:pt gr:el \
        dk:da se:sv fi:fi no:nb hr:hr bg:bg ro:ro ru:ru; do
        code=${pair%%:*}
        app_env=("${newer[@]}" LANGUAGE="${pair#*:}" LANG=C.UTF-8 LC_ALL= LC_MESSAGES=)
        start "$work/PELTO"
        sleep 5
        shot "$code-main"
        xdotool mousemove --window "$(window)" 5 240
        sleep 1
        shot "$code-drawer"
        click_at 65 $settings_y
        shot_dialog "$code-settings"
        xdotool key Escape
        drawer_click $help_y
        shot_dialog "$code-report"
        xdotool key Escape
        drawer_click $update_ready_y
        shot_dialog "$code-update-ready"
        xdotool key Escape
        vendor=$url
        url=http://127.0.0.1:1
        start "$work/PELTO"
        sleep 4
        shot "$code-offline"
        url=$vendor
    done
    curl -s "$url/_control/clear" >/dev/null
    app_env=()
    stop
}

echo "Screenshots in $out:"
if [[ ${1:-} == --languages ]]; then
    every_language
    echo "$out"
    exit 0
fi
start ""
sleep 3
shot no-device

# The repair wizard, opened from "Repair Pelto" with nothing recognised: its first page.
click_at $((427 + 15 + 100)) $((15 + 377 + 11))
shot_dialog repair-wizard
xdotool key Escape

start "$work/PELTO"
sleep 6
shot one-device

# Nothing answers at the vendor's address: the rows whose checks could not be made say so.
vendor=$url
url=http://127.0.0.1:1
start "$work/PELTO"
sleep 5
shot offline
url=$vendor
start "$work/PELTO"
sleep 6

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

drawer_click $settings_y
shot_dialog settings-en
# German: the language list has the focus; typing picks the entry, OK applies it.
xdotool key D Return
sleep 1
shot german
drawer_click $settings_y
shot_dialog settings-de
# Back to English, for the windows that follow.
xdotool key E Return
sleep 1

newer_program
start "$work/PELTO"
sleep 5
drawer_click $update_ready_y
shot_dialog update-ready
xdotool key Escape
app_env=()
curl -s "$url/_control/clear" >/dev/null
start "$work/PELTO:$work/PELTO3"
sleep 6

drawer_click $about_y
shot_dialog about
xdotool key Escape

drawer_click $help_y
shot_dialog problem-report
xdotool key Escape
xdotool mousemove --window "$(window)" 300 200
sleep 1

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

# A start in the tray, as at login: the whole screen a second into it, then the window's
# first showing, asked for by a second start. No device: the end of its software's
# download would bring the window up by itself.
start "" -startup
sleep 1
shot_screen startup-in-tray
wait_log "Main window: in the tray"
(run_app >/dev/null 2>&1)
for _ in $(seq 100); do window >/dev/null && break; sleep 0.1; done
sleep 1
shot_screen startup-first-showing

# The news panel along the bottom of the left part shows the demo feed's items in turn;
# the first fades in as soon as the feed has come.
start "$work/PELTO"
sleep 2.5
shot news

# The test gesture: ten right-button releases in the lower right quarter of the device
# picture (20,30 in the window, 397x395) raise an exception, which the crash dialog shows.
for _ in $(seq 10); do click_at 350 350 3; done
shot_dialog crash
stop
every_language
echo "$out"
