#!/usr/bin/python3
"""Where a running desktop game's memory is, from /proc/PID/smaps. Not a test:
it prints numbers.

Runs the game (under the $DISPLAY the caller set up) and samples its
mappings every few milliseconds; prints the resident set by kind (the
libraries by name, the heap, other anonymous memory, shared memory, thread
stacks) at the sample with the largest resident set, and when that was.
The kernel's own peak (VmHWM) is printed beside it: a peak between two
samples shows as a gap between the two.

  usage: memory_breakdown.py [--every MS] [--top N] -- GAME_COMMAND...
"""
import argparse
import os
import re
import subprocess
import sys
import time

LIB = re.compile(r"/([^/]+?\.so)[.0-9]*$")


def kind_of(path):
    if not path:
        return "anonymous (malloc arenas, big allocations, thread-local)"
    if path == "[heap]":
        return "[heap] (main malloc arena)"
    if path.startswith("[stack"):
        return "main stack"
    if path.startswith("[") :
        return "kernel (%s)" % path.strip("[]")
    if path.startswith("/SYSV") or path.startswith("/dev/shm") or path.startswith("/memfd:"):
        return "shared memory (%s)" % path.split()[0].split(":")[0].rstrip("0123456789")
    if path.startswith("/dev/"):
        return "device %s" % path
    m = LIB.search(path.replace(" (deleted)", ""))
    if m:
        return "lib " + m.group(1)
    return "file " + os.path.basename(path)


def read_smaps(pid):
    """{kind: kB resident}, with thread stacks told apart from other anonymous memory."""
    kinds = {}
    try:
        with open("/proc/%d/smaps" % pid) as f:
            lines = f.readlines()
    except (FileNotFoundError, ProcessLookupError):
        return None
    path, rss, perms, size = "", 0, "", 0
    entries = []
    for line in lines:
        first = line.split(None, 1)[0]
        if "-" in first and not first.endswith(":"):
            if perms:
                entries.append((path, perms, size, rss))
            parts = line.split(None, 5)
            perms = parts[1]
            path = parts[5].strip() if len(parts) > 5 else ""
            rss = size = 0
        elif first == "Rss:":
            rss = int(line.split()[1])
        elif first == "Size:":
            size = int(line.split()[1])
    if perms:
        entries.append((path, perms, size, rss))
    # A thread's stack is an anonymous mapping right above a no-access guard page.
    prev_guard = False
    for path, perms, size, rss in entries:
        k = kind_of(path)
        if not path and prev_guard and perms.startswith("rw") and 1024 <= size <= 16384:
            k = "thread stacks"
        prev_guard = not path and perms.startswith("---") and size <= 64
        kinds[k] = kinds.get(k, 0) + rss
    return kinds


def hwm(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return None


def sample(cmd, every_ms):
    """Runs cmd to its end; returns (peak sample, its time, kernel peak kB, last
    sample, its time, [(time, total kB)] of every sample)."""
    t0 = time.monotonic()
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    best, best_t, best_total, last, last_t, peak = None, 0, -1, None, 0, 0
    timeline = []
    while p.poll() is None:
        k = read_smaps(p.pid)
        h = hwm(p.pid)
        if h:
            peak = max(peak, h)
        if k:
            total = sum(k.values())
            last, last_t = k, time.monotonic() - t0
            timeline.append((last_t, total))
            if total > best_total:
                best, best_t, best_total = k, last_t, total
        time.sleep(every_ms / 1000)
    return best, best_t, peak, last, last_t, timeline


def course(timeline, marks=(0.05, 0.1, 0.2, 0.3, 0.5, 1, 2, 3, 5, 8, 12)):
    """The resident set at a few moments: the first sample at or after each."""
    out = []
    for m in marks:
        at = next(((t, kb) for t, kb in timeline if t >= m), None)
        if at:
            out.append("%.2fs %.1f" % (at[0], at[1] / 1024))
    return "  resident over time (MiB): " + ", ".join(out)


def table(kinds, top):
    rows = sorted(kinds.items(), key=lambda kv: -kv[1])
    total = sum(kinds.values())
    libs = [(k, v) for k, v in rows if k.startswith("lib ")]
    others = [(k, v) for k, v in rows if not k.startswith("lib ")]
    out = ["  %-58s %7.1f MiB" % ("resident in all", total / 1024)]
    for k, v in others:
        if v >= 64:
            out.append("  %-58s %7.1f MiB" % (k, v / 1024))
    out.append("  %-58s %7.1f MiB" % ("libraries, %d mapped" % len(libs), sum(v for _, v in libs) / 1024))
    for k, v in libs[:top]:
        out.append("    %-56s %7.1f MiB" % (k[4:], v / 1024))
    rest = libs[top:]
    if rest:
        out.append("    %-56s %7.1f MiB" % ("%d others" % len(rest), sum(v for _, v in rest) / 1024))
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--every", type=float, default=10, help="milliseconds between samples")
    ap.add_argument("--top", type=int, default=12, help="libraries shown by name")
    ap.add_argument("cmd", nargs=argparse.REMAINDER)
    args = ap.parse_args()
    cmd = args.cmd[1:] if args.cmd[:1] == ["--"] else args.cmd
    if not cmd:
        ap.error("no game command")
    best, best_t, peak, last, last_t, timeline = sample(cmd, args.every)
    if not best:
        print("no sample: the program ended at once")
        return 1
    print("largest sampled resident set, %.2f s after exec (kernel's peak: %.1f MiB)" % (best_t, peak / 1024))
    print(table(best, args.top))
    print(course(timeline))
    print("last sample, %.2f s after exec" % last_t)
    print(table(last, args.top))
    return 0


if __name__ == "__main__":
    sys.exit(main())
