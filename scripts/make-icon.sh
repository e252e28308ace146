#!/usr/bin/env bash
# Renders the programs' icon: make-icon.sh SVG FOLDER SIZE... writes
# FOLDER/zuv-SIZE.png for each size and FOLDER/zuv.ico holding them all.
# Neither tool stores a time, so every build writes the same bytes. A size
# that is no multiple of SVG's 16-unit grid is drawn from the drawing beside
# it made for a grid it is a multiple of (zuv-20.svg for 20 and 40 px,
# zuv-24.svg for 24 px), so that its outlines fall on whole pixels too.
set -euo pipefail
if (($# < 3)); then
  echo "usage: $0 SVG FOLDER SIZE..." >&2
  exit 2
fi
svg=$1
folder=$2
shift 2

mkdir -p "$folder"
entries=()
drawing_for() {
  local grid
  for grid in 20 24; do
    if (($1 % 16 != 0 && $1 % grid == 0)) && [[ -f ${svg%.svg}-$grid.svg ]]; then
      echo "${svg%.svg}-$grid.svg"
      return
    fi
  done
  echo "$svg"
}
for size in "$@"; do
  png=$folder/zuv-$size.png
  rsvg-convert --width "$size" --height "$size" --output "$png" "$(drawing_for "$size")"
  # Sizes above 64 px go in as PNG, as Windows has read them since Vista: a
  # 256 px bitmap would take 256 KiB.
  if ((size > 64)); then
    entries+=(--raw="$png")
  else
    entries+=("$png")
  fi
done
icotool --create --output="$folder/zuv.ico" "${entries[@]}"
