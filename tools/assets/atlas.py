"""A small deterministic shelf packer that writes a "morlo-atlas 1" file and its texture."""
import json
import os

from PIL import Image

# Transparent texels around every frame. The engine keeps pictures at as
# little as a quarter of their size (kLowestPictureDensity): a stored texel
# then averages 4 texels, and a bilinear sample at a frame's edge reads up to
# 1.5 stored texels past it, 6 texels of the full picture; 8 leaves room for
# sizes that do not divide by 4.
PAD = 8


def pack(images, width):
    """images: dict name -> Image. Returns (positions, height). Tallest first, then by name."""
    order = sorted(images, key=lambda n: (-images[n].height, -images[n].width, n))
    x = y = PAD
    shelf = 0
    pos = {}
    for name in order:
        im = images[name]
        if im.width + 2 * PAD > width:
            raise ValueError(f"frame {name} is wider than the atlas ({im.width} > {width})")
        if x + im.width + PAD > width:
            x = PAD
            y += shelf + PAD
            shelf = 0
        pos[name] = (x, y)
        x += im.width + PAD
        shelf = max(shelf, im.height)
    return pos, y + shelf + PAD


def save_png(img, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # No text chunks or times: the same pixels always give the same bytes.
    img.save(path, "PNG", optimize=True)


def write_atlas(images, atlas_path, texture_name, width=1024, root="."):
    width = max(width, max(im.width for im in images.values()) + 2 * PAD)
    pos, height = pack(images, width)
    sheet = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    frames = {}
    for name in sorted(images):
        x, y = pos[name]
        sheet.paste(images[name], (x, y))
        frames[name] = {"x": x, "y": y, "w": images[name].width, "h": images[name].height}
    folder = os.path.dirname(atlas_path)
    save_png(sheet, os.path.join(root, folder, texture_name))
    data = {"format": "morlo-atlas 1", "texture": texture_name, "frames": frames}
    write_json(os.path.join(root, atlas_path), data)
    return frames


def write_json(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, indent=1, sort_keys=False)
        f.write("\n")


def write_atlas_pages(images, base, width=2048, max_height=2048, root="."):
    """Splits frames over as many atlases as needed so no texture exceeds width x max_height
    (phones commonly cap textures at 2048 or 4096). Returns the atlas names: base.plist,
    base2.plist, ..."""
    pages = []
    for name in sorted(images, key=lambda n: (-images[n].width * images[n].height, n)):
        for page in pages:
            trial = dict(page)
            trial[name] = images[name]
            if pack(trial, width)[1] <= max_height:
                page[name] = images[name]
                break
        else:
            pages.append({name: images[name]})
    names = []
    stem = os.path.basename(base)
    for i, page in enumerate(pages):
        suffix = "" if i == 0 else str(i + 1)
        atlas = f"{base}{suffix}.plist"
        write_atlas(page, atlas, f"{stem}{suffix}.png", width, root)
        names.append(atlas)
    return names
