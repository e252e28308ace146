#!/usr/bin/env bash
# The icon as Windows finds it: the .ico holds a 32-bit drawing of every
# size, each on the pixel grid (no half-transparent edge), and each
# program's first icon group is IDI_ICON1 (the one Qt gives the window, and
# Explorer the program and the files tied to it with ",0"), holding those
# very drawings.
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

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
listing=$(icotool --list "$ico")
for size in 16 20 24 32 40 48 64 256; do
  grep -q -- "--width=$size --height=$size --bit-depth=32 " <<<"$listing" ||
    fail "$ico has no 32-bit drawing of $size px"
  # Drawn on the pixel grid, an outline is opaque but where the arrow's head
  # slants: a drawing scaled between pixels has a half-transparent edge all
  # round, more than twice as many such pixels as its size.
  icotool --extract --width="$size" --height="$size" --output="$scratch/drawing.png" "$ico"
  edge=$(convert "$scratch/drawing.png" -alpha extract -fx '(u>0.02&&u<0.98)?1:0' \
    -format '%[fx:round(mean*w*h)]' info:)
  ((edge <= 2 * size)) || fail "$ico: the $size px drawing has $edge half-transparent pixels"
done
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
