#!/usr/bin/env bash
# The ZIP as a user gets it: unpacked into an empty folder and run in a fresh
# wine prefix, the window restores an archive driven from the keyboard. A DLL
# or plugin missing from the ZIP fails here.
#
#   zip_test.sh ZIP SAMPLE_MAKER SCREENSHOT.png
set -euo pipefail
zip=$1 sample_maker=$2 screenshot=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/windows/fresh_wine_prefix.sh
source "$here/fresh_wine_prefix.sh"

unzip -q "$zip" -d "$scratch/unpacked"
mapfile -t windows < <(find "$scratch/unpacked" -name zuv_decompressor.exe)
if ((${#windows[@]} != 1)); then
  echo "ERROR: the ZIP holds ${#windows[@]} zuv_decompressor.exe, not one" >&2
  exit 1
fi
"$here/../gui/real_program_test.sh" "${windows[0]}" "$sample_maker" "$screenshot"
echo "ZIP: the unpacked window restored an archive in a fresh prefix"
