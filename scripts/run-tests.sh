#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite: the
# relwithdebinfo build, the Windows build under wine (checked against the
# Linux build's console transcripts) and its packages built twice and
# compared byte for byte, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer (with the fuzz seed corpora replayed), the
# threaded suites under ThreadSanitizer, and a short run of every fuzz
# target. Any failure, sanitizer report or crash
# fails the script.
#
# Runs as root on Debian 12 with the network (apt installs the packages and
# the Windows stage fetches Debian's source packages), in a git checkout (the
# reproducibility check clones the commit), with the mirror in
# /etc/apt/sources.list.d/debian.sources, as Debian 12 writes it. The first
# run takes about 35 minutes, half of it building Qt for Windows, which is
# kept for later runs.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage says how long it took, so a slow CI run shows where.
timed() {
  local start=$SECONDS
  "$@"
  echo "== $* took $((SECONDS - start)) s"
}

timed scripts/install-deps.sh
# What the packages cannot bring is checked before any stage.
if ! git rev-parse --verify -q HEAD >/dev/null; then
  echo "ERROR: $PWD is not a git checkout with a commit; clone the repository to run every stage." >&2
  exit 1
fi
if [[ ! -f /etc/apt/sources.list.d/debian.sources ]]; then
  echo "ERROR: /etc/apt/sources.list.d/debian.sources is missing: the Windows stage finds Debian's" \
    "source packages through the mirror it names (Debian 12's deb822 list; see sources.list(5))." >&2
  exit 1
fi

timed cmake --preset relwithdebinfo
timed cmake --build --preset relwithdebinfo
timed ctest --preset relwithdebinfo

timed scripts/windows-build-and-test.sh
timed scripts/check-reproducible-packages.sh
timed tests/windows/signing_test.sh build/windows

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
