#!/usr/bin/env bash
# Times whole restores of the benchmark archives against the bound this
# machine sets, and prints one table. Each row is measured in rounds; a round
# runs, back to back:
#   restore = the whole process zuv_restore_bench;
#   file    = zuv_file_work: read the archive, write an output of the
#             restored size through one 1 MiB buffer, fsync, rename (it
#             prints the time of each: what is left of its wall time is its
#             process start);
#   prim    = zuv_bench_primitives: the single-thread decoding and hashing of
#             every chunk with the fastest stock primitives (best of its
#             passes);
# and its ratio is restore / (file + prim / cores), as if nothing overlapped;
# ovl_rat, by which rows are judged, is restore / (start + max(read + write,
# prim / cores) + flush and rename), the bound of a restore that reads and
# writes while other cores decode, with the file work's phases and process
# start; all_rat overlaps the flush too. The table gives the
# medians over the rounds: a shared machine's speed drifts from minute to
# minute, and a ratio of times taken seconds apart follows the drift less
# than one of medians taken minutes apart.
#   rss     = peak resident memory of the restore;
#   cpu_rat = CPU seconds of the restore over those of the bound's work, and
#   cores   = the cores the restore kept busy: where they fall short of the
#             machine's, other work took the rest and the wall ratio shows it.
# ZUV_BENCH_8GIB=1 adds the 8 GiB restore of zero runs (about ten minutes
# more on a busy 2-core machine; its output needs 8 GiB of free disk and is
# removed at the end). Its restores and file work each start with the output
# removed and the page cache dropped (see measure.py).
# ZUV_BENCH_ROWS="zlib_64k lzma_512m" measures those rows alone.
# The cores are those of the bench's affinity mask: under `taskset -c 0-4
# bench/run.sh` every bound is for 5 cores, as the restorer counts them.
# ZUV_BENCH_BASELINE=path/to/another/zuv_restore_bench times that build's
# restore too, right after this one's in each round, for a comparison taken
# under the same load.
# Builds into build/bench and keeps the archives in build/bench-archives.
# Run as root on Debian 12, on an otherwise idle machine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUV_WARNINGS_AS_ERRORS=ON \
  -DZUV_BUILD_TESTS=OFF -DZUV_BUILD_APP=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target zuv_restore_bench zuv_file_work zuv_bench_primitives \
  zuv_make_bench_archives >/dev/null

bin=$build/bench
archives=build/bench-archives
"$bin/zuv_make_bench_archives" "$archives"

rows=(stored_1mib zero_rle_64k prefix_code_64k zlib_64k lzma_1mib records_256b records_5m
  stored_512m zero_rle_512m prefix_code_512m zlib_512m lzma_512m)
if [[ -n ${ZUV_BENCH_ROWS:-} ]]; then
  read -ra rows <<<"$ZUV_BENCH_ROWS"
fi
if [[ ${ZUV_BENCH_8GIB:-0} == 1 ]]; then
  rows+=(zeros_8gib)
fi

# Outputs go to the project's disk, never to a memory-backed /tmp.
work=$(mktemp -d build/bench-output.XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 bench/measure.py "$bin" "$archives" "$work" "${rows[@]}"
