#!/usr/bin/env bash
# The installer in a fresh wine prefix, once per install mode: a silent
# install, the .zuv association and its verbs in the registry, the window
# started through each verb restoring an archive, and an uninstall (by hand
# in one mode, silent in the other) that leaves no file, entry, key or copy
# of itself behind, and %TEMP% as it was. The setup's and the uninstaller's
# titles end in no blank.
#
#   installer_test.sh SETUP.exe SAMPLE_MAKER SCREENSHOT.png
set -euo pipefail
setup=$1 sample_maker=$2 screenshot=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/windows/fresh_wine_prefix.sh
source "$here/fresh_wine_prefix.sh"
# shellcheck source=tests/gui/x_session.sh
source "$here/../gui/x_session.sh"

# A failure shows what the display and wine were doing, since the scratch
# folder goes with the test.
fail() {
  echo "ERROR: $*" >&2
  echo "Windows (id, process, map state, name):" >&2
  local id
  for id in $(xdotool search --name . 2>/dev/null); do
    echo "  $id $(xdotool getwindowpid "$id" 2>/dev/null) $(xwininfo -id "$id" 2>/dev/null |
      sed -n 's/.*Map State: //p') $(xdotool getwindowname "$id" 2>/dev/null)" >&2
  done
  echo "Windows programs:" >&2
  pgrep -afi '[.]exe' >&2 || true
  echo "End of wine.log:" >&2
  tail -n 30 "$scratch/wine.log" >&2 || true
  exit 1
}
# wine returns before an installer's children end; the server ends with them.
run_and_wait() {
  wine "$@" >>"$scratch/wine.log" 2>&1
  wineserver -w
}
# Waits until the window program started in the background ends its run,
# then closes it.
close_program() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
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
  close_program "$window_pid"
}

# "Restore here" as Explorer starts it: the archive restored beside itself at
# once; an existing file of that name is kept until the user answers the
# question, and a "No" keeps it.
restores_here() {
  local mode=$1 classes=$2
  local verb=$classes\\ZUVDecompressor.Archive\\shell\\RestoreHere
  [[ $(reg_value "$verb") == "Restore &here" ]] || fail "$mode: no \"Restore here\" verb"
  local command
  command=$(reg_value "$verb\\command")
  [[ $command =~ ^\"([^\"]*zuv_decompressor\.exe)\"\ --restore-here\ \"%1\"$ ]] ||
    fail "$mode: the \"Restore here\" command is '$command'"
  local program=${BASH_REMATCH[1]}
  # A folder with a space, as Explorer quotes %1 for it.
  local folder="$scratch/Restore here"
  rm -rf "$folder"
  mkdir "$folder"
  wine "$sample_maker" "$(winepath -w "$folder")" >>"$scratch/wine.log" 2>&1 ||
    fail "$mode: the sample archive was not made"
  local archive
  archive=$(winepath -w "$folder/sample.zuv")

  wine "$program" --restore-here "$archive" >>"$scratch/wine.log" 2>&1 &
  local pid=$!
  restored() { cmp -s "$folder/expected.exe" "$folder/sample.exe"; }
  poll 120 restored || fail "$mode: \"Restore here\" did not restore sample.exe beside the archive"
  close_program "$pid"

  echo "kept" >"$folder/sample.exe"
  wine "$program" --restore-here "$archive" >>"$scratch/wine.log" 2>&1 &
  pid=$!
  # The question is a second window with the program's title, and it has
  # the focus; Escape answers No. Only this program's windows count, and
  # only from a search that finished: one that meets a window going away
  # stops part-way.
  shows_windows() {
    local found
    found=$(xdotool search --all --pid "$pid" --name '^ZUV Decompressor$' 2>/dev/null) || return
    (($(wc -l <<<"$found") == $1))
  }
  poll 120 shows_windows 2 || fail "$mode: \"Restore here\" did not ask before replacing sample.exe"
  xdotool key Escape
  poll 30 shows_windows 1 || fail "$mode: the question did not close on Escape"
  sleep 1
  [[ $(cat "$folder/sample.exe") == kept ]] || fail "$mode: \"Restore here\" replaced a file the user kept"
  close_program "$pid"
}

# Sets `window` to a window whose title starts with $1.
window_titled() {
  window=$(xdotool search --name "^$1" 2>/dev/null | head -n 1)
  [[ -n $window ]]
}
# The window's title as it stands, which must be the page's own with no
# blank after it.
has_title() {
  local name
  name=$(xdotool getwindowname "$1" 2>/dev/null) || return
  [[ $name == "$2" ]]
}

# An uninstall as a user makes it: "Uninstall" on the first page, then
# "Finish", each the default button, with the title right throughout.
uninstalls_by_hand() {
  local mode=$1 folder=$2
  wine "$(winepath -w "$folder/uninstall.exe")" "/$mode" >>"$scratch/wine.log" 2>&1
  local window=""
  poll 120 window_titled "ZUV Decompressor Uninstall" || fail "$mode: the uninstaller's window did not open"
  poll 30 has_title "$window" "ZUV Decompressor Uninstall" ||
    fail "$mode: the uninstaller's title is '$(xdotool getwindowname "$window")'"
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key Return
  removed() { [[ ! -e $folder/bin ]]; }
  poll 120 removed || fail "$mode: \"Uninstall\" removed nothing"
  # The closing page follows the progress at once.
  poll 30 has_title "$window" "ZUV Decompressor Uninstall" ||
    fail "$mode: the finished uninstaller's title is '$(xdotool getwindowname "$window")'"
  sleep 1
  xdotool key Return
  wineserver -w
}

# The setup's first page, as a double click on the installer shows it; it
# is left without installing.
setup_has_title() {
  wine "$(winepath -w "$setup")" >>"$scratch/wine.log" 2>&1 &
  local pid=$! window=""
  poll 120 window_titled "ZUV Decompressor Setup" || fail "the setup's window did not open"
  poll 30 has_title "$window" "ZUV Decompressor Setup" ||
    fail "the setup's title is '$(xdotool getwindowname "$window")'"
  close_program "$pid"
}

check_mode() {
  local mode=$1 hive=$2 parent=$3 uninstall=$4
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
  restores_here "$mode" "$classes"

  ZUV_OPEN_ARCHIVE=1 "$here/../gui/real_program_test.sh" "$registered_window" "$sample_maker" "$screenshot"

  local temp temp_before
  temp=$(winepath -u "$(wine_output cmd /c echo %TEMP%)")
  temp_before=$(ls -A "$temp")
  if [[ $uninstall == silent ]]; then
    run_and_wait "$(winepath -w "$folder/uninstall.exe")" /S "/$mode"
  else
    uninstalls_by_hand "$mode" "$folder"
  fi
  [[ ! -e $folder ]] || fail "$mode: uninstall left $(find "$folder" | head -n 5)"
  [[ ! -e $menu_entry ]] || fail "$mode: uninstall left the Start-menu entry"
  # The uninstaller's copy of itself in %TEMP% goes once it has ended, and
  # with it everything the uninstall put there.
  temp_as_before() { [[ $(ls -A "$temp") == "$temp_before" ]]; }
  poll 90 temp_as_before || fail "$mode, $uninstall uninstall: %TEMP% holds $(ls -A "$temp" | tr '\n' ' ')"
  local key
  for key in "$classes\\.zuv" "$classes\\ZUVDecompressor.Archive" \
    "$hive\\Software\\ZUV Decompressor" \
    "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZUV Decompressor"; do
    if wine reg query "$key" >/dev/null 2>&1; then fail "$mode: uninstall left $key"; fi
  done
  echo "Installer, $mode: installed, opened and restored a .zuv through its verbs, uninstalled ($uninstall) cleanly"
}

setup_has_title
check_mode CurrentUser HKCU '%LOCALAPPDATA%\Programs' by-hand
check_mode AllUsers HKLM '%ProgramW6432%' silent
