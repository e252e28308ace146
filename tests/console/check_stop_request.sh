#!/usr/bin/env bash
# The Windows console restorer stopped in the middle of a run, as wine shows
# it: wine turns SIGINT into the console's Ctrl+C event. The run must end
# with the cancel line and exit status 130, and leave neither the output nor
# its temporary file behind.
#
#   check_stop_request.sh EMULATOR RESTORE MAKE_ARCHIVE WORK
set -euo pipefail
emulator=$1 restore=$2 make_archive=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cd "$work"
"$emulator" "$make_archive" long.zuv

"$emulator" "$restore" long.zuv long.exe >stdout.txt 2>stderr.txt &
restorer=$!
for _ in $(seq 600); do
  grep -q "Chunk pattern 1" stdout.txt && break
  sleep 0.1
done
temporary=$(ls -A | grep -c '^\.zuv-restore-' || true)
kill -INT "$restorer"
status=0
wait "$restorer" || status=$?

failed=0
[[ $temporary == 1 ]] || { echo "no temporary file while the run went on"; failed=1; }
[[ $status == 130 ]] || { echo "exit status $status, expected 130"; failed=1; }
tr -d '\r' <stdout.txt | grep -qx "ERROR: Cancelled; the output was not written." ||
  { echo "no cancel line:"; cat stdout.txt; failed=1; }
left=$(ls -A | grep -v -x -e long.zuv -e stdout.txt -e stderr.txt || true)
[[ -z $left ]] || { echo "left behind: $left"; failed=1; }
exit $failed
