#!/usr/bin/env bash
# Cross-builds a static Qt for Windows from Debian's qt6-base source with the
# project's clang/MinGW toolchain: Core, Gui, Widgets, Concurrent, Test, the
# windows platform plugin and the windowsvista style, nothing more. Static, so
# the programs need no Qt DLL or plugin beside them and the package is one
# folder with nothing to deploy. moc, rcc and uic are the host's own
# (qt6-base-dev-tools).
#
# Usage: build-windows-qt.sh <qt6-base source folder> <build folder> <install prefix>
set -euo pipefail
src=$1 build=$2 install_prefix=$3
root=$(cd "$(dirname "$0")/.." && pwd)

# With Direct2D off, the windows plugin still reaches for the DirectWrite font
# database, which Qt builds only together with Direct2D; ask for both.
plugin_source=$src/src/plugins/platforms/windows/qwindowsintegration.cpp
sed -i 's/QT_CONFIG(directwrite3)$/QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' "$plugin_source"

# Everything the window and the tests do not use is off: fewer steps to build
# and less to ship. Debian's +dfsg source has no wintab, hence no tablet events.
# INPUT_opengl=no, since FEATURE_opengl=OFF alone still leaves dynamic OpenGL on.
cmake -G Ninja -S "$src" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-clang.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
  -DCMAKE_INSTALL_PREFIX="$install_prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF -DFEATURE_qmake=OFF \
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF \
  -DFEATURE_printsupport=OFF -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF -DINPUT_opengl=no \
  -DFEATURE_freetype=OFF -DFEATURE_fontconfig=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF \
  -DFEATURE_ico=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_tabletevent=OFF \
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF
cmake --build "$build" -j"$(nproc)"
cmake --install "$build"
# What the packages ship beside the program: the LGPL with the GPL it builds
# on, and Debian's record of the copyrights in qtbase and its bundled libraries.
mkdir -p "$install_prefix/licenses"
cp "$src/LICENSES/LGPL-3.0-only.txt" "$src/LICENSES/GPL-3.0-only.txt" "$install_prefix/licenses/"
cp "$src/debian/copyright" "$install_prefix/licenses/qtbase-copyright.txt"
