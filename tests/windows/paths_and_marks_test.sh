#!/usr/bin/env bash
# Windows paths as Windows users have them, under wine: a share made in the
# prefix (dosdevices/unc/<server>/<share> linked to a folder), an
# administrative share, "\\?\" and "\\?\UNC\" paths, a path past 260
# characters on the share and a relative one going up. zuv-restore logs each
# as given (with ".exe") and restores there; the window's "Restore here"
# restores beside an archive on the share. An archive with a zone mark gives
# an output with that mark and nothing else in the folder, also when cmd
# redirects it to zuv-restore's standard input, where an OUTPUT that is the
# redirected file itself is refused.
#
#   paths_and_marks_test.sh EMULATOR RESTORE WINDOW SAMPLE_MAKER WORK
set -euo pipefail
emulator=$1 restore=$2 window=$3 sample_maker=$4 work=$5
: "${WINEPREFIX:?the test runs in the prefix the Windows preset names}"
rm -rf "$work"
mkdir -p "$work/share/sub" "$work/admin" "$work/marked" "$work/marked here" "$work/marked input" \
  "$work/itself"

share_link=$WINEPREFIX/dosdevices/unc/zuvserver/share
admin_link=$WINEPREFIX/dosdevices/unc/localhost/c\$
mkdir -p "$(dirname "$share_link")" "$(dirname "$admin_link")"
ln -sfn "$work/share" "$share_link"
ln -sfn "$work/admin" "$admin_link"
trap 'rm -f "$share_link" "$admin_link"' EXIT

"$emulator" "$sample_maker" "$(winepath -w "$work/share")" >"$work/maker.log" 2>&1
expected=$work/share/expected.exe

failed=0
fail() {
  echo "ERROR: $*"
  failed=1
}

# Restores the archive on the share to OUT from FOLDER (a Linux path) and
# checks the first line and the file at RESTORED (a Linux path).
restores_to() {
  local out=$1 logged=$2 restored=$3 folder=${4:-$work}
  local status=0
  (cd "$folder" && "$emulator" "$restore" '\\zuvserver\share\sample.zuv' "$out" \
    >"$work/stdout.txt" 2>"$work/stderr.txt") || status=$?
  local first
  first=$(head -n 1 "$work/stdout.txt" | tr -d '\r')
  [[ $first == "Saving output to: $logged" ]] || fail "$out: the first line is '$first'"
  ((status == 0)) || fail "$out: exit status $status: $(tr -d '\r' <"$work/stdout.txt" | tail -n 1)"
  cmp -s "$expected" "$restored" || fail "$out: nothing restored at $restored"
}

restores_to '\\zuvserver\share\to_unc' '\\zuvserver\share\to_unc.exe' "$work/share/to_unc.exe"
restores_to '\\localhost\C$\admin' '\\localhost\C$\admin.exe' "$work/admin/admin.exe"
restores_to '\\?\UNC\zuvserver\share\ext unc' '\\?\UNC\zuvserver\share\ext unc.exe' \
  "$work/share/ext unc.exe"
drive_path=$(winepath -w "$work/share")
restores_to "\\\\?\\$drive_path\\ext" "\\\\?\\$drive_path\\ext.exe" "$work/share/ext.exe"
restores_to '..\relup' "$drive_path\\relup.exe" "$work/share/relup.exe" "$work/share/sub"
long_folder=$(printf 'f%.0s' {1..150})
long_name=$(printf 'n%.0s' {1..120})
mkdir "$work/share/$long_folder"
restores_to "\\\\zuvserver\\share\\$long_folder\\$long_name" \
  "\\\\zuvserver\\share\\$long_folder\\$long_name.exe" "$work/share/$long_folder/$long_name.exe"

# "Restore here" as Explorer starts it for an archive on the share; the
# window stays open after the run, so it is ended once the file is there.
restores_here() {
  local archive=$1 restored=$2
  "$emulator" "$window" --restore-here "$archive" >"$work/window.log" 2>&1 &
  local pid=$! deadline=$((SECONDS + 120))
  until cmp -s "$expected" "$restored" || ((SECONDS >= deadline)); do sleep 0.2; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  cmp -s "$expected" "$restored" || fail "Restore here $archive: nothing restored at $restored"
}
mkdir "$work/share/here" "$work/share/here2"
cp "$work/share/sample.zuv" "$work/share/here/"
cp "$work/share/sample.zuv" "$work/share/here2/"
restores_here '\\zuvserver\share\here\sample.zuv' "$work/share/here/sample.exe"
restores_here '\\?\UNC\zuvserver\share\here2\sample.zuv' "$work/share/here2/sample.exe"

# Wine keeps a stream as a file named with the colon, which is how the
# archive's mark is made here and how the output's is read.
zone=$'[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://example.com/sample.zuv\r\n'
# The folder's whole listing: the archive, the output and their marks.
listing() { ls -A "$1" | LC_ALL=C sort | tr '\n' ' '; }
for folder in marked "marked here" "marked input"; do
  cp "$work/share/sample.zuv" "$work/$folder/"
  printf '%s' "$zone" >"$work/$folder/sample.zuv:Zone.Identifier"
done
(cd "$work/marked" && "$emulator" "$restore" sample.zuv out >"$work/stdout.txt" 2>&1) ||
  fail "marked: $(tr -d '\r' <"$work/stdout.txt" | tail -n 1)"
cmp -s "$expected" "$work/marked/out.exe" || fail "marked: nothing restored"
restores_here "$(winepath -w "$work/marked here/sample.zuv")" "$work/marked here/sample.exe"
# cmd's redirection, as on Windows: a handle whose file has a name (wine's
# own, from a Linux shell, has none). Runs COMMAND, in cmd's words, in
# FOLDER; zuv-restore is named by its Windows path, which has no blank.
in_cmd() {
  (cd "$1" && "$emulator" cmd /c "$2" </dev/null >"$work/stdout.txt" 2>&1)
}
restore_windows=$(winepath -w "$restore")
in_cmd "$work/marked input" "$restore_windows - out < sample.zuv" ||
  fail "marked input: $(tr -d '\r' <"$work/stdout.txt" | tail -n 1)"
cmp -s "$expected" "$work/marked input/out.exe" || fail "marked input: nothing restored"
cp "$work/share/sample.zuv" "$work/itself/itself.exe"
status=0
in_cmd "$work/itself" "$restore_windows -f - itself.exe < itself.exe" || status=$?
lines=$(tr -d '\r' <"$work/stdout.txt")
if ((status != 3)) || [[ $lines != *$'\nERROR: Cannot write \''*"\\itself.exe': it is the archive itself" ]]; then
  fail "an OUTPUT that is standard input's file: exit status $status: $lines"
fi
cmp -s "$work/share/sample.zuv" "$work/itself/itself.exe" || fail "standard input's file was replaced"
for checked in "marked/out.exe" "marked here/sample.exe" "marked input/out.exe"; do
  folder=$(dirname "$work/$checked") output=$(basename "$checked")
  wanted=$(printf '%s\n' "$output" "$output:Zone.Identifier" sample.zuv sample.zuv:Zone.Identifier |
    LC_ALL=C sort | tr '\n' ' ')
  [[ $(listing "$folder") == "$wanted" ]] || fail "$checked: the folder holds $(listing "$folder")"
  cmp -s <(printf '%s' "$zone") "$work/$checked:Zone.Identifier" ||
    fail "$checked: the mark is not the archive's"
done
exit $failed
