#!/usr/bin/env bash
# The full random-input run across every screen under ASan and UBSan:
# SHARDS processes side by side (default 4), INPUTS each (default 250000,
# so 10^6 in all), on the test build (tools/test.sh builds it). Each shard
# prints its inputs, sessions, time and the screens it reached.
# Usage: tools/random_run.sh [INPUTS_PER_SHARD] [SHARDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
inputs="${1:-250000}"
shards="${2:-4}"
exe="${MORLO_TEST_BUILD:-$root/build/test}/tests/frontends/driver_tests"
[ -x "$exe" ] || { echo "random_run.sh: build the tests first (tools/test.sh)" >&2; exit 1; }
start=$(date +%s)
pids=()
for s in $(seq 1 "$shards"); do
  MORLO_RANDOM_INPUTS="$inputs" MORLO_RANDOM_SEED="$s" "$exe" \
    --gtest_filter='GameSession.RandomInputAcrossEveryScreen' > "${TMPDIR:-/tmp}/morlo-random-$s.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then status=1; fi
  s=$((i + 1))
  echo "== shard $s"
  sed -n '/^random input:/,/^\[/p' "${TMPDIR:-/tmp}/morlo-random-$s.log" | grep -v '^\['
  grep -A30 'Failure\|ERROR: AddressSanitizer\|runtime error' "${TMPDIR:-/tmp}/morlo-random-$s.log" | head -40 || true
done
echo "== $((inputs * shards)) inputs in $(( $(date +%s) - start )) s, status $status"
exit $status
