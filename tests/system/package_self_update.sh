#!/usr/bin/env bash
# package_self_update.sh BUILD
# The program's own update as a user meets it, against real parts on this machine: this
# build's package (1.6.0) installed with dpkg from a signed repository on the local vendor
# server, which also holds a newer version (2.4); PackageKit on a system bus of the test's
# own. Installs into the machine's package database: needs root, and puts back what it
# changed (the package purged, its source and keyring with it).
#  0. PackageKit out of reach: the program says how to get 2.4 and keeps running.
#  1. The repository signed with another key: apt-get refuses it, the program says why,
#     nothing is installed, and the program keeps running.
#  2. Signed with the vendor's key: the program asks PackageKit, 2.4 is installed, and the
#     same process restarts into the new file with -postinst.
#  3. pelto-cli --update-self installs a newer one (3.0) the same way.
# Exit 77 (skipped) with the reason when this machine cannot run it.
set -euo pipefail
build=$(realpath "${1:?usage: $0 BUILD}")
src=$(cd "$(dirname "$0")/../.." && pwd)

skip() { echo "SKIPPED: $*"; exit 77; }
# A tool the install step installs: under PELTO_REQUIRE_TOOLS=1 (the test command) a failure.
missing() {
    [[ ${PELTO_REQUIRE_TOOLS:-} == 1 ]] && { echo "FAILED: $* (PELTO_REQUIRE_TOOLS=1)"; exit 1; }
    skip "$@"
}
((EUID == 0)) || skip "needs root: it installs a package into this machine"
for tool in dpkg-deb apt-ftparchive gpg dbus-daemon unshare cpack; do
    command -v "$tool" >/dev/null || missing "$tool is missing"
done
packagekitd=/usr/libexec/packagekitd
polkitd=/usr/lib/polkit-1/polkitd
[[ -x $packagekitd && -x $polkitd ]] || missing "packagekit or polkitd is not installed"
if dpkg-query -W -f='${Status}' pelto-updater 2>/dev/null | grep -q "ok installed"; then
    skip "pelto-updater is installed on this machine; the test leaves it alone"
fi
# packagekitd ignores DBUS_SYSTEM_BUS_ADDRESS and connects to the standard path, so it
# runs in a mount namespace where the test's bus sits there.
unshare -m true 2>/dev/null || skip "no mount namespaces here (unshare -m)"

work=$(mktemp -d /tmp/pelto-selfupdate.XXXXXX)
# polkitd gives up root for its own user, and must still reach the bus's socket in here.
chmod 755 "$work"
pids=()
installed=0
cleanup() {
    local status=$?
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    ((installed)) && dpkg --purge pelto-updater >/dev/null 2>&1
    for home in "$work"/key*.gpg.gnupg; do
        gpgconf --homedir "$home" --kill gpg-agent 2>/dev/null || true
    done
    rm -rf "$work"
    exit $status
}
trap cleanup EXIT
trap "exit 143" TERM INT
fail() {
    echo "FAILED: $*"
    echo "--- program log"; cat "$work/data/state/Halvane/Pelto Updater/Logs/main.log" 2>/dev/null || true
    echo "--- program output"; cat "$work/program.out" 2>/dev/null || true
    echo "--- polkitd"; tail -n 20 "$work/polkitd.log" 2>/dev/null || true
    echo "--- packagekitd"; tail -n 30 "$work/packagekitd.log" 2>/dev/null || true
    exit 1
}
wait_for() { # SECONDS COMMAND...
    local until=$((SECONDS + $1)); shift
    until "$@"; do ((SECONDS < until)) || return 1; sleep 0.2; done
}

# This build's package, and two keys: the vendor's (the build's test key) and another one.
cmake --build "$build" --target PeltoUpdater pelto-cli pelto_docs pelto_catalogues \
    pelto_repository_key pelto-vendor-server >/dev/null
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" >/dev/null)
deb=$(ls "$work"/cpack/pelto-updater_*.deb)
vendor_key=$build/repository/pelto-updater-archive-keyring.gpg.gnupg
"$src/scripts/repository-key.sh" "$work/key-other.gpg"

# The vendor server with the version list naming 2.4.
cp -r "$src/tools/vendor-server/demo" "$work/content"
"$build/tools/vendor-server/pelto-vendor-server" --root "$work/content" >"$work/server" &
pids+=($!)
wait_for 10 test -s "$work/server" || fail "the vendor server did not start"
url=$(head -n1 "$work/server")
repo() { # GNUPGHOME [VERSION]: the repository signed with that key, offering VERSION
    rm -rf "$work/content/apt"
    "$src/tools/vendor-server/make-apt-repo.sh" --key "$1" --out "$work/content/apt" \
        --repository "$url/apt/" --offer "${2:-2.4}" \
        --version-list "$work/content/current_versions.tmpl" "$deb"
}
repo "$work/key-other.gpg.gnupg"

# The older package, as a user installs it; it brings the source and the keyring.
installed=1
dpkg -i "$work/content/apt/pelto-updater_1.6.0_amd64.deb" >/dev/null
grep -q "^URIs: $url/apt/$" /etc/apt/sources.list.d/pelto-updater.sources
version() { dpkg-query -W -f='${Version}' pelto-updater; }

# apt's view of the machine for this test: the vendor's source alone (the machine's other
# sources hidden), with lists and cache of the test's own, so that nothing else is fetched
# and the machine's lists stay as they were.
mkdir -p "$work/run/dbus" "$work/lists/partial" "$work/cache/archives/partial"
: >"$work/empty"
namespace_script=$work/namespace.sh
{
    echo 'set -e'
    echo 'mount --make-rprivate /'
    echo "[ -d /run/dbus ] || { mount -t tmpfs tmpfs /run; mkdir -p /run/dbus; }"
    echo "mount --bind '$work/run/dbus' /run/dbus"
    echo "mount --bind '$work/lists' /var/lib/apt/lists"
    echo "mount --bind '$work/cache' /var/cache/apt"
    echo "for f in /etc/apt/sources.list /etc/apt/sources.list.d/*; do"
    echo "    [ -f \"\$f\" ] && [ \"\$f\" != /etc/apt/sources.list.d/pelto-updater.sources ] &&"
    echo "        mount --bind '$work/empty' \"\$f\""
    echo "done"
    echo 'exec "$@"'
} >"$namespace_script"
in_namespace() { unshare -m sh "$namespace_script" "$@"; }

# apt-get sees the repository and its signature.
apt_update() { in_namespace apt-get update 2>&1; }
apt_update >"$work/apt-other.out" || true
grep -q "NO_PUBKEY\|not signed\|signatures couldn't be verified" "$work/apt-other.out" ||
    fail "apt-get accepted the repository signed with another key: $(cat "$work/apt-other.out")"

# The system bus of the test, polkit and PackageKit on it.
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
CONF
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/run/dbus/system_bus_socket
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile &
pids+=($!)
wait_for 10 test -S "$work/run/dbus/system_bus_socket" || fail "no system bus"
"$polkitd" --no-debug >"$work/polkitd.log" 2>&1 &
pids+=($!)
in_namespace "$packagekitd" >"$work/packagekitd.log" 2>&1 &
pids+=($!)
has_name() { busctl --system list --no-legend 2>/dev/null | grep -q "^$1 "; }
wait_for 20 has_name org.freedesktop.PolicyKit1 || fail "polkitd did not start"
wait_for 20 has_name org.freedesktop.PackageKit || fail "packagekitd did not start"

# The installed program, as the desktop starts it: AutoUpdateApp is on by default.
run_program() { # [NAME=VALUE...]: more environment
    rm -rf "$work/data"
    mkdir -p "$work/data/state/Halvane/Pelto Updater/Logs" "$work/data/runtime"
    chmod 700 "$work/data/runtime"
    env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/data/config" \
        XDG_STATE_HOME="$work/data/state" XDG_CACHE_HOME="$work/data/cache" \
        XDG_DATA_HOME="$work/data/share" XDG_RUNTIME_DIR="$work/data/runtime" \
        PELTO_VENDOR_URL="$url" PELTO_SYSTEM_MEDIA=0 PELTO_DRIVES="$work/no-device" \
        PELTO_RAPI_LIBRARY=/nonexistent "$@" /usr/bin/pelto-updater >"$work/program.out" 2>&1 &
    program=$!
    pids+=($program)
}
log_has() { grep -qF -- "$1" "$work/data/state/Halvane/Pelto Updater/Logs/main.log" 2>/dev/null; }

# 0. No PackageKit reachable: the program says what is available and how to get it.
run_program DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-bus"
wait_for 60 log_has "PU version (2.4) not installed: PackageKit cannot be reached" ||
    fail "no word about PackageKit"
log_has "sudo apt update && sudo apt install pelto-updater" || fail "no apt command line"
kill -0 "$program" 2>/dev/null || fail "the program ended"
kill "$program"; wait "$program" 2>/dev/null || true
echo "no PackageKit: the program says how to get 2.4, and keeps running"

# 1. Another key: refused, said, nothing installed, still running.
run_program
wait_for 120 log_has "PU version (2.4) not installed" || fail "no answer about 2.4"
log_has "no newer pelto-updater in the configured repositories" || fail "no reason given"
log_has "NO_PUBKEY" || fail "the refused signature is not named"
[[ $(version) == 1.6.0 ]] || fail "installed $(version) from a repository with another key"
kill -0 "$program" 2>/dev/null || fail "the program ended"
kill "$program"; wait "$program" 2>/dev/null || true
echo "another key: refused, nothing installed, the program kept running"

# 2. The vendor's key: installed, restarted into it.
repo "$vendor_key"
apt_update >"$work/apt-vendor.out" || fail "apt-get update: $(cat "$work/apt-vendor.out")"
if grep -q "NO_PUBKEY\|not signed\|signatures couldn't be verified" "$work/apt-vendor.out"; then
    fail "apt-get refused the vendor's signature: $(cat "$work/apt-vendor.out")"
fi
run_program
restarted() {
    [[ $(version) == 2.4 ]] && tr '\0' ' ' <"/proc/$program/cmdline" 2>/dev/null | grep -q -- -postinst
}
wait_for 180 restarted || fail "not restarted into 2.4 (installed: $(version))"
exe=$(readlink "/proc/$program/exe")
[[ $exe == /usr/lib/pelto-updater/PeltoUpdater ]] || fail "runs $exe"
log_has "PU version (2.4) installed by PackageKit; restarting into it" || fail "log"
# The new run ("-postinst") offers 2.4 again instead of installing it, and keeps running.
after_restart() { sed -n '/Restarting into the new version/,$p' "$work/data/state/Halvane/Pelto Updater/Logs/main.log"; }
new_pass() { after_restart | grep -qF "Parsing PU version (2.4)"; }
wait_for 60 new_pass || fail "the restarted program did not run a pass"
after_restart | grep -qF "Installing PU version" && fail "the restarted program installed again"
kill -0 "$program" 2>/dev/null || fail "the restarted program ended"
echo "vendor's key: 2.4 installed through PackageKit, the program restarted into it"
kill "$program"; wait "$program" 2>/dev/null || true

# 3. pelto-cli --update-self asks PackageKit the same way: 3.0 over the installed 2.4.
repo "$vendor_key" 3.0
env XDG_DATA_HOME="$work/data/share" XDG_CONFIG_HOME="$work/data/config" \
    XDG_STATE_HOME="$work/data/state" XDG_CACHE_HOME="$work/data/cache" \
    PELTO_VENDOR_URL="$url" PELTO_SYSTEM_MEDIA=0 \
    PELTO_DRIVES="$work/no-device" PELTO_RAPI_LIBRARY=/nonexistent \
    pelto-cli --once --update-self >"$work/cli.out" 2>&1 || true
grep -qF "A newer Pelto Updater is published: 3.0" "$work/cli.out" || fail "cli: $(cat "$work/cli.out")"
grep -qF "Pelto Updater 3.0 installed" "$work/cli.out" || fail "cli: $(cat "$work/cli.out")"
[[ $(version) == 3.0 ]] || fail "pelto-cli --update-self left $(version)"
echo "pelto-cli --update-self: 3.0 installed through PackageKit"
