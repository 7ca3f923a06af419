#!/usr/bin/python3
"""Closing the desktop game in the middle of a level keeps the level.

A phone saves the level in play on its way to the background and before the
Back key's exit; the desktop's way out must do the same, or a player who
closes the window mid-level finds nothing to continue. Runs the test build's
desktop binary without a display (dummy video and audio), plays a clear in a
new game and lets the run end, then reads the store the desktop left.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

from played_store import played_store

CLOCK_MS = 1_700_000_000_000


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--desktop", required=True)
    ap.add_argument("--headless", required=True)
    ap.add_argument("--assets", required=True)
    a = ap.parse_args()
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
               ASAN_OPTIONS="detect_leaks=0")  # the system's SDL keeps some of its allocations to the end
    with tempfile.TemporaryDirectory() as tmp:
        # A group of the dealt board, found by the headless game on the same seed.
        store = os.path.join(tmp, "store.json")
        with open(store, "w") as f:
            json.dump(played_store(), f)
        probe = subprocess.run([a.headless, "--store", os.path.join(tmp, "probe.json"), "--seed", "7",
                                "--clock-ms", str(CLOCK_MS), "--assets", a.assets, "-"],
                               input="wait 1\npress btn_start\nwait 3\ndump\n", capture_output=True, text=True,
                               env=env, timeout=120)
        board = json.loads(probe.stdout.splitlines()[-1])["game"]["board"]
        cells = {(b["col"], b["row"]): b["colour"] for b in board}
        col, row = next(k for k, c in cells.items()
                        if cells.get((k[0] + 1, k[1])) == c or cells.get((k[0], k[1] + 1)) == c)
        x = int(1536 - 153.6 * col + 76.8)
        y = int(135 * row - 67.5) + 10
        script = os.path.join(tmp, "play.txt")
        with open(script, "w") as f:
            f.write("wait 1\npress btn_start\nwait 3\ntap %d %d\nwait 3\n" % (x, y))
        run = subprocess.run([a.desktop, "--store", store, "--seed", "7", "--clock-ms", str(CLOCK_MS),
                              "--assets", a.assets, "--renderer", "software", "--script", script,
                              "--quit-after", "10"], capture_output=True, text=True, env=env, timeout=300)
        if run.returncode != 0:
            print(run.stderr)
            print("1 failed: the desktop run did not end cleanly (exit %d)" % run.returncode)
            return 1
        with open(store) as f:
            kept = json.load(f)
        failures = []
        if kept.get("issave") is not True:
            failures.append("issave is %r, not true: continue has no level to offer" % kept.get("issave"))
        if not kept.get("score"):
            failures.append("the saved score is %r after a clear" % kept.get("score"))
        on_board = sum(1 for n in range(1001, 1101) if kept.get(str(n), 1000) != 1000)
        if not 0 < on_board < len(board):
            failures.append("the saved board holds %d blocks, not the %d dealt less the clear" % (on_board, len(board)))
        for msg in failures:
            print("FAIL: " + msg)
        print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
