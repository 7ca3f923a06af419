#!/usr/bin/env bash
# Figures of the web build beside the desktop build's, in one run. Not a
# test: it prints numbers.
#   - download size: every file the page loads, raw and gzip -9; beside it the
#     desktop's binary and assets as one .tar.gz
#   - time to the first drawn frame: navigation to the page's first frame in
#     headless Chromium (three loads); beside it the desktop's in-process time
#     from main to its first shown frame under Xvfb
#   - frame work while blocks fall (game frames + drawing, 1170 x 2532 pixels,
#     software GL on both sides: SwiftShader in Chromium, llvmpipe under Xvfb):
#     the page's own per-frame cost on its main thread in the 1.5 s after a
#     clear, and how often it drew a frame then (the GL work itself runs in
#     the browser's GPU process); the desktop's from two unpaced runs that
#     differ only by a clear and 1.5 s of falling
#
#   usage: tests/frontends/web/measure_web_figures.sh [WORK_DIR]   (default build/figures)
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
work="${1:-$root/build/figures}"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
jobs=${MORLO_JOBS:-$(nproc)}
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

echo "== building the page and the desktop game (Release)"
MORLO_JOBS=$jobs bash "$root/tools/web.sh" --out "$work/page" >/dev/null 2>&1
cmake -S "$root" -B "$work/desktop" -DCMAKE_BUILD_TYPE=Release -DMORLO_TESTS=OFF -DMORLO_BENCH=OFF >/dev/null
cmake --build "$work/desktop" -j"$jobs" --target morlo-desktop morlo-headless >/dev/null 2>&1
desktop="$work/desktop/frontends/desktop/morlo-desktop"
headless="$work/desktop/frontends/headless/morlo-headless"

echo "== download size"
total=0; total_gz=0
for f in index.html index.js index.wasm index.data; do
  raw=$(stat -c %s "$work/page/$f"); gz=$(gzip -9 -c "$work/page/$f" | wc -c)
  total=$((total + raw)); total_gz=$((total_gz + gz))
  printf '  %-11s %9d bytes, gzip -9 %9d\n' "$f" "$raw" "$gz"
done
printf '  page, all    %9d bytes, gzip -9 %9d\n' "$total" "$total_gz"
tar -C "$root" -czf "$work/desktop.tar.gz" assets -C "$(dirname "$desktop")" "$(basename "$desktop")"
printf '  desktop      binary %d bytes + assets; both as .tar.gz: %d bytes\n' \
  "$(stat -c %s "$desktop")" "$(stat -c %s "$work/desktop.tar.gz")"

echo "== the page in headless Chromium (390 x 844 at 3x, touch)"
mkdir -p "$work/node"
cp "$root/tests/frontends/web/package.json" "$root/tests/frontends/web/package-lock.json" \
   "$root/tests/frontends/web/browser_session.mjs" "$work/node/"
(cd "$work/node" && [ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund --loglevel=error >/dev/null)
/usr/bin/python3 "$root/tools/web_serve.py" "$work/page" --port 0 > "$work/serve.txt" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/serve.txt" ] && break; sleep 0.1; done
url=$(awk '{print $NF}' "$work/serve.txt")
node "$work/node/browser_session.mjs" --url "$url" --out "$work" --figures
/usr/bin/python3 - "$work/facts.json" <<'PY'
import json, statistics, sys
f = json.load(open(sys.argv[1]))
if f.get("error"):
    sys.exit("browser session failed: " + f["error"])
ff = f["firstFrameMs"]
print("  navigation to first drawn frame: %s ms (median %.0f)" % (", ".join("%.0f" % t for t in ff), statistics.median(ff)))
c = sorted(f["fallingCosts"])
s = sorted(f["settled"])
p95 = lambda v: v[min(len(v) - 1, int(0.95 * len(v)))]
print("  frame work while blocks fall (the page's main thread): median %.2f ms, 95th %.2f ms, max %.2f ms"
      " over %d frames" % (statistics.median(c), p95(c), c[-1], len(c)))
print("  frames drawn while blocks fall: one every %.1f ms (WebGL on SwiftShader, in the browser's GPU process)"
      % f["fallingIntervalMs"])
print("  frame work on the settled board: median %.2f ms over %d frames" % (statistics.median(s), len(s)))
PY

echo "== the desktop game under Xvfb (1170 x 2532 window)"
/usr/bin/python3 - "$work/store.json" <<'PY'
import json, sys
s = {"first": False, "high_score": 0, "gold_num": 10, "life_now": 5, "level_now": 1, "music_on": True,
     "sound_on": True, "double_on": False, "time_last": 1.0, "issave": False,
     "is_patterns_guided": True, "is_tribble_guided": True}
s.update({str(n): 1000 for n in range(1001, 1101)})
json.dump(s, open(sys.argv[1], "w"))
PY
cp "$work/store.json" "$work/s0.json"
# A group of 2..4 on the board seed 7 deals, found by the headless driver.
tap=$(printf 'press btn_start\nwait 3\ndump\n' | "$headless" --store "$work/s0.json" --seed 7 --screen 1170x2532 - |
  /usr/bin/python3 -c '
import json, sys
d = json.loads(sys.stdin.read().splitlines()[-1])
def off(n, x, y):
    if n.get("name") == "gamelayer": return (x + n["x"], y + n["y"])
    for c in n["children"]:
        r = off(c, x + n["x"], y + n["y"])
        if r: return r
ox, oy = off(d["scene"], 0, 0)
b = {(c["col"], c["row"]): c for c in d["game"]["board"]}
for c in d["game"]["board"]:
    n = [b.get((c["col"] + dc, c["row"] + dr)) for dc, dr in ((1, 0), (-1, 0), (0, 1), (0, -1))]
    if any(m and m["colour"] == c["colour"] for m in n):
        print("tap %g %g" % (ox + c["x"], oy + c["y"])); break
')
printf 'press btn_start\nwait 3\n' > "$work/dealt.txt"
printf 'press btn_start\nwait 3\n%s\nwait 1.5\n' "$tap" > "$work/falling.txt"
run_desktop() {  # SCRIPT SECONDS -> wall seconds of an unpaced run
  cp "$work/store.json" "$work/s.json"
  local t0 t1
  t0=$(date +%s.%N)
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1200x2600x24" "$desktop" --store "$work/s.json" --seed 7 \
    --size 1170x2532 --script "$1" --quit-after "$2" --screenshot "$work/shot.png" >/dev/null 2>&1
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc
}
cp "$work/store.json" "$work/s.json"
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1200x2600x24" "$desktop" --store "$work/s.json" --size 1170x2532 \
  --quit-after 0 --screenshot "$work/one.png" --verbose 2>&1 | grep "first frame" | sed 's/^/  /'
a=(); b=()
for _ in 1 2 3; do a+=("$(run_desktop "$work/dealt.txt" 3.05)"); b+=("$(run_desktop "$work/falling.txt" 4.6)"); done
/usr/bin/python3 - "${a[@]}" "${b[@]}" <<'PY'
import statistics, sys
v = [float(x) for x in sys.argv[1:]]
a, b = statistics.median(v[:3]), statistics.median(v[3:])
frames = round(4.6 * 60) - round(3.05 * 60)
print("  frame work while blocks fall: %.2f ms a frame (%d extra frames: %.2f s against %.2f s, medians of 3)"
      % ((b - a) * 1000 / frames, frames, b, a))
PY
