#!/usr/bin/env bash
# deep_build_folder.sh SOURCE CMAKE GENERATOR
# A build folder whose path is longer than a socket's address (as under a home folder's
# source tree) configures, makes the repository's test key, and signs a repository with
# its secret half, as the demo and the tests do.
set -euo pipefail
src=$1 cmake=$2 generator=$3
work=$(mktemp -d /tmp/pelto-deep.XXXXXX)
trap 'rm -rf "$work"' EXIT
build=$work/home/someone/src/pelto-updater/build-relwithdebinfo/a-folder-deeper-than-a-socket-path
((${#build} > 100))
fail() {
    echo "FAILED: $*"
    cat "$work/log"
    exit 1
}
"$cmake" -S "$src" -B "$build" -G "$generator" -DPELTO_BUILD_UI=OFF -DPELTO_BUILD_TESTS=OFF \
    >"$work/log" 2>&1 || fail "configure"
"$cmake" --build "$build" --target pelto_repository_key >"$work/log" 2>&1 || fail "the key step"
keyring=$build/repository/pelto-updater-archive-keyring.gpg
[[ -s $keyring ]] || fail "no keyring"

mkdir -p "$work/package/DEBIAN"
printf 'Package: pelto-probe\nVersion: 1.0\nArchitecture: all\nMaintainer: Test <test@pelto.invalid>\nDescription: probe\n' \
    >"$work/package/DEBIAN/control"
dpkg-deb -b "$work/package" "$work/probe.deb" >/dev/null
"$src/tools/vendor-server/make-apt-repo.sh" --key "$keyring.gnupg" --out "$build/apt" \
    "$work/probe.deb" >"$work/log" 2>&1 || fail "signing a repository with the test key"
gpgv --keyring "$keyring" "$build/apt/InRelease" >"$work/log" 2>&1 || fail "InRelease"
gpgv --keyring "$keyring" "$build/apt/Release.gpg" "$build/apt/Release" >"$work/log" 2>&1 ||
    fail "Release.gpg"
