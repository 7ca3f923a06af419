#!/usr/bin/python3
"""libmorlo.so loaded by a real JVM, through org.morlo.MorloNative.

Compiles MorloNative.java, a small host activity class and JvmDriver.java
with javac, then runs the driver under `java -Xcheck:jni` against the same
library with five hosts: a full one (rtnActivity, getChannelName, exit), one
with only rtnActivity (and decoy methods of other signatures that must never
be called), one whose methods throw, one whose rtnActivity answers null, and
no host class at all. Checks start-up, the channel asked once and reaching
the analytics start, a touch on the start button dealing a board, background
and foreground, Back asking the host to exit once, a resize, thousands of
touches and frames without one JNI warning, and the store flushed at
shutdown.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

CHANNEL = "jvm-shop-通道"  # beyond ASCII on purpose: it crosses as UTF-16

FULL_HOST = """package %(package)s;
public class %(name)s {
    public static int rtnCalls, channelCalls, exitCalls, decoyCalls;
    private static final %(name)s INSTANCE = new %(name)s();
    public static Object rtnActivity() { rtnCalls++; return INSTANCE; }
    public String getChannelName() { channelCalls++; return "%(channel)s"; }
    public void exit() { exitCalls++; }
}
"""

BARE_HOST = """package %(package)s;
public class %(name)s {
    public static int rtnCalls, channelCalls, exitCalls, decoyCalls;
    private static final %(name)s INSTANCE = new %(name)s();
    public static Object rtnActivity() { rtnCalls++; return INSTANCE; }
    // Same names, other signatures or static: none of them is the host's method.
    public String getChannelName(String why) { decoyCalls++; return "decoy"; }
    public Object getChannelName(int n) { decoyCalls++; return "decoy"; }
    public int exit(int code) { decoyCalls++; return code; }
    public static void exit() { decoyCalls++; }
}
"""

# Methods that throw: the exception is the host's, cleared, and play goes on.
THROWING_HOST = """package %(package)s;
public class %(name)s {
    public static int rtnCalls, channelCalls, exitCalls, decoyCalls;
    private static final %(name)s INSTANCE = new %(name)s();
    public static Object rtnActivity() { rtnCalls++; return INSTANCE; }
    public String getChannelName() { channelCalls++; throw new IllegalStateException("no channel today"); }
    public void exit() { exitCalls++; throw new IllegalStateException("not leaving"); }
}
"""

# No activity object (the activity is gone): its methods are not reached.
NULL_HOST = """package %(package)s;
public class %(name)s {
    public static int rtnCalls, channelCalls, exitCalls, decoyCalls;
    public static Object rtnActivity() { rtnCalls++; return null; }
    public String getChannelName() { channelCalls++; return "unreachable"; }
    public void exit() { exitCalls++; }
}
"""

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def calls(dump, name):
    return [c for c in dump["analytics"] if c["call"] == name]


def compile_java(args, work, host_template):
    source_dir, host_class = args.source, args.host_class
    src = os.path.join(work, "src")
    classes = os.path.join(work, "classes")
    os.makedirs(classes)
    files = [os.path.join(source_dir, "frontends/android/java/org/morlo/MorloNative.java"),
             os.path.join(source_dir, "tests/frontends/android/java/org/morlo/test/JvmDriver.java")]
    if host_template:
        package, _, name = host_class.rpartition("/")
        path = os.path.join(src, package, name + ".java")
        os.makedirs(os.path.dirname(path))
        with open(path, "w", encoding="utf-8") as f:
            f.write(host_template % {"package": package.replace("/", "."), "name": name, "channel": CHANNEL})
        files.append(path)
    subprocess.run([args.javac, "-encoding", "UTF-8", "-d", classes] + files, check=True)
    return classes


def run(args, mode, host_template):
    work = tempfile.mkdtemp(prefix="morlo-jvm-%s-" % mode)
    try:
        classes = compile_java(args, work, host_template)
        store = os.path.join(work, "store.json")
        env = dict(os.environ)
        if args.preload:
            # A sanitized library needs its runtime loaded first; the JVM's own
            # signals and its allocations at exit are none of its business.
            env["LD_PRELOAD"] = args.preload
            env["ASAN_OPTIONS"] = "detect_leaks=0:handle_segv=0:allow_user_segv_handler=1:abort_on_error=1"
        host = args.host_class.replace("/", ".") if host_template else "-"
        r = subprocess.run([args.java, "-Xcheck:jni", "-Djava.library.path=" + os.path.dirname(args.library),
                            "-cp", classes, "org.morlo.test.JvmDriver", mode, args.assets, store, host],
                           capture_output=True, text=True, encoding="utf-8", errors="replace", env=env,
                           timeout=900)
        store_values = None
        if os.path.exists(store):
            with open(store, encoding="utf-8") as f:
                store_values = json.load(f)
        return r, store_values
    finally:
        shutil.rmtree(work, ignore_errors=True)


def parse(stdout):
    out = {"INIT": {}, "HOST": {}, "LOCATE": {}, "DUMP": {}, "END": False, "SOAK": None}
    for line in stdout.splitlines():
        kind, _, rest = line.partition(" ")
        if kind == "INIT":
            label, _, value = rest.partition(" ")
            out["INIT"][label] = value == "true"
        elif kind == "HOST":
            label, _, counts = rest.partition(" ")
            out["HOST"][label] = {k: int(v) for k, v in (kv.split("=") for kv in counts.split())}
        elif kind == "LOCATE":
            path, _, xy = rest.partition(" ")
            out["LOCATE"][path] = None if xy == "null" else [float(v) for v in xy.split()]
        elif kind == "DUMP":
            label, _, text = rest.partition(" ")
            out["DUMP"][label] = None if text == "null" else json.loads(text)
        elif kind == "SOAK":
            out["SOAK"] = int(rest.split("=")[1])
        elif kind == "END":
            out["END"] = True
    return out


def common_checks(args, mode, r, seen, store):
    check(r.returncode == 0, "%s: the JVM exited with %d" % (mode, r.returncode))
    check(seen["END"], "%s: the driver did not reach its end" % mode)
    # -Xcheck:jni reports every misuse (a pending exception, a leaked or
    # stale reference, a bad string) as a warning or a fatal error.
    jni = [l for l in (r.stdout + r.stderr).splitlines()
           if re.search(r"WARNING|FATAL ERROR|Exception in thread|ERROR: AddressSanitizer|runtime error:", l)]
    check(not jni, "%s: JNI or sanitizer reports: %s" % (mode, jni[:5]))
    check(args.analytics_key not in r.stdout + r.stderr, "%s: the analytics key shows in a dump or a log" % mode)
    check(seen["DUMP"].get("before-init", 1) is None, "%s: dump before init is not null" % mode)
    check(seen["INIT"].get("bad-assets") is False, "%s: init with a missing assets folder did not fail" % mode)
    bad_lines = [l for l in r.stderr.splitlines() if "init:" in l and "no-such-folder" in l]
    check(len(bad_lines) == 1, "%s: the failed init logged %d lines naming the folder" % (mode, len(bad_lines)))
    check(seen["INIT"].get("game") is True, "%s: init failed: %s" % (mode, r.stderr.strip()[-500:]))
    start = seen["LOCATE"].get("btn_start")
    check(start is not None and 0 < start[0] < 1080 and 0 < start[1] < 1920,
          "%s: btn_start located at %s" % (mode, start))
    dealt = seen["DUMP"].get("dealt")
    if check(dealt is not None and dealt["game"] is not None, "%s: the touch on btn_start dealt no board" % mode):
        check(len(dealt["game"]["board"]) == 100, "%s: the dealt board has %d blocks" % (mode, len(dealt["game"]["board"])))
        check([c["level"] for c in calls(dealt, "startLevel")] == ["nor_1"], "%s: no level start nor_1" % mode)
    paused, resumed = seen["DUMP"].get("paused"), seen["DUMP"].get("resumed")
    if check(paused is not None and resumed is not None, "%s: no dumps around the background" % mode):
        check(paused["time"] == dealt["time"], "%s: frames ran in the background" % mode)
        check(len(calls(paused, "background")) == 1, "%s: no analytics background" % mode)
        check(len(calls(resumed, "foreground")) == 1, "%s: no analytics foreground" % mode)
        check(resumed["time"] > paused["time"], "%s: no frame after the foreground" % mode)
    resized = seen["DUMP"].get("resized")
    check(resized is not None and abs(resized["visible"][1] - 1536 * 2400 / 1080) < 1,
          "%s: the resize did not change the visible height: %s" % (mode, resized and resized["visible"]))
    check(seen["DUMP"].get("end") is not None, "%s: no dump after the soak" % mode)
    check(seen["DUMP"].get("after-shutdown", 1) is None, "%s: dump after shutdown is not null" % mode)
    check(store is not None and store.get("first") is False, "%s: the store was not flushed at shutdown" % mode)


def check_exports(args):
    """The library exports JNI_OnLoad and one symbol per native method, nothing
    else: a host app loads other native libraries beside it."""
    with open(os.path.join(args.source, "frontends/android/java/org/morlo/MorloNative.java"), encoding="utf-8") as f:
        methods = re.findall(r"\bnative\s+[\w\[\]]+\s+(\w+)\s*\(", f.read())
    expected = {"JNI_OnLoad"} | {"Java_org_morlo_MorloNative_" + m for m in methods}
    out = subprocess.run(["nm", "-D", "--defined-only", args.library], capture_output=True, text=True, check=True)
    exported = {line.split()[-1] for line in out.stdout.splitlines() if line.strip()}
    check(len(methods) >= 11, "MorloNative.java declares only %d native methods" % len(methods))
    check(exported == expected, "exports differ: missing %s, extra %s" % (
        sorted(expected - exported)[:10], sorted(exported - expected)[:10]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--library", required=True)
    ap.add_argument("--assets", required=True)
    ap.add_argument("--host-class", required=True)
    ap.add_argument("--preload", default="")
    ap.add_argument("--java", default="java")
    ap.add_argument("--javac", default="javac")
    ap.add_argument("--analytics-key", required=True)
    args = ap.parse_args()

    check_exports(args)

    r, store = run(args, "full", FULL_HOST)
    seen = parse(r.stdout)
    common_checks(args, "full", r, seen, store)
    menu = seen["DUMP"].get("menu")
    if check(menu is not None, "full: no menu dump"):
        starts = calls(menu, "start")
        check(len(starts) == 1 and starts[0]["channel"] == CHANNEL,
              "full: analytics start got %s, not the host's channel" % starts)
        check(menu["host"] is None, "full: the dump claims a host record")
    h = seen["HOST"]
    check(h.get("after-init", {}).get("channel") == 1, "full: channel asked %s times at start" % h.get("after-init"))
    check(h.get("after-init", {}).get("exit") == 0, "full: exit called at start")
    check(h.get("after-back", {}).get("exit") == 1, "full: Back asked for exit %s times" % h.get("after-back"))
    check(h.get("after-back", {}).get("rtn") == 2, "full: rtnActivity not once per host call: %s" % h.get("after-back"))
    check(h.get("after-soak", {}).get("channel") == 1, "full: channel asked again later")
    check((seen["SOAK"] or 0) >= 4000, "full: only %s touches sent" % seen["SOAK"])

    r, store = run(args, "bare", BARE_HOST)
    seen = parse(r.stdout)
    common_checks(args, "bare", r, seen, store)
    h = seen["HOST"].get("after-soak", {})
    check(h.get("decoy") == 0, "bare: a method of another signature was called: %s" % h)
    check(h.get("rtn", 0) >= 2, "bare: rtnActivity was not asked: %s" % h)
    menu = seen["DUMP"].get("menu")
    check(menu is not None and [c["channel"] for c in calls(menu, "start")] == [""],
          "bare: analytics start without a channel method got %s" % (menu and calls(menu, "start")))

    r, store = run(args, "bare", THROWING_HOST)
    seen = parse(r.stdout)
    common_checks(args, "throwing host", r, seen, store)
    h = seen["HOST"].get("after-soak", {})
    check(h.get("channel") == 1 and h.get("exit") == 1, "throwing host: calls were %s" % h)
    menu = seen["DUMP"].get("menu")
    check(menu is not None and [c["channel"] for c in calls(menu, "start")] == [""],
          "throwing host: a thrown channel is no channel")

    r, store = run(args, "bare", NULL_HOST)
    seen = parse(r.stdout)
    common_checks(args, "null activity", r, seen, store)
    h = seen["HOST"].get("after-soak", {})
    check(h.get("rtn", 0) >= 2 and h.get("channel") == 0 and h.get("exit") == 0,
          "null activity: methods reached without an object: %s" % h)

    r, store = run(args, "bare", None)
    seen = parse(r.stdout)
    common_checks(args, "no host class", r, seen, store)

    for f in failures:
        print("FAIL: " + f)
    if failures:
        sys.exit(1)
    print("libmorlo.so passed under java -Xcheck:jni with a full, a bare, a throwing, an absent and no host")


if __name__ == "__main__":
    main()
