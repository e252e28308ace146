#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite: the
# relwithdebinfo build, the Windows build under wine (checked against the
# Linux build's console transcripts) and its packages built twice and
# compared byte for byte, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer (with the fuzz seed corpora replayed), and a
# short run of every fuzz target. Any failure, sanitizer report or crash
# fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset relwithdebinfo
cmake --build --preset relwithdebinfo
ctest --preset relwithdebinfo

scripts/windows-build-and-test.sh
scripts/check-reproducible-packages.sh

cmake --preset asan
cmake --build --preset asan
ctest --preset asan

# New inputs go to a scratch corpus; the seed corpora are only read.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
ZUV_FUZZ_CORPUS=$scratch scripts/fuzz-long.sh 30s
