#!/usr/bin/python3
"""Regenerates the whole asset folder: pictures, atlases, layouts, fonts,
particles, skeletons and sounds. Deterministic: run it twice, get the same bytes.

Usage: /usr/bin/python3 tools/assets/build_assets.py [--out DIR] [--only PART,...]
Parts: ui, fonts, particles, skeletons, sounds. Every run ends by storing the
pictures in the engine's own format (pictures.py).
"""
import argparse
import json
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import build_ui  # noqa: E402
import fonts  # noqa: E402
import particles  # noqa: E402
import pictures  # noqa: E402
import skeletons  # noqa: E402
import sounds  # noqa: E402

PARTS = {"ui": build_ui.build, "fonts": fonts.build, "particles": particles.build,
         "skeletons": skeletons.build, "sounds": sounds.build}


def write_default_font(root):
    os.makedirs(os.path.join(root, "fonts"), exist_ok=True)
    with open(os.path.join(root, "fonts", "default.json"), "w", encoding="utf-8") as f:
        json.dump({"format": "morlo-fonts 1", "files": ["/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"]}, f)
        f.write("\n")


def clean(root):
    for entry in os.listdir(root):
        if entry == "README.md":
            continue
        path = os.path.join(root, entry)
        if os.path.isdir(path):
            shutil.rmtree(path)
        else:
            os.remove(path)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(HERE, "..", "..", "assets"))
    ap.add_argument("--only", default=",".join(PARTS))
    args = ap.parse_args()
    root = os.path.abspath(args.out)
    os.makedirs(root, exist_ok=True)
    parts = args.only.split(",")
    if set(parts) == set(PARTS):
        # a full build starts clean, so files whose names were dropped do not linger
        clean(root)
    for part in parts:
        if part not in PARTS:
            sys.exit(f"unknown part '{part}' (known: {', '.join(PARTS)})")
        print(f"building {part} ...", flush=True)
        PARTS[part](root)
    write_default_font(root)
    # Whatever was built, its pictures end up in the fast format.
    print("storing pictures ...", flush=True)
    pictures.build(root)


if __name__ == "__main__":
    main()
