#!/usr/bin/env bash
# The installer in a fresh wine prefix, once per install mode: a silent
# install, the .zuv association in the registry, the window opened through
# it restoring an archive, and a silent uninstall that leaves no file, entry
# or key behind.
#
#   installer_test.sh SETUP.exe SAMPLE_MAKER SCREENSHOT.png
set -euo pipefail
setup=$1 sample_maker=$2 screenshot=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/windows/fresh_wine_prefix.sh
source "$here/fresh_wine_prefix.sh"
# shellcheck source=tests/gui/x_session.sh
source "$here/../gui/x_session.sh"

fail() {
  echo "ERROR: $*" >&2
  exit 1
}
# wine returns before an installer's children end; the server ends with them.
run_and_wait() {
  wine "$@" >>"$scratch/wine.log" 2>&1
  wineserver -w
}
# A wine program's output, read from a file rather than a pipe, which wine's
# helper processes could hold open.
wine_output() {
  wine "$@" >"$scratch/output.txt" 2>/dev/null || return
  tr -d '\r' <"$scratch/output.txt"
}
reg_value() { wine_output reg query "$1" /ve | sed -n 's/.*REG_SZ[[:space:]]*//p'; }

# With the window open, a silent upgrade fails (exit 2), and a silent
# upgrade or uninstall leaves the installed program as it was.
refuses_while_running() {
  local mode=$1 folder=$2
  local program=$folder/bin/zuv_decompressor.exe
  local before
  before=$(md5sum <"$program")
  wine "$(winepath -w "$program")" >>"$scratch/wine.log" 2>&1 &
  local window_pid=$! window=""
  poll 120 find_window || fail "$mode: the installed window did not open"
  local status=0
  wine "$(winepath -w "$setup")" /S "/$mode" >>"$scratch/wine.log" 2>&1 || status=$?
  ((status == 2)) || fail "$mode: an upgrade over the running window ended with $status"
  # The uninstaller runs a copy of itself from %TEMP% and ends at once, so
  # its status says nothing (and its in-place form, _?=, cannot take a path
  # with a space through wine's quoting): the copy is waited for instead.
  wine "$(winepath -w "$folder/uninstall.exe")" /S "/$mode" >>"$scratch/wine.log" 2>&1
  uninstaller_gone() { ! pgrep -f 'nsu[^ ]*\.tmp' >/dev/null; }
  poll 60 uninstaller_gone || fail "$mode: the uninstaller did not end"
  [[ $(md5sum <"$program") == "$before" && -f $folder/uninstall.exe ]] ||
    fail "$mode: the running program was changed"
  kill "$window_pid"
  wait "$window_pid" 2>/dev/null || true
  wineserver -w
}

check_mode() {
  local mode=$1 hive=$2 parent=$3
  local classes=$hive\\Software\\Classes
  run_and_wait "$(winepath -w "$setup")" /S "/$mode"

  local folder
  folder=$(winepath -u "$(wine_output cmd /c echo "$parent")")/ZUV\ Decompressor
  [[ -f $folder/bin/zuv_decompressor.exe ]] || fail "$mode: nothing installed in $folder"
  [[ $(reg_value "$classes\\.zuv") == ZUVDecompressor.Archive ]] || fail "$mode: .zuv is not associated"
  # Wine's shell reads associations from the machine's classes only, so the
  # test starts the window with the command the association registered, as
  # Explorer would.
  local command
  command=$(reg_value "$classes\\ZUVDecompressor.Archive\\shell\\open\\command")
  [[ $command =~ ^\"([^\"]*zuv_decompressor\.exe)\"\ \"%1\"$ ]] || fail "$mode: open command is '$command'"
  local registered_window
  registered_window=$(winepath -u "${BASH_REMATCH[1]}")
  # Apps & features shows who made it and how much room it takes.
  local uninstall_key=$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZUV\ Decompressor
  [[ $(wine_output reg query "$uninstall_key" /v Publisher) == *"REG_SZ"*"ZUV Decompressor developers"* ]] ||
    fail "$mode: no Publisher in the uninstall entry"
  local size
  size=$(wine_output reg query "$uninstall_key" /v EstimatedSize | sed -n 's/.*REG_DWORD[[:space:]]*//p')
  ((size > 1000)) || fail "$mode: EstimatedSize is '$size' KiB"
  local menu_entry
  menu_entry=$(find "$WINEPREFIX/drive_c" -name 'ZUV Decompressor.lnk')
  [[ -n $menu_entry ]] || fail "$mode: no Start-menu entry"

  refuses_while_running "$mode" "$folder"

  ZUV_OPEN_ARCHIVE=1 "$here/../gui/real_program_test.sh" "$registered_window" "$sample_maker" "$screenshot"

  run_and_wait "$(winepath -w "$folder/uninstall.exe")" /S "/$mode"
  [[ ! -e $folder ]] || fail "$mode: uninstall left $(find "$folder" | head -n 5)"
  [[ ! -e $menu_entry ]] || fail "$mode: uninstall left the Start-menu entry"
  local key
  for key in "$classes\\.zuv" "$classes\\ZUVDecompressor.Archive" \
    "$hive\\Software\\ZUV Decompressor" \
    "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZUV Decompressor"; do
    if wine reg query "$key" >/dev/null 2>&1; then fail "$mode: uninstall left $key"; fi
  done
  echo "Installer, $mode: installed, opened a .zuv through the association, uninstalled cleanly"
}

check_mode CurrentUser HKCU '%LOCALAPPDATA%\Programs'
check_mode AllUsers HKLM '%ProgramW6432%'
