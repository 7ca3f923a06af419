#!/usr/bin/python3
"""The caption font of the web build: the system CJK font cut down to the
characters the game can show with it.

    tools/web_caption_font.py --font FONT --source ROOT --out FILE

A phone downloads the web build, so it gets the glyphs of every character in
the text of the layout and data files under ROOT/assets (JSON string values)
and in the game's sources under ROOT/src (string literals are UTF-8), plus
printable ASCII, instead of the font's tens of thousands. The first face of
a collection is the one kept, as the engine picks it. Deterministic.
"""
import argparse
import glob
import json
import logging
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont


def strings_of(value, out):
    if isinstance(value, str):
        out.update(value)
    elif isinstance(value, dict):
        for k, v in value.items():
            strings_of(k, out)
            strings_of(v, out)
    elif isinstance(value, list):
        for v in value:
            strings_of(v, out)


def characters(root):
    chars = set(chr(c) for c in range(0x20, 0x7F))
    for path in sorted(glob.glob(os.path.join(root, "assets", "**", "*.csb"), recursive=True)
                       + glob.glob(os.path.join(root, "assets", "**", "*.json"), recursive=True)):
        try:
            with open(path, encoding="utf-8") as f:
                strings_of(json.load(f), chars)
        except (ValueError, UnicodeDecodeError) as e:
            sys.exit("web_caption_font: %s: %s" % (path, e))
    for path in sorted(glob.glob(os.path.join(root, "src", "**", "*.cpp"), recursive=True)
                       + glob.glob(os.path.join(root, "src", "**", "*.h"), recursive=True)):
        with open(path, encoding="utf-8") as f:
            chars.update(c for c in f.read() if ord(c) > 0x7F)
    return "".join(sorted(chars))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--font", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    # Tables it cannot cut (a font editor's timestamp) are dropped; no need to say so.
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    text = characters(args.source)
    if args.font.lower().endswith(".ttc"):
        font = TTCollection(args.font).fonts[0]
    else:
        font = TTFont(args.font)
    options = subset.Options()
    options.hinting = False  # the engine's rasterizer does not hint
    options.name_IDs = ["*"]
    options.notdef_outline = True
    sub = subset.Subsetter(options)
    sub.populate(text=text)
    sub.subset(font)
    missing = [c for c in text if ord(c) > 0x7F and ord(c) not in font.getBestCmap()]
    if missing:
        print("web_caption_font: the font has no glyph for %s" % "".join(missing), file=sys.stderr)
    tmp = args.out + ".part"
    font.save(tmp)
    os.replace(tmp, args.out)


if __name__ == "__main__":
    main()
