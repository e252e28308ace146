#!/usr/bin/env bash
# Installs what building and opening the window needs, if any of it is
# missing, builds the window and the console restorer and opens the window.
# The tests' tools are scripts/run-tests.sh's.
set -euo pipefail
cd "$(dirname "$0")/.."

# The compilers and libraries, Qt, and the tools that render the icon.
scripts/install-deps.sh cmake ninja-build g++ qt6-base-dev zlib1g-dev liblzma-dev libssl-dev \
  libdeflate-dev librsvg2-bin icoutils
cmake --preset app >/dev/null
cmake --build --preset app --target zuv_decompressor zuv-restore
program=build/app/app/zuv_decompressor

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  cat >&2 <<MESSAGE
The window is built, but there is no display to open it on: neither DISPLAY
nor WAYLAND_DISPLAY is set (a console, an SSH session without -X, a
container). Start it from a desktop session:

    $program

or on a virtual X server (apt install xvfb; xvfb-run -a $program),
or restore on the console:

    build/app/app/zuv-restore ARCHIVE OUTPUT
MESSAGE
  exit 1
fi
exec "$program"
