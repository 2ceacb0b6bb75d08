#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang clang-format clang-tidy libclang-rt-14-dev
    libssl-dev libcurl4-openssl-dev libpugixml-dev libudev-dev libsystemd-dev libfmt-dev libxcb1-dev
    libblkid-dev
    libxcb-damage0-dev libfontconfig-dev
    libboost-locale-dev libgtest-dev libbenchmark-dev libcpp-httplib-dev libxxhash-dev
    gcc-mingw-w64-i686 binutils-mingw-w64-i686 mingw-w64-i686-dev gettext
    curl python3 python3-aiosmtpd openssl tinyproxy nginx
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev xvfb openbox tint2 x11-utils xdotool imagemagick
    at-spi2-core python3-pyatspi
    dbus-daemon dbus-bin dunst xfce4-panel weston qt6-wayland
    dpkg-dev desktop-file-utils appstream lintian
    udisks2 dbus udev exfatprogs exfat-fuse dosfstools fusefat python3-fusepy e2fsprogs
    libsystemd-dev gpg gpgv apt-utils dbus-daemon packagekit polkitd systemd xfconf
    # The Windows tree: the cross compiler, Wine to run its tests, Debian's b2 for Boost.Locale
    # (scripts/windows-deps.sh builds the libraries from Debian's sources with them).
    g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine64 wine libwine-dev
    libboost1.74-tools-dev debian-archive-keyring
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
