#!/usr/bin/env bash
# Builds the Release headless driver and asset preview, then makes the contact
# sheet of every screen and moment: build/contact-sheet/contact_sheet.png
# (full-size frames beside it). Options go to tools/contact_sheet.py.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
jobs=${MORLO_JOBS:-$(nproc)}
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DMORLO_TESTS=OFF -DMORLO_BENCH=OFF >/dev/null
cmake --build build/release -j"$jobs" --target morlo-headless morlo_asset_preview >/dev/null
exec /usr/bin/python3 tools/contact_sheet.py --build build/release "$@"
