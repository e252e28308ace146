#!/usr/bin/env bash
# The real program's window carries the icon in every rendered size where
# window managers and task switchers read it (_NET_WM_ICON), so that each
# picks a drawing of its own size.
#
#   window_icon_test.sh PROGRAM
#
# Exits 77 (skipped) when the X tools are missing, except under CI=true,
# where they must be there.
set -euo pipefail
program=$1

# shellcheck source=tests/gui/x_session.sh
source "$(dirname "$0")/x_session.sh"

if [[ -z ${ZUV_UNDER_XVFB:-} ]]; then
  require_tools xvfb-run xdotool xprop
  ZUV_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

# Qt wants a private runtime folder; without one it warns on every start.
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
QT_QPA_PLATFORM=xcb "$program" &
program_pid=$!
trap 'kill "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true; rm -rf "$XDG_RUNTIME_DIR"' EXIT
poll 60 find_window || { echo "ERROR: the window did not appear" >&2; exit 1; }

# The 256 px drawing alone takes 256 KiB of the property.
has_every_size() {
  local sizes size
  sizes=$(xprop -len 1048576 -id "$window" _NET_WM_ICON)
  for size in 16 20 24 32 40 48 64 256; do
    [[ $sizes == *"Icon ($size x $size)"* ]] || return 1
  done
}
if ! poll 30 has_every_size; then
  echo "ERROR: the window's icon lacks sizes:" >&2
  xprop -len 1048576 -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' >&2 || true
  exit 1
fi
echo "The window carries the icon in every size"
