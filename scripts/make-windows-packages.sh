#!/usr/bin/env bash
# Makes the Windows packages from a cross-build: the ready-to-run folder, its
# ZIP and the installer, with SHA256SUMS beside them.
#
#   scripts/make-windows-packages.sh BUILD_DIR OUT_DIR
#
# Every time the packages store is the commit's (SOURCE_DATE_EPOCH), so two
# builds of one commit, in any two folders, give the same bytes
# (scripts/check-reproducible-packages.sh checks it). Given a certificate
# (ZUV_SIGN_PKCS12; see scripts/sign-windows-file.sh), both programs, the
# installer and its uninstaller are signed; a signature holds a time of its
# own, so only unsigned packages are the same bytes each build.
set -euo pipefail
build=$(realpath "$1")
out=$(realpath -m "$2")
cd "$(dirname "$0")/.."

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 0)
fi
export SOURCE_DATE_EPOCH

rm -rf "$out"
version=$(sed -n 's/^project(zuv_decompressor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
copyright=$(grep -m1 '^Copyright ' LICENSE)
folder=$out/zuv-decompressor
# Stripped as it is installed, and signed after that: stripping would break
# a signature.
cmake --install "$build" --strip --prefix "$folder" >/dev/null
sign=()
if [[ -n ${ZUV_SIGN_PKCS12:-} ]]; then
  for program in "$folder"/bin/*.exe; do
    scripts/sign-windows-file.sh "$program"
  done
  # makensis signs the uninstaller before it packs it, and the installer last.
  sign=(-DSIGN="\"$PWD/scripts/sign-windows-file.sh\" \"%1\"")
fi

# The ZIP holds the very folder the installer holds, under the package's
# name, its files in one order whatever the file system's.
zip_name=zuv-decompressor-$version-Windows
mv "$folder" "$out/$zip_name"
(cd "$out" && find "$zip_name" -type f | LC_ALL=C sort >files.txt &&
  cmake -E tar cf "$zip_name.zip" --format=zip --files-from=files.txt && rm files.txt)
mv "$out/$zip_name" "$folder"

makensis -V2 -DVERSION="$version" -DCOPYRIGHT="$copyright" "${sign[@]}" -DSOURCE_DIR="$folder" \
  -DICON="$build/app/icon/rendered/zuv.ico" -DOUT_FILE="$out/zuv-decompressor-$version-setup.exe" \
  app/windows/installer.nsi
(cd "$out" && sha256sum -- *.zip *-setup.exe >SHA256SUMS)
