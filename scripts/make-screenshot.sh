#!/usr/bin/env bash
# Makes docs/screenshot.png, the picture at the top of the README: builds the
# program, restores a sample archive in it on a virtual X server, as the
# real-program GUI test does, and saves the window after the run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset relwithdebinfo >/dev/null
cmake --build --preset relwithdebinfo --target zuv_decompressor zuv_sample_archive

# A fixed, short folder, so the paths in the picture read well.
folder=${TMPDIR:-/tmp}/zuv-demo
rm -rf "$folder"
mkdir -p docs
tests/gui/real_program_test.sh build/relwithdebinfo/app/zuv_decompressor \
  build/relwithdebinfo/tests/gui/zuv_sample_archive docs/screenshot.png "$folder"
