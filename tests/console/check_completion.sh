#!/usr/bin/env bash
# zuv-restore's bash completion offers what each word can be: options, a
# folder after -o or --output-dir (also after "=", where bash splits the
# word), a number after --threads, archives and folders elsewhere, a name
# with blanks whole, and archives alone after "--".
#
#   check_completion.sh COMPLETION WORK
set -euo pipefail
completion=$1 work=$2
# shellcheck source=/dev/null
source "$completion"
rm -rf "$work"
mkdir -p "$work/outdir"
cd "$work"
touch -- x.zuv -t.zuv "my archive.zuv" notes.txt
# A completion runs in the interactive shell, without these.
set +eu

failed=0
# The replies, sorted and joined by blanks, to the words as bash splits the
# line; the cursor is at the end of the last word.
expect() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _zuv_restore
  local replies
  replies=$(printf '%s\n' "${COMPREPLY[@]}" | sort -u | paste -sd ' ')
  if [[ $replies != "$expected" ]]; then
    echo "[$*]: '$replies', not '$expected'"
    failed=1
  fi
}

expect "--threads" zuv-restore --th
expect "--verbose --version" zuv-restore --ve
expect "-t.zuv my archive.zuv outdir x.zuv" zuv-restore ""
expect "my archive.zuv" zuv-restore my
expect "outdir" zuv-restore -o ""
expect "outdir" zuv-restore --output-dir ou
expect "outdir" zuv-restore --output-dir =
expect "outdir" zuv-restore --output-dir = ou
expect "0 1 2 4 8" zuv-restore --threads =
expect "1" zuv-restore --threads = 1
expect "-t.zuv" zuv-restore -- -
exit $failed
