#!/usr/bin/env bash
# Makes the Wine prefix that every test prefix is copied from, once: wine-template.sh DIR.
# Making one takes seconds, copying it a fraction of one. Safe to run at the same time from
# several processes: the first makes it, the others wait for it.
set -euo pipefail
template=$(realpath -m "${1:?usage: wine-template.sh DIR}")
. "$(dirname "$0")/wine-env.sh"
mkdir -p "$(dirname "$template")"
exec 9>"$template.lock"
flock 9
[ -e "$template/.pelto-template" ] && exit 0

rm -rf "$template" "$template.home"
mkdir -p "$template.home"
export WINEPREFIX=$template HOME=$template.home
# The lock's descriptor stays with this script: the server would hold the lock otherwise.
wineboot --init >/dev/null 2>&1 </dev/null 9>&-
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null 9>&-
wineserver -w 9>&-
# The user's folders are links to the home Wine was made in; real folders of the prefix's
# own keep every test's files inside its folder.
for link in "$template"/drive_c/users/*/*; do
    if [ -L "$link" ]; then
        rm "$link" && mkdir "$link"
    fi
done
rm -rf "$template.home"
touch "$template/.pelto-template"
