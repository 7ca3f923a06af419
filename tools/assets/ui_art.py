"""The game's art pieces: blocks, pattern icons, panels, buttons and icons.

Each function returns a PIL RGBA image at its final pixel size.
"""
import math

from PIL import Image, ImageDraw, ImageFilter

from art import (COLOURS, GLYPH_OF, SS, UI, apply_mask, finish, glyph_mask, mask_rrect, mix,
                 radial, scaled, shadow_of, solid, star_pts, heart_pts, text_image, vgradient,
                 with_shadow)

BLOCK_W, BLOCK_H = 148, 132


def _gloss(w, h, box, r, strength=0.55):
    """A white highlight that fades downwards, clipped to the upper part of a rounded box."""
    x0, y0, x1, y1 = box
    hw, hh = int(x1 - x0), int((y1 - y0) * 0.48)
    g = vgradient(hw, hh, (255, 255, 255, int(255 * strength)), (255, 255, 255, 0))
    m = mask_rrect(hw, hh, r)
    g = apply_mask(g, m)
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    out.alpha_composite(g, dest=(int(x0), int(y0)))
    return out


def block(colour, look):
    """A glossy candy tile with the colour's glyph; look 1 is round and soft, look 2 a cut gem."""
    c = COLOURS[colour]
    W, H = BLOCK_W * SS, BLOCK_H * SS
    bx0, by0, bx1, by1 = 6 * SS, 4 * SS, W - 6 * SS, H - 10 * SS
    bw, bh = bx1 - bx0, by1 - by0
    r = (30 if look == 1 else 20) * SS
    # depth: the dark base shows below the face
    base = solid((bw, bh), c["dark"], mask_rrect(bw, bh, r))
    body = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    body.alpha_composite(base, dest=(bx0, by0))
    fw, fh = bw - 8 * SS, bh - 16 * SS
    if look == 1:
        face = vgradient(fw, fh, c["light"], c["base"])
        face = apply_mask(face, mask_rrect(fw, fh, r - 4 * SS))
    else:
        face = radial(fw, fh, c["light"], c["base"], cx=0.35, cy=0.3, power=0.8)
        face = apply_mask(face, mask_rrect(fw, fh, r - 4 * SS))
        # bevel: a darker inner square makes the tile read as a cut gem
        iw, ih = int(fw * 0.64), int(fh * 0.64)
        inner = vgradient(iw, ih, c["base"], mix(c["base"], c["dark"], 0.45))
        inner = apply_mask(inner, mask_rrect(iw, ih, 14 * SS))
        face.alpha_composite(inner, dest=((fw - iw) // 2, (fh - ih) // 2 + 2 * SS))
    body.alpha_composite(face, dest=(bx0 + 4 * SS, by0 + 4 * SS))
    body.alpha_composite(_gloss(W, H, (bx0 + 12 * SS, by0 + 7 * SS, bx1 - 12 * SS, by1), r - 10 * SS,
                                0.7 if look == 1 else 0.5))
    # the glyph, so colour is never the only cue
    gs = int(min(fw, fh) * (0.64 if look == 1 else 0.5))
    gm = glyph_mask(GLYPH_OF[colour], gs)
    gx, gy = bx0 + 4 * SS + (fw - gs) // 2, by0 + 4 * SS + (fh - gs) // 2 + 2 * SS
    if look == 1:
        g = solid((gs, gs), (255, 255, 255), gm.point(lambda v: int(v * 0.92)))
        gsh = solid((gs, gs), c["dark"], gm.point(lambda v: int(v * 0.55))).filter(ImageFilter.GaussianBlur(2 * SS))
        body.alpha_composite(gsh, dest=(gx, gy + 4 * SS))
        body.alpha_composite(g, dest=(gx, gy))
    else:
        g = solid((gs, gs), c["light"], gm)
        rim = solid((gs, gs), (255, 255, 255), gm.filter(ImageFilter.MaxFilter(5)))
        body.alpha_composite(rim, dest=(gx, gy))
        body.alpha_composite(g, dest=(gx, gy))
        # a sparkle in the corner
        sp = Image.new("L", (30 * SS, 30 * SS), 0)
        ImageDraw.Draw(sp).polygon(scaled(star_pts(4, 0.25), 0, 0, 30 * SS, 30 * SS), fill=230)
        body.alpha_composite(solid(sp.size, (255, 255, 255), sp), dest=(bx1 - 44 * SS, by0 + 10 * SS))
    out = shadow_of(body, 4 * SS, (60, 20, 60), 0.45, (0, 5 * SS))
    out.alpha_composite(body)
    return finish(out, BLOCK_W, BLOCK_H)


def pattern_icon(colour, lit, size=72):
    """A pattern medallion: the glyph on a round badge; unlit is a faint outline."""
    c = COLOURS[colour]
    S = size * SS
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    pad = 4 * SS
    if lit:
        glow = radial(S, S, c["light"] + (255,), c["base"] + (0,), power=1.2)
        img.alpha_composite(glow)
        disc = radial(S - 2 * pad * 2, S - 2 * pad * 2, c["light"], c["base"], cx=0.4, cy=0.35)
        dm = Image.new("L", disc.size, 0)
        ImageDraw.Draw(dm).ellipse((0, 0, disc.width - 1, disc.height - 1), fill=255)
        disc = apply_mask(disc, dm)
        img.alpha_composite(disc, dest=(2 * pad, 2 * pad))
        ring = Image.new("L", (S, S), 0)
        ImageDraw.Draw(ring).ellipse((2 * pad, 2 * pad, S - 2 * pad, S - 2 * pad), outline=255, width=3 * SS)
        img.alpha_composite(solid((S, S), (255, 255, 255), ring))
        gs = int(S * 0.5)
        gm = glyph_mask(GLYPH_OF[colour], gs)
        img.alpha_composite(solid((gs, gs), c["dark"], gm.point(lambda v: v // 2)), dest=((S - gs) // 2, (S - gs) // 2 + 3 * SS))
        img.alpha_composite(solid((gs, gs), (255, 255, 255), gm), dest=((S - gs) // 2, (S - gs) // 2))
    else:
        disc = Image.new("L", (S, S), 0)
        ImageDraw.Draw(disc).ellipse((2 * pad, 2 * pad, S - 2 * pad, S - 2 * pad), fill=110)
        img.alpha_composite(solid((S, S), (40, 30, 90), disc))
        gs = int(S * 0.5)
        gm = glyph_mask(GLYPH_OF[colour], gs)
        img.alpha_composite(solid((gs, gs), mix(c["base"], (90, 80, 140), 0.55), gm), dest=((S - gs) // 2, (S - gs) // 2))
    return finish(img, size, size)


def panel(w, h, r=70, top=None, bottom=None, rim=None, rim_w=10, shadow=True, inner_line=True):
    """A cream dialog card with a warm rim, an inner line and a soft shadow."""
    top = top or UI["panel_top"]
    bottom = bottom or UI["panel_bottom"]
    rim = rim or UI["panel_rim"]
    s = 2  # panels are large and smooth: a lower supersample is enough
    W, H = w * s, h * s
    pad = 30 * s
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    bw, bh = W - 2 * pad, H - 2 * pad
    img.alpha_composite(solid((bw, bh), rim, mask_rrect(bw, bh, r * s)), dest=(pad, pad))
    iw, ih = bw - 2 * rim_w * s, bh - 2 * rim_w * s - 6 * s
    face = apply_mask(vgradient(iw, ih, top, bottom), mask_rrect(iw, ih, (r - rim_w) * s))
    img.alpha_composite(face, dest=(pad + rim_w * s, pad + rim_w * s))
    if inner_line:
        lm = Image.new("L", (iw, ih), 0)
        ImageDraw.Draw(lm).rounded_rectangle((14 * s, 14 * s, iw - 14 * s, ih - 14 * s), (r - rim_w - 10) * s,
                                             outline=255, width=4 * s)
        img.alpha_composite(solid((iw, ih), mix(bottom, rim, 0.35), lm.point(lambda v: v * 2 // 3)),
                            dest=(pad + rim_w * s, pad + rim_w * s))
    if shadow:
        img = with_shadow(img, 12 * s, (0, 14 * s), 0.45)
    return img.resize((w, h), Image.LANCZOS)


def ribbon(text, w=760, h=170, colour=((255, 126, 160), (230, 60, 110), (160, 30, 80))):
    """A title ribbon with folded ends and the title in white."""
    top, mid, dark = colour
    W, H = w * SS, h * SS
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    # tails
    tail = [(0, H * 0.3), (W * 0.16, H * 0.3), (W * 0.16, H * 0.92), (0, H * 0.92), (W * 0.06, H * 0.61)]
    d.polygon(tail, fill=dark + (255,))
    d.polygon([(W - x, y) for x, y in tail], fill=dark + (255,))
    bw, bh = int(W * 0.8), int(H * 0.72)
    band = apply_mask(vgradient(bw, bh, top, mid), mask_rrect(bw, bh, 24 * SS))
    img.alpha_composite(band, dest=((W - bw) // 2, 0))
    img = finish(with_shadow(img, 4 * SS, (0, 6 * SS), 0.35), w, h)
    t = text_image(text, 78, (255, 255, 255), stroke=dark, stroke_w=5)
    img.alpha_composite(t, dest=((w - t.width) // 2, max(0, int(h * 0.36) - t.height // 2)))
    return img


def pill_button(label, w=520, h=180, palette="btn_green", text_size=78):
    """A chunky rounded button: gradient face, darker base for depth, gloss and a baked label."""
    top, mid, dark = UI[palette]
    W, H = w * SS, h * SS
    pad = 8 * SS
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    bw, bh = W - 2 * pad, H - 2 * pad
    r = bh // 2
    img.alpha_composite(solid((bw, bh), dark, mask_rrect(bw, bh, r)), dest=(pad, pad))
    fw, fh = bw - 10 * SS, bh - 22 * SS
    face = apply_mask(vgradient(fw, fh, top, mid), mask_rrect(fw, fh, fh // 2))
    img.alpha_composite(face, dest=(pad + 5 * SS, pad + 5 * SS))
    img.alpha_composite(_gloss(W, H, (pad + 30 * SS, pad + 10 * SS, W - pad - 30 * SS, pad + fh), fh // 4, 0.5))
    img = with_shadow(img, 5 * SS, (0, 7 * SS), 0.4)
    img = finish(img, w, h)
    if label:
        t = text_image(label, text_size, (255, 255, 255), stroke=dark, stroke_w=5)
        img.alpha_composite(t, dest=((w - t.width) // 2, (h - 14 - t.height) // 2))
    return img


def round_button(icon_fn, size=150, palette="btn_orange"):
    """A round button with a drawn icon in the middle."""
    top, mid, dark = UI[palette]
    S = size * SS
    pad = 8 * SS
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse((pad, pad, S - pad, S - pad), fill=dark + (255,))
    fs = S - 2 * pad - 10 * SS
    face = vgradient(fs, fs - 10 * SS, top, mid)
    fm = Image.new("L", face.size, 0)
    ImageDraw.Draw(fm).ellipse((0, 0, face.width - 1, face.height - 1), fill=255)
    img.alpha_composite(apply_mask(face, fm), dest=(pad + 5 * SS, pad + 4 * SS))
    gl = Image.new("L", (S, S), 0)
    ImageDraw.Draw(gl).ellipse((S * 0.25, S * 0.12, S * 0.75, S * 0.4), fill=90)
    img.alpha_composite(solid((S, S), (255, 255, 255), gl.filter(ImageFilter.GaussianBlur(3 * SS))))
    icon = Image.new("L", (S, S), 0)
    icon_fn(ImageDraw.Draw(icon), S)
    img.alpha_composite(solid((S, S), dark, icon), dest=(0, 4 * SS))
    img.alpha_composite(solid((S, S), (255, 255, 255), icon))
    img = with_shadow(img, 4 * SS, (0, 6 * SS), 0.4)
    return finish(img, size, size)


# ---- icon strokes on an L canvas of size S ---------------------------------

def icon_close(d, S):
    w = int(S * 0.11)
    d.line([(S * 0.33, S * 0.33), (S * 0.67, S * 0.67)], fill=255, width=w)
    d.line([(S * 0.67, S * 0.33), (S * 0.33, S * 0.67)], fill=255, width=w)


def icon_gear(d, S):
    cx = cy = S / 2
    for i in range(8):
        a = math.pi * 2 * i / 8
        x, y = cx + math.cos(a) * S * 0.24, cy + math.sin(a) * S * 0.24
        d.ellipse((x - S * 0.07, y - S * 0.07, x + S * 0.07, y + S * 0.07), fill=255)
    d.ellipse((cx - S * 0.23, cy - S * 0.23, cx + S * 0.23, cy + S * 0.23), fill=255)
    d.ellipse((cx - S * 0.09, cy - S * 0.09, cx + S * 0.09, cy + S * 0.09), fill=0)


def icon_pause(d, S):
    d.rounded_rectangle((S * 0.34, S * 0.3, S * 0.45, S * 0.7), S * 0.03, fill=255)
    d.rounded_rectangle((S * 0.55, S * 0.3, S * 0.66, S * 0.7), S * 0.03, fill=255)


def icon_back(d, S):
    w = int(S * 0.11)
    d.line([(S * 0.58, S * 0.3), (S * 0.38, S * 0.5), (S * 0.58, S * 0.7)], fill=255, width=w, joint="curve")
    for x, y in ((S * 0.58, S * 0.3), (S * 0.38, S * 0.5), (S * 0.58, S * 0.7)):
        d.ellipse((x - w / 2, y - w / 2, x + w / 2, y + w / 2), fill=255)


def icon_plus(d, S):
    w = int(S * 0.12)
    d.line([(S * 0.5, S * 0.3), (S * 0.5, S * 0.7)], fill=255, width=w)
    d.line([(S * 0.3, S * 0.5), (S * 0.7, S * 0.5)], fill=255, width=w)


def icon_exit(d, S):
    w = int(S * 0.09)
    d.arc((S * 0.28, S * 0.3, S * 0.72, S * 0.74), 300, 240, fill=255, width=w)
    d.line([(S * 0.5, S * 0.24), (S * 0.5, S * 0.5)], fill=255, width=w)


def icon_note(d, S):
    d.ellipse((S * 0.26, S * 0.56, S * 0.44, S * 0.72), fill=255)
    d.ellipse((S * 0.54, S * 0.5, S * 0.72, S * 0.66), fill=255)
    d.polygon([(S * 0.4, S * 0.64), (S * 0.44, S * 0.64), (S * 0.44, S * 0.36), (S * 0.68, S * 0.3),
               (S * 0.68, S * 0.58), (S * 0.72, S * 0.58), (S * 0.72, S * 0.22), (S * 0.4, S * 0.3)], fill=255)


def icon_speaker(d, S):
    d.polygon([(S * 0.24, S * 0.42), (S * 0.36, S * 0.42), (S * 0.52, S * 0.28), (S * 0.52, S * 0.72),
               (S * 0.36, S * 0.58), (S * 0.24, S * 0.58)], fill=255)
    w = int(S * 0.05)
    d.arc((S * 0.46, S * 0.36, S * 0.66, S * 0.64), 300, 60, fill=255, width=w)
    d.arc((S * 0.46, S * 0.26, S * 0.78, S * 0.74), 300, 60, fill=255, width=w)


def icon_double(d, S):
    # a finger tapping twice: two rings and a dot
    w = int(S * 0.05)
    d.ellipse((S * 0.3, S * 0.3, S * 0.7, S * 0.7), outline=255, width=w)
    d.ellipse((S * 0.2, S * 0.2, S * 0.8, S * 0.8), outline=255, width=w)
    d.ellipse((S * 0.42, S * 0.42, S * 0.58, S * 0.58), fill=255)


def switch(on, w=220, h=110):
    """A toggle switch: green with the knob right when on, grey with the knob left when off."""
    W, H = w * SS, h * SS
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    pad = 6 * SS
    tw, th = W - 2 * pad, H - 2 * pad
    track_top, track_bot = ((120, 220, 80), (60, 170, 40)) if on else ((190, 190, 200), (150, 150, 165))
    img.alpha_composite(solid((tw, th), (40, 110, 30) if on else (110, 110, 125), mask_rrect(tw, th, th // 2)), dest=(pad, pad))
    fw, fh = tw - 8 * SS, th - 8 * SS
    img.alpha_composite(apply_mask(vgradient(fw, fh, track_bot, track_top), mask_rrect(fw, fh, fh // 2)),
                        dest=(pad + 4 * SS, pad + 4 * SS))
    label = "开" if on else "关"
    t = text_image(label, 40, (255, 255, 255), shadow=False)
    kd = th - 4 * SS
    kx = W - pad - kd - 2 * SS if on else pad + 2 * SS
    knob = radial(kd, kd, (255, 255, 255), (222, 226, 236), cx=0.4, cy=0.35)
    km = Image.new("L", (kd, kd), 0)
    ImageDraw.Draw(km).ellipse((0, 0, kd - 1, kd - 1), fill=255)
    knob = apply_mask(knob, km)
    kimg = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    kimg.alpha_composite(knob, dest=(kx, pad + 2 * SS))
    img.alpha_composite(with_shadow(kimg, 3 * SS, (0, 3 * SS), 0.4))
    img = finish(with_shadow(img, 3 * SS, (0, 4 * SS), 0.3), w, h)
    tx = int(w * 0.24) if on else int(w * 0.6)
    img.alpha_composite(t, dest=(tx, (h - t.height) // 2))
    return img


def coin(size=90):
    S = size * SS
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse((2 * SS, 4 * SS, S - 2 * SS, S - 2 * SS), fill=(196, 110, 10, 255))
    face = radial(S - 12 * SS, S - 16 * SS, (255, 244, 150), (250, 186, 30), cx=0.38, cy=0.32)
    fm = Image.new("L", face.size, 0)
    ImageDraw.Draw(fm).ellipse((0, 0, face.width - 1, face.height - 1), fill=255)
    img.alpha_composite(apply_mask(face, fm), dest=(6 * SS, 6 * SS))
    st = Image.new("L", (S, S), 0)
    ImageDraw.Draw(st).polygon(scaled(star_pts(5, 0.48), S * 0.27, S * 0.25, S * 0.46, S * 0.46), fill=255)
    img.alpha_composite(solid((S, S), (226, 140, 20), st), dest=(0, 2 * SS))
    img.alpha_composite(solid((S, S), (255, 236, 120), st))
    return finish(img, size, size)


def coin_pile(count, w=130, h=110):
    """Coins stacked: more coins for a bigger prize."""
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    c = coin(56)
    spots = {1: [(37, 40)], 2: [(14, 46), (58, 46), (36, 24)],
             4: [(0, 52), (37, 54), (74, 52), (18, 28), (56, 28), (37, 4)]}[count]
    for x, y in spots:
        img.alpha_composite(c, dest=(x, y))
    return with_shadow(img, 3, (0, 4), 0.35)


def heart_icon(size=110):
    S = size * SS
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    m = Image.new("L", (S, S), 0)
    ImageDraw.Draw(m).polygon(scaled(heart_pts(), 0, S * 0.02, S, S), fill=255)
    img.alpha_composite(solid((S, S), (190, 20, 60), m))
    inner = m.filter(ImageFilter.MinFilter(9 * 2 + 1))
    face = radial(S, S, (255, 150, 170), (240, 40, 80), cx=0.38, cy=0.3)
    face.putalpha(inner)
    img.alpha_composite(face, dest=(0, -3 * SS))
    gl = Image.new("L", (S, S), 0)
    ImageDraw.Draw(gl).ellipse((S * 0.22, S * 0.2, S * 0.42, S * 0.36), fill=200)
    img.alpha_composite(solid((S, S), (255, 255, 255), gl.filter(ImageFilter.GaussianBlur(3 * SS))))
    img = with_shadow(img, 3 * SS, (0, 4 * SS), 0.35)
    return finish(img, size, size)


def stamp(size=80):
    """The "passed" seal: a green rosette with a check mark."""
    S = size * SS
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    m = Image.new("L", (S, S), 0)
    ImageDraw.Draw(m).polygon(scaled(star_pts(12, 0.84), 0.02 * S, 0.0, S * 0.96, S * 0.96), fill=255)
    img.alpha_composite(solid((S, S), (30, 130, 40), m))
    inner = Image.new("L", (S, S), 0)
    ImageDraw.Draw(inner).ellipse((S * 0.16, S * 0.18, S * 0.84, S * 0.86), fill=255)
    face = radial(S, S, (170, 250, 110), (60, 180, 50), cx=0.4, cy=0.35)
    face.putalpha(inner)
    img.alpha_composite(face)
    ck = Image.new("L", (S, S), 0)
    ImageDraw.Draw(ck).line([(S * 0.32, S * 0.52), (S * 0.46, S * 0.66), (S * 0.7, S * 0.38)], fill=255,
                            width=int(S * 0.1), joint="curve")
    img.alpha_composite(solid((S, S), (255, 255, 255), ck))
    img = with_shadow(img, 2 * SS, (0, 3 * SS), 0.35)
    return finish(img, size, size)


def card_front(w=180, h=230):
    img = panel(w + 30, h + 30, r=30, top=(255, 252, 240), bottom=(255, 232, 190), rim=(240, 170, 60),
                rim_w=6, inner_line=False, shadow=False)
    return img.resize((w, h), Image.LANCZOS)


def card_back(w=180, h=230):
    img = panel(w + 30, h + 30, r=30, top=(140, 120, 255), bottom=(90, 70, 220), rim=(60, 40, 170),
                rim_w=6, inner_line=True, shadow=False).resize((w, h), Image.LANCZOS)
    q = text_image("?", 110, (255, 255, 255), stroke=(60, 40, 170), stroke_w=5, cjk=False)
    img.alpha_composite(q, dest=((w - q.width) // 2, (h - q.height) // 2))
    return img


def bubble(w, h, tail="down-left"):
    """A white speech bubble with a tail ("up-right", "down-left" or "down-right") towards the speaker."""
    s = 2
    W, H = w * s, h * s
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    th = 70 * s
    up = tail.startswith("up")
    body = (20 * s, (th if up else 20 * s), W - 20 * s, (H - 20 * s if up else H - th))
    right = tail.endswith("right")
    bx0, bx1 = (W * 0.64, W * 0.80) if right else (W * 0.20, W * 0.36)
    tipx = W * 0.86 if right else W * 0.14
    if up:
        tp = [(bx0, body[1] + 10 * s), (bx1, body[1] + 10 * s), (tipx, 8 * s)]
    else:
        tp = [(bx0, body[3] - 10 * s), (bx1, body[3] - 10 * s), (tipx, H - 8 * s)]
    outline, fill = (120, 80, 180, 255), (255, 255, 255, 255)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle(body, 60 * s, fill=outline)
    d.polygon(tp, fill=outline)
    d.rounded_rectangle((body[0] + 8 * s, body[1] + 8 * s, body[2] - 8 * s, body[3] - 8 * s), 52 * s, fill=fill)
    shrink = [(tp[0][0] + 10 * s, tp[0][1]), (tp[1][0] - 10 * s, tp[1][1]),
              (tp[2][0] + (-6 if right else 6) * s, tp[2][1] + (12 if up else -12) * s)]
    d.polygon(shrink, fill=fill)
    img = with_shadow(img, 8 * s, (0, 10 * s), 0.35)
    return img.resize((w, h), Image.LANCZOS)


def hand(size=200):
    """A pointing hand, finger up-left, for the hints."""
    S = size * SS
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    out = (150, 90, 60, 255)
    skin = (255, 226, 196, 255)
    for col, grow in ((out, 7 * SS), (skin, 0)):
        d.rounded_rectangle((S * 0.38 - grow, S * 0.06 - grow, S * 0.54 + grow, S * 0.6), S * 0.08 + grow, fill=col)
        d.rounded_rectangle((S * 0.3 - grow, S * 0.42 - grow, S * 0.86 + grow, S * 0.94 + grow), S * 0.18 + grow, fill=col)
        for i in range(3):
            x = S * (0.54 + 0.11 * i)
            d.rounded_rectangle((x - grow, S * 0.36 - grow, x + S * 0.13 + grow, S * 0.6), S * 0.06 + grow, fill=col)
    d.ellipse((S * 0.41, S * 0.1, S * 0.51, S * 0.2), fill=(255, 244, 236, 255))
    img = with_shadow(img, 4 * SS, (4 * SS, 8 * SS), 0.35)
    return finish(img, size, size)


def rays(size, colour=(255, 240, 160), n=12, alpha=150):
    """A soft sunburst, used behind item dialogs and for lights."""
    S = size * 2
    m = Image.new("L", (S, S), 0)
    d = ImageDraw.Draw(m)
    c = S / 2
    for i in range(n):
        a0 = 2 * math.pi * i / n
        a1 = a0 + math.pi / n * 0.8
        d.polygon([(c, c), (c + math.cos(a0) * c, c + math.sin(a0) * c), (c + math.cos(a1) * c, c + math.sin(a1) * c)],
                  fill=alpha)
    fade = radial(S, S, (255, 255, 255, 255), (255, 255, 255, 0), power=1.0).getchannel("A")
    from PIL import ImageChops
    m = ImageChops.multiply(m, fade).filter(ImageFilter.GaussianBlur(S // 80))
    img = solid((S, S), colour, m)
    return img.resize((size, size), Image.LANCZOS)


def glow(size, colour, alpha=255, power=1.6):
    return radial(size, size, tuple(colour[:3]) + (alpha,), tuple(colour[:3]) + (0,), power=power)


def dimmed(img):
    """A greyed, darker copy of a button: what a button that does nothing now shows."""
    grey = img.convert("LA").convert("RGBA")
    r, g, b, a = grey.split()
    shade = lambda v: 60 + v * 45 // 100
    out = Image.merge("RGBA", (r.point(shade), g.point(shade), b.point(lambda v: 70 + v * 45 // 100), a))
    return out
