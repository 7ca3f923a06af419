#!/usr/bin/python3
"""One picture of every screen and moment of the game, for a reviewer to look at all at once.

Plays fixed scripts through morlo-headless (fixed seed, virtual clock, a prepared
store each), saving frames with its `shot` command, adds the asset preview's
assembled screens for what a script cannot reach, and tiles everything with
captions into one contact sheet.

Usage: /usr/bin/python3 tools/contact_sheet.py [--build DIR] [--out DIR] [--only NAME,...]
  --build  a build with morlo-headless and morlo_asset_preview (default build/release)
  --out    where frames/, preview/ and contact_sheet.png go (default build/contact-sheet)
`tools/contact_sheet.sh` builds the Release tools first and then runs this.
"""
import argparse
import json
import os
import random
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
CAPTION_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
THUMB = (360, 640)
COLUMNS = 6

COLOURS = "pbogw"  # pink, blue, orange, green, white: colour numbers 0..4


def played_store(**extra):
    """A store after the first run: no first-run hints, guides already seen, a level saved."""
    s = {"first": False, "high_score": 12000, "gold_num": 88, "item1_num": 2, "item2_num": 1, "item3_num": 3,
         "life_now": 5, "level_now": 1, "music_on": True, "sound_on": True, "double_on": False,
         "time_last": 1.0, "issave": True, "is_patterns_guided": True, "is_tribble_guided": True,
         "score": 0, "level": 1, "target": 900, "last_target": 0}
    for n in range(1001, 1101):
        s[str(n)] = 1000
    s.update(extra)
    return s


def with_board(store, rows):
    """rows: ten strings from the top row (10) down to the bottom row (1); characters
    from the left column (10) to the right one (1); colour letters or '.' for empty."""
    assert len(rows) == 10
    for i, line in enumerate(rows):
        row = 10 - i
        assert len(line) == 10, line
        for j, ch in enumerate(line):
            col = 10 - j
            tag = 1000 + (col - 1) * 10 + row
            store[str(tag)] = 1000 if ch == "." else COLOURS.index(ch) * 10 + (col + row) % 2
    return store


def filled(seed, avoid, keep):
    """A full board in the colours other than `avoid`, with `keep` (same shape) laid over it;
    neighbours of one colour are broken up so only the kept group is big."""
    rng = random.Random(seed)
    others = [c for c in COLOURS if c not in avoid]
    grid = [[rng.choice(others) for _ in range(10)] for _ in range(10)]
    for i in range(10):
        for j in range(10):
            if keep[i][j] != ".":
                grid[i][j] = keep[i][j]
    return ["".join(r) for r in grid]


def tap_cell(col, row):
    # the game layer sits 10 points up; cells are 153.6 x 135 from the right and bottom edges
    return f"tap {int(1536 - 153.6 * col + 76.8)} {int(135 * row - 67.5) + 10}"


# Play starts after the hint bubble of a new game screen has gone (it stays 4.5 s).
SETTLE = "wait 5\n"
BIG_PINK = ["." * 10] * 7 + ["ppp" + "." * 7, "pppp" + "." * 6, "pppp" + "." * 6]
FOUR_PATTERNS = {"rune_0": 1, "rune_1": 1, "rune_2": 1, "rune_3": 1}
WHITE_EIGHT = ["." * 10] * 8 + ["wwww" + "." * 6, "wwww" + "." * 6]
LONE_AND_PAIR = ["." * 10] * 8 + [".........p", "ogbwobgwbp"]
PAIR_ONLY = ["." * 10] * 9 + ["........pp"]


def scenarios():
    """(name, caption, store or None for a first run, script with {shot:NAME} markers)."""
    big = with_board(played_store(), filled(3, "p", BIG_PINK))
    triple = with_board(played_store(**FOUR_PATTERNS), filled(4, "w", WHITE_EIGHT))
    guide6 = with_board(played_store(is_patterns_guided=False), filled(5, "w", WHITE_EIGHT))
    guide7 = with_board(played_store(is_tribble_guided=False, **FOUR_PATTERNS), filled(6, "w", WHITE_EIGHT))
    sparse = with_board(played_store(), ["." * 10] * 7 + ["pp.....bbg", "gooww..gpb", "bwpgbo.obw"])
    lose = with_board(played_store(), LONE_AND_PAIR)
    win = with_board(played_store(score=0), PAIR_ONLY)
    return [
        ("menu", "开始菜单 start menu", None, "wait 1.5\n{shot:menu}"),
        ("settings", "设置 settings", None, "wait 1.5\npress btn_settings\nwait 1\n{shot:settings}"),
        ("deal", "发牌 deal 0.4 s / 1.2 s / 3 s", None,
         "wait 1.5\npress btn_start\nwait 0.4\n{shot:deal_0.4}\nwait 0.8\n{shot:deal_1.2}\nwait 1.8\n{shot:deal_3}"),
        ("clear", "消除 11 blocks at 0.1 / 0.3 / 0.6 / 1.2 s", big,
         "press btn_goon\n" + SETTLE + tap_cell(8, 1) + "\nwait 0.1\n{shot:clear_0.1}\nwait 0.2\n{shot:clear_0.3}"
         "\nwait 0.3\n{shot:clear_0.6}\nwait 0.6\n{shot:clear_1.2}"),
        ("triple", "三倍 triple-score period", triple,
         "press btn_goon\n" + SETTLE + tap_cell(10, 1) + "\nwait 2.5\n{shot:triple_2.5}\nwait 2\n{shot:triple_4.5}"),
        ("guide6", "图案提示 pattern guide", guide6, "press btn_goon\n" + SETTLE + tap_cell(10, 1) + "\nwait 1.5\n{shot:guide_patterns}"),
        ("guide7", "三倍提示 triple guide", guide7, "press btn_goon\n" + SETTLE + tap_cell(10, 1) + "\nwait 2.5\n{shot:guide_triple}"),
        ("hint", "道具提示 item hint", sparse, "press btn_goon\n" + SETTLE + tap_cell(10, 3) + "\nwait 2\n{shot:item_hint}"),
        ("lose", "无路可走 prompt, 失败 failure", lose,
         "press btn_goon\n" + SETTLE + tap_cell(1, 1) + "\nwait 3\n{shot:prompt}\npress btn_exitlevel\nwait 0.6\n"
         "{shot:level_end_lost}\nwait 2.4\n{shot:failure}"),
        ("pass", "过关 pass 0.5 / 1.2 / 1.7 / 2.4 / 3.3 s, cards, next level", win,
         "press btn_goon\n" + SETTLE + tap_cell(1, 1) + "\nwait 0.5\n{shot:pass_0.5}\nwait 0.7\n{shot:pass_1.2}"
         "\nwait 0.5\n{shot:pass_1.7}\nwait 0.7\n{shot:pass_2.4}\nwait 0.9\n{shot:pass_3.3}\nwait 2\n{shot:pass_cards}"
         "\npress btn_exit_levelBonus\nwait 1.2\n{shot:next_level}"),
        ("leave", "离开 leave, continue live", played_store(issave=False),
         "wait 1\npress btn_start\nwait 3\npress Panel_1/btn_settings\nwait 1\n{shot:menu_after_leave}"),
        ("items", "道具 hammer, brush, bomb", big,
         "press btn_goon\n" + SETTLE + "press Panel_1/btn_item_1\nwait 0.6\n{shot:item_hammer}\n"
         "press Panel_1/btn_item_1\nwait 0.3\npress Panel_1/btn_item_2\nwait 0.3\n" + tap_cell(1, 5) +
         "\nwait 0.8\n{shot:item_brush}\npress Panel_1/btn_item_2\nwait 0.3\npress Panel_1/btn_item_3\nwait 0.6\n"
         "{shot:item_bomb}\n" + tap_cell(1, 5) + "\nwait 0.4\n{shot:item_bomb_0.4}"),
        ("revive", "复活 revive", lose,
         "press btn_goon\n" + SETTLE + tap_cell(1, 1) + "\nwait 3\npress btn_exitlevel\nwait 3\npress btn_revive\n"
         "wait 0.6\n{shot:revive}"),
        ("cards", "翻牌 card bonus", win,
         "press btn_goon\n" + SETTLE + tap_cell(1, 1) + "\nwait 4.3\n{shot:cards}\npress Panel_1/btn_card5\n"
         "wait 1.2\n{shot:cards_open}"),
        ("challenge", "挑战 select, level window, play, pause, lives shop", played_store(level_now=4, life_now=3),
         "wait 1\npress btn_challenge\nwait 1.5\n{shot:challenge_select}\npress btn_add\nwait 0.8\n"
         "{shot:shop_lives}\npress btn_exitshop_item\nwait 0.5\npress btn_level4\nwait 0.8\n"
         "{shot:challenge_level}\npress btn_start_challenge\nwait 3\n{shot:challenge_play}\n"
         "press btn_pause\nwait 0.8\n{shot:challenge_pause}"),
    ]


# The asset preview's sheets: every skeleton animation at four moments, every particle file.
PREVIEW_PICTURES = [
    ("skeleton_morlo", "mascot animations (preview)"),
    ("skeleton_boom", "bursts and praise (preview)"),
    ("skeleton_text", "banner, lights (preview)"),
    ("skeleton_pass", "pass words (preview)"),
    ("skeleton_bonus", "triple light (preview)"),
    ("skeleton_item", "HUD items (preview)"),
    ("particles", "particles (preview)"),
]


def groups(board):
    """Groups of two or more blocks of one colour joined by edges, largest first."""
    cells = {(b["col"], b["row"]): b["colour"] for b in board}
    seen, out = set(), []
    for start in cells:
        if start in seen:
            continue
        group, todo = [], [start]
        seen.add(start)
        while todo:
            c, r = todo.pop()
            group.append((c, r))
            for n in ((c + 1, r), (c - 1, r), (c, r + 1), (c, r - 1)):
                if n in cells and n not in seen and cells[n] == cells[start]:
                    seen.add(n)
                    todo.append(n)
        if len(group) > 1:
            out.append(group)
    return sorted(out, key=len, reverse=True)


def play_challenge_to_win(exe, frames, level, seconds):
    """Plays a challenge level by always taking the largest group, then shoots the win screen."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "store.json")
        with open(path, "w") as f:
            json.dump(played_store(level_now=level), f)
        p = subprocess.Popen([exe, "--seed", "7", "--clock-ms", "1700000000000", "--store", path, "-"],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

        def send(cmds, want_dump=True):
            p.stdin.write(cmds + ("\ndump\n" if want_dump else "\n"))
            p.stdin.flush()
            return json.loads(p.stdout.readline()) if want_dump else None

        d = send(f"wait 1\npress btn_challenge\nwait 1.5\npress btn_level{level}\nwait 0.8\n"
                 "press btn_start_challenge\nwait 3")
        won = False
        for _ in range(int(seconds / 1.3)):
            if find_named(d["scene"], "btn_nextlevel"):
                won = True
                break
            g = groups((d.get("game") or {}).get("board", []))
            if not g:
                d = send("wait 1")
                continue
            col, row = g[0][0]
            d = send(tap_cell(col, row) + "\nwait 1.3")
        shots = []
        if won:
            send("wait 1\nshot " + os.path.join(frames, "challenge_win.png"), want_dump=False)
            shots.append("challenge_win")
        p.stdin.close()
        p.wait()
        return shots


def find_named(tree, name):
    if isinstance(tree, dict):
        if tree.get("name") == name:
            return True
        return any(find_named(c, name) for c in tree.get("children", []))
    return False


def run_scenario(exe, frames, name, store, script):
    shots = []

    def shot(marker):
        key = marker[len("{shot:"):-1]
        shots.append(key)
        return "shot " + os.path.join(frames, key + ".png")

    lines = []
    for line in script.split("\n"):
        lines.append(shot(line) if line.startswith("{shot:") else line)
    with tempfile.TemporaryDirectory() as tmp:
        args = [exe, "--seed", "7", "--clock-ms", "1700000000000"]
        if store is not None:
            path = os.path.join(tmp, "store.json")
            with open(path, "w") as f:
                json.dump(store, f)
            args += ["--store", path]
        else:
            args += ["--store", os.path.join(tmp, "fresh.json")]
        r = subprocess.run(args + ["-"], input="\n".join(lines) + "\n", text=True, capture_output=True)
        if r.returncode != 0:
            sys.exit(f"{name}: morlo-headless failed: {r.stderr.strip()}")
    return shots


def sheet(items, path):
    font = ImageFont.truetype(CAPTION_FONT, 26)
    cap_h = 40
    rows = (len(items) + COLUMNS - 1) // COLUMNS
    out = Image.new("RGB", (COLUMNS * (THUMB[0] + 10) + 10, rows * (THUMB[1] + cap_h + 10) + 10), (24, 22, 30))
    d = ImageDraw.Draw(out)
    for i, (file, caption) in enumerate(items):
        x = 10 + (i % COLUMNS) * (THUMB[0] + 10)
        y = 10 + (i // COLUMNS) * (THUMB[1] + cap_h + 10)
        img = Image.open(file).convert("RGB")
        img.thumbnail(THUMB, Image.LANCZOS)
        out.paste(img, (x + (THUMB[0] - img.width) // 2, y))
        d.text((x + 4, y + THUMB[1] + 6), caption, font=font, fill=(235, 235, 240))
    out.save(path)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(SOURCE, "build", "release"))
    ap.add_argument("--out", default=os.path.join(SOURCE, "build", "contact-sheet"))
    ap.add_argument("--only", default="")
    args = ap.parse_args()
    exe = os.path.join(args.build, "frontends", "headless", "morlo-headless")
    preview_exe = os.path.join(args.build, "tools", "morlo_asset_preview")
    frames = os.path.join(args.out, "frames")
    preview = os.path.join(args.out, "preview")
    os.makedirs(frames, exist_ok=True)
    only = set(filter(None, args.only.split(",")))
    items = []
    for name, caption, store, script in scenarios():
        if only and name not in only:
            continue
        for key in run_scenario(exe, frames, name, store, script):
            items.append((os.path.join(frames, key + ".png"), key))
        print(f"{name}: {caption}", flush=True)
    if not only or "win" in only:
        for key in play_challenge_to_win(exe, frames, 1, 70):
            items.append((os.path.join(frames, key + ".png"), key))
        print("win: 挑战成功 challenge won by taking the largest group each time", flush=True)
    if not only or "preview" in only:
        subprocess.run([preview_exe, os.path.join(SOURCE, "assets"), preview], check=True, stdout=subprocess.DEVNULL)
        for stem, caption in PREVIEW_PICTURES:
            items.append((os.path.join(preview, stem + ".png"), caption))
    path = os.path.join(args.out, "contact_sheet.png")
    sheet(items, path)
    print(f"{len(items)} pictures: {path} (full frames in {frames}, asset previews in {preview})")


if __name__ == "__main__":
    main()
