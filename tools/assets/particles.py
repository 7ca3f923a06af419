"""Particle files (the names the game uses, at the asset root) and their small textures."""
import os

from PIL import Image, ImageDraw

import skeleton_art as sa
from art import COLOURS, COLOUR_ORDER, scaled, solid, star_pts
from atlas import save_png, write_json


def star_tex(size=64):
    S = size * 4
    m = Image.new("L", (S, S), 0)
    ImageDraw.Draw(m).polygon(scaled(star_pts(5, 0.5), 0, 0, S, S), fill=255)
    img = solid((S, S), (255, 255, 255), m)
    return img.resize((size, size), Image.LANCZOS)


def shard_tex(size=40):
    S = size * 4
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((S * 0.12, S * 0.12, S * 0.88, S * 0.88), S * 0.2, fill=(255, 255, 255, 255))
    d.rounded_rectangle((S * 0.22, S * 0.2, S * 0.6, S * 0.42), S * 0.1, fill=(255, 255, 255, 120))
    return img.resize((size, size), Image.LANCZOS)


def ember_tex(size=48):
    """A round ember: a hot core in a soft halo (no points, so bursts read as light, not glyphs)."""
    halo = sa.glow(size, (255, 255, 255), 150, 1.2)
    core = sa.glow(size // 2, (255, 255, 255), 255, 2.2)
    halo.alpha_composite(core, dest=(size // 4, size // 4))
    return halo


def build(root):
    save_png(star_tex(), os.path.join(root, "particle/star.png"))
    save_png(shard_tex(), os.path.join(root, "particle/shard.png"))
    save_png(sa.glow(64, (255, 255, 255), 255, 1.4), os.path.join(root, "particle/dot.png"))
    save_png(ember_tex(), os.path.join(root, "particle/ember.png"))
    for i, c in enumerate(COLOUR_ORDER):
        col = COLOURS[c]
        write_json(os.path.join(root, f"cube_{i + 1}.plist"), {
            "format": "morlo-particles 1", "texture": "particle/shard.png",
            "maxParticles": 24, "rate": 240, "duration": 0.1,
            "life": [0.45, 0.8], "speed": [260, 560], "angle": [0, 360],
            "gravity": [0, -1400], "positionVar": [30, 30],
            "startSize": [30, 50], "endSize": [8, 14], "spin": [-360, 360],
            "startColor": list(col["base"]) + [255], "endColor": list(col["light"]) + [0],
            "blend": "normal"})
    write_json(os.path.join(root, "lizi_star.plist"), {
        "format": "morlo-particles 1", "texture": "particle/star.png",
        "maxParticles": 30, "rate": 200, "duration": 0.15,
        "life": [0.5, 0.9], "speed": [200, 480], "angle": [0, 360],
        "gravity": [0, -600], "positionVar": [20, 20],
        "startSize": [30, 56], "endSize": [4, 10], "spin": [-240, 240],
        "startColor": [255, 236, 120, 255], "endColor": [255, 180, 60, 0], "blend": "additive"})
    write_json(os.path.join(root, "lizi_star_0.plist"), {
        "format": "morlo-particles 1", "texture": "particle/star.png",
        "maxParticles": 40, "rate": 260, "duration": 0.15,
        "life": [0.6, 1.0], "speed": [240, 560], "angle": [0, 360],
        "gravity": [0, -500], "positionVar": [20, 20],
        "startSize": [34, 64], "endSize": [6, 12], "spin": [-300, 300],
        "startColor": [170, 240, 255, 255], "endColor": [255, 120, 240, 0], "blend": "additive"})
    # a firework: one shell of round embers at nearly one speed, so it opens as a wide
    # ring, white-gold turning orange as it falls and fades
    write_json(os.path.join(root, "yanhua.plist"), {
        "format": "morlo-particles 1", "texture": "particle/ember.png",
        "maxParticles": 130, "rate": 1300, "duration": 0.1,
        "life": [1.0, 1.4], "speed": [560, 640], "angle": [0, 360],
        "gravity": [0, -300], "positionVar": [4, 4],
        "startSize": [22, 30], "endSize": [6, 10], "spin": [0, 0],
        "startColor": [255, 214, 110, 230], "endColor": [255, 90, 70, 0], "blend": "additive"})
    write_json(os.path.join(root, "color_bar.plist"), {
        "format": "morlo-particles 1", "texture": "particle/dot.png",
        # emitted at the top edge, behind the HUD: they fall well below it to be seen
        "maxParticles": 160, "rate": 60, "duration": -1,
        "life": [1.8, 2.6], "speed": [220, 330], "angle": [255, 285],
        "gravity": [0, -60], "positionVar": [768, 8],
        "startSize": [40, 70], "endSize": [10, 20], "spin": [0, 0],
        "startColor": [255, 210, 120, 230], "endColor": [190, 120, 255, 0], "blend": "additive"})
