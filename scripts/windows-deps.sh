#!/usr/bin/env bash
# Builds the third-party libraries of the Windows tree from Debian's source packages, which
# Debian does not ship for Windows: libcurl (a DLL, Schannel and SSPI), pugixml, Boost.Locale,
# xxHash, GoogleTest and fmt (header-only). Usage: windows-deps.sh DEPS_DIR
#
# The sources come through apt-get with a sources list and state folders of their own inside
# DEPS_DIR (the machine's apt setup is neither read for sources nor changed); apt checks them
# against the archive's signatures. Each library is built once: a stamp in DEPS_DIR says so,
# and a rebuild fetches and builds nothing again. Everything lands in DEPS_DIR/prefix.
set -euo pipefail

deps=${1:?usage: windows-deps.sh DEPS_DIR}
mkdir -p "$deps"
deps=$(cd "$deps" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$top/cmake/mingw-w64-x86_64.cmake
prefix=$deps/prefix
src=$deps/src
jobs=${PELTO_DEPS_JOBS:-$(nproc)}
mkdir -p "$prefix/include" "$src" "$deps/stamps"

built() { [ -e "$deps/stamps/$1" ]; }
mark() { touch "$deps/stamps/$1"; }

# --- apt, private: sources list, lists, cache ---------------------------------------------
apt_dir=$deps/apt
apt_opts=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=/nonexistent"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=root"
)
fetch_source() { # NAME VERSION_PREFIX: unpacks the source package into $src/NAME
    local name=$1 dir
    [ -d "$src/$name" ] && return 0
    if ! built apt-lists; then
        mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
        local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
        {
            echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main"
            echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main"
            echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main"
        } >"$apt_dir/sources.list"
        apt-get "${apt_opts[@]}" -qq update
        mark apt-lists
    fi
    local work=$src/.fetch-$name
    rm -rf "$work" && mkdir -p "$work"
    (cd "$work" && apt-get "${apt_opts[@]}" -qq source "$name" >/dev/null)
    dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    [ -n "$dir" ] || { echo "windows-deps: no source of $name" >&2; exit 1; }
    mv "$dir" "$src/$name"
    rm -rf "$work"
}

cmake_build() { # SOURCE_DIR BUILD_NAME CMAKE_ARGS...
    local source=$1 build=$deps/build/$2
    shift 2
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_CROSSCOMPILING_EMULATOR= "$@" >/dev/null
    cmake --build "$build" -j "$jobs" >/dev/null
    cmake --install "$build" >/dev/null
}

# --- fmt: header-only, Debian's own headers -------------------------------------------------
if ! built fmt; then
    rm -rf "$prefix/include/fmt"
    cp -r /usr/include/fmt "$prefix/include/fmt"
    mark fmt
fi

# --- GoogleTest, from the source Debian installs -------------------------------------------
if ! built gtest; then
    cmake_build /usr/src/googletest gtest -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
    mark gtest
fi

# --- pugixml 1.13 ----------------------------------------------------------------------------
if ! built pugixml; then
    fetch_source pugixml
    cmake_build "$src/pugixml" pugixml -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF
    mark pugixml
fi

# --- xxHash: one C file; a pkg-config file as Debian's package has, for the same lookup -----
if ! built xxhash; then
    fetch_source xxhash
    mkdir -p "$deps/build/xxhash" "$prefix/lib/pkgconfig"
    x86_64-w64-mingw32-gcc-posix -O2 -c "$src/xxhash/xxhash.c" -o "$deps/build/xxhash/xxhash.o"
    rm -f "$prefix/lib/libxxhash.a"
    x86_64-w64-mingw32-ar rcs "$prefix/lib/libxxhash.a" "$deps/build/xxhash/xxhash.o"
    cp "$src/xxhash/xxhash.h" "$src/xxhash/xxh3.h" "$prefix/include/"
    version=$(sed -n 's/^#define XXH_VERSION_\(MAJOR\|MINOR\|RELEASE\) *\([0-9]*\).*/\2/p' \
        "$src/xxhash/xxhash.h" | paste -sd.)
    cat >"$prefix/lib/pkgconfig/libxxhash.pc" <<PC
prefix=$prefix
Name: libxxhash
Description: extremely fast hash algorithm
Version: $version
Libs: -L\${prefix}/lib -lxxhash
Cflags: -I\${prefix}/include
PC
    mark xxhash
fi

# --- libcurl 7.88: a DLL over Schannel and SSPI ---------------------------------------------
if ! built curl; then
    fetch_source curl
    cmake_build "$src/curl" curl -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
        -DCURL_USE_SCHANNEL=ON -DCURL_WINDOWS_SSPI=ON -DCURL_USE_OPENSSL=OFF \
        -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF \
        -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DENABLE_MANUAL=OFF -DCURL_DISABLE_LDAP=ON \
        -DCURL_CA_PATH=none -DCURL_CA_BUNDLE=none
    mark curl
fi

# --- Boost.Locale from boost1.74, with Debian's b2 ----------------------------------------------
if ! built boost-locale; then
    fetch_source boost1.74
    jam=$deps/build/boost-user-config.jam
    mkdir -p "$deps/build"
    echo "using gcc : mingw : $(command -v x86_64-w64-mingw32-g++-posix) ;" >"$jam"
    (cd "$src/boost1.74" &&
        b2 -q -j "$jobs" --user-config="$jam" --build-dir="$deps/build/boost" --prefix="$prefix" \
            --with-locale toolset=gcc-mingw target-os=windows threadapi=win32 \
            address-model=64 architecture=x86 variant=release link=static runtime-link=static \
            threading=multi boost.locale.icu=off boost.locale.iconv=off boost.locale.winapi=on \
            boost.locale.std=on install >"$deps/build/boost.log" 2>&1) ||
        { tail -n 40 "$deps/build/boost.log" >&2; exit 1; }
    mark boost-locale
    # Half a gigabyte of sources that nothing needs once the library is installed.
    rm -rf "$src/boost1.74" "$deps/build/boost"
fi

echo "windows-deps: libraries ready in $prefix"
