#!/usr/bin/env bash
# Builds a libFuzzer target with clang (libFuzzer + ASan + UBSan over the
# whole build) and runs it for SECONDS (default 600) from its corpus in the
# repository. The run works in a copy; afterwards only the inputs that reach
# code the kept corpus does not are merged back. A crash input is written
# straight into the kept corpus as crash-<hash> (keep it once fixed: the
# regression tests replay every file there).
# Usage: tools/fuzz/run_fuzz.sh store_json|driver_script [SECONDS] [JOBS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
name="${1:?usage: run_fuzz.sh store_json|driver_script [SECONDS] [JOBS]}"
secs="${2:-600}"
jobs="${3:-${MORLO_JOBS:-4}}"
case "$name" in
  store_json) corpus="$root/tests/engine/core/fuzz/store_json" ;;
  driver_script) corpus="$root/tests/frontends/fuzz/driver_script" ;;
  *) echo "run_fuzz.sh: unknown target $name" >&2; exit 1 ;;
esac
out="${FUZZ_OUT:-$root/build/fuzz}"
CC=clang CXX=clang++ cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORLO_FUZZ=ON \
  -DMORLO_TESTS=OFF -DMORLO_BENCH=OFF -DMORLO_DESKTOP=OFF >/dev/null
cmake --build "$out" -j"$jobs" --target "${name}_fuzz"
exe=$(find "$out" -name "${name}_fuzz" -type f -perm -u+x | head -1)
work="$out/corpus-$name"
mkdir -p "$corpus" "$work"
cp -n "$corpus"/* "$work"/ 2>/dev/null || true
"$exe" -max_total_time="$secs" -max_len=4096 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$corpus/" "$work"
"$exe" -merge=1 -max_len=4096 -timeout=10 "$corpus" "$work" 2>&1 | tail -2
