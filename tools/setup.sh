#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the desktop game need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
pkgs=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libstb-dev
  libsdl2-dev libmpg123-dev
  libgl-dev libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  fonts-wqy-microhei fonts-dejavu-core
  python3-pil python3-numpy lame espeak-ng
  xvfb xauth x11-apps x11-utils heaptrack
  clang libclang-rt-14-dev
  default-jdk
  emscripten chromium python3-fonttools
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The browser test drives Chromium from node (playwright-core, from npm).
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends nodejs npm
fi
