#!/usr/bin/python3
"""The desktop game under a virtual display draws the board it plays.

Builds the Release desktop and headless binaries (the GL driver is not
sanitizer-clean, so the test build's own binaries are not used), picks a group
on a dealt board with a headless run, then plays "new game, tap the group" in
the real window under Xvfb and checks its screenshot: every block of the final
board is drawn in its colour at its cell. The window's own state dump must
equal the headless one, so the replay is faithful too. The window's frames
(settled, and a third of a second into the clear, with fades and additive
effects) must also match the software renderer's drawing of the same state.
Both of the window's renderers are checked: GL, and the software renderer
that draws only what changed into the window surface (where its frames, built
up from hundreds of partial redraws, must equal one full drawing).
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageStat

from played_store import played_store

SEED = 7
CLOCK_MS = 1_700_000_000_000
WINDOW = (450, 800)
DESIGN_WIDTH = 1536
COLOURS = ["pink", "blue", "orange", "green", "white"]  # by colour number
CELL = (153.6, 135.0)  # design points between cell centres
MAX_DISTANCE = 48  # RGB distance from the expected art that still counts
PATCH = 1  # pixels around a sample point that are averaged
MAX_MEAN_DIFF = 0.6  # GL against the software renderer, per channel (they differ by about 0.2)
MAX_FAR_SHARE = 0.003  # share of pixels that may differ by more than 40 (about 0.001)
MIN_CONTRAST = 60  # least RGB distance between a block's art and the other colours' at the sample


def build(source, build_dir):
    jobs = str(min(8, os.cpu_count() or 2))
    subprocess.run(["cmake", "-S", source, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release", "-DMORLO_TESTS=OFF",
                    "-DMORLO_BENCH=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", jobs, "--target", "morlo-desktop", "morlo-headless"],
                   check=True, stdout=subprocess.DEVNULL)


def dumps_of(stdout):
    return [json.loads(line) for line in stdout.splitlines() if line.startswith("{")]


def run_headless(exe, work, name, script):
    store = os.path.join(work, name + "-store.json")
    with open(store, "w") as f:
        json.dump(played_store(), f)
    path = os.path.join(work, name + ".txt")
    with open(path, "w") as f:
        f.write(script)
    r = subprocess.run([exe, "--store", store, "--seed", str(SEED), "--clock-ms", str(CLOCK_MS),
                        "--screen", "%dx%d" % WINDOW, path], capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        sys.exit("morlo-headless failed (%d): %s" % (r.returncode, r.stderr.strip()))
    return dumps_of(r.stdout)


def layer_offset(scene):
    """World offset of the game layer: the sum of its ancestors' positions."""
    def walk(node, x, y):
        if node.get("name") == "gamelayer":
            if node["scale"] != 1 or node["rotation"] != 0:
                sys.exit("the game layer is scaled or rotated; this check assumes it is not")
            return (x + node["x"], y + node["y"])
        for child in node["children"]:
            found = walk(child, x + node["x"], y + node["y"])
            if found:
                return found
        return None
    found = walk(scene, 0.0, 0.0)
    if not found:
        sys.exit("no game layer in the scene dump")
    return found


def pick_group(board):
    """A small group (2..4 blocks) of one colour: a plain clear, no pattern."""
    cells = {(b["col"], b["row"]): b for b in board}
    seen = set()
    for b in board:
        key = (b["col"], b["row"])
        if key in seen:
            continue
        group, todo = [], [key]
        seen.add(key)
        while todo:
            c = todo.pop()
            group.append(c)
            for d in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                n = (c[0] + d[0], c[1] + d[1])
                if n in cells and n not in seen and cells[n]["colour"] == b["colour"]:
                    seen.add(n)
                    todo.append(n)
        if 2 <= len(group) <= 4:
            return cells[key], len(group)
    sys.exit("no group of 2 to 4 blocks on the dealt board")


class Atlas:
    """The block frames' art, cut from the sprite-frame atlas."""

    def __init__(self, assets):
        with open(os.path.join(assets, "Plist.plist")) as f:
            desc = json.load(f)
        sheet = Image.open(os.path.join(assets, desc["texture"])).convert("RGBA")
        self.frames = {}
        for name, r in desc["frames"].items():
            if name.startswith("cube/"):
                self.frames[name] = sheet.crop((r["x"], r["y"], r["x"] + r["w"], r["y"] + r["h"]))

    def colour_at(self, frame, u, v):
        """The art's colour around (u, v) (0..1 from the top left), or None
        where it is not fully opaque (the scene beneath would show) or not
        even (an edge, which filtering smears)."""
        img = self.frames[frame]
        px = patch(img, u * (img.width - 1), v * (img.height - 1), 3)
        if any(p[3] < 250 for p in px):
            return None
        m = mean(px)
        if any(distance(p, m) > 24 for p in px):
            return None
        return m


def patch(img, x, y, r):
    return [img.getpixel((min(img.width - 1, max(0, int(round(x)) + dx)), min(img.height - 1, max(0, int(round(y)) + dy))))
            for dx in range(-r, r + 1) for dy in range(-r, r + 1)]


def mean(px):
    return tuple(sum(p[i] for p in px) / len(px) for i in range(3))


def distance(a, b):
    return sum((a[i] - b[i]) ** 2 for i in range(3)) ** 0.5


def block_nodes(scene):
    """The block sprites under the game layer, in drawing order, as rectangles."""
    def find(node):
        if node.get("name") == "gamelayer":
            return node
        for child in node["children"]:
            found = find(child)
            if found:
                return found
        return None
    layer = find(scene)
    blocks = []
    for n in layer["children"]:
        if n.get("frame", "").startswith("cube/") and n["visible"] and n["opacity"] == 255:
            hw, hh = n["w"] * n["scale"] / 2, n["h"] * n["scaleY"] / 2  # anchored at the centre
            blocks.append({"tag": n["tag"], "frame": n["frame"], "x": n["x"], "y": n["y"], "hw": hw, "hh": hh})
    return blocks


def topmost(blocks, x, y):
    top = None
    for b in blocks:
        if abs(x - b["x"]) < b["hw"] and abs(y - b["y"]) < b["hh"]:
            top = b
    return top


def other_frames(frame, colour):
    look = frame[-5]  # "1" or "2"
    return [(c, "cube/cube_%s_%s.png" % (c, look)) for c in COLOURS if c != COLOURS[colour]]


def sample_point(block, colour, blocks, atlas):
    """The point of the block's cell where the block itself shows (with a
    margin to any other block's edge) and its art differs most from the
    other colours' art at the same spot. Returns (x, y, expected, others)
    or None when the block cannot be told apart anywhere in its cell."""
    steps = [i / 10 for i in range(-4, 5)]
    margin = 12  # design points: a few pixels at the test's window size
    best, best_gap = None, MIN_CONTRAST
    for dx in steps:
        for dy in steps:
            x, y = block["x"] + dx * CELL[0], block["y"] + dy * CELL[1]
            if any(topmost(blocks, x + mx, y + my) is not block
                   for mx in (-margin, 0, margin) for my in (-margin, 0, margin)):
                continue
            u = 0.5 + (x - block["x"]) / (2 * block["hw"])
            v = 0.5 - (y - block["y"]) / (2 * block["hh"])  # image rows go down
            want = atlas.colour_at(block["frame"], u, v)
            others = [(c, atlas.colour_at(f, u, v)) for c, f in other_frames(block["frame"], colour)]
            if want is None or any(o is None for _, o in others):
                continue
            gap = min(distance(want, o) for _, o in others)
            if gap > best_gap:
                best, best_gap = (x, y, want, others), gap
    return best


def board_failures(img, scene, board, atlas, to_pixel, patch_size):
    """Every block of the dumped board is drawn in its colour at its cell.
    `to_pixel` maps a design point to the picture's pixel point."""
    blocks = block_nodes(scene)
    by_tag = {b["tag"]: b for b in blocks}
    failures = []
    for cell in board:
        node = by_tag.get(cell["tag"])
        where = "cell col %d row %d" % (cell["col"], cell["row"])
        if node is None or (node["x"], node["y"]) != (cell["x"], cell["y"]):
            failures.append(where + ": no block sprite at the cell in the scene dump")
            continue
        point = sample_point(node, cell["colour"], blocks, atlas)
        if point is None:
            failures.append(where + ": no spot of the cell tells the block's colour apart")
            continue
        x, y, want, others = point
        px, py = to_pixel(x, y)
        if not (0 <= px < img.width and 0 <= py < img.height):
            failures.append("%s: at (%d, %d), outside the %dx%d picture" % (where, px, py, img.width, img.height))
            continue
        seen = mean(patch(img, px, py, patch_size))
        d_want = distance(seen, want)
        closer = [c for c, o in others if distance(seen, o) <= d_want]
        if d_want > MAX_DISTANCE or closer:
            failures.append("%s: expected %s (%d, %d, %d), pixels are (%d, %d, %d)%s" % (
                where, COLOURS[cell["colour"]], *want, *seen, ", nearer " + closer[0] if closer else ""))
    return failures


def check_board(shot_path, scene, board, offset, atlas):
    img = Image.open(shot_path).convert("RGB")
    if img.size != WINDOW:
        return ["screenshot is %dx%d, expected %dx%d" % (img.size + WINDOW)]
    scale = img.width / DESIGN_WIDTH
    return board_failures(img, scene, board, atlas,
                          lambda x, y: ((offset[0] + x) * scale, img.height - (offset[1] + y) * scale), PATCH)


def run_window(desktop, work, name, script, frames, renderer):
    """Plays `script` in the real window under Xvfb, stopping on its last
    frame (`frames` in all), and returns the window's screenshot, the same
    frame drawn by the software renderer, and the window's stdout."""
    name = "%s-%s" % (name, renderer)
    store = os.path.join(work, name + "-store.json")
    with open(store, "w") as f:
        json.dump(played_store(), f)
    path = os.path.join(work, name + "-window.txt")
    shot = os.path.join(work, name + "-window.png")
    soft = os.path.join(work, name + "-software.png")
    with open(path, "w") as f:
        f.write(script + "shot %s\n" % soft)
    seconds = (frames * 1000 // 60) / 1000
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    r = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1024x1024x24", desktop, "--store", store,
                        "--seed", str(SEED), "--clock-ms", str(CLOCK_MS), "--size", "%dx%d" % WINDOW,
                        "--renderer", renderer, "--script", path, "--quit-after", "%.3f" % seconds,
                        "--screenshot", shot],
                       capture_output=True, text=True, timeout=120, env=env)
    if r.returncode != 0 or not os.path.exists(shot) or not os.path.exists(soft):
        sys.exit("morlo-desktop failed (%d): %s" % (r.returncode, r.stderr.strip()))
    return shot, soft, r.stdout


def identical(window_path, soft_path):
    """The window's software frames, patched where each frame changed, end
    exactly as one full drawing of the last state."""
    a, b = Image.open(window_path).convert("RGB"), Image.open(soft_path).convert("RGB")
    box = ImageChops.difference(a, b).getbbox() if a.size == b.size else (0, 0) + a.size
    return [] if box is None else ["partial redraws left pixels unlike a full drawing in %s" % (box,)]


def compare_renderers(gl_path, soft_path):
    """The GL frame and the software renderer's frame of the same state agree
    (sampling and rounding differ, blending, tint and placement must not)."""
    a, b = Image.open(gl_path).convert("RGB"), Image.open(soft_path).convert("RGB")
    if a.size != b.size:
        return ["the software frame is %dx%d, the window's %dx%d" % (b.size + a.size)]
    diff = ImageChops.difference(a, b)
    mean = sum(ImageStat.Stat(diff).mean) / 3
    r, g, bl = diff.split()
    worst = ImageChops.lighter(ImageChops.lighter(r, g), bl)  # the largest channel difference
    far = worst.point(lambda v: 255 if v > 40 else 0).histogram()[255] / (a.width * a.height)
    if mean > MAX_MEAN_DIFF or far > MAX_FAR_SHARE:
        return ["GL and software frames differ: mean %.2f per channel, %.2f%% of pixels off by more than 40"
                % (mean, far * 100)]
    return []


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--build", required=True, help="Release build folder (configured and built here)")
    ap.add_argument("--no-build", action="store_true")
    ap.add_argument("--keep", help="copy the screenshot here")
    args = ap.parse_args()
    if not shutil.which("xvfb-run"):
        sys.exit("xvfb-run is missing (tools/setup.sh installs it)")
    if not args.no_build:
        build(args.source, args.build)
    desktop = os.path.join(args.build, "frontends", "desktop", "morlo-desktop")
    headless = os.path.join(args.build, "frontends", "headless", "morlo-headless")
    assets = os.path.join(args.source, "assets")

    work = tempfile.mkdtemp(prefix="morlo-xvfb-")
    try:
        start = "press btn_start\nwait 3\n"
        dealt = run_headless(headless, work, "deal", start + "dump\n")[-1]
        offset = layer_offset(dealt["scene"])
        block, size = pick_group(dealt["game"]["board"])
        tap = "tap %g %g\n" % (offset[0] + block["x"], offset[1] + block["y"])
        script = start + tap + "wait 3\ndump\n"
        # press and tap take two frames each.
        frames = 2 + 180 + 2 + 180
        expected = run_headless(headless, work, "play", script)[-1]["game"]
        if len(expected["board"]) != 100 - size:
            sys.exit("the tap on a group of %d left %d blocks" % (size, len(expected["board"])))

        failures = []
        atlas = Atlas(assets)
        for renderer in ("gl", "software"):
            # The window's runs also save their last frame from the software renderer.
            shot, soft, stdout = run_window(desktop, work, "settled", script, frames, renderer)
            if args.keep:
                shutil.copy(shot, "%s-%s.png" % (os.path.splitext(args.keep)[0], renderer))
            window_dumps = dumps_of(stdout)
            if not window_dumps or window_dumps[-1]["game"]["board"] != expected["board"]:
                sys.exit("the %s window's replay ended on another board than the headless run" % renderer)
            final = window_dumps[-1]
            board = check_board(shot, final["scene"], expected["board"], layer_offset(final["scene"]), atlas)
            same = compare_renderers(shot, soft) if renderer == "gl" else identical(shot, soft)
            failures += ["%s: %s" % (renderer, f) for f in board + same]
            # A third of a second into the clear: fading blocks, score numbers, particles
            # and skeleton effects (additive blending) are on screen.
            mid_shot, mid_soft, _ = run_window(desktop, work, "clearing", start + tap + "wait 0.3\n",
                                               2 + 180 + 2 + 18, renderer)
            same = compare_renderers(mid_shot, mid_soft) if renderer == "gl" else identical(mid_shot, mid_soft)
            failures += ["%s while clearing: %s" % (renderer, f) for f in same]
            print("%s board check: %d of %d cells drawn right" % (renderer, len(expected["board"]) - len(board),
                                                                  len(expected["board"])))
        for f in failures:
            print(f)
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
