#!/usr/bin/env bash
# Fails when a core subsystem includes a header of a layer above it or beside it, or of
# the front ends (app/). The layers: foundation <- device <- update, foundation <- settings,
# foundation <- net (the HTTP and SMTP clients on one curl transfer loop, the server's
# configuration, connection settings and proxies; libcurl, loaded on first use) <- update,
# the news feed and the report;
# the placeholder sits on the foundation and serves the update service; the news feed and
# the problem report, the windows' services that need no Qt, sit on top of the core and
# reach the network through net/, never through the update service. The presenter
# (app/presenter/), what the windows decide apart from drawing, sits on the whole core and
# reaches no front end and no toolkit: each window's toolkit draws what it says.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
    [foundation]="foundation"
    [net]="foundation net"
    [device]="foundation device"
    [placeholder]="foundation placeholder"
    [update]="foundation net device placeholder update"
    [settings]="foundation settings"
    [news]="foundation net settings news"
    [report]="foundation net settings report"
    [app/presenter]="foundation net device placeholder update settings news report app/presenter"
)

status=0
for layer in "${!allowed[@]}"; do
    while IFS= read -r line; do
        file=${line%%:*}
        # A front end is named by its folder under app/.
        [[ ${line#*:} =~ \"(app/[^/\"]+|[^/\"]+)/ ]]
        target=${BASH_REMATCH[1]}
        if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
            echo "$file includes $target/, which $layer/ must not reach: ${line#*:}"
            status=1
        fi
    done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$layer" |
             sed -E 's/^([^:]+):[0-9]+:/\1:/')
    # Qt (and so any window system) belongs to app/gui/ alone.
    if grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$layer"; then
        status=1
    fi
done

# Inside a subsystem, the rooms of one concern include only the rooms below them. A room is
# a folder; "device" names the files at the top of device/ (what both access paths share,
# and the entry points that pick one), "net" those of net/ (the transfer loop, the
# server's configuration and the connection settings that both clients share). The top of a subsystem may reach all its rooms.
declare -A rooms=(
    [net/http]="net net/http net/platform"
    [net/smtp]="net net/smtp net/platform"
    [device/drive]="device device/drive device/platform"
    [device/activesync]="device device/activesync device/platform"
    [update/download]="update/download update/platform"
    [update/catalogues]="update/catalogues update/download update/platform"
    [update/selfupdate]="update/selfupdate update/platform"
    [update/history]="update/history update/platform"
)
for room in "${!rooms[@]}"; do
    [ -d "$room" ] || continue
    layer=${room%%/*}
    while IFS= read -r line; do
        file=${line%%:*}
        [[ ${line#*:} =~ \"(${layer}(/[^\"]+)?)/[^/\"]+\" ]] || continue
        target=${BASH_REMATCH[1]}
        if [[ " ${rooms[$room]} " != *" $target "* ]]; then
            echo "$file includes $target/, which $room/ must not reach: ${line#*:}"
            status=1
        fi
    done < <(grep -rnE --include='*.h' --include='*.cpp' \
                  "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$layer/" "$room" |
             sed -E 's/^([^:]+):[0-9]+:/\1:/')
done

# The program's sources outside the platform corners (and the allowed files) whose lines
# match the extended pattern $2 and not $3, each reported with the reason $1.
program_folders=(foundation net device placeholder update settings news report app)
outside_platform() {
    local line file
    while IFS= read -r line; do
        file=${line%%:*}
        [[ $file == */platform/* || " ${posix_allowed[*]} " == *" $file "* ]] && continue
        echo "$file: $1: ${line#*:}"
        status=1
    done < <(grep -rnE --include='*.h' --include='*.cpp' "$2" "${program_folders[@]}" |
             grep -vE "$3" | sed -E 's/^([^:]+):[0-9]+:/\1:/')
}

# System calls belong to the platform corners: outside a platform/ folder, no source of the
# program includes a POSIX or Linux header. A file that has not moved yet would be listed
# here, so that the list only shrinks.
posix_headers='(unistd|fcntl|poll|dirent|fnmatch|strings|spawn|dlfcn|pwd|grp|termios|mntent|glob|libudev|pthread|semaphore|syslog|sched|wordexp|sys/[^>]+|linux/[^>]+|netinet/[^>]+|arpa/[^>]+|netdb|systemd/[^>]+|libmount/[^>]+|blkid/[^>]+)\.h'
posix_allowed=()
outside_platform "calls the system outside a platform/ corner" \
    "^[[:space:]]*#[[:space:]]*include[[:space:]]*<$posix_headers>" '^$'

# The POSIX functions that come through the C++ headers (<ctime>, <cstring>, <cstdlib>).
outside_platform "calls POSIX outside a platform/ corner" \
    '\b(gmtime_r|localtime_r|strn?casecmp|gettid|getpid|setenv|unsetenv|strftime_l|newlocale)[[:space:]]*\(|tm_gmtoff' \
    '^$'

# Paths are UTF-8 text; a stream or fopen given a plain string reads it in the system's
# narrow encoding. Outside the platform corners a file is opened through PathFromUtf8.
outside_platform "opens a file by a plain string instead of PathFromUtf8" \
    'fopen[[:space:]]*\(|std::[io]?fstream([[:space:]]+[A-Za-z_]+)?[[:space:]]*[({][^)}]' \
    'PathFromUtf8'
exit $status
