#!/usr/bin/env bash
# Installs what is missing, builds the Release game and opens the window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DMORLO_TESTS=OFF -DMORLO_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target morlo-desktop
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "no display: run under a virtual one, e.g. xvfb-run -s '-screen 0 1080x1920x24' tools/play.sh" >&2
  exit 1
fi
exec build/release/frontends/desktop/morlo-desktop "$@"
