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
#   ratio   = restore / bound;  rss = peak resident memory (GNU time %M);
#   cpu_rat = CPU seconds of the restore over those of the bound's work, and
#   cores   = the cores the restore kept busy: where they fall short of the
#             machine's, other work took the rest and the wall ratio shows it.
# ZUV_BENCH_8GIB=1 adds the 8 GiB restore of zero runs (about ten minutes
# more on a busy 2-core machine; its output needs 8 GiB of free disk and is
# removed at the end).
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

# Times a command; hyperfine's remarks go to the table only when it fails.
measure() {
  local json=$1
  shift
  hyperfine -N --style none "${runs[@]}" --export-json "$json" "$*" >/dev/null 2>"$work/hyperfine.log" ||
    { cat "$work/hyperfine.log" >&2; exit 1; }
}

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) on $cores cores"
printf '%-16s %7s %9s %7s %7s %7s %6s %8s %7s %7s %5s %7s %s\n' archive out_MiB restore_s file_s \
  prim_s bound_s ratio rest_cpu bnd_cpu cpu_rat cores rss_MiB verdict
for name in "${rows[@]}"; do
  in=$archives/$name.zuv
  out=$work/$name.exe
  runs=(--warmup 1 --runs 7)
  if [[ $name == zeros_8gib ]]; then
    runs=(--runs 2)
  fi
  read -r prim prim_cpu out_size < <("$bin/zuv_bench_primitives" "$in")
  measure "$work/restore.json" "$bin/zuv_restore_bench" "$in" "$out"
  if [[ $(stat -c %s "$out") != "$out_size" ]]; then
    echo "ERROR: $name restored to $(stat -c %s "$out") bytes, not $out_size" >&2
    exit 1
  fi
  rss_kib=$(/usr/bin/time -f %M "$bin/zuv_restore_bench" "$in" "$out" 2>&1 >/dev/null | tail -n 1)
  measure "$work/file.json" "$bin/zuv_file_work" "$in" "$out" "$out_size"
  rm -f "$out"
  python3 - "$name" "$out_size" "$work/restore.json" "$work/file.json" "$prim" "$prim_cpu" \
    "$cores" "$rss_kib" "$rss_limit_mib" <<'PY'
import json, sys
name, out_size, restore_json, file_json, prim, prim_cpu, cores, rss_kib, rss_limit_mib = sys.argv[1:]
restore = json.load(open(restore_json))["results"][0]
file_work = json.load(open(file_json))["results"][0]
prim, prim_cpu = float(prim), float(prim_cpu)
bound = file_work["median"] + prim / int(cores)
ratio = restore["median"] / bound
restore_cpu = restore["user"] + restore["system"]
bound_cpu = file_work["user"] + file_work["system"] + prim_cpu
rss_mib = int(rss_kib) / 1024
verdict = "ok" if ratio <= 1.3 and rss_mib <= int(rss_limit_mib) else "MISSED"
print(f"{name:<16} {int(out_size) / 2**20:7.1f} {restore['median']:9.3f} {file_work['median']:7.3f} "
      f"{prim:7.3f} {bound:7.3f} {ratio:6.2f} {restore_cpu:8.3f} {bound_cpu:7.3f} "
      f"{restore_cpu / bound_cpu:7.2f} {restore_cpu / restore['mean']:5.2f} {rss_mib:7.1f} {verdict}")
PY
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "bound_s = file_s + prim_s / $cores cores; ratio = restore_s / bound_s (medians of wall time)."
echo "rest_cpu, bnd_cpu: user + system seconds of the restore and of the bound's work; cpu_rat is"
echo "their ratio, the work the restore adds, which a busy machine disturbs less than wall time;"
echo "cores: the cores the restore kept busy on average (rest_cpu over its mean wall time)."
echo "Target: ratio <= 1.3 on every row; peak RSS <= 64 MiB + $cores threads x 8 MiB = $rss_limit_mib MiB."
