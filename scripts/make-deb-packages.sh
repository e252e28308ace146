#!/usr/bin/env bash
# Builds the DEBs as a Debian package is built: a release build for the
# prefix /usr (so the library lands in the multiarch folder) with the
# compiler and linker flags dpkg-buildflags gives, every hardening feature
# included, and no tests; then CPack makes the programs' package and the
# library's -dev package from it.
#
#   scripts/make-deb-packages.sh BUILD_DIR OUT_DIR
#
# DEBFULLNAME and DEBEMAIL, when both are set, name the packages' Maintainer,
# as they do for Debian's own tools.
set -euo pipefail
build=$(realpath -m "$1")
out=$(realpath -m "$2")
cd "$(dirname "$0")/.."

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CPPFLAGS carries _FORTIFY_SOURCE; CMake has no variable of its own for it.
# The release build's -O3 comes after dpkg-buildflags' -O2, and wins.
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
maintainer=()
if [[ -n ${DEBFULLNAME:-} && -n ${DEBEMAIL:-} ]]; then
  maintainer=(-DZUV_DEB_MAINTAINER="$DEBFULLNAME <$DEBEMAIL>")
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DZUV_BUILD_TESTS=OFF -DZUV_BUILD_BENCH=OFF "${maintainer[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
rm -rf "$out/_CPack_Packages"
ls "$out"/*.deb
