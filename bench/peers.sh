#!/usr/bin/env bash
# Times the stock tools on the same content as the benchmark archives, in
# the same rounds as the project's restore, and prints each one's time over
# the restore's:
#   zlib rows:   gzip -d, and pigz -d on as many threads as the cores given;
#   LZMA rows:   xz -d -T on the content compressed in 1 MiB blocks;
#   stored rows: cp and sha256sum of the content.
# The peers' inputs are made once from the restored content and kept beside
# the archives, in build/bench-archives/peers. Like bench/run.sh, counts the
# cores of its affinity mask: run it under taskset to compare on fewer.
# ZUV_BENCH_ROWS="zlib_64k lzma_512m" measures those rows alone.
# Run as root on Debian 12.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# The peers themselves; the tests need none of them.
if ! command -v pigz >/dev/null; then
  apt-get install -y pigz xz-utils gzip >/dev/null
fi

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUV_WARNINGS_AS_ERRORS=ON \
  -DZUV_BUILD_TESTS=OFF -DZUV_BUILD_APP=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target zuv_restore_bench zuv_make_bench_archives >/dev/null

bin=$build/bench
archives=build/bench-archives
"$bin/zuv_make_bench_archives" "$archives"

rows=(stored_1mib zlib_64k lzma_1mib stored_512m zlib_512m lzma_512m)
if [[ -n ${ZUV_BENCH_ROWS:-} ]]; then
  read -ra rows <<<"$ZUV_BENCH_ROWS"
fi

# Outputs go to the project's disk, never to a memory-backed /tmp.
work=$(mktemp -d build/bench-output.XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 bench/peers.py "$bin" "$archives" "$work" "${rows[@]}"
