#!/usr/bin/env bash
# Makes the Windows packages from a cross-build: the ready-to-run folder, its
# ZIP and the installer, with SHA256SUMS beside them.
#
#   scripts/make-windows-packages.sh BUILD_DIR OUT_DIR
#
# Every time the packages store is the commit's (SOURCE_DATE_EPOCH), so two
# builds of one commit, in any two folders, give the same bytes
# (scripts/check-reproducible-packages.sh checks it).
set -euo pipefail
build=$(realpath "$1")
out=$(realpath -m "$2")
cd "$(dirname "$0")/.."

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 0)
fi
export SOURCE_DATE_EPOCH

rm -rf "$out"
cmake --install "$build" --strip --prefix "$out/zuv-decompressor" >/dev/null
(cd "$build" && cpack -G ZIP -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
version=$(sed -n 's/^project(zuv_decompressor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
copyright=$(grep -m1 '^Copyright ' LICENSE)
makensis -V2 -DVERSION="$version" -DCOPYRIGHT="$copyright" -DSOURCE_DIR="$out/zuv-decompressor" -DICON="$build/app/icon/rendered/zuv.ico" \
  -DOUT_FILE="$out/zuv-decompressor-$version-setup.exe" app/windows/installer.nsi
(cd "$out" && sha256sum -- *.zip *-setup.exe >SHA256SUMS)
