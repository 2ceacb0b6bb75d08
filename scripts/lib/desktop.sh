# Shared by the scripts that run the programs by hand or for measurements: a virtual X
# desktop and the local vendor server. Source it; the caller owns the array `pids` (what
# its clean-up ends) and the folder `work`.

# A session bus of the run's own (dbus-daemon with a configuration that starts no service on
# demand), for everything started after it; exports DBUS_SESSION_BUS_ADDRESS. Without one the
# first Qt program autolaunches a bus that outlives the run. Call it before the desktop.
start_session_bus() {
    local address_file=$work/bus-address fd
    mkdir -p "$work/bus"
    cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=$work/bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/>
<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
EOF
    : >"$address_file"
    exec {fd}>"$address_file"
    dbus-daemon --config-file="$work/bus.conf" --nofork --print-address="$fd" >/dev/null 2>&1 &
    pids+=($!)
    exec {fd}>&-
    for _ in $(seq 100); do [[ -s $address_file ]] && break; sleep 0.1; done
    [[ -s $address_file ]] || { echo "the session bus did not start" >&2; return 1; }
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$address_file")
    export DBUS_SESSION_BUS_ADDRESS
}

# Xvfb on display DISPLAY_NUMBER when set (failing when it is taken), else on one it chooses
# itself (a fixed or random number may be taken), a window manager (openbox) and a tray host
# (tint2); exports DISPLAY and returns once the tray host has its window, so that a program
# started next finds a notification area.
start_virtual_desktop() {
    local display_file=$work/display fd
    : >"$display_file"
    exec {fd}>"$display_file"
    Xvfb ${DISPLAY_NUMBER:+":$DISPLAY_NUMBER"} -displayfd "$fd" -screen 0 1024x700x24 \
        -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    exec {fd}>&-
    for _ in $(seq 300); do [[ -s $display_file ]] && break; sleep 0.1; done
    [[ -s $display_file ]] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=:$(head -n1 "$display_file")
    openbox >/dev/null 2>&1 &
    pids+=($!)
    tint2 >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 300); do
        # grep reads the whole list: quitting at the match would end xwininfo with SIGPIPE,
        # which pipefail takes for a failed look.
        xwininfo -root -tree 2>/dev/null | grep '"tint2"' >/dev/null && return 0
        sleep 0.1
    done
    echo "the tray host did not start" >&2
    return 1
}

# The vendor server of BUILD (default: $build) serving ROOT (default: its demo content);
# sets `url` to its address.
start_vendor_server() {
    local root=${1:-}
    "${build:?}/tools/vendor-server/pelto-vendor-server" ${root:+--root "$root"} >"$work/server" &
    pids+=($!)
    for _ in $(seq 100); do [[ -s $work/server ]] && break; sleep 0.1; done
    url=$(head -n1 "$work/server")
    [[ -n $url ]] || { echo "the vendor server did not start" >&2; return 1; }
}
