"""Stores the built pictures in the engine's own format (".mpix", described in
engine/FORMATS.md): premultiplied RGBA in byte-aligned run codes, which the
game decodes many times faster than PNG. Runs after every other part: each
PNG it converts is replaced by its .mpix, and the atlases, layouts, particle
files and bitmap fonts that name the PNG are pointed at the new file.

Pictures the game names itself (the block images and the "Plist.png" sheet of
"Plist.plist") stay PNG: their names are part of the game's contract.

Beside each .mpix goes a copy already shrunk to the density the default
window keeps pictures at (NAME.level7.mpix), made exactly as the engine's box
filter would make it: a window of that size reads the copy instead of
filtering the whole picture as it starts.
"""
import math
import os
import re

import numpy as np
from PIL import Image

KEEP_PNG = re.compile(r"^(Plist\.png|cube/.*\.png)$")

LITERAL, REPEAT, ABOVE, DELTA = 0, 1, 2, 3
MAGIC = b"MPIX"
VERSION = 1


def premultiplied(img):
    a = np.asarray(img.convert("RGBA"), dtype=np.uint32)
    alpha = a[..., 3:4]
    rgb = (a[..., :3] * alpha + 127) // 255
    return np.concatenate([rgb, alpha], axis=-1).astype(np.uint8)


def classify(px, width):
    """Per pixel (in row order) the cheapest code that can make it."""
    flat = px.reshape(-1, 4)
    words = flat.view(np.uint32).reshape(-1)
    n = words.size
    prev = np.concatenate([np.zeros(1, np.uint32), words[:-1]])
    repeat = words == prev
    above = np.zeros(n, bool)
    above[width:] = words[width:] == words[:-width]
    prev_px = np.concatenate([np.zeros((1, 4), np.uint8), flat[:-1]])
    d = (flat.astype(np.int16) - prev_px.astype(np.int16) + 8) % 256
    small = (d < 16).all(axis=1)
    kind = np.full(n, LITERAL, np.uint8)
    kind[small] = DELTA
    kind[above] = ABOVE
    kind[repeat] = REPEAT
    return kind, flat, d.astype(np.uint8)


def count_bytes(count):
    """The tag's low six bits and the varint that may follow, for count >= 1."""
    c = count - 1
    if c < 63:
        return c, b""
    more, out = c - 63, bytearray()
    while True:
        b = more & 0x7F
        more >>= 7
        out.append(b | (0x80 if more else 0))
        if not more:
            return 63, bytes(out)


def encode(img):
    return encode_pixels(premultiplied(img))


def decode(data):
    """The reference decoder (numpy-free, slow): rows of (r, g, b, a) bytes."""
    assert data[:4] == MAGIC and data[4] == VERSION
    width = int.from_bytes(data[8:12], "little")
    height = int.from_bytes(data[12:16], "little")
    total = width * height
    px = bytearray(total * 4)
    pos, done = 16, 0
    while done < total:
        tag = data[pos]
        pos += 1
        op, count = tag >> 6, tag & 63
        if count == 63:
            shift = 0
            while True:
                b = data[pos]
                pos += 1
                count += (b & 0x7F) << shift
                shift += 7
                if not b & 0x80:
                    break
        count += 1
        for i in range(done, done + count):
            if op == LITERAL:
                px[i * 4:i * 4 + 4] = data[pos:pos + 4]
                pos += 4
            elif op == REPEAT:
                px[i * 4:i * 4 + 4] = px[i * 4 - 4:i * 4] if i else b"\0\0\0\0"
            elif op == ABOVE:
                px[i * 4:i * 4 + 4] = px[(i - width) * 4:(i - width) * 4 + 4]
            else:
                prev = px[i * 4 - 4:i * 4] if i else b"\0\0\0\0"
                d = (data[pos] >> 4, data[pos] & 15, data[pos + 1] >> 4, data[pos + 1] & 15)
                px[i * 4:i * 4 + 4] = bytes((prev[c] + d[c] - 8) % 256 for c in range(4))
                pos += 2
        done += count
    assert pos == len(data)
    return width, height, bytes(px)


# Density steps k (level 2^(-k/4)) stored shrunk in advance. A window 450
# pixels wide shows the 1536-point design at 0.293 pixels a point: step 7.
SHRUNK_STEPS = (7,)


def stored_side(logical, step):
    """The engine's storedSide at a density level: rounded (halves away from
    zero), at least 1, at most the logical length. The level is a float, as
    the engine holds it."""
    if logical <= 1:
        return max(logical, 0)
    density = float(np.float32(2.0 ** (-step / 4.0)))
    if not density < 1:
        return logical
    return min(max(int(math.floor(logical * density + 0.5)), 1), logical)


def _area_weights(src, dst):
    """Per source index: the output index it starts in, the units it gives
    that one and the units left for the next (a source texel is dst units
    long, an output texel src units)."""
    i = np.arange(src, dtype=np.int64)
    start = i * dst
    first = start // src
    to_first = np.minimum(start + dst, (first + 1) * src) - start
    return first, to_first, dst - to_first


def _shrink_axis(a, dst, axis):
    """Sums along `axis` into `dst` outputs, each source element weighted
    by the units it shares with each output (whole numbers)."""
    src = a.shape[axis]
    first, w0, w1 = _area_weights(src, dst)
    shape = [1] * a.ndim
    shape[axis] = src
    # Every output holds the start of at least one source element (they are
    # no longer than it), so `first` runs through 0..dst-1 in order.
    starts = np.flatnonzero(np.concatenate([[True], first[1:] != first[:-1]]))
    out = np.add.reduceat(a * w0.reshape(shape), starts, axis=axis)
    spill = np.add.reduceat(a * w1.reshape(shape), starts, axis=axis)
    lead = [slice(None)] * a.ndim
    lead[axis] = slice(1, None)
    trail = [slice(None)] * a.ndim
    trail[axis] = slice(None, -1)
    out[tuple(lead)] += spill[tuple(trail)]
    return out


def box_shrink(px, width, height):
    """The exact area mean of premultiplied pixels at a smaller size, halves
    rounded up: the same bytes as the engine's BoxShrink."""
    src_h, src_w = px.shape[:2]
    total = src_w * src_h
    out = np.empty((height, width, 4), np.uint8)
    for c in range(4):
        sums = _shrink_axis(_shrink_axis(px[..., c].astype(np.int64), width, 1), height, 0)
        out[..., c] = ((sums + total // 2) // total).astype(np.uint8)
    return out


def encode_pixels(px):
    height, width = px.shape[:2]
    kind, flat, delta = classify(px, width)
    starts = np.flatnonzero(np.concatenate([[True], kind[1:] != kind[:-1]]))
    ends = np.append(starts[1:], kind.size)
    out = bytearray(MAGIC + bytes([VERSION, 0, 0, 0]) + width.to_bytes(4, "little") + height.to_bytes(4, "little"))
    raw = flat.tobytes()
    packed = np.stack([(delta[:, 0] << 4) | delta[:, 1], (delta[:, 2] << 4) | delta[:, 3]], axis=1).astype(np.uint8)
    packed_raw = packed.tobytes()
    for s, e, k in zip(starts.tolist(), ends.tolist(), kind[starts].tolist()):
        low, more = count_bytes(e - s)
        out.append((k << 6) | low)
        out += more
        if k == LITERAL:
            out += raw[s * 4:e * 4]
        elif k == DELTA:
            out += packed_raw[s * 2:e * 2]
    return bytes(out)


def shrunk_copies(px):
    """(step, .mpix bytes) for each stored step at which the picture shrinks."""
    height, width = px.shape[:2]
    for step in SHRUNK_STEPS:
        w, h = stored_side(width, step), stored_side(height, step)
        if (w, h) != (width, height):
            yield step, encode_pixels(box_shrink(px, w, h))


REF_JSON = re.compile(r'("(?:texture|file)":\s*")([^"]+\.png)(")')
REF_FNT = re.compile(r'(page id=\d+ file=")([^"]+\.png)(")')


def convert_tree(root):
    converted = set()
    for folder, _, files in os.walk(root):
        for f in sorted(files):
            if not f.endswith(".png"):
                continue
            path = os.path.join(folder, f)
            name = os.path.relpath(path, root).replace(os.sep, "/")
            if KEEP_PNG.match(name):
                continue
            with Image.open(path) as img:
                px = premultiplied(img)
            with open(path[:-4] + ".mpix", "wb") as out:
                out.write(encode_pixels(px))
            for step, data in shrunk_copies(px):
                with open(f"{path[:-4]}.level{step}.mpix", "wb") as out:
                    out.write(data)
            os.remove(path)
            converted.add(name)

    def sibling(file_name, ref):
        folder = os.path.dirname(file_name)
        return f"{folder}/{ref}" if folder else ref

    for folder, _, files in os.walk(root):
        for f in sorted(files):
            if not f.endswith((".csb", ".plist", ".atlas", ".fnt")):
                continue
            path = os.path.join(folder, f)
            name = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8") as src:
                text = src.read()

            def swap(m):
                ref = m.group(2)
                if ref in converted or sibling(name, ref) in converted:
                    return m.group(1) + ref[:-4] + ".mpix" + m.group(3)
                return m.group(0)

            new = (REF_FNT if f.endswith(".fnt") else REF_JSON).sub(swap, text)
            if new != text:
                with open(path, "w", encoding="utf-8") as out:
                    out.write(new)
    return converted


def build(root):
    convert_tree(root)
