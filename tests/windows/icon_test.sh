#!/usr/bin/env bash
# The icon as Windows finds it: the .ico holds a 32-bit drawing of every
# size, and each program's first icon group is IDI_ICON1 (the one Qt gives
# the window, and Explorer the program and the files tied to it with ",0"),
# holding those very drawings.
#
#   icon_test.sh ICO [EXE...]
set -euo pipefail
ico=$1
shift
status=0
fail() {
  echo "ERROR: $*" >&2
  status=1
}

listing=$(icotool --list "$ico")
for size in 16 20 24 32 40 48 64 256; do
  grep -q -- "--width=$size --height=$size --bit-depth=32 " <<<"$listing" ||
    fail "$ico has no 32-bit drawing of $size px"
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for exe in "$@"; do
  first=$(wrestool --list --type=group_icon "$exe" | head -n 1)
  if [[ $first != *"--name='IDI_ICON1'"* ]]; then
    fail "$exe: the first icon group is not IDI_ICON1 (${first:-none})"
    continue
  fi
  wrestool --extract --type=group_icon --name=IDI_ICON1 --output="$scratch/exe.ico" "$exe"
  [[ $(icotool --list "$scratch/exe.ico") == "$listing" ]] ||
    fail "$exe: IDI_ICON1 holds other drawings than $ico"
done
((status == 0)) && echo "icon: $ico holds every size${1:+, and every program carries it as IDI_ICON1}"
exit "$status"
