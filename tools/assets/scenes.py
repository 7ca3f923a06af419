"""Large pictures: the backdrop, the HUD bar, the logo, level buttons and the challenge trail."""
import math
import random

from PIL import Image, ImageDraw, ImageFilter

from art import SS, COLOURS, COLOUR_ORDER, apply_mask, font, mask_rrect, mix, radial, solid, \
    star_pts, scaled, text_image, vgradient, with_shadow


def world_bg(w=768, h=1700):
    """Half-resolution backdrop (drawn at scale 2): dusk-to-day sky, soft stars, clouds and candy hills."""
    rnd = random.Random(7)
    sky = vgradient(w, h, (70, 48, 150), (255, 170, 200))
    # a warm glow low in the sky
    g = radial(w, h, (255, 230, 180, 150), (255, 230, 180, 0), cx=0.5, cy=0.72, power=1.0)
    sky.alpha_composite(g)
    d = ImageDraw.Draw(sky)
    for _ in range(120):
        x, y = rnd.uniform(0, w), rnd.uniform(0, h * 0.55)
        r = rnd.choice([0.8, 1.0, 1.3, 1.8])
        a = int(rnd.uniform(100, 230) * (1 - y / (h * 0.6)))
        d.ellipse((x - r, y - r, x + r, y + r), fill=(255, 255, 240, max(0, a)))
    for _ in range(7):
        x, y, s = rnd.uniform(0, w), rnd.uniform(20, h * 0.45), rnd.uniform(10, 18)
        m = Image.new("L", (int(s * 2), int(s * 2)), 0)
        ImageDraw.Draw(m).polygon(scaled(star_pts(4, 0.3), 0, 0, s * 2, s * 2), fill=200)
        sky.alpha_composite(solid(m.size, (255, 250, 220), m), dest=(int(x - s), int(y - s)))
    # clouds: overlapping soft circles
    for cy, cx, sc in ((h * 0.30, w * 0.2, 1.0), (h * 0.40, w * 0.8, 1.2), (h * 0.55, w * 0.35, 0.9),
                       (h * 0.18, w * 0.7, 0.7)):
        cl = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        cd = ImageDraw.Draw(cl)
        for dx, dy, r in ((-60, 10, 40), (-20, -10, 55), (30, -5, 48), (70, 12, 36), (0, 20, 50)):
            r *= sc
            cd.ellipse((cx + dx * sc - r, cy + dy * sc - r, cx + dx * sc + r, cy + dy * sc + r),
                       fill=(255, 246, 255, 200))
        sky.alpha_composite(cl.filter(ImageFilter.GaussianBlur(2)))
    # rolling hills at the bottom in three layers, lollipops on the middle one
    def hill_y(x, base, amp, ph):
        return base - amp * (0.6 * math.sin(x / w * 5.2 + ph) + 0.4 * math.sin(x / w * 11 + ph * 2))

    for layer_no, (base, amp, col, ph) in enumerate(((h * 0.80, 40, (176, 120, 220), 0.3),
                                                     (h * 0.86, 34, (130, 200, 140), 1.7),
                                                     (h * 0.92, 26, (96, 176, 110), 2.9))):
        if layer_no == 1:
            for x, size, colours in ((w * 0.12, 30, ((255, 120, 170), (255, 230, 240))),
                                     (w * 0.47, 24, ((120, 190, 255), (235, 245, 255))),
                                     (w * 0.83, 34, ((255, 190, 80), (255, 246, 220)))):
                sky.alpha_composite(lollipop(x, hill_y(x, base, amp, ph) + 6, size, colours, w, h))
        pts = [(0, h)]
        for x in range(0, w + 9, 8):
            pts.append((x, hill_y(x, base, amp, ph)))
        pts.append((w, h))
        layer = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        ImageDraw.Draw(layer).polygon(pts, fill=col + (255,))
        hl = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        ImageDraw.Draw(hl).line(pts[1:-1], fill=mix(col, (255, 255, 255), 0.4) + (255,), width=3)
        sky.alpha_composite(layer)
        sky.alpha_composite(hl)
    return sky.convert("RGB")


def lollipop(x, ground, size, colours, w, h):
    """A candy on a stick standing on a hill: a swirl of two colours."""
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    top = ground - size * 3.2
    d.rounded_rectangle((x - 3, top, x + 3, ground), 3, fill=(255, 250, 240, 255))
    cx, cy = x, top
    d.ellipse((cx - size, cy - size, cx + size, cy + size), fill=colours[0] + (255,))
    spiral = [(cx + math.cos(t) * size * 0.92 * t / (5 * math.pi), cy + math.sin(t) * size * 0.92 * t / (5 * math.pi))
              for t in [i * 0.1 for i in range(158)]]
    d.line(spiral, fill=colours[1] + (255,), width=max(3, size // 5), joint="curve")
    shine = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    ImageDraw.Draw(shine).ellipse((cx - size * 0.6, cy - size * 0.72, cx - size * 0.2, cy - size * 0.4),
                                  fill=(255, 255, 255, 150))
    img.alpha_composite(shine)
    return img


def logo(w=1100, h=380):
    """The game title: the letters in the five block colours on one baseline, with the mascot's name.

    Each letter is cut to its own box, so it is placed by the font's own top of that
    box: round letters sit on the line instead of floating to the top. The "l" is the
    looped script form, which reads as a drawn letter rather than a bare bar.
    """
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    letters = "mor\u2113o"
    size, stroke_w = 230, 14
    f = font(size * SS, cjk=False)
    tops = [f.getbbox(ch, stroke_width=stroke_w * SS)[1] / SS for ch in letters]
    parts = []
    for i, ch in enumerate(letters):
        c = COLOURS[COLOUR_ORDER[i]]
        parts.append(text_image(ch, size, c["base"], stroke=(255, 255, 255), stroke_w=stroke_w, cjk=False,
                                gradient=(c["light"], c["dark"])))
    width = sum(t.width - 30 for t in parts) + 30
    x = (w - width) // 2
    for t, top in zip(parts, tops):
        img.alpha_composite(t, dest=(x, int(round(top - min(tops))) + 4))
        x += t.width - 30
    sub = text_image("消消乐", 100, (255, 255, 255), stroke=(150, 60, 140), stroke_w=8,
                     gradient=((255, 250, 180), (255, 190, 60)))
    img.alpha_composite(sub, dest=((w - sub.width) // 2, h - sub.height))
    return img


def hud_bar(w=1536, h=520):
    """The game HUD background: a rounded band hanging from the top with plates for the values."""
    s = 2
    img = Image.new("RGBA", (w * s, h * s), (0, 0, 0, 0))
    band_h = 360 * s
    band = vgradient(w * s, band_h, (70, 40, 140, 235), (120, 70, 190, 235))
    m = Image.new("L", (w * s, band_h), 0)
    ImageDraw.Draw(m).rounded_rectangle((0, -100 * s, w * s - 1, band_h - 1), 70 * s, fill=255)
    band = apply_mask(band, m)
    img.alpha_composite(band, dest=(0, 0))
    edge = Image.new("L", (w * s, band_h), 0)
    ImageDraw.Draw(edge).rounded_rectangle((6 * s, -100 * s, w * s - 7 * s, band_h - 7 * s), 64 * s,
                                           outline=255, width=5 * s)
    img.alpha_composite(solid(edge.size, (200, 160, 255), edge.point(lambda v: v // 2)))

    def plate(x0, y0, x1, y1, col=(40, 20, 90, 200)):
        pw, ph = (x1 - x0) * s, (y1 - y0) * s
        p = solid((pw, ph), col[:3], mask_rrect(pw, ph, ph // 2).point(lambda v: v * col[3] // 255))
        img.alpha_composite(p, dest=(x0 * s, y0 * s))

    # top row (image y from the top): level, target, gold
    plate(175, 22, 330, 118)
    plate(360, 22, 900, 118)
    plate(1110, 22, 1500, 118)
    # second row: score
    plate(180, 196, 880, 318)
    img = with_shadow(img, 10 * s, (0, 10 * s), 0.35)
    return img.resize((w, h), Image.LANCZOS)


def challenge_path(w=768, h=1050, points=()):
    """A dotted candy trail through the level buttons (points in half-size pixels, top-left origin)."""
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    pts = list(points)
    # sample the polyline with rounded joints as dots
    dots = []
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        n = int(math.hypot(x1 - x0, y1 - y0) / 16)
        for i in range(n):
            t = i / max(1, n)
            dots.append((x0 + (x1 - x0) * t, y0 + (y1 - y0) * t))
    for i, (x, y) in enumerate(dots):
        r = 6
        d.ellipse((x - r - 2, y - r - 2, x + r + 2, y + r + 2), fill=(120, 70, 160, 160))
        d.ellipse((x - r, y - r, x + r, y + r), fill=(255, 250, 230, 230))
    return img


def level_button(colour, size=200):
    c = COLOURS[colour]
    S = size * 4
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse((12, 20, S - 12, S - 4), fill=c["dark"] + (255,))
    face = radial(S - 40, S - 60, c["light"], c["base"], cx=0.4, cy=0.3)
    fm = Image.new("L", face.size, 0)
    ImageDraw.Draw(fm).ellipse((0, 0, face.width - 1, face.height - 1), fill=255)
    img.alpha_composite(apply_mask(face, fm), dest=(20, 16))
    ring = Image.new("L", (S, S), 0)
    ImageDraw.Draw(ring).ellipse((36, 32, S - 36, S - 52), outline=255, width=12)
    img.alpha_composite(solid((S, S), (255, 255, 255), ring.point(lambda v: v * 3 // 5)))
    gl = Image.new("L", (S, S), 0)
    ImageDraw.Draw(gl).ellipse((S * 0.24, S * 0.12, S * 0.7, S * 0.36), fill=120)
    img.alpha_composite(solid((S, S), (255, 255, 255), gl.filter(ImageFilter.GaussianBlur(12))))
    img = with_shadow(img, 14, (0, 20), 0.4)
    return img.resize((size, size), Image.LANCZOS)


def level_deco(colour, size=90):
    """Three little stars arched over a level button."""
    img = Image.new("RGBA", (size * 2, size), (0, 0, 0, 0))
    for i, (x, y, s) in enumerate(((20, 40, 44), (68, 8, 56), (128, 40, 44))):
        m = Image.new("L", (s * 4, s * 4), 0)
        ImageDraw.Draw(m).polygon(scaled(star_pts(5, 0.5), 0, 0, s * 4, s * 4), fill=255)
        st = solid(m.size, (255, 214, 60), m)
        inner = m.filter(ImageFilter.MinFilter(9))
        st.alpha_composite(solid(m.size, (255, 246, 160), inner))
        st = st.resize((s, s), Image.LANCZOS)
        img.alpha_composite(st, dest=(x, y))
    return with_shadow(img, 2, (0, 3), 0.3)


def countdown_face(w=440, h=150):
    s = 2
    p = vgradient(w * s, h * s, (60, 30, 110, 230), (30, 16, 70, 230))
    p = apply_mask(p, mask_rrect(w * s, h * s, h * s // 2))
    rim = Image.new("L", (w * s, h * s), 0)
    ImageDraw.Draw(rim).rounded_rectangle((4 * s, 4 * s, w * s - 5 * s, h * s - 5 * s), h * s // 2 - 4 * s,
                                          outline=255, width=4 * s)
    p.alpha_composite(solid(p.size, (255, 210, 120), rim))
    return p.resize((w, h), Image.LANCZOS)


def plate(w, h, colour=(50, 24, 100), alpha=200, r=None):
    s = 2
    r = r if r is not None else h // 2
    m = mask_rrect(w * s, h * s, r * s).point(lambda v: v * alpha // 255)
    p = solid((w * s, h * s), colour, m)
    return p.resize((w, h), Image.LANCZOS)
