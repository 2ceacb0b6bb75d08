#!/usr/bin/env bash
# required_tools.sh TEST_PROGRAM
# TEST_PROGRAM's cases need desktop tools the install step installs. With none of them in
# reach (an empty PATH) they skip, and under PELTO_REQUIRE_TOOLS=1, as the test command
# runs them, they fail and say why.
set -euo pipefail
program=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
fail() {
    echo "FAILED: $*"
    cat "$out"
    exit 1
}
env -u PELTO_REQUIRE_TOOLS PATH=/nonexistent "$program" >"$out" 2>&1 || fail "a skip is a failure"
grep -q '^\[  SKIPPED \]' "$out" || fail "nothing skipped"
if env PELTO_REQUIRE_TOOLS=1 PATH=/nonexistent "$program" >"$out" 2>&1; then
    fail "a missing tool passed under PELTO_REQUIRE_TOOLS=1"
fi
if ! grep -q 'is missing (PELTO_REQUIRE_TOOLS=1)' "$out" || ! grep -q '^Xvfb is not installed' "$out"; then
    fail "the failure does not name the tool"
fi
grep -q '^\[  SKIPPED \]' "$out" && fail "a case still skipped"
exit 0
