#!/usr/bin/env bash
# Renders the programs' icon: make-icon.sh SVG FOLDER SIZE... writes
# FOLDER/zuv-SIZE.png for each size and FOLDER/zuv.ico holding them all.
# Neither tool stores a time, so every build writes the same bytes.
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
for size in "$@"; do
  png=$folder/zuv-$size.png
  rsvg-convert --width "$size" --height "$size" --output "$png" "$svg"
  # Sizes above 64 px go in as PNG, as Windows has read them since Vista: a
  # 256 px bitmap would take 256 KiB.
  if ((size > 64)); then
    entries+=(--raw="$png")
  else
    entries+=("$png")
  fi
done
icotool --create --output="$folder/zuv.ico" "${entries[@]}"
