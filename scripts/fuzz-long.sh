#!/usr/bin/env bash
# Fuzzes for a long time with a corpus that persists between sessions.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'USAGE'
Usage: scripts/fuzz-long.sh <duration> [target...]

<duration> is per target: seconds, or a number with s, m or h (30m, 8h).
Targets are the corpus names (archive zlib zlib_equivalence lzma
prefix_code run_length); the default is every target the fuzz preset
builds. At most ZUV_FUZZ_JOBS targets (default: the number of cores) run at
once. Each target keeps its corpus in build/fuzz-corpus/<target>
(ZUV_FUZZ_CORPUS overrides the folder), grown from the seed corpus, which
stays as it is, and its log and any crashing inputs beside it. Fails if any
target found a crash.
USAGE
}

if (($# < 1)); then
  usage >&2
  exit 2
fi

case "$1" in
  *h) seconds=$((${1%h} * 3600)) ;;
  *m) seconds=$((${1%m} * 60)) ;;
  *s) seconds=${1%s} ;;
  *) seconds=$1 ;;
esac
shift

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

bin=build/fuzz/fuzz
root=${ZUV_FUZZ_CORPUS:-build/fuzz-corpus}
mkdir -p "$root"
if (($# == 0)); then
  set -- $(cd "$bin" && ls zuv_fuzz_* | sed 's/^zuv_fuzz_//')
fi
jobs=${ZUV_FUZZ_JOBS:-$(nproc)}

fuzz_one() {
  local target=$1
  local corpus=$root/$target
  local crashes=$root/$target-crashes/
  mkdir -p "$corpus" "$crashes"
  local options=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10
                 -print_final_stats=1 -artifact_prefix="$crashes")
  [[ -f fuzz/$target.dict ]] && options+=(-dict="fuzz/$target.dict")
  # New inputs go to the first directory; the seeds are read as they are.
  "$bin/zuv_fuzz_$target" "${options[@]}" "$corpus" "$bin/seeds/$target" \
    >"$root/$target.log" 2>&1
}

pids=()
targets=()
status=0
for target in "$@"; do
  while (($(jobs -rp | wc -l) >= jobs)); do
    wait -n || true
  done
  echo "Fuzzing $target for ${seconds}s (log: $root/$target.log)"
  fuzz_one "$target" &
  pids+=($!)
  targets+=("$target")
done

for i in "${!pids[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    result=ok
  else
    result="FOUND A CRASH (inputs in $root/$target-crashes/)"
    status=1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$root/$target.log" | awk '{print $2}' ||
         true)
  echo "$target: ${runs:-?} executions, corpus $(ls "$root/$target" | wc -l) inputs: $result"
done
exit $status
