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
rm -rf "$home"
mkdir -m 700 -p "$home"
gpg() { command gpg --batch --quiet --homedir "$home" "$@"; }
if [[ -n $public ]]; then
    gpg --import "$public"
else
    gpg --passphrase '' --quick-gen-key "Pelto Updater test repository <test@pelto.invalid>" \
        ed25519 sign never
fi
gpg --export >"$keyring.new"
gpgconf --homedir "$home" --kill gpg-agent 2>/dev/null || true
[[ -s $keyring.new ]] || { echo "no key for $keyring" >&2; exit 1; }
mv "$keyring.new" "$keyring"
