# Sourced by the Wine scripts: what every Wine process of the project runs with. Wine sees
# neither the machine's home (the prefix's own stands in) nor its media (no system bus, so
# the mount manager maps no drive of the machine), and shows no window (Graphics=null in
# the prefix).
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/pelto-no-system-bus
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/pelto-no-session-bus
unset DISPLAY WAYLAND_DISPLAY
