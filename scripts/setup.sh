#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what building (and, with "test", testing) DAWNCALL needs from
# Debian's packages, then configures and builds into build/.
# Usage: scripts/setup.sh [build|test]
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-build}
packages=(cmake g++ make pkg-config qt6-base-dev qt6-translations-l10n libglib2.0-dev libxcb1-dev libxcb-res0-dev
          libfontconfig-dev fonts-ipafont-gothic xdg-utils)
if [ "$mode" = test ]; then
  packages+=(googletest libgtest-dev libbenchmark-dev xvfb openbox xdotool faketime imagemagick x11-utils
             x11-xserver-utils xclip python3 tzdata clang clang-format libclang-rt-14-dev xfwm4 desktop-file-utils appstream
             at-spi2-core python3-pyatspi dbus-daemon i3-wm trayer strace sway xwayland qt6-wayland wtype
             fonts-dejavu-core)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    sudo=()
  elif command -v sudo >/dev/null; then
    sudo=(sudo)
  else
    echo "These packages are missing and there is no sudo to install them: ${missing[*]}" >&2
    exit 1
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
tests=OFF
[ "$mode" = test ] && tests=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDAWNCALL_TESTS=$tests >/dev/null
cmake --build build -j "$jobs"
