#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, if any are
# missing; given package names, installs those instead.
set -euo pipefail

if (($#)); then
  packages=("$@")
else
  packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev
    qt6-base-dev zlib1g-dev liblzma-dev libssl-dev libdeflate-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool x11-utils imagemagick librsvg2-bin icoutils
    orca speech-dispatcher speech-dispatcher-audio-plugins at-spi2-core dbus-daemon dbus-bin
    desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl lintian
    git osslsigncode openssl unzip dpkg-dev
  )
fi

missing=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Waits for another apt run on the machine instead of failing on its lock.
  apt_options=(-o DPkg::Lock::Timeout=600)
  apt-get "${apt_options[@]}" update -qq
  apt-get "${apt_options[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
