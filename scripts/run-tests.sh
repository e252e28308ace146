#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite: the
# relwithdebinfo build, the Windows build under wine (checked against the
# Linux build's console transcripts) and its packages built twice and
# compared byte for byte, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer (with the fuzz seed corpora replayed), the
# threaded suites under ThreadSanitizer, and a short run of every fuzz
# target. Any failure, sanitizer report or crash
# fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage says how long it took, so a slow CI run shows where.
timed() {
  local start=$SECONDS
  "$@"
  echo "== $* took $((SECONDS - start)) s"
}

timed scripts/install-deps.sh
timed cmake --preset relwithdebinfo
timed cmake --build --preset relwithdebinfo
timed ctest --preset relwithdebinfo

timed scripts/windows-build-and-test.sh
timed scripts/check-reproducible-packages.sh

timed cmake --preset asan
timed cmake --build --preset asan
timed ctest --preset asan

# Races, by ThreadSanitizer, in the decoder's, the files' and the window's
# suites. Not the desktop suite: the sanitizer's own check fails in the child
# a QProcess starts, which is none of ours.
timed cmake --preset tsan
timed cmake --build --preset tsan
timed ctest --preset tsan -L 'decoder|files|window' -E '^gui_desktop$' -j"$(nproc)"

# New inputs go to a scratch corpus; the seed corpora are only read.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
ZUV_FUZZ_CORPUS=$scratch timed scripts/fuzz-long.sh 30s
