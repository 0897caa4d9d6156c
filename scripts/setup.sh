#!/usr/bin/env bash
# Installs what a fresh Debian machine needs to build Stillmere and unpacks
# JUCE 8 from Debian's own source package into third_party/JUCE.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
juce_dir="$root/third_party/JUCE"
juce_version="8.0.6+ds"
juce_orig_sha256="4126ec8066866a1ccbc9cdd2beac712fd51e55ac7f24d8fdc45077b187a358ef"

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

packages=(g++ make cmake pkgconf dpkg-dev patch xz-utils ca-certificates
          libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxtst-dev
          libfreetype-dev libfontconfig-dev libpng-dev libjpeg-dev zlib1g-dev
          fonts-dejavu-core xvfb xauth ccache
          libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Our own changes to the framework's source, applied once: a patch that already reverses
# cleanly is in place and is left alone, so running this script again changes nothing.
apply_juce_patches() {
  local p
  for p in "$root"/patches/juce-*.patch; do
    [ -e "$p" ] || continue
    if patch -p1 -d "$juce_dir" -R -f -s --dry-run < "$p" >/dev/null 2>&1; then
      continue
    fi
    patch -p1 -d "$juce_dir" -N -f -s --no-backup-if-mismatch -r - < "$p" \
      || { echo "setup: $(basename "$p") does not apply to $juce_dir" >&2; exit 1; }
    echo "setup: applied $(basename "$p")"
  done
}

if [ -f "$juce_dir/CMakeLists.txt" ] && [ -f "$juce_dir/.stillmere-unpacked" ]; then
  apply_juce_patches
  exit 0
fi

# A private apt state, so the machine's own sources stay as they are: only the
# trixie source list is consulted, and only for the juce source package.
archive_uri=$(grep -h -E '^(URIs:|deb )' /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null \
  | grep -v security | head -n 1 | sed -E 's/^URIs:[[:space:]]*//; s/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?//; s/[[:space:]].*$//' || true)
[ -n "$archive_uri" ] || archive_uri="http://deb.debian.org/debian"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
echo "deb-src $archive_uri trixie main" > "$work/sources.list"
apt_opts=(-o "Dir::Etc::sourcelist=$work/sources.list" -o "Dir::Etc::sourceparts=-"
          -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache"
          -o "APT::Sandbox::User=root" -o "Acquire::Languages=none")
apt-get "${apt_opts[@]}" update -qq

revision=$(apt-cache "${apt_opts[@]}" showsrc juce 2>/dev/null \
  | sed -n 's/^Version: //p' | grep -F "$juce_version-" | sort -V | tail -n 1)
[ -n "$revision" ] || { echo "setup: no Debian revision of juce $juce_version found" >&2; exit 1; }
grep -qx "${juce_version}-2" <<<"$revision" || echo "setup: using juce $revision"
apt-cache "${apt_opts[@]}" showsrc "juce=${juce_version}-2" >/dev/null 2>&1 && revision="${juce_version}-2"

(cd "$work/src" && apt-get "${apt_opts[@]}" source --download-only "juce=$revision")
orig="$work/src/juce_${juce_version}.orig.tar.xz"
echo "$juce_orig_sha256  $orig" | sha256sum -c --quiet -

rm -rf "$juce_dir"
mkdir -p "$root/third_party"
dsc=$(ls "$work/src"/juce_*.dsc | head -n 1)
dpkg-source --no-check -x "$dsc" "$juce_dir" >/dev/null
touch "$juce_dir/.stillmere-unpacked"
echo "setup: JUCE $revision unpacked into $juce_dir"
apply_juce_patches
