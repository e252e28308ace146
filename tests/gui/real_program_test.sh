#!/usr/bin/env bash
# Drives the real program on an X server: types the two paths and presses
# Return as a user would, checks the restored file against the original, and
# saves a picture of the window after the run.
#
#   real_program_test.sh PROGRAM SAMPLE_MAKER SCREENSHOT.png [FOLDER]
#
# The sample archive goes into FOLDER, which must not exist yet (a new
# temporary folder by default); it is removed afterwards.
#
# With ZUV_OPEN_ARCHIVE=1 the program is given the archive on its command
# line, as a double click on the archive starts it, and only the output path
# is typed.
#
# A Linux program gets an X server of its own. Windows programs (.exe) run
# through wine on the display and in the WINEPREFIX the caller set up, since
# wine's desktop stays on the display it first found.
#
# Exits 77 (skipped) when the X tools are missing, except under CI=true,
# where they must be there.
set -euo pipefail

program=$1
sample_maker=$2
screenshot=$3
work=${4:-}

if [[ $program == *.exe ]]; then
  run=(wine)
  platform=windows
else
  run=()
  platform=xcb
fi
# The path as the program under test spells it.
native_path() {
  if [[ $platform == windows ]]; then winepath -w "$1"; else echo "$1"; fi
}

# shellcheck source=tests/gui/x_session.sh
source "$(dirname "$0")/x_session.sh"

if [[ -z ${ZUV_UNDER_XVFB:-} && $platform == xcb ]]; then
  require_tools xvfb-run xdotool import
  ZUV_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

if [[ -n $work ]]; then
  mkdir "$work"
else
  work=$(mktemp -d)
fi
program_pid=
cleanup() {
  if [[ -n $program_pid ]]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT


"${run[@]}" "$sample_maker" "$(native_path "$work")" >"$work.maker.log" 2>&1 || {
  cat "$work.maker.log" >&2
  exit 1
}
rm -f "$work.maker.log"
# Qt wants a private runtime folder; without one it warns on every start.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The test presets choose the offscreen platform for the in-process suites;
# this one shows a real window. Wine's output goes to a file: its helper
# processes would otherwise hold the test's pipes open.
arguments=()
if [[ ${ZUV_OPEN_ARCHIVE:-} == 1 ]]; then
  arguments=("$(native_path "$work/sample.zuv")")
fi
QT_QPA_PLATFORM=$platform "${run[@]}" "$program" "${arguments[@]}" >"$work/program.log" 2>&1 &
program_pid=$!

poll 120 find_window || { echo "ERROR: the window did not appear" >&2; exit 1; }
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
has_focus() { [[ $(xdotool getwindowfocus) == "$window" ]]; }
poll 60 has_focus || { echo "ERROR: the window did not take the focus" >&2; exit 1; }
# The caret starts in the archive field; two tabs lead past its browse button
# to the output field.
sleep 0.5
if [[ ${ZUV_OPEN_ARCHIVE:-} != 1 ]]; then
  xdotool type --delay 10 "$(native_path "$work/sample.zuv")"
fi
xdotool key Tab Tab
xdotool type --delay 10 "$(native_path "$work/restored")"
xdotool key Return

restored() { [[ -f $work/restored.exe ]] && cmp -s "$work/expected.exe" "$work/restored.exe"; }
if ! poll 120 restored; then
  echo "ERROR: the restored file differs from the original, or is missing" >&2
  import -window "$window" "$screenshot" || true
  exit 1
fi
# Time for the closing lines to be painted.
sleep 1
import -window "$window" "$screenshot"
echo "Restored and checked; window saved to $screenshot"
