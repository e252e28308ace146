#!/usr/bin/env bash
# The Windows packages signed with a throwaway self-signed certificate: both
# programs in the folder and in the ZIP, the installer, and the uninstaller
# it installs (in a fresh wine prefix) carry a signature osslsigncode
# verifies against that certificate.
#
#   signing_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/gui/x_session.sh
source "$here/../gui/x_session.sh"
require_tools osslsigncode openssl makensis wine unzip xvfb-run
if [[ -z ${DISPLAY:-} ]]; then
  exec xvfb-run -a "$0" "$@"
fi
# shellcheck source=tests/windows/fresh_wine_prefix.sh
source "$here/fresh_wine_prefix.sh"
fail() {
  echo "ERROR: $*" >&2
  exit 1
}

keys=$scratch/keys
mkdir "$keys"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=ZUV Decompressor test signing" \
  -keyout "$keys/key.pem" -out "$keys/certificate.pem" 2>/dev/null
echo "throwaway password" >"$keys/password"
openssl pkcs12 -export -inkey "$keys/key.pem" -in "$keys/certificate.pem" -out "$keys/signing.p12" \
  -passout "file:$keys/password"

out=$scratch/packages
ZUV_SIGN_PKCS12=$keys/signing.p12 ZUV_SIGN_PASSWORD_FILE=$keys/password \
  "$here/../../scripts/make-windows-packages.sh" "$build" "$out"

verified() {
  osslsigncode verify -CAfile "$keys/certificate.pem" -in "$1" >"$scratch/verify.log" 2>&1 ||
    fail "$1 has no valid signature: $(tail -n 5 "$scratch/verify.log")"
  echo "signed: ${1#"$scratch"/}"
}
for program in "$out"/zuv-decompressor/bin/*.exe; do
  verified "$program"
done
unzip -q "$out"/*.zip -d "$scratch/unzipped"
for program in "$scratch"/unzipped/*/bin/*.exe; do
  verified "$program"
done
setup=$(echo "$out"/*-setup.exe)
verified "$setup"

wine "$(winepath -w "$setup")" /S /CurrentUser >"$scratch/wine.log" 2>&1
wineserver -w
uninstaller=$(find "$WINEPREFIX/drive_c" -path '*/ZUV Decompressor/uninstall.exe')
[[ -n $uninstaller ]] || fail "the installer wrote no uninstaller: $(tail -n 5 "$scratch/wine.log")"
verified "$uninstaller"
