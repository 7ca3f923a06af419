#!/usr/bin/env bash
# Builds the graphics-reader fuzzer with clang (libFuzzer + ASan + UBSan) and
# runs it for SECONDS (default 60) from the test fixtures as seed corpus.
# Usage: tools/fuzz/run_gfx_fuzz.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${FUZZ_OUT:-$root/build-fuzz}"
secs="${1:-60}"
mkdir -p "$out/corpus"
srcs=(
  "$root/tools/fuzz/gfx_parsers_fuzz.cpp"
  "$root/engine/src/gfx/assets.cpp" "$root/engine/src/gfx/json_util.cpp"
  "$root/engine/src/gfx/sprite_frame_cache.cpp" "$root/engine/src/gfx/texture_cache.cpp"
  "$root/engine/src/gfx/bitmap_font.cpp" "$root/engine/src/gfx/utf8.cpp" "$root/engine/src/gfx/stb_impl.cpp"
  "$root/engine/src/gfx/pix_codec.cpp"
  "$root/engine/src/core/log.cpp" "$root/engine/src/core/texture.cpp" "$root/engine/src/core/file_read.cpp"
)
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/engine/include" -I/usr/include/stb "${srcs[@]}" -o "$out/gfx_parsers_fuzz"
data="$root/tests/engine/gfx/data"
{ printf '\0'; cat "$data/atlas.plist"; } > "$out/corpus/atlas"
{ printf '\1'; cat "$data/font.fnt"; } > "$out/corpus/fnt"
for png in atlas rgb font; do { printf '\2'; cat "$data/$png.png"; } > "$out/corpus/png-$png"; done
mkdir -p "$out/artifacts"
"$out/gfx_parsers_fuzz" -max_total_time="$secs" -max_len=4096 -artifact_prefix="$out/artifacts/" "$out/corpus"
