#!/usr/bin/env bash
# Cross-builds the window, the console restorer, every test suite and the
# benchmarks that need no stock libraries for Windows with clang and the
# MinGW-w64 runtime, runs the tests (not the benchmarks: bench/windows.sh
# times them) under wine on a virtual X server, then makes the ZIP and the
# installer and tests both in fresh wine prefixes. Libraries Debian does not package for MinGW (Qt among
# them) are built once from Debian's own source packages into
# build/windows-deps/ and reused.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/windows-deps
prefix=$deps/prefix
qt=$deps/qt
toolchain=$root/cmake/mingw-clang.cmake

scripts/install-deps.sh cmake ninja-build clang dpkg-dev googletest \
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 \
  qt6-base-dev-tools xvfb xauth xdotool imagemagick nsis librsvg2-bin icoutils

# The window and the GUI suites run on Qt's windows platform, which needs a
# display; wine's desktop process binds to the one it first finds, so the
# whole script runs on one X server of its own.
if [[ -z ${ZUV_WINDOWS_DISPLAY:-} ]]; then
  ZUV_WINDOWS_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

# Source packages come through a private apt set-up, beside the system's own
# and pointing at the same mirror, so the machine's apt configuration is left
# as it is. Takes the source packages to fetch; one already unpacked (by a run
# that stopped part-way) is not fetched again.
fetch_sources() {
  local apt_dir=$deps/apt
  local system_sources=/etc/apt/sources.list.d/debian.sources
  if [[ ! -f $system_sources ]]; then
    echo "ERROR: $system_sources is missing; cannot find Debian's source packages." >&2
    exit 1
  fi
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$deps/src"
  sed 's/^Types: deb$/Types: deb deb-src/' "$system_sources" >"$apt_dir/sources.list.d/debian.sources"
  : >"$apt_dir/sources.list"
  cat >"$apt_dir/apt.conf" <<CONF
Dir::Etc::SourceList "$apt_dir/sources.list";
Dir::Etc::SourceParts "$apt_dir/sources.list.d";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir/cache";
CONF
  export APT_CONFIG=$apt_dir/apt.conf
  apt-get update -qq
  local package
  for package in "$@"; do
    [[ -n $(source_dir "${package%/*}") ]] && continue
    (cd "$deps/src" && apt-get source -qq "$package" >>"$deps/sources.log" 2>&1)
  done
  unset APT_CONFIG
}

source_dir() { find "$deps/src" -maxdepth 1 -type d -name "$1-*" | head -n 1; }

cross_cmake() {
  cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

# xz's own programs do not link here (windres), and only the library is needed.
build_liblzma() {
  local build=$deps/build/xz
  cross_cmake -S "$(source_dir xz-utils)" -B "$build" -DBUILD_SHARED_LIBS=OFF
  cmake --build "$build" --target liblzma -j"$(nproc)" >/dev/null
  mkdir -p "$prefix/lib" "$prefix/include"
  cp -r "$(source_dir xz-utils)/src/liblzma/api/." "$prefix/include/"
  cp "$build/liblzma.a" "$prefix/lib/liblzma.a"
}

build_libdeflate() {
  local src
  src=$(source_dir libdeflate)
  make -C "$src" -j"$(nproc)" CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar libdeflatestatic.lib >/dev/null
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$src/libdeflate.h" "$prefix/include/"
  cp "$src/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
}

build_googletest() {
  local build=$deps/build/googletest
  cross_cmake -S /usr/src/googletest -B "$build" -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$prefix"
  cmake --build "$build" -j"$(nproc)" >/dev/null
  cmake --install "$build" >/dev/null
}

build_qt() {
  scripts/build-windows-qt.sh "$(source_dir qt6-base)" "$deps/build/qt" "$qt" >"$deps/qt-build.log" 2>&1 || {
    tail -n 40 "$deps/qt-build.log" >&2
    exit 1
  }
}

start=$SECONDS
# The suite names keep apt from picking a security-suite version the mirror lacks.
missing_sources=()
[[ -f $prefix/lib/liblzma.a ]] || missing_sources+=(xz-utils/bookworm)
[[ -f $prefix/lib/libdeflate.a ]] || missing_sources+=(libdeflate/bookworm)
[[ -f $qt/lib/cmake/Qt6/qt.toolchain.cmake ]] || missing_sources+=(qt6-base/bookworm)
if ((${#missing_sources[@]})); then
  fetch_sources "${missing_sources[@]}"
fi
[[ -f $prefix/lib/liblzma.a ]] || { echo "Building liblzma for Windows"; build_liblzma; }
[[ -f $prefix/lib/libdeflate.a ]] || { echo "Building libdeflate for Windows"; build_libdeflate; }
[[ -f $prefix/lib/libgtest.a ]] || { echo "Building GoogleTest for Windows"; build_googletest; }
[[ -f $qt/lib/cmake/Qt6/qt.toolchain.cmake ]] || {
  echo "Building Qt for Windows (log in $deps/qt-build.log)"
  qt_start=$SECONDS
  build_qt
  echo "Qt for Windows built ($((SECONDS - qt_start)) s)"
}
echo "Windows dependencies ready ($((SECONDS - start)) s)"

# A private wine prefix, started once with its output in files: wine's
# helper processes inherit whatever the first wine program had open, and a
# pipe they hold would keep ctest waiting.
export WINEPREFIX=$root/build/windows-wine WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
# The server is started first and made persistent; it refuses to start
# twice, so one left over from an earlier run is kept.
wineserver -p >"$WINEPREFIX/wineserver.log" 2>&1 || true
wineboot -i >"$WINEPREFIX/wineboot.log" 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

# With the Linux build's transcripts at hand, zuv-restore under wine must
# match them line for line and byte for byte.
reference=$root/build/relwithdebinfo/tests/console/restore-work/transcripts
reference_option=()
if [[ -d $reference ]]; then
  reference_option=(-DZUV_RESTORE_REFERENCE="$reference")
else
  echo "No Linux transcripts in $reference: zuv-restore is checked without comparing with Linux"
  reference_option=(-DZUV_RESTORE_REFERENCE=)
fi
cmake --preset windows "${reference_option[@]}" >/dev/null
cmake --build --preset windows
ctest --preset windows
tests/windows/icon_test.sh build/windows/app/icon/rendered/zuv.ico \
  build/windows/app/zuv_decompressor.exe build/windows/app/zuv-restore.exe

# The ready-to-run folder, its ZIP and the installer, each then tried as a
# user would in a wine prefix of its own.
package=$root/build/windows-package
scripts/make-windows-packages.sh build/windows "$package"
wine "$package/zuv-decompressor/bin/zuv-restore.exe" --help >"$package/help.txt" 2>&1
zip=$(ls "$package"/*.zip)
setup=$(ls "$package"/*-setup.exe)
echo "Windows folder: $package/zuv-decompressor; ZIP: $zip; installer: $setup; checksums: $package/SHA256SUMS"

sample_maker=$root/build/windows/tests/gui/zuv_sample_archive.exe
tests/windows/zip_test.sh "$zip" "$sample_maker" "$package/zip.png"
tests/windows/installer_test.sh "$setup" "$sample_maker" "$package/installer.png"
