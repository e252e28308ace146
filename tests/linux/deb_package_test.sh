#!/usr/bin/env bash
# The DEBs as scripts/make-deb-packages.sh builds them from the source: lintian
# finds nothing in them but pedantic remarks (so the hardening, the strip and
# the multiarch folder stay), the programs' package carries the programs, the
# desktop entry and the licence, the -dev package the library, and another
# project builds against the -dev package unpacked.
#
#   deb_package_test.sh SOURCE_DIR VERSION APP_ID SAMPLE_MAKER
#
# Exits 77 (skipped) when a tool is missing, except under CI=true.
set -euo pipefail
source_dir=$1
version=$2
app_id=$3
sample_maker=$4

# shellcheck source=tests/gui/x_session.sh
source "$(dirname "$0")/../gui/x_session.sh"
require_tools cpack lintian dpkg-deb dpkg-buildflags pkg-config

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "ERROR: $*" >&2
  exit 1
}

"$source_dir/scripts/make-deb-packages.sh" "$scratch/build" "$scratch/debs" >/dev/null
arch=$(dpkg --print-architecture)
programs=$scratch/debs/zuv-decompressor_${version}-1_$arch.deb
library=$scratch/debs/libzuv-dev_${version}-1_$arch.deb
for deb in "$programs" "$library"; do
  [[ -f $deb ]] || fail "no $(basename "$deb") among: $(ls "$scratch/debs")"
  [[ $(dpkg-deb --field "$deb" Version) == "$version-1" ]] || fail "$(basename "$deb")'s version is not $version-1"
done
lintian -I --pedantic --fail-on error,warning,info "$programs" "$library"

# Each package holds its own files and none of the other's.
has() {
  local deb=$1 contents path
  contents=$(dpkg-deb --contents "$deb")
  for path in "${@:2}"; do
    [[ $contents == *" ./$path"* ]] || fail "$(basename "$deb") lacks /$path"
  done
}
lacks() {
  local deb=$1 contents path
  contents=$(dpkg-deb --contents "$deb")
  for path in "${@:2}"; do
    [[ $contents != *" ./$path"* ]] || fail "$(basename "$deb") holds /$path"
  done
}
multiarch=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
has "$programs" usr/bin/zuv_decompressor usr/bin/zuv-restore "usr/share/applications/$app_id.desktop" \
  usr/share/man/man1/zuv-restore.1.gz usr/share/doc/zuv-decompressor/copyright \
  usr/share/doc/zuv-decompressor/THIRD-PARTY-NOTICES
lacks "$programs" usr/include/ usr/lib/
has "$library" usr/include/zuv/zuv.h "$multiarch/libzuv.a" "$multiarch/pkgconfig/zuv.pc" \
  "$multiarch/cmake/zuv/zuvConfig.cmake" usr/share/doc/libzuv-dev/copyright
lacks "$library" usr/bin/

dpkg-deb --extract "$library" "$scratch/root"
"$(dirname "$0")/../library/consumer_test.sh" --installed "$scratch/root/usr" "$version" "$sample_maker"
echo "$(basename "$programs") and $(basename "$library") pass lintian"
