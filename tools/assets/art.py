"""Drawing helpers shared by the asset generators.

Everything is drawn supersampled (SS times the final size) and scaled down,
which gives smooth edges without relying on PIL's antialiasing.
"""
import math

import numpy as np
from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

SS = 4
CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

# One palette for the whole game: pink, blue, orange, green, light purple.
COLOURS = {
    "pink":   {"base": (255, 92, 150), "light": (255, 178, 210), "dark": (196, 36, 96)},
    "blue":   {"base": (48, 160, 255), "light": (150, 214, 255), "dark": (20, 92, 200)},
    "orange": {"base": (255, 160, 32), "light": (255, 220, 130), "dark": (214, 96, 8)},
    "green":  {"base": (96, 206, 64), "light": (186, 244, 140), "dark": (40, 140, 32)},
    "white":  {"base": (196, 160, 255), "light": (236, 222, 255), "dark": (130, 92, 214)},
}
COLOUR_ORDER = ["pink", "blue", "orange", "green", "white"]
GLYPH_OF = {"pink": "heart", "blue": "drop", "orange": "star", "green": "leaf", "white": "moon"}

UI = {
    "panel_top": (255, 250, 236), "panel_bottom": (255, 226, 178),
    "panel_rim": (222, 142, 64), "ink": (120, 64, 30),
    "btn_green": ((128, 226, 72), (52, 168, 40), (30, 110, 24)),
    "btn_orange": ((255, 200, 64), (250, 132, 24), (184, 80, 10)),
    "btn_blue": ((110, 200, 255), (40, 130, 240), (20, 76, 170)),
    "btn_red": ((255, 128, 128), (232, 64, 72), (160, 30, 40)),
    "btn_purple": ((208, 170, 255), (150, 100, 240), (92, 56, 180)),
}


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def canvas(w, h, fill=(0, 0, 0, 0)):
    return Image.new("RGBA", (w * SS, h * SS), fill)


def finish(img, w, h):
    return img.resize((w, h), Image.LANCZOS)


def vgradient(w, h, top, bottom):
    """RGBA image with a vertical gradient from top to bottom."""
    t = np.linspace(0.0, 1.0, h, dtype=np.float32)[:, None, None]
    a = np.array(list(top) + [255] * (4 - len(top)), np.float32)
    b = np.array(list(bottom) + [255] * (4 - len(bottom)), np.float32)
    arr = a + (b - a) * t
    arr = np.broadcast_to(arr, (h, w, 4)).astype(np.uint8)
    return Image.fromarray(np.ascontiguousarray(arr), "RGBA")


def radial(w, h, inner, outer, cx=0.5, cy=0.5, power=1.0):
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float32)
    dx = (xs - cx * w) / (w / 2)
    dy = (ys - cy * h) / (h / 2)
    d = np.clip(np.sqrt(dx * dx + dy * dy), 0, 1) ** power
    a = np.array(list(inner) + [255] * (4 - len(inner)), np.float32)
    b = np.array(list(outer) + [255] * (4 - len(outer)), np.float32)
    arr = a + (b - a) * d[..., None]
    return Image.fromarray(arr.astype(np.uint8), "RGBA")


def mask_rrect(w, h, r, inset=0):
    m = Image.new("L", (w, h), 0)
    ImageDraw.Draw(m).rounded_rectangle((inset, inset, w - 1 - inset, h - 1 - inset), r, fill=255)
    return m


def apply_mask(img, mask):
    out = img.copy()
    alpha = ImageChops.multiply(out.getchannel("A"), mask)
    out.putalpha(alpha)
    return out


def paste_over(dst, src, xy=(0, 0)):
    dst.alpha_composite(src, dest=(int(xy[0]), int(xy[1])))


def shadow_of(img, blur, colour=(40, 20, 60), opacity=0.45, offset=(0, 0)):
    """A blurred dark copy of img's alpha, same size, shifted by offset."""
    a = img.getchannel("A").point(lambda v: int(v * opacity))
    sh = Image.new("RGBA", img.size, colour + (0,))
    sh.putalpha(a)
    sh = sh.filter(ImageFilter.GaussianBlur(blur))
    out = Image.new("RGBA", img.size, (0, 0, 0, 0))
    out.alpha_composite(sh, dest=(int(offset[0]), int(offset[1])))
    return out


def with_shadow(img, blur, offset, opacity=0.45, colour=(40, 20, 60)):
    out = shadow_of(img, blur, colour, opacity, offset)
    out.alpha_composite(img)
    return out


def solid(size, colour, mask):
    img = Image.new("RGBA", size, tuple(colour[:3]) + (255,))
    img.putalpha(mask)
    return img


# ---- shapes (point lists in a unit box, scaled by callers) -----------------

def heart_pts(n=120):
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((0.5 + x / 36, 0.48 - y / 34))
    return pts


def drop_pts(n=120):
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        # a teardrop: round bottom, pointed top
        x = math.sin(t) * (math.sin(t / 2) ** 1.2)
        y = -math.cos(t)
        pts.append((0.5 + 0.40 * x, 0.55 + 0.42 * y * (0.85 if y > 0 else 1.05)))
    return pts


def star_pts(points=5, inner=0.45):
    pts = []
    for i in range(points * 2):
        r = 0.48 if i % 2 == 0 else 0.48 * inner
        a = -math.pi / 2 + math.pi * i / points
        pts.append((0.5 + r * math.cos(a), 0.53 + r * math.sin(a)))
    return pts


def leaf_pts(n=80):
    pts = []
    for i in range(n + 1):
        t = math.pi * i / n
        pts.append((0.5 + 0.30 * math.sin(t) * 1.15 - 0.02, 0.06 + 0.86 * i / n))
    for i in range(n + 1):
        t = math.pi * i / n
        pts.append((0.5 - 0.30 * math.sin(t) * 1.15 + 0.02, 0.92 - 0.86 * i / n))
    # tilt the leaf by rotating about the centre
    a = math.radians(35)
    out = []
    for x, y in pts:
        dx, dy = x - 0.5, y - 0.5
        out.append((0.5 + dx * math.cos(a) - dy * math.sin(a), 0.5 + dx * math.sin(a) + dy * math.cos(a)))
    return out


def diamond_pts():
    return [(0.5, 0.04), (0.9, 0.4), (0.5, 0.96), (0.1, 0.4)]


def scaled(pts, x, y, w, h):
    return [(x + px * w, y + py * h) for px, py in pts]


def glyph_mask(kind, size):
    """An L mask of size x size with the colour's glyph drawn in white."""
    s = size
    m = Image.new("L", (s, s), 0)
    d = ImageDraw.Draw(m)
    if kind == "heart":
        d.polygon(scaled(heart_pts(), 0, 0, s, s), fill=255)
    elif kind == "drop":
        d.polygon(scaled(drop_pts(), 0, 0, s, s), fill=255)
    elif kind == "star":
        d.polygon(scaled(star_pts(), 0, 0, s, s), fill=255)
    elif kind == "leaf":
        d.polygon(scaled(leaf_pts(), 0, 0, s, s), fill=255)
        # the vein
        d.line([(s * 0.30, s * 0.78), (s * 0.72, s * 0.22)], fill=0, width=max(1, s // 22))
    elif kind == "moon":
        d.ellipse((s * 0.1, s * 0.1, s * 0.9, s * 0.9), fill=255)
        d.ellipse((s * 0.34, s * 0.02, s * 1.06, s * 0.74), fill=0)
    elif kind == "diamond":
        d.polygon(scaled(diamond_pts(), 0, 0, s, s), fill=255)
    return m


def font(size, cjk=True):
    return ImageFont.truetype(CJK_FONT if cjk else BOLD_FONT, size)


def text_image(text, size, fill, stroke=None, stroke_w=0, cjk=True, shadow=True, gradient=None):
    """Text drawn with an outline, an optional vertical gradient fill and a drop shadow."""
    f = font(size * SS, cjk)
    sw = stroke_w * SS
    l, t, r, b = f.getbbox(text, stroke_width=sw)
    pad = 4 * SS + sw
    w, h = r - l + 2 * pad, b - t + 2 * pad + 6 * SS
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    if stroke:
        d.text((pad - l, pad - t), text, font=f, fill=tuple(stroke) + (255,), stroke_width=sw,
               stroke_fill=tuple(stroke) + (255,))
    m = Image.new("L", (w, h), 0)
    ImageDraw.Draw(m).text((pad - l, pad - t), text, font=f, fill=255)
    if gradient:
        fillimg = vgradient(w, h, gradient[0], gradient[1])
    else:
        fillimg = Image.new("RGBA", (w, h), tuple(fill) + (255,))
    fillimg.putalpha(m)
    img.alpha_composite(fillimg)
    if shadow:
        img = with_shadow(img, 3 * SS, (0, 5 * SS), opacity=0.35)
    fw, fh = max(1, w // SS), max(1, h // SS)
    return img.resize((fw, fh), Image.LANCZOS)


def trim(img, pad=2):
    box = img.getchannel("A").getbbox()
    if not box:
        return img
    l, t, r, b = box
    l, t = max(0, l - pad), max(0, t - pad)
    r, b = min(img.width, r + pad), min(img.height, b + pad)
    return img.crop((l, t, r, b))
