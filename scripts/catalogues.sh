#!/usr/bin/env bash
# The translation catalogues against their template (locale/default.pot).
#
#   scripts/catalogues.sh          brings every locale/<code>.po up to the template (msgmerge:
#                                  new texts come in empty, changed ones marked fuzzy) and
#                                  lists, per language, what is left to translate or review
#   scripts/catalogues.sh --check  changes nothing; fails unless every catalogue compiles
#                                  cleanly, covers the template and has nothing untranslated
#                                  or fuzzy (CI runs this)
#
# A new text: add it to default.pot (with a #. comment that says where it shows), run this
# script, translate what it lists (remove the "#, fuzzy" line once a text is checked), run it
# again until it lists nothing. A new language: msginit --input=locale/default.pot
# --locale=<code> --output=locale/<code>.po (the code as the language table writes it).
set -euo pipefail
cd "$(dirname "$0")/../locale"

check=false
[[ ${1:-} == --check ]] && check=true

for tool in msgmerge msgfmt msgcmp msgattrib; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (Debian package gettext)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The message ids of a catalogue's entries of one kind (--untranslated, --only-fuzzy).
ids() {
    msgattrib --no-wrap "$1" "$2" 2>/dev/null | sed -n 's/^msgid "\(..*\)"$/\1/p'
}

status=0
for po in *.po; do
    code=${po%.po}
    merged=$po
    if $check; then
        merged=$work/$po
        msgmerge --quiet --no-fuzzy-matching --output-file="$merged" "$po" default.pot
    else
        msgmerge --quiet --update --backup=none "$po" default.pot
    fi
    problems=()
    if ! report=$(msgfmt --check --statistics -o /dev/null "$po" 2>&1); then
        problems+=("does not compile: $report")
    fi
    if ! msgcmp --use-untranslated --use-fuzzy "$po" default.pot >/dev/null 2>&1; then
        problems+=("lacks texts of the template")
    fi
    while IFS= read -r id; do problems+=("untranslated: \"$id\""); done < <(ids --untranslated "$merged")
    while IFS= read -r id; do problems+=("fuzzy: \"$id\""); done < <(ids --only-fuzzy "$merged")
    if ((${#problems[@]})); then
        status=1
        for problem in "${problems[@]}"; do echo "$code: $problem"; done
    fi
done
if ((status == 0)); then
    echo "$(ls ./*.po | wc -l) catalogues, each complete: $(msgattrib --no-wrap default.pot | grep -c '^msgid "..*"$') texts"
fi
exit $status
