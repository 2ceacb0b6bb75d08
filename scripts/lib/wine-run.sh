#!/usr/bin/env bash
# Runs one Windows program under Wine (CTest's emulator for the Windows tree):
# wine-run.sh PROGRAM.exe ARGS... in the prefix WINEPREFIX (default: wine/prefix of the build
# folder the program is in, found by its CMakeCache.txt), copied once from the template
# PELTO_WINE_TEMPLATE (default: template beside the prefix), which is made when missing.
#
# The prefix's server is persistent and its services are started here with their output on
# /dev/null: otherwise they inherit the first test's output and CTest waits seconds for each
# test. Whoever made the prefix ends its server (scripts/windows-test.sh after the run,
# WinePrefix in a test).
set -euo pipefail
here=$(dirname "$0")
. "$here/wine-env.sh"
if [ -z "${WINEPREFIX:-}" ]; then
    dir=$(cd "$(dirname "$1")" && pwd)
    while [ "$dir" != / ] && [ ! -e "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
    [ "$dir" != / ] || { echo "wine-run: no build folder above $1; set WINEPREFIX" >&2; exit 2; }
    export WINEPREFIX=$dir/wine/prefix
else
    WINEPREFIX=$(realpath -m "$WINEPREFIX")
fi
export HOME=$WINEPREFIX.home
mkdir -p "$(dirname "$WINEPREFIX")"
{
    flock 9
    if [ ! -e "$WINEPREFIX/.pelto-template" ]; then
        template=${PELTO_WINE_TEMPLATE:-$(dirname "$WINEPREFIX")/template}
        "$here/wine-template.sh" "$template"
        rm -rf "$WINEPREFIX" && mkdir -p "$HOME"
        cp -a "$template" "$WINEPREFIX"
    fi
    # Status 2: a server already runs for this prefix, with its services.
    # Neither keeps the lock's descriptor, which would hold the lock as long as they run.
    if wineserver -p >/dev/null 2>&1 </dev/null 9>&-; then
        wine cmd /c exit 0 >/dev/null 2>&1 </dev/null 9>&-
        # The desktop process too: started by the first window of a test, it would keep that
        # test's output open (and CTest waiting) for as long as other tests make windows.
        wine explorer.exe /desktop >/dev/null 2>&1 </dev/null 9>&- &
    fi
} 9>"$WINEPREFIX.lock"
exec wine "$@"
