#!/usr/bin/env bash
# Times whole restores of the benchmark archives against the bound this
# machine sets, and prints one table:
#   restore = median time of the whole process zuv_restore_bench (hyperfine);
#   bound   = file work + primitives / cores, where file work is the median
#             time of zuv_file_work (read the archive, write an output of the
#             restored size through one 1 MiB buffer, fsync, rename) and
#             primitives is the single-thread time of decoding and hashing
#             every chunk with the fastest stock primitives
#             (zuv_bench_primitives);
#   ratio   = restore / bound;  rss = peak resident memory (GNU time %M).
# ZUV_BENCH_8GIB=1 adds the 8 GiB restore of zero runs (about two minutes
# more; its output needs 8 GiB of free disk and is removed at the end).
# Builds into build/bench and keeps the archives in build/bench-archives.
# Run as root on Debian 12, on an otherwise idle machine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
for tool in hyperfine:hyperfine /usr/bin/time:time; do
  command -v "${tool%%:*}" >/dev/null || scripts/install-deps.sh "${tool##*:}"
done

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUV_WARNINGS_AS_ERRORS=ON \
  -DZUV_BUILD_TESTS=OFF -DZUV_BUILD_APP=OFF >/dev/null
cmake --build "$build" -j2 --target zuv_restore_bench zuv_file_work zuv_bench_primitives \
  zuv_make_bench_archives >/dev/null

bin=$build/bench
archives=build/bench-archives
"$bin/zuv_make_bench_archives" "$archives"

rows=(stored_1mib zero_rle_64k prefix_code_64k zlib_64k lzma_1mib records_256b)
if [[ ${ZUV_BENCH_8GIB:-0} == 1 ]]; then
  rows+=(zeros_8gib)
fi

# Outputs go to the project's disk, never to a memory-backed /tmp.
work=$(mktemp -d build/bench-output.XXXXXX)
trap 'rm -rf "$work"' EXIT
cores=$(nproc)
rss_limit_mib=$((64 + cores * 8))

median() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$1"; }

printf '%-16s %8s %10s %8s %8s %8s %6s %8s %s\n' \
  archive out_MiB restore_s file_s prim_s bound_s ratio rss_MiB verdict
for name in "${rows[@]}"; do
  in=$archives/$name.zuv
  out=$work/$name.exe
  runs=(--warmup 1 --runs 7)
  if [[ $name == zeros_8gib ]]; then
    runs=(--runs 2)
  fi
  read -r prim out_size < <("$bin/zuv_bench_primitives" "$in")
  hyperfine -N --style none "${runs[@]}" --export-json "$work/restore.json" \
    "$bin/zuv_restore_bench $in $out" >/dev/null
  if [[ $(stat -c %s "$out") != "$out_size" ]]; then
    echo "ERROR: $name restored to $(stat -c %s "$out") bytes, not $out_size" >&2
    exit 1
  fi
  rss_kib=$(/usr/bin/time -f %M "$bin/zuv_restore_bench" "$in" "$out" 2>&1 >/dev/null | tail -n 1)
  hyperfine -N --style none "${runs[@]}" --export-json "$work/file.json" \
    "$bin/zuv_file_work $in $out $out_size" >/dev/null
  rm -f "$out"
  python3 - "$name" "$out_size" "$(median "$work/restore.json")" "$(median "$work/file.json")" \
    "$prim" "$cores" "$rss_kib" "$rss_limit_mib" <<'PY'
import sys
name, out_size, restore, file_work, prim, cores, rss_kib, rss_limit_mib = sys.argv[1:]
restore, file_work, prim = float(restore), float(file_work), float(prim)
bound = file_work + prim / int(cores)
ratio = restore / bound
rss_mib = int(rss_kib) / 1024
verdict = "ok" if ratio <= 1.3 and rss_mib <= int(rss_limit_mib) else "MISSED"
print(f"{name:<16} {int(out_size) / 2**20:8.1f} {restore:10.3f} {file_work:8.3f} {prim:8.3f} "
      f"{bound:8.3f} {ratio:6.2f} {rss_mib:8.1f} {verdict}")
PY
done
echo "bound_s = file_s + prim_s / $cores cores; ratio = restore_s / bound_s."
echo "Target: ratio <= 1.3 on every row; peak RSS <= 64 MiB + $cores threads x 8 MiB = $rss_limit_mib MiB."
