#!/usr/bin/env bash
# Times whole restores of the benchmark archives by zuv_restore_bench on Linux
# and by its Windows build under wine, and prints one table (see
# bench/windows_measure.py for its columns); then runs zuv_window_bench.exe
# under wine, unless ZUV_BENCH_WINDOW=0.
#
#   bench/windows.sh [ROW...]
#
# Rows are archive names in build/bench-archives (default below); one that is
# missing is skipped with a note. ZUV_BENCH_ROUNDS sets the rounds (5).
# Builds into build/bench (as bench/run.sh does) and build/windows; needs the
# Windows dependencies that a first run of scripts/windows-build-and-test.sh
# builds. Wine runs in WINEPREFIX, by default build/bench-wine.
# Run on an otherwise idle machine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [[ ! -f build/windows-deps/qt/lib/cmake/Qt6/qt.toolchain.cmake ]]; then
  echo "ERROR: build/windows-deps is missing; run scripts/windows-build-and-test.sh once first." >&2
  exit 1
fi

# The window bench needs a display, and wine's desktop process binds to the
# one it first finds: the whole script runs on one X server of its own.
if [[ -z ${ZUV_WINDOWS_DISPLAY:-} ]]; then
  ZUV_WINDOWS_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

scripts/install-deps.sh

# A build's output is shown only when it fails.
quietly() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 || {
    tail -n 40 "$log" >&2
    exit 1
  }
}

build=build/bench
quietly build/bench-configure.log cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUV_WARNINGS_AS_ERRORS=ON \
  -DZUV_BUILD_TESTS=OFF -DZUV_BUILD_APP=OFF
quietly build/bench-build.log cmake --build "$build" -j2 \
  --target zuv_restore_bench zuv_make_bench_archives
quietly build/windows-configure.log cmake --preset windows
quietly build/windows-bench-build.log cmake --build --preset windows \
  --target zuv_restore_bench zuv_window_bench

archives=build/bench-archives
"$build/bench/zuv_make_bench_archives" "$archives"

rows=("$@")
if ((${#rows[@]} == 0)); then
  rows=(stored_1mib zero_rle_64k prefix_code_64k zlib_64k lzma_1mib records_256b records_5m)
fi

# The server is started first and made persistent, so that no round pays for
# its start; it refuses to start twice, so one already running is kept.
export WINEPREFIX=${WINEPREFIX:-$root/build/bench-wine} WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wineserver -p >"$WINEPREFIX/wineserver.log" 2>&1 || true
wineboot -i >"$WINEPREFIX/wineboot.log" 2>&1

# Outputs go to the project's disk, never to a memory-backed /tmp.
work=$(mktemp -d build/windows-bench-output.XXXXXX)
trap 'rm -rf "$work"; wineserver -k >/dev/null 2>&1 || true' EXIT

windows_bin=build/windows/bench
python3 bench/windows_measure.py "$build/bench/zuv_restore_bench" \
  "$windows_bin/zuv_restore_bench.exe" "$archives" "$work" "${ZUV_BENCH_ROUNDS:-5}" "${rows[@]}"

if [[ ${ZUV_BENCH_WINDOW:-1} != 0 ]]; then
  echo
  echo "zuv_window_bench.exe under wine:"
  # Its archive is made once and kept beside the others.
  wine "$windows_bin/zuv_window_bench.exe" "$archives/window"
fi
