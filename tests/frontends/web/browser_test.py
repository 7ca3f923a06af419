#!/usr/bin/python3
"""The web build plays in real headless Chromium.

Builds the page (tools/web.sh), installs playwright-core from the lock file,
serves the page on 127.0.0.1 and has browser_session.mjs play it:
- a 390 x 844 touch phone at 3x, with touches alone: start (sound starts with
  that first touch), the board dealt and drawn in its colours at its cells
  (the same board the headless driver deals for the seed), a touched group
  scored; a second finger's tap and a cancelled touch clear nothing; a
  two-finger drag neither moves the page nor the board; hidden and shown is
  background and foreground; leave, reload, continue;
- a 360 x 740 phone shows the whole board, again after losing its WebGL
  context, and turned sideways; Escape on the menu is the Back key;
- a wide desktop window gets a centred portrait column, played with the mouse;
- a corrupt stored value is set aside and the game starts afresh;
- a page without WebGL says so in one line.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from board_colours_test import Atlas, PATCH, board_failures, layer_offset, played_store  # noqa: E402
from PIL import Image  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = 7


class Page:
    """A design point to a screenshot pixel, from the page's own mapping."""

    def __init__(self, m):
        self.dpr = m["dpr"]
        self.o = (m["o"]["x"], m["o"]["y"])
        self.ax = (m["x"]["x"] - m["o"]["x"]) / 1000
        self.ay = (m["y"]["y"] - m["o"]["y"]) / 1000

    def page(self, x, y):
        return self.o[0] + x * self.ax, self.o[1] + y * self.ay

    def pixel(self, x, y):
        px, py = self.page(x, y)
        return px * self.dpr, py * self.dpr


def check_board(view, atlas):
    """Every block of the dumped board is drawn in its colour at its cell."""
    img = Image.open(view["shot"]).convert("RGB")
    scene, board = view["dump"]["scene"], view["dump"]["game"]["board"]
    offset = layer_offset(scene)
    page = Page(view["map"])
    return board_failures(img, scene, board, atlas, lambda x, y: page.pixel(offset[0] + x, offset[1] + y), PATCH * 2)


def cells(board):
    return {b["tag"]: (b["colour"], b["variant"]) for b in board}


def headless_deal(exe, work, width, height):
    store = os.path.join(work, "headless-store.json")
    with open(store, "w") as f:
        json.dump(played_store(), f)
    r = subprocess.run([exe, "--store", store, "--seed", str(SEED), "--screen", "%dx%d" % (width, height), "-"],
                       input="press btn_start\nwait 3\ndump\n", capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        sys.exit("morlo-headless failed (%d): %s" % (r.returncode, r.stderr.strip()))
    return [json.loads(line) for line in r.stdout.splitlines() if line.startswith("{")][-1]


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, ok, what):
        if not ok:
            self.failures.append(what)
        return ok


def judge(f, atlas, headless):
    c = Checks()
    c.expect(isinstance(f.get("firstFrameMs"), (int, float)), "no first frame time recorded")

    # Sound waits for the first touch, then plays the menu's music.
    c.expect(f["soundBefore"]["context"] == "suspended",
             "sound context before any touch is %s, not suspended" % f["soundBefore"]["context"])
    c.expect(f["soundAfter"]["context"] == "running" and f["soundAfter"]["musicPlaying"],
             "after the first touch the sound is %s" % f["soundAfter"])

    dealt = f["dealt"]["dump"]
    c.expect(dealt["game"] is not None and len(dealt["game"]["board"]) == 100, "touching start dealt no full board")
    c.expect(dealt["visible"][0] == 1536, "the design width is %s, not 1536" % dealt["visible"][0])
    if headless is not None:
        c.expect(cells(dealt["game"]["board"]) == cells(headless["game"]["board"]),
                 "the page dealt another board than morlo-headless for seed %d" % SEED)
    c.failures += ["dealt: " + x for x in check_board(f["dealt"], atlas)]

    n = f["group"]["size"]
    cleared = f["cleared"]["dump"]["game"]
    c.expect(cleared["score"] == 5 * n * n, "a group of %d scored %d, not %d" % (n, cleared["score"], 5 * n * n))
    c.expect(len(cleared["board"]) == 100 - n, "%d blocks left after clearing %d" % (len(cleared["board"]), n))
    c.failures += ["cleared: " + x for x in check_board(f["cleared"], atlas)]

    h = f["hidden"]
    c.expect(h["later"] == h["at"], "the game ran while the page was hidden (%s -> %s)" % (h["at"], h["later"]))
    c.expect(h["shown"] > h["later"], "the game did not run again once the page was shown")
    calls = [a.get("call") for a in h["analytics"]]
    c.expect("background" in calls and "foreground" in calls[calls.index("background"):] if "background" in calls
             else False, "hiding and showing the page did not reach the game as background and foreground")

    c.expect(cells(f["otherFingers"]["game"]["board"]) == cells(cleared["board"])
             and f["otherFingers"]["game"]["score"] == cleared["score"],
             "a second finger's tap or a cancelled touch cleared a group")
    n2 = f["secondClear"]["size"]
    latest = f["secondClear"]["dump"]["game"]
    c.expect(latest["score"] == cleared["score"] + 5 * n2 * n2 and len(latest["board"]) == len(cleared["board"]) - n2,
             "the first finger's tap on the group the second finger could not clear did not clear it")
    st = f["still"]
    c.expect(st["scrollX"] == 0 and st["scrollY"] == 0 and st["zoom"] == 1,
             "a drag and a pinch moved the page: %s" % st)
    c.expect(st["touchAction"] == "none" and st["menuRefused"] and st["selectRefused"] and st["userSelect"] == "none",
             "the canvas allows browser gestures, a context menu or selection: %s" % st)
    c.expect(cells(f["afterPinch"]["game"]["board"]) == cells(latest["board"]),
             "a second finger's pinch changed the board")

    left = f["left"]
    c.expect(left["dump"]["game"] is None, "the leave button did not leave the level")
    saved = json.loads(left["storage"] or "{}")
    want = {str(t): col * 10 + var for t, (col, var) in cells(latest["board"]).items()}
    c.expect(all(saved.get(k) == v for k, v in want.items()) and saved.get("score") == latest["score"],
             "local storage does not hold the left level's board and score")

    reloaded = f["reloaded"]["store"]
    c.expect(reloaded.get("score") == latest["score"] and reloaded.get("issave") is True,
             "after a reload the store does not show the saved level")
    cont = f["continued"]["dump"]["game"]
    c.expect(cont is not None and cells(cont["board"]) == cells(latest["board"]) and cont["score"] == latest["score"],
             "continue did not bring back the saved level")
    c.failures += ["continued: " + x for x in check_board(f["continued"], atlas)]

    small = f["small"]
    c.expect(len(small["dump"]["game"]["board"]) == 100, "the small phone dealt no full board")
    c.failures += ["360x740: " + x for x in check_board(small, atlas)]
    c.failures += ["after the WebGL context came back: " + x for x in check_board(f["restored"], atlas)]
    turned = f["turned"]
    m = turned["map"]
    r, vp = m["canvas"], m["viewport"]
    c.expect(r["x"] >= -0.5 and r["y"] >= -0.5 and r["x"] + r["width"] <= vp["width"] + 0.5
             and r["y"] + r["height"] <= vp["height"] + 0.5,
             "turned sideways the canvas %s does not fit the %s viewport" % (r, vp))
    c.failures += ["turned sideways: " + x for x in check_board(turned, atlas)]

    dk = f["desktop"]
    r = dk["map"]["canvas"]
    c.expect(dk["dump"]["game"] is not None and len(dk["dump"]["game"]["board"]) == 100,
             "a mouse click on start in a desktop browser dealt no board")
    column = abs(r["height"] - 800) < 1 and abs(r["width"] - 800 * 1536 / 2800) < 1
    c.expect(column and abs(r["x"] - (1280 - r["width"]) / 2) < 1,
             "in a 1280 x 800 window the canvas is %s, not a centred column of the design's shape" % r)
    c.failures += ["desktop browser: " + x for x in check_board(dk, atlas)]

    c.expect(any(call.get("call") == "exit" for call in f["escape"]), "Escape on the menu did not reach the host's exit")

    k = f["corrupt"]
    c.expect(k["aside"] == k["written"], "the corrupt value was not set aside intact (%r)" % k["aside"])
    c.expect(k["store"] is None, "the corrupt value is still under the store's key")
    c.expect(k["dump"]["store"].get("first") is False and k["dump"]["store"].get("gold_num") == 10,
             "after a corrupt store the game did not start as a first run")

    c.expect("WebGL" in (f.get("noWebgl") or ""), "no line about WebGL on a page without it: %r" % f.get("noWebgl"))
    return c.failures


def npm_install(folder):
    """playwright-core at the locked version, in a folder of the build tree."""
    os.makedirs(folder, exist_ok=True)
    for name in ("package.json", "package-lock.json"):
        shutil.copy(os.path.join(HERE, name), os.path.join(folder, name))
    stamp = os.path.join(folder, "node_modules", ".morlo-lock")
    lock = open(os.path.join(HERE, "package-lock.json")).read()
    if os.path.exists(stamp) and open(stamp).read() == lock:
        return
    subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--loglevel=error"], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)
    with open(stamp, "w") as f:
        f.write(lock)


def serve(folder):
    p = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "..", "..", "..", "tools", "web_serve.py"), folder,
                          "--host", "127.0.0.1", "--port", "0"], stdout=subprocess.PIPE, text=True)
    line = p.stdout.readline().strip()
    if not line.startswith("serving "):
        p.kill()
        sys.exit("the page server did not start: %r" % line)
    return p, line.split()[-1]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--build", required=True, help="folder for the page, its build tree and node_modules")
    ap.add_argument("--headless", help="morlo-headless, to compare the dealt board with")
    ap.add_argument("--no-build", action="store_true")
    ap.add_argument("--keep", help="keep the screenshots and facts here")
    args = ap.parse_args()
    page_dir = os.path.join(args.build, "page")
    if not args.no_build:
        subprocess.run(["bash", os.path.join(args.source, "tools", "web.sh"), "--out", page_dir], check=True,
                       stdout=subprocess.DEVNULL)
    node_dir = os.path.join(args.build, "node")
    npm_install(node_dir)
    script = os.path.join(node_dir, "browser_session.mjs")
    shutil.copy(os.path.join(HERE, "browser_session.mjs"), script)

    work = args.keep or tempfile.mkdtemp(prefix="morlo-web-")
    os.makedirs(work, exist_ok=True)
    server, url = serve(page_dir)
    try:
        r = subprocess.run(["node", script, "--url", url, "--out", work, "--seed", str(SEED)], timeout=600)
        facts_path = os.path.join(work, "facts.json")
        if not os.path.exists(facts_path):
            sys.exit("the browser session wrote nothing (exit %d)" % r.returncode)
        facts = json.load(open(facts_path))
        if r.returncode != 0 or facts.get("error"):
            print("\n".join(facts.get("logs", [])[-20:]))
            sys.exit("the browser session failed: %s" % facts.get("error"))
        headless = None
        if args.headless:
            m = facts["dealt"]["map"]
            headless = headless_deal(args.headless, work, round(m["canvas"]["width"] * m["dpr"]),
                                     round(m["canvas"]["height"] * m["dpr"]))
        failures = judge(facts, Atlas(os.path.join(args.source, "assets")), headless)
        for f in failures:
            print(f)
        print("browser test: %d problems" % len(failures))
        return 1 if failures else 0
    finally:
        server.terminate()
        server.wait(timeout=10)
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
