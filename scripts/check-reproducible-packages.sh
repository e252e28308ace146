#!/usr/bin/env bash
# Builds the Windows packages twice from clean clones of the checked-out
# commit, in two folders of different names, and checks that the ZIP, the
# installer and SHA256SUMS are the same bytes. Qt and the other cross-built
# libraries come from this checkout's build/windows-deps, which
# scripts/windows-build-and-test.sh makes; only the project is built anew.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/windows-deps
if [[ ! -f $deps/qt/lib/cmake/Qt6/qt.toolchain.cmake ]]; then
  echo "ERROR: no Qt for Windows in $deps; run scripts/windows-build-and-test.sh first" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
commit=$(git rev-parse HEAD)
builds=("$work/a" "$work/another-folder")
for clone in "${builds[@]}"; do
  start=$SECONDS
  git clone -q --no-local "$root" "$clone"
  git -C "$clone" checkout -q --detach "$commit"
  mkdir -p "$clone/build"
  ln -s "$deps" "$clone/build/windows-deps"
  (
    cd "$clone"
    cmake --preset windows -DZUV_BUILD_TESTS=OFF >/dev/null
    cmake --build --preset windows >/dev/null
    scripts/make-windows-packages.sh build/windows build/windows-package
  )
  echo "Packages built in $clone ($((SECONDS - start)) s)"
done

first=${builds[0]}/build/windows-package
second=${builds[1]}/build/windows-package
status=0
for file in "$first"/*.zip "$first"/*-setup.exe "$first"/SHA256SUMS; do
  name=${file##*/}
  if cmp -s "$file" "$second/$name"; then
    echo "same: $name"
  else
    echo "ERROR: $name differs between the two builds" >&2
    status=1
  fi
done
if ((status)); then
  diff -r "$first/zuv-decompressor" "$second/zuv-decompressor" >&2 || true
  exit 1
fi
cat "$first/SHA256SUMS"
