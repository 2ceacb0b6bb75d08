#!/usr/bin/env bash
# repository-key.sh KEYRING [PUBLIC_KEY]
# Writes the binary keyring that apt's Signed-By names. With PUBLIC_KEY (the vendor's
# OpenPGP public key, armoured or not) it is that key; without, a test key is made whose
# secret half stays in KEYRING.gnupg beside it, for signing the demo's and the tests'
# repositories. Never give a build the secret half of the vendor's key.
set -euo pipefail
keyring=$1
public=${2:-}
home=$keyring.gnupg
# gpg-agent puts its sockets into gpg's home, and a socket's path holds at most 107 bytes:
# in a deep build folder the agent cannot start. gpg works in a short private folder of
# its own, and only the keys are kept beside the keyring.
work=$(mktemp -d /tmp/pelto-key.XXXXXX)
cleanup() {
    gpgconf --homedir "$work" --kill gpg-agent 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
gpg() { command gpg --batch --quiet --homedir "$work" "$@"; }
if [[ -n $public ]]; then
    gpg --import "$public"
else
    gpg --passphrase '' --quick-gen-key "Pelto Updater test repository <test@pelto.invalid>" \
        ed25519 sign never
fi
gpg --export >"$keyring.new"
[[ -s $keyring.new ]] || { echo "no key for $keyring" >&2; exit 1; }
rm -rf "$home"
mkdir -m 700 -p "$home"
for part in pubring.kbx trustdb.gpg private-keys-v1.d; do
    if [[ -e $work/$part ]]; then cp -R "$work/$part" "$home/"; fi
done
mv "$keyring.new" "$keyring"
