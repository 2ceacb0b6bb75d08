#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program.
#
# Without arguments: the demo, with nothing plugged in. A local vendor server serves the demo
# content on 127.0.0.1 (with a signed package repository holding this build's Debian package
# and a newer version of it) and a folder plays a Pelto with old software (PELTO_DRIVES).
# On a desktop ($DISPLAY or $WAYLAND_DISPLAY set) the windowed program PeltoUpdater shows
# it, with a data folder of its own, until it is ended from its tray menu; otherwise the
# command-line front end finds it and updates it.
# With arguments: pelto-cli with them (e.g. --identify FILE for the version resource of an
# executable).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELTO_BUILD_TESTS=OFF >/dev/null
cmake --build build-run -j "$(nproc)" --target PeltoUpdater pelto-cli pelto-vendor-server \
    pelto_placeholders

if (($#)); then
    exec ./build-run/app/cli/pelto-cli "$@"
fi

demo=$(mktemp -d)
server_pid=
cleanup() {
    [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null
    rm -rf "$demo"
}
trap cleanup EXIT

# A Pelto with the placeholder software 1.0 on it.
mkdir -p "$demo/PELTO/2577" "$demo/data"
: >"$demo/PELTO/PELTO.NAV"
cp build-run/placeholder/mSoarix.exe "$demo/PELTO/2577/MSOARIX.EXE"

cp -r tools/vendor-server/demo "$demo/content"

./build-run/tools/vendor-server/pelto-vendor-server --root "$demo/content" >"$demo/server" &
server_pid=$!
for _ in $(seq 50); do
    [[ -s $demo/server ]] && break
    sleep 0.1
done
url=$(head -n1 "$demo/server")
echo "Demo: vendor server at $url, device folder $demo/PELTO"

# The vendor's repository on the server: this build's package and a newer one (2.4), signed
# with the build's test key; the version list names 2.4.
cmake --build build-run -j "$(nproc)" --target package >/dev/null
tools/vendor-server/make-apt-repo.sh --key build-run/repository/pelto-updater-archive-keyring.gpg.gnupg \
    --out "$demo/content/apt" --repository "$url/apt/" --offer 2.4 \
    --version-list "$demo/content/current_versions.tmpl" build-run/pelto-updater_*.deb
echo "Package repository: $url/apt/ (apt-get sees it with the source in the package)"

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    # With a Logs folder the program keeps its log there.
    mkdir -p "$demo/data/Halvane/Pelto Updater/Logs"
    echo "Pelto Updater runs until you choose \"Exit Pelto Updater\" in its tray menu;"
    echo "its log: $demo/data/Halvane/Pelto Updater/Logs/main.log"
    # "-postinst" (as after installing a new version): the demo server offers a newer
    # Pelto Updater, which would otherwise be asked of the package manager at once. With
    # it, the offer waits in the drawer ("Update ready"); a build run from here has no
    # repository configured, so the button says how to get it.
    status=0
    XDG_DATA_HOME="$demo/data" XDG_CONFIG_HOME="$demo/data" XDG_STATE_HOME="$demo/data" XDG_CACHE_HOME="$demo/data" PELTO_VENDOR_URL="$url" PELTO_DRIVES="$demo/PELTO" \
        ./build-run/app/gui/PeltoUpdater -postinst || status=$?
    exit "$status"
fi

status=0
XDG_DATA_HOME="$demo/data" XDG_CONFIG_HOME="$demo/data" XDG_STATE_HOME="$demo/data" XDG_CACHE_HOME="$demo/data" PELTO_VENDOR_URL="$url" PELTO_DRIVES="$demo/PELTO" \
    ./build-run/app/cli/pelto-cli --once --update 2>"$demo/log" || status=$?

echo
echo "The device folder now holds:"
(cd "$demo/PELTO" && find . -type f | sort | sed 's/^\./  /')
case $status in
0) echo "pelto-cli exit status: 0 (everything updated)" ;;
7)
    # The demo's server offers a newer Pelto Updater on purpose; the device is done.
    echo "pelto-cli exit status: 7 (the device is updated; the demo's server also offers a newer"
    echo "Pelto Updater, which pelto-cli --update-self would ask the package manager for)"
    status=0
    ;;
*)
    echo "pelto-cli exit status: $status (pelto-cli --help lists what it means); its last words:"
    tail -n 20 "$demo/log"
    ;;
esac
exit "$status"
