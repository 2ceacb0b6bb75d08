#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang and runs each for SECONDS seconds
# on a copy of its seed corpus. Exits non-zero when a target crashes; the input that did
# it is left in build-fuzz/ as <target>-crash-*. Names of targets after SECONDS limit the
# run to those.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-30}
shift || true
out="$root/build-fuzz"
mkdir -p "$out"

flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=all -Wall -Wextra -Werror -I"$root")

# The few core sources each target reaches, and its libraries; a direct clang line keeps
# the fuzz build apart from the regular CMake trees. Every target gets the log and the
# exception texts, which any reader may use to say why it refused its input; log lines go
# nowhere while fuzzing.
common=(foundation/Log.cpp foundation/AppFolder.cpp foundation/platform/DataHomeLinux.cpp
     tests/fuzz/support/QuietDebugOutput.cpp update/download/StreamToText.cpp
     foundation/PrintableText.cpp foundation/ApplicationException.cpp foundation/Utf8.cpp
     foundation/FileUtils.cpp foundation/Utf8Path.cpp foundation/platform/FileLinux.cpp
     foundation/platform/FileSystemLinux.cpp foundation/platform/LocalTimeLinux.cpp
     foundation/platform/ReadOnlyFileLinux.cpp -lfmt)
text=(update/catalogues/TextLines.cpp)
declare -A sources corpus
sources[PeVersionResource_fuzz]="device/PeVersionResource.cpp device/VersionInfo.cpp
    device/LocalFileSource.cpp"
corpus[PeVersionResource_fuzz]=pe
sources[VersionBlock_fuzz]=${sources[PeVersionResource_fuzz]}
corpus[VersionBlock_fuzz]=version_block
sources[XmlSettings_fuzz]="settings/XmlSettings.cpp settings/ValueText.cpp
    settings/platform/ReplaceFileLinux.cpp -lpugixml"
corpus[XmlSettings_fuzz]=settings
sources[MoCatalogue_fuzz]="settings/MoCatalogue.cpp -lboost_locale"
corpus[MoCatalogue_fuzz]=mo
sources[VersionList_fuzz]="update/catalogues/VersionTemplate.cpp ${text[*]}"
corpus[VersionList_fuzz]=version_list
sources[AirspaceList_fuzz]="update/catalogues/AirspaceList.cpp update/download/RefusedLines.cpp
    update/download/ServerFileName.cpp ${text[*]}"
corpus[AirspaceList_fuzz]=airspace
sources[FlarmNetPage_fuzz]="update/catalogues/FlarmNetPage.cpp update/download/ServerFileName.cpp
    update/download/RefusedLines.cpp ${text[*]}"
corpus[FlarmNetPage_fuzz]=flarmnet

targets=("$@")
if ((${#targets[@]} == 0)); then
    targets=(PeVersionResource_fuzz VersionBlock_fuzz XmlSettings_fuzz MoCatalogue_fuzz
             VersionList_fuzz AirspaceList_fuzz FlarmNetPage_fuzz)
fi

for name in "${targets[@]}"; do
    # shellcheck disable=SC2086 # the source lists are split on purpose
    clang++ "${flags[@]}" "tests/fuzz/$name.cpp" ${sources[$name]} "${common[@]}" -o "$out/$name"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No application data folder: nothing is written to a log file.
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/data" XDG_STATE_HOME="$work/data" XDG_CACHE_HOME="$work/data"
status=0
for name in "${targets[@]}"; do
    cp -r "tests/data/fuzz/${corpus[$name]}" "$work/$name"
    echo "Fuzzing $name for $seconds s"
    if ! "$out/$name" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
        -artifact_prefix="$out/$name-" -print_final_stats=1 "$work/$name" \
        >"$out/$name.log" 2>&1; then
        echo "$name failed; see $out/$name.log" >&2
        tail -n 40 "$out/$name.log" >&2
        status=1
    else
        grep -E 'stat::number_of_executed_units|cov:' "$out/$name.log" | tail -n 2
    fi
done
exit $status
