#!/usr/bin/env bash
# Signs a Windows program or installer in place (Authenticode, SHA-256) with
# osslsigncode and the certificate the environment names:
#
#   ZUV_SIGN_PKCS12          the certificate with its key and chain (.pfx / .p12)
#   ZUV_SIGN_PASSWORD_FILE   a file holding its password, if it has one
#   ZUV_SIGN_TIMESTAMP_URL   an RFC 3161 time-stamping server, if any; without
#                            one the signature holds only while the
#                            certificate is valid
#
#   sign-windows-file.sh FILE
#
# The password is read from a file, never passed on a command line where
# other users' process lists would show it.
set -euo pipefail
file=$1

options=(-pkcs12 "$ZUV_SIGN_PKCS12" -h sha256 -n "ZUV Decompressor")
if [[ -n ${ZUV_SIGN_PASSWORD_FILE:-} ]]; then
  options+=(-readpass "$ZUV_SIGN_PASSWORD_FILE")
fi
if [[ -n ${ZUV_SIGN_TIMESTAMP_URL:-} ]]; then
  options+=(-ts "$ZUV_SIGN_TIMESTAMP_URL")
fi
osslsigncode sign "${options[@]}" -in "$file" -out "$file.signed" >/dev/null
mv -f "$file.signed" "$file"
