#!/usr/bin/python3
"""Figures of the Release desktop game beside a peer, under the virtual
display the calling script started ($DISPLAY). Not a test: it prints numbers.

The peer is xclock (x11-apps): a lean X11 desktop program measured the same
way in the same run, rounds interleaved. Times are medians over the rounds.
- exec -> window mapped (both; seen by an X client watching the root window)
- exec -> first frame presented (the game's own --verbose line, read as it comes)
- peak memory (resident set, from the kernel at exit) on the start menu
- CPU over 10 s: idle on the menu (the mascot breathes), on the settled play
  screen, and the peer idle
- the heaviest frame (a 20-block clear during the triple period, bench/heavy_clear)
  as update + draw list + draw in main-thread CPU, on each renderer, rounds
  interleaved, each round's figure and their median
"""
import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from played_store import played_store

HZ = os.sysconf("SC_CLK_TCK")


class MapWatcher:
    """Reports when top-level windows are mapped (xev on the root window)."""

    def __init__(self):
        self.proc = subprocess.Popen(["xev", "-root", "-event", "substructure"], stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.maps = []
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()
        time.sleep(0.3)

    def _read(self):
        for line in self.proc.stdout:
            if line.startswith("MapNotify"):
                with self.lock:
                    self.maps.append(time.monotonic())

    def first_after(self, t0, timeout=5):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            with self.lock:
                later = [t for t in self.maps if t >= t0]
            if later:
                return later[0]
            time.sleep(0.002)
        return None

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def cpu_over(pid, settle=3, seconds=10):
    time.sleep(settle)
    t0 = cpu_ticks(pid)
    time.sleep(seconds)
    return (cpu_ticks(pid) - t0) / HZ / seconds * 100  # % of one core


def wait_rss(proc):
    """Waits for the process; returns its peak resident set in MiB."""
    _, _, usage = os.wait4(proc.pid, 0)
    proc.returncode = 0
    return usage.ru_maxrss / 1024


class Game:
    def __init__(self, exe, work, store):
        self.exe, self.work, self.store = exe, work, store
        self.n = 0

    def start(self, *args):
        self.n += 1
        store = os.path.join(self.work, "store-%d.json" % self.n)
        shutil.copy(self.store, store)
        return subprocess.Popen([self.exe, "--store", store, "--verbose"] + list(args), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, bufsize=1)


def startup_round(game, watcher):
    t0 = time.monotonic()
    p = game.start("--quit-after", "3")
    first = None
    inside = None
    for line in p.stderr:
        if "first frame shown" in line:
            first = time.monotonic()
            inside = float(line.split("shown")[1].split("ms")[0])
            break
    mapped = watcher.first_after(t0)
    threading.Thread(target=p.stderr.read, daemon=True).start()
    rss = wait_rss(p)
    return {"mapped": (mapped - t0) * 1000 if mapped else None, "first_frame": (first - t0) * 1000 if first else None,
            "in_process": inside, "rss": rss}


def peer_round(peer, watcher):
    t0 = time.monotonic()
    p = subprocess.Popen(peer, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped = watcher.first_after(t0)
    time.sleep(3)
    p.send_signal(signal.SIGTERM)
    rss = wait_rss(p)
    return {"mapped": (mapped - t0) * 1000 if mapped else None, "rss": rss}


def med(rounds, key):
    vals = [r[key] for r in rounds if r.get(key) is not None]
    return statistics.median(vals) if vals else float("nan")


def heaviest(game, script, renderer, seconds):
    """One run's heaviest-frame lines, and the first one's total in ms (None without one)."""
    p = game.start("--script", script, "--renderer", renderer, "--quit-after", str(seconds))
    _, err = p.communicate()
    lines = [line.split("morlo-desktop: ", 1)[-1] for line in err.splitlines() if "heaviest frame" in line]
    if not lines:
        return "no heaviest-frame line (%s)" % err.strip().splitlines()[-1:], None
    total = None
    if " = " in lines[0]:
        try:
            total = float(lines[0].split(" = ", 1)[1].split(" ms", 1)[0])
        except ValueError:
            pass
    return "\n           ".join(lines), total


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--heavy-rounds", type=int, default=3)
    args = ap.parse_args()
    exe = os.path.join(args.build, "frontends", "desktop", "morlo-desktop")
    peer = ["xclock"]
    work = tempfile.mkdtemp(prefix="morlo-figures-")
    try:
        played = os.path.join(work, "played.json")
        with open(played, "w") as f:
            json.dump(played_store(), f)
        game = Game(exe, work, played)
        watcher = MapWatcher()

        print("== start-up, %d interleaved rounds (medians); peer: %s" % (args.rounds, " ".join(peer)))
        ours, theirs = [], []
        for _ in range(args.rounds):
            ours.append(startup_round(game, watcher))
            theirs.append(peer_round(peer, watcher))
        m, pm = med(ours, "mapped"), med(theirs, "mapped")
        print("exec -> window mapped:           morlo %.0f ms, peer %.0f ms (%.1fx)" % (m, pm, m / pm))
        f = med(ours, "first_frame")
        print("exec -> first frame presented:   morlo %.0f ms (%.1fx the peer's window); in-process %.0f ms"
              % (f, f / pm, med(ours, "in_process")))
        r, pr = med(ours, "rss"), med(theirs, "rss")
        print("peak memory on the menu:         morlo %.1f MiB, peer %.1f MiB (%.1fx)" % (r, pr, r / pr))

        print("== CPU over 10 s (after 3 s to settle)")
        p = game.start("--quit-after", "15")
        menu = cpu_over(p.pid)
        p.communicate()
        p = game.start("--renderer", "gl", "--quit-after", "15")
        menu_gl = cpu_over(p.pid)
        p.communicate()
        still = os.path.join(work, "play.txt")
        with open(still, "w") as fh:
            fh.write("press btn_start\n")
        p = game.start("--script", still, "--quit-after", "16")
        play_idle = cpu_over(p.pid, settle=4)
        p.communicate()
        q = subprocess.Popen(peer, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        peer_idle = cpu_over(q.pid)
        q.terminate()
        q.wait()
        print("idle start menu, mascot breathing: %.1f %% of a core (software renderer; GL: %.1f %%)"
              % (menu, menu_gl))
        print("settled play screen:               %.1f %% of a core" % play_idle)
        print("peer idle:                         %.1f %% of a core" % peer_idle)

        print("== the heaviest frame: a 20-block clear during the triple period (main-thread CPU), %d rounds"
              % args.heavy_rounds)
        print("   Each round is a fresh window's first such clear, and its figure the one worst frame of the clear,")
        print("   measured once, as it came: the game's update, the draw list (with pictures swapped for denser")
        print("   copies), and the draw (software: drawing, copying into the window surface and handing it to X;")
        print("   GL: handing the frame to the render thread). A window idles between frames, so each one starts")
        print("   with caches other work has used; bench_heavy_frame draws the same frames back to back and keeps")
        print("   each one's least time over 5 replays.")
        heavy = os.path.join(args.source, "bench", "heavy_clear")
        game_heavy = Game(exe, work, os.path.join(heavy, "store.json"))
        totals = {"software": [], "gl": []}
        for k in range(args.heavy_rounds):
            for renderer in ("software", "gl"):
                text, total = heaviest(game_heavy, os.path.join(heavy, "script.txt"), renderer, 10)
                print("%-8s %d %s" % (renderer, k + 1, text))
                if total is not None:
                    totals[renderer].append(total)
        for renderer, vals in totals.items():
            if vals:
                print("%-8s heaviest frame over %d rounds: median %.2f ms (%s)"
                      % (renderer, len(vals), statistics.median(vals), ", ".join("%.2f" % v for v in vals)))
        watcher.stop()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
