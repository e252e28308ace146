#!/usr/bin/env bash
# Another project builds against the decoder and restores an archive with
# it, three ways: find_package(zuv) and pkg-config against the installed
# tree, and add_subdirectory of the source, which must install and package
# nothing of this project's. With --installed, only the first two, against
# a tree installed already (the -dev package's, unpacked).
#
#   consumer_test.sh SOURCE_DIR BUILD_DIR VERSION SAMPLE_MAKER
#   consumer_test.sh --installed PREFIX VERSION SAMPLE_MAKER
#
# CXX, CXXFLAGS and LDFLAGS are the consumer's compiler and flags, as CMake
# reads them too.
set -euo pipefail
source_dir=$1
tree=$2
version=$3
sample_maker=$4
consumer=$(dirname "$(realpath "$0")")/consumer

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "ERROR: $*" >&2
  exit 1
}
"$sample_maker" "$scratch"

# Restores the sample with a consumer program and compares the output.
restores() {
  local program=$1 how=$2 lines
  lines=$("$program" "$scratch/sample.zuv" "$scratch/$how.exe")
  [[ $lines == "zuv $version ("* ]] || fail "$how: the consumer reports '${lines%%$'\n'*}'"
  [[ $lines == *$'\nDecompression complete!' ]] || fail "$how: the run ended with '${lines##*$'\n'}'"
  cmp "$scratch/$how.exe" "$scratch/expected.exe" || fail "$how: the restored file differs"
  echo "$how: restored"
}

if [[ $source_dir == --installed ]]; then
  prefix=$(realpath "$tree")
else
  prefix=$scratch/prefix
  cmake --install "$tree" --prefix "$prefix" >/dev/null
fi

cmake -S "$consumer" -B "$scratch/find_package" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DZUV_EXPECTED_VERSION="$version" >/dev/null
cmake --build "$scratch/find_package" >/dev/null
restores "$scratch/find_package/zuv_consumer" find_package

pc_dir=$(dirname "$(find "$prefix" -name zuv.pc)")
# --static: the decoder is a static library, so its private libraries are
# linked too.
read -ra flags < <(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs --static zuv)
[[ $(PKG_CONFIG_PATH=$pc_dir pkg-config --modversion zuv) == "$version" ]] || fail "pkg-config's version"
read -ra cxxflags <<<"${CXXFLAGS:-}"
read -ra ldflags <<<"${LDFLAGS:-}"
"${CXX:-c++}" -std=c++17 -O1 "${cxxflags[@]}" "$consumer/restore.cpp" -o "$scratch/pkg_config_consumer" \
  "${ldflags[@]}" "${flags[@]}"
restores "$scratch/pkg_config_consumer" pkg-config
[[ $source_dir != --installed ]] || exit 0

cmake -S "$consumer" -B "$scratch/subdirectory" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZUV_SOURCE_DIR="$source_dir" >/dev/null
cmake --build "$scratch/subdirectory" --target zuv_consumer >/dev/null
restores "$scratch/subdirectory/zuv_consumer" add_subdirectory
cmake --install "$scratch/subdirectory" --prefix "$scratch/consumer_prefix" >/dev/null
installed=$(cd "$scratch/consumer_prefix" && find . -type f | sort)
[[ $installed == ./bin/zuv_consumer ]] || fail "add_subdirectory installs more than the consumer: $installed"
# The consumer packages nothing; a CPack configuration would be this project's.
[[ ! -e $scratch/subdirectory/CPackConfig.cmake ]] || fail "add_subdirectory sets up CPack for the consumer"
