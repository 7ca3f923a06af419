#!/usr/bin/env bash
# Figures of the Release desktop game under a virtual display: time to the
# first shown frame, peak memory, and CPU use over 10 s idle on the menu and
# over 10 s of play; then the same figures beside a lean X11 program, and the
# heaviest frame of play on each renderer (measure_figures.py). Not a test: it prints numbers.
# With --breakdown it prints instead where the memory is, on the menu and
# through play: resident memory by kind and library at its largest
# (memory_breakdown.py), and the heap's largest users (heaptrack, if installed).
#   usage: tests/frontends/desktop/measure_figures.sh [--breakdown] [BUILD_DIR]   (default build/release)
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
breakdown=""
if [ "${1:-}" = "--breakdown" ]; then breakdown=1; shift; fi
build="${1:-$root/build/release}"
exe="$build/frontends/desktop/morlo-desktop"
[ -x "$exe" ] || { echo "no $exe: build the morlo-desktop target first" >&2; exit 1; }
work="$(mktemp -d)"
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

# A virtual display of our own, so that the game's pid is ours to sample.
Xvfb -displayfd 3 -screen 0 1024x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" SDL_AUDIODRIVER=dummy

# A player's store after the first run, so no tutorial waits for a tap.
PYTHONPATH="$root/tests/frontends/desktop" /usr/bin/python3 -c \
  'import json, sys; from played_store import played_store; json.dump(played_store(), open(sys.argv[1], "w"))' \
  "$work/store.json"

# The play run: a new game and a tap every half second.
{
  echo "press btn_start"
  echo "wait 2"
  for i in $(seq 0 29); do
    col=$(( i % 10 + 1 )); row=$(( (i * 7) % 10 + 1 ))
    echo "tap $(( 1536 - 1536 * col / 10 + 76 )) $(( 135 * row - 67 + 10 ))"
    echo "wait 0.5"
  done
} > "$work/play.txt"

if [ -n "$breakdown" ]; then
  here="$root/tests/frontends/desktop"
  for run in menu play; do
    cp "$work/store.json" "$work/b-$run.json"
    if [ $run = menu ]; then args=(--quit-after 8); else args=(--script "$work/play.txt" --seed 3 --quit-after 15); fi
    echo "== where the memory is: $run (resident, sampled every 10 ms)"
    /usr/bin/python3 "$here/memory_breakdown.py" -- "$exe" --store "$work/b-$run.json" "${args[@]}"
    if command -v heaptrack >/dev/null && command -v heaptrack_print >/dev/null; then
      cp "$work/store.json" "$work/h-$run.json"
      echo "== the heap at its peak: $run (heaptrack; the largest users by where they allocate)"
      heaptrack -o "$work/heap-$run" "$exe" --store "$work/h-$run.json" "${args[@]}" >/dev/null 2>&1 || true
      heaptrack_print -f "$work/heap-$run".* -p 1 -a 0 -T 0 -n 12 -s 0 2>/dev/null |
        grep -E "peak memory consumed over|^peak heap|^peak RSS" -A1 | grep -vE "^--$|^  in " || true
    else
      echo "(no heaptrack: the heap's users are not shown)"
    fi
  done
  exit 0
fi

echo "== time to the first shown frame (in-process, from main) and the whole run of one frame"
cp "$work/store.json" "$work/s1.json"
start=$(date +%s.%N)
"$exe" --store "$work/s1.json" --quit-after 0 --screenshot "$work/one.png" --verbose 2>&1 | grep "first frame"
end=$(date +%s.%N)
echo "process start to exit after one frame: $(echo "($end - $start) * 1000" | bc | cut -d. -f1) ms"

# CPU of a running game over 10 s, sampled from /proc after it has settled.
cpu_over_10s() {
  local pid=$1 t0 t1 hz
  hz=$(getconf CLK_TCK)
  sleep 3
  t0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep 10
  t1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  echo "$(( (t1 - t0) * 100 / hz / 10 ))% of one core ($(( t1 - t0 )) ticks at $hz Hz in 10 s)"
}

# One desktop run on a fresh copy of the store, under /usr/bin/time: its CPU
# over 10 s, then the lines of the time report that match $2.
#   usage: sample_run NAME PATTERN GAME_ARGS...
sample_run() {
  local name=$1 pattern=$2 tpid
  shift 2
  cp "$work/store.json" "$work/$name.json"
  /usr/bin/time -v "$exe" --store "$work/$name.json" "$@" 2>"$work/time-$name.txt" &
  tpid=$!
  sleep 0.5
  cpu_over_10s "$(pgrep -P $tpid)"
  wait $tpid || true
  grep -E "$pattern" "$work/time-$name.txt"
}

echo "== idle on the start menu (real time, vsync + own pacing)"
sample_run menu "Maximum resident set size" --quit-after 15

echo "== headless driver: start to the menu, 2 s of virtual time"
headless="$build/frontends/headless/morlo-headless"
if [ -x "$headless" ]; then
  cp "$work/store.json" "$work/s4.json"
  echo "wait 2" > "$work/menu.txt"
  /usr/bin/time -v "$headless" --store "$work/s4.json" "$work/menu.txt" 2>"$work/time-headless.txt" >/dev/null
  grep -E "Maximum resident set size|Elapsed" "$work/time-headless.txt"
fi

echo "== playing: a new game and a tap every half second, real time"
sample_run play "Maximum resident set size|Elapsed" --script "$work/play.txt" --seed 3 --quit-after 15

echo "== beside a peer, in this run; the heaviest frame on each renderer"
/usr/bin/python3 "$root/tests/frontends/desktop/measure_figures.py" --build "$build" --source "$root"
