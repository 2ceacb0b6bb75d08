#!/usr/bin/env bash
# Builds the Debian package from the build folder BUILD (default: build) and checks it
# without installing it into this machine: unpacked into a temporary root, its pelto-cli
# runs and identifies the placeholder, its menu and metainfo files validate, lintian finds
# no error.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

rm -f "$build"/pelto-updater_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/pelto-updater_*.deb)
echo "Checking $deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

"$root/usr/bin/pelto-cli" --help | grep -q -- "--identify FILE"
"$root/usr/bin/pelto-cli" --identify "$build/placeholder/mSoarix.exe" |
    grep -q "Identified as a Pelto executable: yes"
[[ $(readlink -f "$root/usr/bin/pelto-updater") == "$root/usr/lib/pelto-updater/PeltoUpdater" ]]
[[ -x $root/usr/lib/pelto-updater/PeltoUpdater ]]
[[ -f $root/usr/lib/pelto-updater/license_pu.txt ]]
[[ -f $root/usr/share/pelto-updater/locale/de/LC_MESSAGES/default.mo ]]
grep -q '^Exec=pelto-updater -startup$' "$root/etc/xdg/autostart/com.halvane.PeltoUpdater.desktop"
# The vendor's repository: a conffile naming the keyring the package brings.
sources=$root/etc/apt/sources.list.d/pelto-updater.sources
grep -q '^Signed-By: /usr/share/keyrings/pelto-updater-archive-keyring.gpg$' "$sources"
grep -q '^URIs: https\?://.*/apt/$' "$sources"
dpkg-deb -e "$deb" "$root/DEBIAN"
grep -qx /etc/apt/sources.list.d/pelto-updater.sources "$root/DEBIAN/conffiles"
# libcurl and libcrypto, which the programs load when they first need them, are named.
dpkg-deb -f "$deb" Depends | grep -q 'libcurl4 (>= 7.68.0)'
dpkg-deb -f "$deb" Depends | grep -q 'libssl3 (>= 3.0.0)'
gpg --show-keys "$root/usr/share/keyrings/pelto-updater-archive-keyring.gpg" >/dev/null

desktop-file-validate "$root/usr/share/applications/com.halvane.PeltoUpdater.desktop" \
    "$root/etc/xdg/autostart/com.halvane.PeltoUpdater.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.halvane.PeltoUpdater.metainfo.xml"
# Errors fail the check; warnings are shown.
lintian --fail-on error "$deb"
echo "Package checked: $deb"
