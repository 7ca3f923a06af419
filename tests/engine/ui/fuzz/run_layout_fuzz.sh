#!/usr/bin/env bash
# Builds the layout fuzzer with clang (libFuzzer + ASan + UBSan) and runs it
# for SECONDS (default 60), seeded with the ui fixtures and the game's layouts.
# Usage: tests/engine/ui/fuzz/run_layout_fuzz.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../../../.." && pwd)"
out="${FUZZ_OUT:-$root/build-ui-fuzz}"
secs="${1:-60}"
mkdir -p "$out/corpus" "$out/artifacts"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -DMORLO_UI_DATA="\"$root/tests/engine/ui/data\"" -I"$root/engine/include" -I/usr/include/stb \
  "$root/tests/engine/ui/fuzz/layout_fuzz.cc" "$root"/engine/src/core/*.cpp "$root"/engine/src/gfx/*.cpp \
  "$root"/engine/src/ui/*.cpp -o "$out/layout_fuzz"
cp "$root"/tests/engine/ui/data/layouts/*.csb "$out/corpus/"
cp "$root"/assets/*.csb "$out/corpus/" 2>/dev/null || true
"$out/layout_fuzz" -max_total_time="$secs" -max_len=8192 -artifact_prefix="$out/artifacts/" "$out/corpus"
