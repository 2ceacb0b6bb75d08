#!/usr/bin/env bash
# What keeping the replaced installer costs a software update: pelto-cli --once
# --update=software of a SIZE_MB installer (default 200) onto a device folder of PELTO_DRIVES
# that already holds an installer of that size, with keeping on and with PELTO_KEEP=0, in
# PAIRS interleaved pairs (default 7; which side goes first alternates). The download is in
# the cache before the pairs start, so the copies onto the device decide the time. Prints each
# pair, the medians and the ratio of the medians (target: 1.10 or less); exits 1 above it.
# Usage: bench/keeping_bench.sh [BUILD_FOLDER] [DEVICE_PARENT]   (defaults: build, /tmp)
# DEVICE_PARENT is where the device folder and the data folder go (they share the file
# system, as the cache and a device folder do on a desktop); name an ext4 mount to measure
# ext4. SETTLE (default 2) is the pause in seconds before each run (see gui_bench.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
parent=${2:-/tmp}
pairs=${PAIRS:-7}
size_mb=${SIZE_MB:-200}
settle=${SETTLE:-2}
cmake --build "$build" -j2 --target pelto-cli pelto-vendor-server pelto_placeholders >/dev/null

work=$(mktemp -d "$parent/pelto-keeping.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [[ -n ${KEEP:-} ]] && echo "kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

source scripts/lib/desktop.sh

size=$((size_mb * 1024 * 1024))
cp -r tools/vendor-server/demo "$work/content"
head -c "$size" /dev/urandom >"$work/content/pelto/UpdatePelto.exe"
# The installer the device holds before each update: as large, another content.
head -c "$size" /dev/urandom >"$work/old-installer"
start_vendor_server "$work/content"

echo "file system of the device and the cache: $(df --output=fstype "$work" | tail -n1) ($work)"
mkdir -p "$work/data/Halvane/Pelto Updater/Logs" "$work/run"
chmod 700 "$work/run"
run_env=(XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/data"
         XDG_STATE_HOME="$work/data" XDG_CACHE_HOME="$work/data" PELTO_VENDOR_URL="$url"
         PELTO_SYSTEM_MEDIA=0 PELTO_DRIVES="$work/PELTO" PELTO_RAPI_LIBRARY=/nonexistent)

# A Pelto with the placeholder software 1.0 and the old installer; the kept sets of the run
# before removed, so that each run keeps the same.
fresh() {
    rm -rf "$work/PELTO" "$work/data/Halvane/Pelto Updater/Kept"
    mkdir -p "$work/PELTO/2577"
    : >"$work/PELTO/PELTO.NAV"
    cp "$build/placeholder/mSoarix.exe" "$work/PELTO/2577/MSOARIX.EXE"
    cp "$work/old-installer" "$work/PELTO/UpdatePelto.exe"
    sync
    sleep "$settle"
}
# One update; prints its wall-clock time in ms.
timed_update() {
    fresh
    local start end status=0
    start=$(date +%s%N)
    env "${run_env[@]}" "$@" "$build/app/cli/pelto-cli" --once --update=software \
        --device "$work/PELTO" >>"$work/out" 2>&1 || status=$?
    end=$(date +%s%N)
    # 4: the update done, other kinds left pending.
    if ((status != 4)) || ! cmp -s "$work/PELTO/UpdatePelto.exe" "$work/content/pelto/UpdatePelto.exe"; then
        echo "the update failed (status $status; output in $work/out)" >&2
        KEEP=1
        exit 2
    fi
    echo $(((end - start) / 1000000))
}

# The first run downloads the installer into the cache; the pairs copy it from there.
timed_update >/dev/null
: >"$work/on_ms"
: >"$work/off_ms"
on() { timed_update >>"$work/on_ms"; }
off() { timed_update PELTO_KEEP=0 >>"$work/off_ms"; }
for pair in $(seq "$pairs"); do
    if ((pair % 2)); then on; off; else off; on; fi
    echo "pair $pair: keeping on $(tail -n1 "$work/on_ms") ms, off $(tail -n1 "$work/off_ms") ms"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
on_ms=$(median <"$work/on_ms")
off_ms=$(median <"$work/off_ms")
paste "$work/on_ms" "$work/off_ms" | awk '{ print $1 / $2 }' >"$work/ratios"
awk -v on="$on_ms" -v off="$off_ms" -v r="$(median <"$work/ratios")" -v mb="$size_mb" 'BEGIN {
    printf "software update of %d MiB (medians): keeping on %d ms, off %d ms, ratio %.3f (median of the pairs %.3f)\n",
        mb, on, off, on / off, r
    exit !(on / off > 1.10) }' && { echo "FAIL: keeping costs more than 10%"; exit 1; }
exit 0
