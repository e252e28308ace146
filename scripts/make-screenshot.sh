#!/usr/bin/env bash
# Makes the pictures of the window (docs/window.md): builds the program, restores a
# sample archive in it on a virtual X server, as the real-program GUI test
# does, and saves the window after the run.
#
#   scripts/make-screenshot.sh            # docs/screenshot.png (Linux)
#   scripts/make-screenshot.sh --windows  # docs/screenshot-windows.png, under
#                                         # wine, from build/windows as
#                                         # scripts/windows-build-and-test.sh
#                                         # left it
set -euo pipefail
cd "$(dirname "$0")/.."

# A fixed, short folder, so the paths in the picture read well.
folder=${TMPDIR:-/tmp}/zuv-demo
rm -rf "$folder"
mkdir -p docs

if [[ ${1:-} == --windows ]]; then
  cmake --build --preset windows --target zuv_decompressor zuv_sample_archive
  export WINEPREFIX=$PWD/build/windows-wine WINEDEBUG=-all
  # Wine's desktop binds to the display it first finds: the server and the
  # program share one X server of their own.
  # shellcheck disable=SC2016 # expanded by the inner shell
  xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    wineboot -i >/dev/null 2>&1
    tests/gui/real_program_test.sh "$@"
    status=$?
    wineserver -k
    exit $status' make-screenshot build/windows/app/zuv_decompressor.exe \
    build/windows/tests/gui/zuv_sample_archive.exe docs/screenshot-windows.png "$folder"
  exit
fi

scripts/install-deps.sh
cmake --preset relwithdebinfo >/dev/null
cmake --build --preset relwithdebinfo --target zuv_decompressor zuv_sample_archive
tests/gui/real_program_test.sh build/relwithdebinfo/app/zuv_decompressor \
  build/relwithdebinfo/tests/gui/zuv_sample_archive docs/screenshot.png "$folder"
