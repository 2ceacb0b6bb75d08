#!/usr/bin/env bash
# make-apt-repo.sh --key GNUPGHOME --out FOLDER [--repository URL] [--offer VERSION]
#                  [--version-list FILE] DEB...
# Makes FOLDER a flat APT repository signed with the secret key in GNUPGHOME (see
# scripts/repository-key.sh), for the vendor server to serve under /apt/.
#   --repository URL  the packages' source entry names URL instead of the built-in address
#                     (the local server's port is known only when it runs)
#   --offer VERSION   also holds a copy of the first package as version VERSION, newer
#                     than the build's, as the vendor publishes a new program version
#   --version-list FILE  and names VERSION as the program's current version in FILE (the
#                     server's current_versions.tmpl)
set -euo pipefail
home= out= repository= offer= version_list=
while (($#)); do
    case $1 in
    --key) home=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --repository) repository=$2; shift 2 ;;
    --offer) offer=$2; shift 2 ;;
    --version-list) version_list=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
done
[[ -n $home && -n $out && $# -gt 0 ]] || { sed -n 2,12p "$0" >&2; exit 2; }
home=$(realpath "$home")

# gpg works on a copy of the key's home in a short folder: gpg-agent's sockets go there,
# and a socket's path holds at most 107 bytes, which a deep build folder passes.
work=$(mktemp -d /tmp/pelto-apt.XXXXXX)
cleanup() {
    gpgconf --homedir "$work/gnupg" --kill gpg-agent 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cp -R "$home" "$work/gnupg"
chmod 700 "$work/gnupg"
mkdir -p "$out"

# Unpacks DEB, sets its version (when given) and source entry, packs it into the repository.
repack() {
    local deb=$1 version=$2 tree=$work/tree
    rm -rf "$tree"
    dpkg-deb -R "$deb" "$tree"
    [[ -n $version ]] && sed -i "s/^Version: .*/Version: $version/" "$tree/DEBIAN/control"
    local sources=$tree/etc/apt/sources.list.d/pelto-updater.sources
    if [[ -n $repository && -f $sources ]]; then
        sed -i "s|^URIs: .*|URIs: $repository|" "$sources"
        (cd "$tree" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' |
            xargs -0 md5sum >DEBIAN/md5sums)
    fi
    local name arch
    name=$(sed -n 's/^Package: //p' "$tree/DEBIAN/control")
    version=$(sed -n 's/^Version: //p' "$tree/DEBIAN/control")
    arch=$(sed -n 's/^Architecture: //p' "$tree/DEBIAN/control")
    dpkg-deb --root-owner-group -b "$tree" "$out/${name}_${version}_${arch}.deb" >/dev/null
}

for deb in "$@"; do
    repack "$deb" ""
done
if [[ -n $offer ]]; then
    repack "$1" "$offer"
    [[ -n $version_list ]] &&
        sed -i "s/^current_version_peltotray = .*/current_version_peltotray = \"$offer\";/" "$version_list"
fi

cd "$out"
apt-ftparchive packages . >Packages
gzip -9nkf Packages
apt-ftparchive release . >"$work/Release"
mv "$work/Release" Release
rm -f InRelease Release.gpg
gpg() { command gpg --batch --quiet --homedir "$work/gnupg" "$@"; }
gpg --clearsign -o InRelease Release
gpg -abs -o Release.gpg Release
