#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite: the
# release build, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer (with the fuzz seed corpora replayed), and a
# short run of every fuzz target. Any failure, sanitizer report or crash
# fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
ctest --preset release

cmake --preset asan
cmake --build --preset asan
ctest --preset asan

# New inputs go to a scratch corpus; the seed corpora are only read.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
ZUV_FUZZ_CORPUS=$scratch scripts/fuzz-long.sh 30s
