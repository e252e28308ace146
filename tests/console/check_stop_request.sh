#!/usr/bin/env bash
# The Windows console restorer stopped in the middle of a run, as wine shows
# it. wine turns SIGINT into the console's Ctrl+C event: the run must end
# with the cancel line and exit status 130. Killed outright (SIGKILL), it has
# no say, and its delete-on-close temporary file must still go. Either way
# neither the output nor the temporary file stays behind.
#
#   check_stop_request.sh EMULATOR RESTORE MAKE_ARCHIVE WORK
set -euo pipefail
emulator=$1 restore=$2 make_archive=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cd "$work"
"$emulator" "$make_archive" long.zuv

failed=0
fail() {
  echo "$signal: $*"
  failed=1
}

for signal in INT KILL; do
  "$emulator" "$restore" long.zuv long.exe >stdout.txt 2>stderr.txt &
  restorer=$!
  for _ in $(seq 600); do
    grep -q "Chunk pattern 1" stdout.txt && break
    sleep 0.1
  done
  temporary=$(ls -A | grep -c '^\.zuv-restore-' || true)
  kill -"$signal" "$restorer"
  status=0
  wait "$restorer" 2>/dev/null || status=$?

  [[ $temporary == 1 ]] || fail "no temporary file while the run went on"
  if [[ $signal == INT ]]; then
    [[ $status == 130 ]] || fail "exit status $status, expected 130"
    tr -d '\r' <stdout.txt | grep -qx "ERROR: Cancelled; the output was not written." ||
      fail "no cancel line: $(cat stdout.txt)"
  fi
  left=$(ls -A | grep -v -x -e long.zuv -e stdout.txt -e stderr.txt || true)
  [[ -z $left ]] || fail "left behind: $left"
done
exit $failed
