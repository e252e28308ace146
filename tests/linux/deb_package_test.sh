#!/usr/bin/env bash
# The DEB that CPack makes: lintian finds no error in it, and it carries the
# project's version, the programs, the desktop entry and the licence.
#
#   deb_package_test.sh BUILD_DIR VERSION APP_ID
#
# Exits 77 (skipped) when a tool is missing, except under CI=true.
set -euo pipefail
build=$1
version=$2
app_id=$3

# shellcheck source=tests/gui/x_session.sh
source "$(dirname "$0")/../gui/x_session.sh"
require_tools cpack lintian dpkg-deb

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "ERROR: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >/dev/null
deb=$scratch/zuv-decompressor_${version}-1_$(dpkg --print-architecture).deb
[[ -f $deb ]] || fail "no $(basename "$deb") among: $(ls "$scratch")"
# Warnings are shown; an error fails.
lintian --fail-on error "$deb"

[[ $(dpkg-deb --field "$deb" Version) == "$version-1" ]] || fail "the package's version is not $version-1"
contents=$(dpkg-deb --contents "$deb")
for path in usr/bin/zuv_decompressor usr/bin/zuv-restore "usr/share/applications/$app_id.desktop" \
  usr/share/doc/zuv-decompressor/copyright usr/share/doc/zuv-decompressor/THIRD-PARTY-NOTICES; do
  [[ $contents == *" ./$path"* ]] || fail "the package lacks /$path"
done
echo "$(basename "$deb") passes lintian"
