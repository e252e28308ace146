#!/usr/bin/env bash
# Builds the relwithdebinfo preset, makes the benchmark archives (once, into
# build/bench-archives), times whole restores against the unavoidable file
# work and the single-thread primitives, and prints one table. Run as root on
# Debian 12 (it installs hyperfine and GNU time if missing).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
for tool in hyperfine:hyperfine /usr/bin/time:time; do
  command -v "${tool%%:*}" >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${tool##*:}"
done
cmake --preset relwithdebinfo >/dev/null
cmake --build --preset relwithdebinfo --target zuv_restore_bench zuv_io_baseline zuv_bench_baselines \
  zuv_make_bench_archives >/dev/null

bin=build/relwithdebinfo/bench
archives=build/bench-archives
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/zuv_make_bench_archives" "$archives"

mean() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["mean"])' "$1"; }

printf '%-12s %9s %8s %8s %9s %8s %9s %10s %s\n' archive out_MiB io_s prim_s restore_s target_s ratio rss_MiB verdict
for name in stored prefix_code zero_rle zlib lzma lzma_1mib records_50k mixed; do
  in="$archives/$name.zuv"
  out="$work/$name.exe"
  "$bin/zuv_restore_bench" "$in" "$out"
  out_size=$(stat -c %s "$out")
  in_size=$(stat -c %s "$in")
  hyperfine -N --style none --warmup 1 --runs 7 --export-json "$work/restore.json" \
    "$bin/zuv_restore_bench $in $out" >/dev/null
  hyperfine -N --style none --warmup 1 --runs 7 --export-json "$work/io.json" \
    "$bin/zuv_io_baseline $in $out $out_size" >/dev/null
  prim=$("$bin/zuv_bench_baselines" "$in")
  rss_kib=$(/usr/bin/time -f %M "$bin/zuv_restore_bench" "$in" "$out" 2>&1 >/dev/null | tail -n 1)
  python3 - "$name" "$out_size" "$in_size" "$(mean "$work/io.json")" "$prim" \
    "$(mean "$work/restore.json")" "$rss_kib" <<'PY'
import sys
name, out_size, in_size, io, prim, restore, rss_kib = sys.argv[1:]
out_size, in_size, rss = int(out_size), int(in_size), int(rss_kib) * 1024
io, prim, restore = float(io), float(prim), float(restore)
target = io + 0.6 * prim
ratio = (restore - io) / prim  # the share of the single-thread work the restore adds to I/O
memory_ok = rss <= in_size + out_size + (64 << 20)
verdict = "ok" if restore <= target and memory_ok else "MISSED"
if name == "records_50k":
    # Beyond decoding and hashing spread over the cores.
    import os
    per_record = (restore - io - prim / os.cpu_count()) / 50000 * 1e6
    verdict += f" (overhead {per_record:.2f} us/record)"
print(f"{name:<12} {out_size / 2**20:9.1f} {io:8.3f} {prim:8.3f} {restore:9.3f} {target:8.3f} "
      f"{ratio:9.2f} {rss / 2**20:10.1f} {verdict}")
PY
done
echo "target_s = io_s + 0.6 x prim_s; ratio = (restore_s - io_s) / prim_s (target <= 0.60);"
echo "rss must stay <= archive + output + 64 MiB."
