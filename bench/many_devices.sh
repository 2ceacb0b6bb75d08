#!/usr/bin/env bash
# One pass of pelto-cli --once --update over DEVICES identical Pelto folders (the regular
# kind with the placeholder software) against the local vendor server; counts the server's
# requests per file fetched with GET (target: one per distinct file) and the time taken.
# Usage: bench/many_devices.sh [BUILD_FOLDER] [DEVICES]   (defaults: build, 100)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
devices=${2:-100}
cmake --build "$build" -j2 --target pelto-cli pelto-vendor-server pelto_placeholders >/dev/null

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$work"' EXIT
source scripts/lib/desktop.sh
start_vendor_server

drives=
for i in $(seq "$devices"); do
    mkdir -p "$work/PELTO$i/2577"
    : >"$work/PELTO$i/PELTO.NAV"
    cp "$build/placeholder/mSoarix.exe" "$work/PELTO$i/2577/MSOARIX.EXE"
    drives+="${drives:+:}$work/PELTO$i"
done
begin=$(date +%s%N)
status=0
XDG_DATA_HOME="$work/data" PELTO_VENDOR_URL="$url" PELTO_DRIVES="$drives" \
    "$build/app/cli/pelto-cli" --once --update >"$work/out" 2>&1 || status=$?
elapsed=$((($(date +%s%N) - begin) / 1000000))
echo "pelto-cli --once --update over $devices devices: exit status $status, $elapsed ms"
curl -s "$url/_control/requests" | awk '$1 == "GET" && $2 !~ /^\/_control/ { n[$2]++ }
    END { for (p in n) { printf "  %4d x GET %s\n", n[p], p; files++; gets += n[p] }
          printf "distinct files %d, downloads %d\n", files, gets }' | sort -k4
