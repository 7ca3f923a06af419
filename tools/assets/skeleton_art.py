"""Pictures used by the skeletons: the mascot's parts, item icons, lights, shards and words."""

from PIL import Image, ImageDraw, ImageFilter

from art import SS, apply_mask, finish, radial, scaled, solid, star_pts, text_image, vgradient, with_shadow

MASCOT = {"body": (120, 216, 200), "light": (196, 248, 230), "dark": (44, 150, 140), "ink": (50, 40, 70)}


def _ellipse_img(w, h, inner, outer, outline=None, ow=0, cx=0.4, cy=0.32):
    W, H = w * SS, h * SS
    face = radial(W, H, inner, outer, cx=cx, cy=cy)
    m = Image.new("L", (W, H), 0)
    ImageDraw.Draw(m).ellipse((ow * SS, ow * SS, W - 1 - ow * SS, H - 1 - ow * SS), fill=255)
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    if outline:
        om = Image.new("L", (W, H), 0)
        ImageDraw.Draw(om).ellipse((0, 0, W - 1, H - 1), fill=255)
        img.alpha_composite(solid((W, H), outline, om))
    img.alpha_composite(apply_mask(face, m))
    return img


def mascot_body(w=260, h=240):
    img = _ellipse_img(w, h, MASCOT["light"], MASCOT["body"], outline=MASCOT["dark"], ow=7)
    W, H = w * SS, h * SS
    belly = Image.new("L", (W, H), 0)
    ImageDraw.Draw(belly).ellipse((W * 0.26, H * 0.5, W * 0.74, H * 0.93), fill=255)
    img.alpha_composite(solid((W, H), (240, 255, 246), belly.point(lambda v: v * 3 // 4)))
    gl = Image.new("L", (W, H), 0)
    ImageDraw.Draw(gl).ellipse((W * 0.18, H * 0.08, W * 0.48, H * 0.28), fill=150)
    img.alpha_composite(solid((W, H), (255, 255, 255), gl.filter(ImageFilter.GaussianBlur(5 * SS))))
    return finish(img, w, h)


def mascot_eye(kind, size=56):
    S = size * SS
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    ink = MASCOT["ink"] + (255,)
    if kind == "open":
        d.ellipse((S * 0.1, S * 0.05, S * 0.9, S * 0.95), fill=(255, 255, 255, 255), outline=ink, width=3 * SS)
        d.ellipse((S * 0.3, S * 0.28, S * 0.8, S * 0.88), fill=ink)
        d.ellipse((S * 0.46, S * 0.36, S * 0.64, S * 0.54), fill=(255, 255, 255, 255))
    elif kind == "closed":
        d.arc((S * 0.1, S * 0.2, S * 0.9, S * 0.8), 20, 160, fill=ink, width=5 * SS)
    elif kind == "happy":
        d.arc((S * 0.1, S * 0.3, S * 0.9, S * 1.0), 200, 340, fill=ink, width=6 * SS)
    elif kind == "star":
        d.polygon(scaled(star_pts(5, 0.45), 0, 0, S, S), fill=(255, 206, 40, 255), outline=ink)
    elif kind == "sad":
        d.ellipse((S * 0.15, S * 0.25, S * 0.85, S * 0.95), fill=ink)
        d.line([(S * 0.05, S * 0.2), (S * 0.7, S * 0.02)], fill=ink, width=4 * SS)
        d.ellipse((S * 0.44, S * 0.42, S * 0.62, S * 0.6), fill=(255, 255, 255, 255))
    return finish(img, size, size)


def mascot_mouth(kind, w=70, h=44):
    W, H = w * SS, h * SS
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    ink = MASCOT["ink"] + (255,)
    if kind == "smile":
        d.arc((W * 0.15, -H * 0.6, W * 0.85, H * 0.8), 30, 150, fill=ink, width=5 * SS)
    elif kind == "open":
        d.chord((W * 0.12, -H * 0.5, W * 0.88, H * 0.95), 0, 180, fill=(170, 40, 70, 255), outline=ink, width=3 * SS)
        d.chord((W * 0.32, H * 0.45, W * 0.68, H * 0.92), 180, 360, fill=(255, 120, 140, 255))
    elif kind == "sad":
        d.arc((W * 0.2, H * 0.35, W * 0.8, H * 1.4), 210, 330, fill=ink, width=5 * SS)
    elif kind == "o":
        d.ellipse((W * 0.36, H * 0.1, W * 0.64, H * 0.9), fill=(170, 40, 70, 255), outline=ink, width=3 * SS)
    return finish(img, w, h)


def mascot_limb(w=64, h=52):
    return finish(_ellipse_img(w, h, MASCOT["light"], MASCOT["body"], outline=MASCOT["dark"], ow=5), w, h)


def mascot_foot(w=80, h=48):
    return finish(_ellipse_img(w, h, (120, 200, 190), MASCOT["dark"], outline=(30, 110, 100), ow=5), w, h)


def cheek(size=40):
    return radial(size, size, (255, 130, 160, 200), (255, 130, 160, 0), power=1.2)


def sprout(w=90, h=90):
    W, H = w * SS, h * SS
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.line([(W * 0.5, H), (W * 0.5, H * 0.45)], fill=(60, 140, 60, 255), width=6 * SS)
    d.ellipse((W * 0.06, H * 0.2, W * 0.5, H * 0.52), fill=(110, 210, 80, 255), outline=(50, 130, 40, 255), width=3 * SS)
    d.ellipse((W * 0.5, H * 0.06, W * 0.94, H * 0.4), fill=(110, 210, 80, 255), outline=(50, 130, 40, 255), width=3 * SS)
    return finish(img, w, h)


def tear(w=26, h=36):
    W, H = w * SS, h * SS
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.polygon([(W * 0.5, 0), (W * 0.95, H * 0.62), (W * 0.05, H * 0.62)], fill=(120, 200, 255, 255))
    d.ellipse((W * 0.05, H * 0.3, W * 0.95, H * 0.98), fill=(120, 200, 255, 255))
    d.ellipse((W * 0.25, H * 0.5, W * 0.5, H * 0.72), fill=(230, 248, 255, 255))
    return finish(img, w, h)


def sparkle(size=64, colour=(255, 250, 200)):
    S = size * SS
    m = Image.new("L", (S, S), 0)
    ImageDraw.Draw(m).polygon(scaled(star_pts(4, 0.22), 0, -S * 0.03, S, S), fill=255)
    g = radial(S, S, colour + (160,), colour + (0,), power=1.5)
    g.alpha_composite(solid((S, S), colour, m))
    return finish(g, size, size)


def glow(size, colour=(255, 255, 255), alpha=255, power=1.6):
    return radial(size, size, colour + (alpha,), colour + (0,), power=power)


def ring(size, colour=(255, 255, 255), width=0.08):
    S = size * 2
    m = Image.new("L", (S, S), 0)
    ImageDraw.Draw(m).ellipse((S * 0.06, S * 0.06, S * 0.94, S * 0.94), outline=255, width=int(S * width))
    m = m.filter(ImageFilter.GaussianBlur(S * 0.012))
    return solid((S, S), colour, m).resize((size, size), Image.LANCZOS)


def rays(size, colour=(255, 255, 255), n=14, alpha=220):
    import ui_art
    return ui_art.rays(size, colour, n, alpha)


def beam(w=200, h=600, colour=(255, 250, 220)):
    import numpy as np
    xs = np.linspace(-1, 1, w)[None, :]
    ys = np.linspace(0, 1, h)[:, None]
    a = np.clip(1 - np.abs(xs) ** 1.5, 0, 1) * (ys ** 0.7) * 230
    arr = np.zeros((h, w, 4), np.uint8)
    arr[..., 0], arr[..., 1], arr[..., 2] = colour
    arr[..., 3] = a.astype(np.uint8)
    return Image.fromarray(arr, "RGBA")


def shard(colour_set, size=44, seed=0):
    """A small broken piece of a block: a rounded triangle in the colour with a highlight."""
    S = size * SS
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    pts = [(S * 0.1, S * 0.2), (S * 0.9, S * 0.1 + seed % 3 * S * 0.05), (S * 0.5, S * 0.9)]
    d.polygon(pts, fill=colour_set["dark"] + (255,))
    inner = [(S * 0.2, S * 0.25), (S * 0.78, S * 0.18), (S * 0.5, S * 0.75)]
    d.polygon(inner, fill=colour_set["light"] + (255,))
    return finish(img, size, size)


def blob(colour_set, size=110):
    """The little creature that hops out of a cleared block."""
    W = size * SS
    img = Image.new("RGBA", (W, W), (0, 0, 0, 0))
    body = _ellipse_img(size, int(size * 0.86), colour_set["light"], colour_set["base"], outline=colour_set["dark"], ow=4)
    img.alpha_composite(body, dest=(0, int(W * 0.14)))
    d = ImageDraw.Draw(img)
    ink = (50, 30, 60, 255)
    for ex in (0.34, 0.62):
        d.ellipse((W * ex - W * 0.06, W * 0.44, W * ex + W * 0.06, W * 0.58), fill=ink)
        d.ellipse((W * ex - W * 0.02, W * 0.46, W * ex + W * 0.02, W * 0.5), fill=(255, 255, 255, 255))
    d.arc((W * 0.4, W * 0.5, W * 0.58, W * 0.68), 20, 160, fill=ink, width=3 * SS)
    return finish(img, size, size)


def word(text, size=170, top=(255, 250, 170), bottom=(255, 150, 30), stroke=(150, 40, 90), sw=12):
    """A commendation word: chunky gradient characters with a thick outline and a shine."""
    t = text_image(text, size, (255, 255, 255), stroke=stroke, stroke_w=sw, gradient=(top, bottom))
    outer = text_image(text, size, (255, 255, 255), stroke=(255, 255, 255), stroke_w=sw + 6, shadow=True)
    img = Image.new("RGBA", outer.size, (0, 0, 0, 0))
    img.alpha_composite(outer)
    img.alpha_composite(t, dest=((outer.width - t.width) // 2, (outer.height - t.height) // 2))
    return img


def item_icon(kind, size=130):
    S = size * SS
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    ink = (70, 40, 30, 255)
    if kind == "hammer":
        # handle then a chunky head, tilted
        h = Image.new("RGBA", (S, S), (0, 0, 0, 0))
        hd = ImageDraw.Draw(h)
        hd.rounded_rectangle((S * 0.44, S * 0.34, S * 0.56, S * 0.94), S * 0.05, fill=(200, 130, 60, 255), outline=ink, width=3 * SS)
        hd.rounded_rectangle((S * 0.16, S * 0.1, S * 0.84, S * 0.42), S * 0.08, fill=(150, 160, 190, 255), outline=ink, width=4 * SS)
        hd.rounded_rectangle((S * 0.2, S * 0.14, S * 0.8, S * 0.24), S * 0.04, fill=(220, 226, 240, 255))
        hd.rectangle((S * 0.12, S * 0.12, S * 0.2, S * 0.4), fill=(230, 80, 80, 255), outline=ink, width=3 * SS)
        hd.rectangle((S * 0.8, S * 0.12, S * 0.88, S * 0.4), fill=(230, 80, 80, 255), outline=ink, width=3 * SS)
        img.alpha_composite(h.rotate(-30, resample=Image.BICUBIC, center=(S / 2, S / 2)))
    elif kind == "brush":
        b = Image.new("RGBA", (S, S), (0, 0, 0, 0))
        bd = ImageDraw.Draw(b)
        bd.rounded_rectangle((S * 0.42, S * 0.42, S * 0.58, S * 0.96), S * 0.06, fill=(250, 170, 60, 255), outline=ink, width=3 * SS)
        bd.rectangle((S * 0.38, S * 0.34, S * 0.62, S * 0.46), fill=(200, 200, 215, 255), outline=ink, width=3 * SS)
        cols = [(255, 92, 150), (48, 160, 255), (255, 160, 32), (96, 206, 64), (196, 160, 255)]
        for i, c in enumerate(cols):
            x0 = S * (0.3 + i * 0.08)
            bd.rounded_rectangle((x0, S * 0.04 + (i % 2) * S * 0.03, x0 + S * 0.1, S * 0.36), S * 0.04, fill=c + (255,))
        bd.rounded_rectangle((S * 0.3, S * 0.04, S * 0.72, S * 0.36), S * 0.05, outline=ink, width=3 * SS)
        img.alpha_composite(b.rotate(30, resample=Image.BICUBIC, center=(S / 2, S / 2)))
    elif kind == "bomb":
        # a red-orange candy bomb with a white rim: it has to read on the HUD's dark socket
        body = (S * 0.12, S * 0.26, S * 0.84, S * 0.96)
        d.ellipse((body[0] - 4 * SS, body[1] - 4 * SS, body[2] + 4 * SS, body[3] + 4 * SS), fill=(255, 250, 240, 255))
        shade = radial(int(body[2] - body[0]), int(body[3] - body[1]), (255, 140, 90, 255), (200, 40, 50, 255),
                       cx=0.38, cy=0.32)
        m = Image.new("L", shade.size, 0)
        ImageDraw.Draw(m).ellipse((0, 0, shade.width - 1, shade.height - 1), fill=255)
        shade.putalpha(m)
        img.alpha_composite(shade, dest=(int(body[0]), int(body[1])))
        d.ellipse(body, outline=ink, width=3 * SS)
        d.ellipse((S * 0.24, S * 0.36, S * 0.42, S * 0.5), fill=(255, 235, 220, 230))
        d.rounded_rectangle((S * 0.52, S * 0.16, S * 0.72, S * 0.34), S * 0.03, fill=(255, 214, 90, 255), outline=ink, width=3 * SS)
        d.line([(S * 0.62, S * 0.18), (S * 0.72, S * 0.06), (S * 0.86, S * 0.08)], fill=(255, 240, 200, 255), width=5 * SS)
    img = with_shadow(img, 3 * SS, (0, 5 * SS), 0.35)
    return finish(img, size, size)


def fuse_spark(size=60):
    return sparkle(size, (255, 210, 80))


def count_badge(w=88, h=58):
    """The plate under an item count: a dark pill with a gold rim, like the no-moves prompt's."""
    S = SS
    img = Image.new("RGBA", (w * S, h * S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, w * S - 1, h * S - 1), h * S // 2, fill=(255, 214, 110, 255))
    d.rounded_rectangle((4 * S, 4 * S, w * S - 4 * S, h * S - 4 * S), (h - 8) * S // 2, fill=(80, 40, 150, 255))
    return finish(img, w, h)


def light_column(w=320, h=1000, colour=(255, 226, 140)):
    """A soft column of light, brightest at its foot and thinning upwards (no hard disc)."""
    import numpy as np
    xs = np.linspace(-1, 1, w)[None, :]
    ys = np.linspace(1, 0, h)[:, None]  # image row 0 is the top: 0 there, 1 at the foot
    a = np.clip(1 - np.abs(xs) ** 2, 0, 1) ** 1.5 * (0.25 + 0.75 * ys ** 1.6) * 170
    a *= np.clip((1 - ys) / 0.08, 0, 1) * 0.6 + 0.4  # the foot fades into the screen edge
    arr = np.zeros((h, w, 4), np.uint8)
    arr[..., 0], arr[..., 1], arr[..., 2] = colour
    arr[..., 3] = np.clip(a, 0, 255).astype(np.uint8)
    return Image.fromarray(arr, "RGBA")


def band(w=1320, h=200, top=(160, 90, 230), bottom=(96, 44, 180), rim=(255, 214, 110)):
    """The level banner's strip: an opaque purple band with a gold rim and a soft shadow."""
    S = 2
    img = Image.new("RGBA", (w * S, h * S), (0, 0, 0, 0))
    pad = 14 * S
    bw, bh = w * S - 2 * pad, h * S - 2 * pad
    m = Image.new("L", (bw, bh), 0)
    ImageDraw.Draw(m).rounded_rectangle((0, 0, bw - 1, bh - 1), bh // 2, fill=255)
    img.alpha_composite(solid((bw, bh), rim, m), dest=(pad, pad))
    iw, ih = bw - 12 * S, bh - 12 * S
    face = vgradient(iw, ih, top, bottom)
    fm = Image.new("L", (iw, ih), 0)
    ImageDraw.Draw(fm).rounded_rectangle((0, 0, iw - 1, ih - 1), ih // 2, fill=255)
    face.putalpha(fm)
    img.alpha_composite(face, dest=(pad + 6 * S, pad + 6 * S))
    gloss = Image.new("L", (iw, ih), 0)
    ImageDraw.Draw(gloss).rounded_rectangle((ih // 3, 4 * S, iw - ih // 3, ih // 2), ih // 4, fill=60)
    img.alpha_composite(solid((iw, ih), (255, 255, 255), gloss), dest=(pad + 6 * S, pad + 6 * S))
    img = with_shadow(img, 6 * S, (0, 8 * S), 0.4)
    return img.resize((w, h), Image.LANCZOS)
