"""Bakes the two bitmap fonts (plain-text .fnt + one page PNG each)."""
import os

from PIL import Image, ImageDraw, ImageFont

from art import BOLD_FONT, SS, vgradient
from atlas import PAD, pack, save_png

DIGITS = "0123456789"
ASCII = "".join(chr(c) for c in range(33, 127))


def bake(path_fnt, page_name, chars, size, fill_top, fill_bottom, outline, outline_w, face_name, root):
    f = ImageFont.truetype(BOLD_FONT, size * SS)
    ascent, descent = f.getmetrics()
    ow = outline_w * SS
    glyphs = {}
    metrics = {}
    for ch in chars:
        l, t, r, b = f.getbbox(ch, stroke_width=ow)
        w, h = max(1, r - l), max(1, b - t)
        img = Image.new("RGBA", (w + 2 * SS, h + 6 * SS), (0, 0, 0, 0))
        d = ImageDraw.Draw(img)
        # drop shade, outline, then the gradient face
        d.text((-l + SS, -t + 4 * SS), ch, font=f, fill=(0, 0, 0, 90), stroke_width=ow, stroke_fill=(0, 0, 0, 90))
        d.text((-l + SS, -t), ch, font=f, fill=outline + (255,), stroke_width=ow, stroke_fill=outline + (255,))
        m = Image.new("L", img.size, 0)
        ImageDraw.Draw(m).text((-l + SS, -t), ch, font=f, fill=255)
        face = vgradient(img.width, img.height, fill_top, fill_bottom)
        face.putalpha(m)
        img.alpha_composite(face)
        fw, fh = (img.width + SS - 1) // SS, (img.height + SS - 1) // SS
        img = img.resize((fw, fh), Image.LANCZOS)
        glyphs[ch] = img
        adv = f.getlength(ch) / SS + outline_w * 1.2
        metrics[ch] = (int(round(l / SS)) - 1, int(round(t / SS)), int(round(adv)))
    width = 512
    pos, height = pack(glyphs, width)
    page = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    for ch, im in glyphs.items():
        page.paste(im, pos[ch])
    folder = os.path.dirname(path_fnt)
    save_png(page, os.path.join(root, folder, page_name))
    line_h = int(round((ascent + descent) / SS)) + outline_w * 2
    base = int(round(ascent / SS)) + outline_w
    lines = [
        f'info face="{face_name}" size={size} bold=1 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing={PAD},{PAD} outline={outline_w}',
        f"common lineHeight={line_h} base={base} scaleW={width} scaleH={height} pages=1 packed=0",
        f'page id=0 file="{page_name}"',
        f"chars count={len(chars) + 1}",
    ]
    space_adv = int(round(f.getlength(" ") / SS))
    lines.append(f"char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance={space_adv} page=0 chnl=15")
    for ch in sorted(chars, key=ord):
        x, y = pos[ch]
        im = glyphs[ch]
        xo, yo, adv = metrics[ch]
        lines.append(f"char id={ord(ch)} x={x} y={y} width={im.width} height={im.height} "
                     f"xoffset={xo} yoffset={yo + outline_w} xadvance={adv} page=0 chnl=15")
    with open(os.path.join(root, path_fnt), "w", encoding="ascii") as fh:
        fh.write("\n".join(lines) + "\n")


def build(root):
    # The HUD font: white-to-cream face so the code's tints read clearly, brown outline.
    bake("text/MyFont.fnt", "MyFont.png", ASCII, 84, (255, 255, 255), (236, 226, 206), (92, 46, 20), 6,
         "morlo round", root)
    # The countdown digits: white face for the mode colours, deep outline.
    # The countdown and big group totals: shown untinted for totals, tinted red or cyan for countdowns,
    # so a near-white face with a deep magenta outline works both ways.
    bake("text/m_numbers.fnt", "m_numbers.png", DIGITS + ":/-+X", 96, (255, 255, 255), (255, 236, 160),
         (130, 30, 100), 7, "morlo numbers", root)
