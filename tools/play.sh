#!/usr/bin/env bash
# Installs what is missing, builds the Release game and opens the window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DMORLO_TESTS=OFF -DMORLO_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target morlo-desktop morlo-headless
# A timed screenshot run needs no display: SDL then draws off screen.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [[ " $* " != *" --screenshot "* ]]; then
  echo "no display to open the window on. Without one the game can still draw off screen and" >&2
  echo "save what it shows: tools/play.sh --quit-after 5 --screenshot menu.png" >&2
  echo "(or play a script headless: build/release/frontends/headless/morlo-headless SCRIPT)" >&2
  exit 1
fi
exec build/release/frontends/desktop/morlo-desktop "$@"
