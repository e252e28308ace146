#!/usr/bin/env bash
# Drives the real program on an X server of its own: types the two paths and
# presses Return as a user would, checks the restored file against the
# original, and saves a picture of the window after the run.
#
#   real_program_test.sh PROGRAM SAMPLE_MAKER SCREENSHOT.png [FOLDER]
#
# The sample archive goes into FOLDER, which must not exist yet (a new
# temporary folder by default); it is removed afterwards.
#
# Exits 77 (skipped) when the X tools are missing, except under CI=true,
# where they must be there.
set -euo pipefail

program=$1
sample_maker=$2
screenshot=$3
work=${4:-}

if [[ -z ${ZUV_UNDER_XVFB:-} ]]; then
  for tool in xvfb-run xdotool import; do
    if ! command -v "$tool" >/dev/null; then
      if [[ ${CI:-} == true ]]; then
        echo "ERROR: $tool is missing; scripts/install-deps.sh installs it" >&2
        exit 1
      fi
      echo "$tool is missing: skipped (scripts/install-deps.sh installs it)"
      exit 77
    fi
  done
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

"$sample_maker" "$work"
# Qt wants a private runtime folder; without one it warns on every start.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The test presets choose the offscreen platform for the in-process suites;
# this one shows a real window.
QT_QPA_PLATFORM=xcb "$program" &
program_pid=$!

window=$(timeout 30 xdotool search --sync --name '^ZUV Decompressor$' | head -n 1)
xdotool windowfocus --sync "$window"
# The caret starts in the archive field; two tabs lead past its browse button
# to the output field.
sleep 0.5
xdotool type --delay 10 "$work/sample.zuv"
xdotool key Tab Tab
xdotool type --delay 10 "$work/restored"
xdotool key Return

for _ in $(seq 300); do
  [[ -f $work/restored.exe ]] && break
  sleep 0.1
done
if ! cmp -s "$work/expected.exe" "$work/restored.exe"; then
  echo "ERROR: the restored file differs from the original, or is missing" >&2
  import -window "$window" "$screenshot" || true
  exit 1
fi
# Time for the closing lines to be painted.
sleep 1
import -window "$window" "$screenshot"
echo "Restored and checked; window saved to $screenshot"
