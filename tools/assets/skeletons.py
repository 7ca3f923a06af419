"""Writes every skeleton folder under animation/: skeleton.json, skeleton.atlas and its texture."""
import os

from PIL import Image

import skeleton_art as sa
from art import COLOURS, COLOUR_ORDER
from atlas import save_png, write_atlas, write_json

# the colour suffixes the effect names use, in colour order
BOOM_SUFFIX = ["hong", "lan", "huang", "lv", "bai"]
FROG_NAMES = ["hong", "lan", "cheng", "lv", "bai"]
TINT = {c: list(COLOURS[c]["light"]) + [255] for c in COLOUR_ORDER}


def K(t, **kw):
    d = {"t": round(t, 4)}
    d.update(kw)
    return d


class Skel:
    def __init__(self):
        self.regions = {}
        self.pages = {}
        self.bones = [{"name": "root"}]
        self.slots = []
        self.attachments = {}
        self.animations = {}

    def region(self, name, img, page=None):
        """page: a region an animation shows enlarged goes on a page of its own
        ("skeleton_<page>.png"): the engine keeps a picture as dense as its most
        enlarged frame needs, so the rest of the atlas then stays at the screen's density."""
        self.regions[name] = img
        if page:
            self.pages[name] = page

    def bone(self, name, parent="root", x=0, y=0, rotation=0, sx=1, sy=1):
        self.bones.append({"name": name, "parent": parent, "x": x, "y": y, "rotation": rotation,
                           "scaleX": sx, "scaleY": sy})

    def slot(self, name, bone, atts, default=None, color=None, blend="normal"):
        """atts: dict attachment name -> (region, x, y) or (region, x, y, w, h)."""
        self.slots.append({"name": name, "bone": bone, "attachment": default,
                           "color": color or [255, 255, 255, 255], "blend": blend})
        table = {}
        for an, att in atts.items():
            region, x, y = att[0], att[1], att[2]
            img = self.regions[region]
            w, h = (att[3], att[4]) if len(att) > 3 else (img.width, img.height)
            table[an] = {"region": region, "x": x, "y": y, "rotation": 0, "w": w, "h": h}
        self.attachments[name] = table

    def anim(self, name, duration, bones=None, slots=None):
        self.animations[name] = {"duration": round(duration, 3), "bones": bones or {}, "slots": slots or {}}

    def write(self, folder, root):
        # the narrowest texture that stays within 2048 pixels high
        from atlas import pack, PAD
        main = {n: im for n, im in self.regions.items() if n not in self.pages}
        widest = max(im.width for im in main.values()) + 2 * PAD
        width = next((w for w in (512, 1024, 2048) if w >= widest and pack(main, w)[1] <= 2048), 2048)
        frames = write_atlas(main, f"{folder}/skeleton.atlas", "skeleton.png", width, root)
        for page in sorted(set(self.pages.values())):
            images = {n: self.regions[n] for n in sorted(self.pages) if self.pages[n] == page}
            texture = f"skeleton_{page}.png"
            widest = max(im.width for im in images.values()) + 2 * PAD
            pw = min((w for w in (256, 512, 1024, 2048) if w >= widest), key=lambda w: (w * pack(images, w)[1], w))
            pos, height = pack(images, pw)
            sheet = Image.new("RGBA", (pw, height), (0, 0, 0, 0))
            for name in sorted(images):
                x, y = pos[name]
                sheet.paste(images[name], (x, y))
                frames[name] = {"x": x, "y": y, "w": images[name].width, "h": images[name].height,
                                "texture": texture}
            save_png(sheet, os.path.join(root, folder, texture))
        if self.pages:
            write_json(os.path.join(root, folder, "skeleton.atlas"),
                       {"format": "morlo-atlas 1", "texture": "skeleton.png",
                        "frames": {n: frames[n] for n in sorted(frames)}})
        data = {"format": "morlo-skeleton 1", "bones": self.bones, "slots": self.slots,
                "attachments": self.attachments, "animations": self.animations}
        write_json(os.path.join(root, folder, "skeleton.json"), data)


def fade(times_alphas, rgb=(255, 255, 255)):
    return [K(t, color=list(rgb) + [int(a)]) for t, a in times_alphas]


def sc(*tv, ease=None):
    out = []
    for t, v in tv:
        k = K(t, x=v if not isinstance(v, tuple) else v[0], y=v if not isinstance(v, tuple) else v[1])
        if ease:
            k["ease"] = ease
        out.append(k)
    return out


def tr(*txy, ease=None):
    out = []
    for t, x, y in txy:
        k = K(t, x=x, y=y)
        if ease:
            k["ease"] = ease
        out.append(k)
    return out


def rot(*ta, ease=None):
    out = []
    for t, a in ta:
        k = K(t, angle=a)
        if ease:
            k["ease"] = ease
        out.append(k)
    return out


def hidden_until_played(skel, slot_names):
    """Slots start without an attachment so an idle skeleton draws nothing."""
    for s in skel.slots:
        if s["name"] in slot_names:
            s["attachment"] = None


# ---- boom: explosion lights, block bursts and commendation words ---------------

def boom():
    s = Skel()
    s.region("flash", sa.glow(256))
    s.region("ring", sa.ring(256))
    s.region("rays", sa.rays(320))
    for c in COLOUR_ORDER:
        for i in range(3):
            s.region(f"shard_{c}_{i}", sa.shard(COLOURS[c], 100 + i * 14, i))
    words = {"zi_diao": "碉堡了!", "zi_ku": "酷!", "zi_niubi": "超牛!", "zi_zan": "赞!"}
    palettes = {"zi_diao": ((255, 250, 170), (255, 150, 30), (170, 40, 90)),
                "zi_ku": ((200, 240, 255), (60, 150, 255), (30, 50, 150)),
                "zi_niubi": ((255, 220, 240), (255, 80, 150), (130, 20, 80)),
                "zi_zan": ((220, 255, 180), (90, 200, 50), (30, 100, 30))}
    for k, text in words.items():
        top, bottom, stroke = palettes[k]
        s.region(k, sa.word(text, 170, top, bottom, stroke))
    s.region("sparkle", sa.sparkle(64))

    s.bone("fx")
    # the praise word floats above the burst's centre, clear of its light and shards
    s.bone("word", "root", 0, 250)
    s.slot("rays", "fx", {"rays": ("rays", 0, 0)}, None, blend="additive")
    s.slot("flash", "fx", {"flash": ("flash", 0, 0)}, None, blend="additive")
    s.slot("ring", "fx", {"ring": ("ring", 0, 0)}, None, blend="additive")
    n_shards = 10
    import math
    for i in range(n_shards):
        s.bone(f"shard{i}")
        s.slot(f"shard{i}", f"shard{i}", {f"{c}_{j}": (f"shard_{c}_{j}", 0, 0) for c in COLOUR_ORDER for j in range(3)})
    for i in range(3):
        s.bone(f"spark{i}", "word")
        s.slot(f"spark{i}", f"spark{i}", {"sparkle": ("sparkle", 0, 0)}, None, blend="additive")
    s.slot("word", "word", {k: (k, 0, 0) for k in words})
    hidden_until_played(s, {f"shard{i}" for i in range(n_shards)} | {"word"})

    for c, suf in zip(COLOUR_ORDER, BOOM_SUFFIX):
        tint = TINT[c][:3]
        d = 0.8
        s.anim(f"guang_baoza_{suf}", d,
               bones={"fx": {"scale": sc((0, 0.2), (0.18, 1.6), (d, 2.3), ease="out"),
                             "rotate": rot((0, 0), (d, 40))}},
               slots={"flash": {"attachment": [K(0, name="flash"), K(d * 0.6, name=None)],
                                "color": fade([(0, 170), (0.1, 150), (d * 0.6, 0)], tint)},
                      "ring": {"attachment": [K(0, name="ring"), K(d, name=None)],
                               "color": fade([(0, 230), (d * 0.8, 0)], (255, 255, 255))},
                      "rays": {"attachment": [K(0, name="rays"), K(d, name=None)],
                               "color": fade([(0, 0), (0.1, 220), (d, 0)], tint)}})
        bones, slots = {}, {}
        d = 0.9
        for i in range(n_shards):
            a = 2 * math.pi * i / n_shards + 0.3
            # the game scales bursts to 0.45..1.2, so the pieces fly far
            dist = 280 + 60 * (i % 3)
            x1, y1 = math.cos(a) * dist, math.sin(a) * dist
            bones[f"shard{i}"] = {
                "translate": [K(0, x=0, y=0), K(d * 0.45, x=x1 * 0.8, y=y1 * 0.8 + 40, ease="out"),
                              K(d, x=x1, y=y1 - 120, ease="in")],
                "rotate": rot((0, 0), (d, (1 if i % 2 else -1) * (200 + 40 * i))),
                "scale": sc((0, 0.6), (0.15, 1.1), (d, 0.5))}
            slots[f"shard{i}"] = {"attachment": [K(0, name=f"{c}_{i % 3}"), K(d, name=None)],
                                  "color": fade([(0, 255), (d * 0.6, 255), (d, 0)])}
        bones["fx"] = {"scale": sc((0, 0.3), (0.2, 1.0), ease="out")}
        slots["flash"] = {"attachment": [K(0, name="flash"), K(0.3, name=None)],
                          "color": fade([(0, 120), (0.3, 0)], TINT[c][:3])}
        s.anim(f"fangkuai_baoza_{suf}", d, bones=bones, slots=slots)
    for k in words:
        d = 1.4
        spark_b = {f"spark{i}": {"translate": tr((0, 0, 0), (0.6, (i - 1) * 170, 90 + (i % 2) * 40), ease="out"),
                                 "scale": sc((0, 0.2), (0.3, 1.2), (0.9, 0.3))} for i in range(3)}
        spark_s = {f"spark{i}": {"attachment": [K(0, name="sparkle"), K(0.9, name=None)]} for i in range(3)}
        spark_b["word"] = {"scale": sc((0, 0.1), (0.16, 1.35), (0.3, 0.92), (0.42, 1.0), (1.1, 1.0), (d, 1.15)),
                           "translate": tr((0, 0, 0), (1.0, 0, 0), (d, 0, 80), ease="in"),
                           "rotate": rot((0, -12), (0.16, 6), (0.3, 0))}
        spark_s["word"] = {"attachment": [K(0, name=k), K(d, name=None)],
                           "color": fade([(0, 255), (1.0, 255), (d, 0)])}
        s.anim(k, d, bones=spark_b, slots=spark_s)
    return s


# ---- frog: the creature hopping out of each cleared block ------------------------

def frog():
    s = Skel()
    for c in COLOUR_ORDER:
        s.region(f"blob_{c}", sa.blob(COLOURS[c], 100))
    s.region("glow", sa.glow(200))
    s.bone("body")
    s.slot("glow", "root", {"glow": ("glow", 0, 0)}, None, blend="additive")
    s.slot("body", "body", {c: (f"blob_{c}", 0, 0) for c in COLOUR_ORDER})
    hidden_until_played(s, {"body"})
    d = 1.0
    for c, name in zip(COLOUR_ORDER, FROG_NAMES):
        s.anim(name, d,
               bones={"body": {"translate": tr((0, 0, 0), (0.35, 30, 160), (d, 60, 220), ease="out"),
                               "scale": sc((0, (0.2, 0.2)), (0.12, (1.2, 0.85)), (0.24, (0.9, 1.1)), (0.4, (1, 1)),
                                           (d, (0.6, 0.6))),
                               "rotate": rot((0, 0), (0.35, -10), (d, 15))}},
               slots={"body": {"attachment": [K(0, name=c), K(d, name=None)],
                               "color": fade([(0, 255), (0.6, 255), (d, 0)])},
                      "glow": {"attachment": [K(0, name="glow"), K(0.6, name=None)],
                               "color": fade([(0, 220), (0.6, 0)], TINT[c][:3])}})
    return s


# ---- item: the HUD's hammer, brush and bomb ------------------------------------------

def item():
    s = Skel()
    for k in ("hammer", "brush", "bomb"):
        s.region(k, sa.item_icon(k, 104))
    s.region("badge", sa.count_badge(88, 58))
    s.region("spark", sa.fuse_spark(60))
    s.region("glow", sa.glow(160, (255, 240, 190), 170))
    # the icon sits above the bone; the game draws the stock count at (+10, -15), on
    # the badge, which is drawn after the icon so the count never sits on a handle
    s.bone("icon", "root", 0, 46)
    s.bone("spark", "icon", 30, 46)
    s.slot("glow", "root", {"glow": ("glow", 0, 34)}, "glow", blend="additive", color=[255, 255, 255, 0])
    s.slot("icon", "icon", {k: (k, 0, 0) for k in ("hammer", "brush", "bomb")})
    s.slot("spark", "spark", {"spark": ("spark", 0, 0)}, None, blend="additive")
    s.slot("badge", "root", {"badge": ("badge", 10, -15)}, None)
    hidden_until_played(s, {"icon"})
    s.anim("xunhuan_chuizi", 1.6,
           bones={"icon": {"rotate": rot((0, 0), (0.5, 0), (0.7, 24), (0.85, -10), (1.0, 0), (1.6, 0), ease="inout")}},
           slots={"icon": {"attachment": [K(0, name="hammer")]}, "badge": {"attachment": [K(0, name="badge")]},
                  "glow": {"color": fade([(0, 0), (0.8, 120), (1.6, 0)], (255, 240, 190))}})
    s.anim("xunhuan_shuazi", 1.6,
           bones={"icon": {"rotate": rot((0, 0), (0.4, -12), (0.8, 10), (1.2, -6), (1.6, 0), ease="inout"),
                           "translate": tr((0, 0, 0), (0.4, -8, 0), (0.8, 8, 0), (1.6, 0, 0), ease="inout")}},
           slots={"icon": {"attachment": [K(0, name="brush")]}, "badge": {"attachment": [K(0, name="badge")]},
                  "glow": {"color": fade([(0, 0), (0.8, 120), (1.6, 0)], (255, 230, 255))}})
    s.anim("xunhuan_lei", 1.2,
           bones={"icon": {"scale": sc((0, 1.0), (0.3, (1.08, 0.94)), (0.6, 1.0), (0.9, (0.96, 1.05)), (1.2, 1.0),
                                       ease="inout")},
                  "spark": {"scale": sc((0, 0.7), (0.15, 1.2), (0.3, 0.8), (0.45, 1.3), (0.6, 0.7), (0.9, 1.2),
                                        (1.2, 0.7)),
                            "rotate": rot((0, 0), (1.2, 180))}},
           slots={"icon": {"attachment": [K(0, name="bomb")]}, "badge": {"attachment": [K(0, name="badge")]}, "spark": {"attachment": [K(0, name="spark")]},
                  "glow": {"color": fade([(0, 0), (0.6, 110), (1.2, 0)], (255, 200, 150))}})
    return s


# ---- select_light: highlight rings --------------------------------------------------

def select_light():
    s = Skel()
    s.region("ring", sa.ring(200, (255, 250, 210), 0.07))
    s.region("glow", sa.glow(220, (255, 240, 150), 200, 1.3))
    s.region("rays", sa.rays(260, (255, 250, 220), 10, 160))
    s.bone("ring")
    s.bone("rays")
    s.slot("glow", "root", {"glow": ("glow", 0, 0)}, None, blend="additive")
    s.slot("rays", "rays", {"rays": ("rays", 0, 0)}, None, blend="additive")
    s.slot("ring", "ring", {"ring": ("ring", 0, 0)}, None, blend="additive")
    s.anim("guangqia_dangqian", 1.0,
           bones={"ring": {"scale": sc((0, 0.85), (0.5, 1.08), (1.0, 0.85), ease="inout")},
                  "rays": {"rotate": rot((0, 0), (1.0, -36))}},
           slots={"ring": {"attachment": [K(0, name="ring")], "color": fade([(0, 230), (0.5, 130), (1.0, 230)],
                                                                             (255, 236, 140))},
                  "glow": {"attachment": [K(0, name="glow")], "color": fade([(0, 90), (0.5, 140), (1.0, 90)],
                                                                             (255, 220, 120))},
                  "rays": {"attachment": [K(0, name="rays")], "color": fade([(0, 70), (0.5, 120), (1.0, 70)],
                                                                             (255, 230, 150))}})
    s.anim("guanqia_yiguo", 2.0,
           bones={"ring": {"scale": sc((0, 0.95), (1.0, 1.0), (2.0, 0.95), ease="inout")}},
           slots={"glow": {"attachment": [K(0, name="glow")], "color": fade([(0, 110), (1.0, 160), (2.0, 110)],
                                                                              (200, 230, 255))},
                  "ring": {"attachment": [K(0, name="ring")], "color": fade([(0, 120), (1.0, 180), (2.0, 120)],
                                                                             (200, 230, 255))}})
    return s


def star():
    s = Skel()
    s.region("star", sa.sparkle(80, (255, 230, 120)))
    s.bone("star")
    s.slot("star", "star", {"star": ("star", 0, 0)}, "star", blend="additive")
    return s


# ---- text: banners and big words ------------------------------------------------------

def text():
    s = Skel()
    # the beam and the banner's glow rest enlarged (up to 2.6 and 5.25 times) for over a second
    s.region("beam", sa.beam(260, 700, (255, 250, 210)), page="zoom")
    import scenes
    s.region("band", sa.band(1320, 200))
    s.region("band_glow", sa.glow(300, (255, 220, 255), 200, 1.2), page="zoom")
    s.region("shibai", sa.word("失败", 250, (220, 226, 240), (130, 140, 170), (50, 50, 80)))
    s.region("shengli", sa.word("胜利", 250, (255, 250, 170), (255, 150, 30), (170, 60, 20)))
    s.region("rays", sa.rays(700, (255, 240, 180), 16, 170))
    s.region("grey_glow", sa.glow(500, (120, 130, 170), 200))
    s.region("flash", sa.glow(300, (255, 240, 200)))
    s.region("ring", sa.ring(300, (255, 220, 150)))
    s.region("sparkle", sa.sparkle(90))
    s.region("column", sa.light_column(320, 1000))
    s.region("mote", sa.glow(60, (255, 236, 170), 230, 1.3))
    s.bone("fx")
    s.bone("word")
    s.bone("col")
    for i in range(5):
        s.bone(f"sp{i}", "fx")
    for i in range(6):
        s.bone(f"up{i}", "root")
    s.slot("rays", "fx", {"rays": ("rays", 0, 0), "grey": ("grey_glow", 0, 0)}, None, blend="additive")
    # the column's foot is at the screen's bottom edge when the light is placed 340 up
    s.slot("column", "col", {"column": ("column", 0, 160)}, None, blend="additive")
    for i in range(6):
        s.slot(f"up{i}", f"up{i}", {"mote": ("mote", 0, 0)}, None, blend="additive")
    s.slot("beam", "fx", {"beam": ("beam", 0, 350, 260, 700)}, None, blend="additive")
    s.slot("band_glow", "fx", {"glow": ("band_glow", 0, 0, 1500, 320)}, None, blend="additive")
    s.slot("band", "fx", {"band": ("band", 0, 0)}, None)
    s.slot("flash", "fx", {"flash": ("flash", 0, 0)}, None, blend="additive")
    s.slot("ring", "fx", {"ring": ("ring", 0, 0)}, None, blend="additive")
    for i in range(5):
        s.slot(f"sp{i}", f"sp{i}", {"sparkle": ("sparkle", 0, 0)}, None, blend="additive")
    s.slot("word", "word", {"shibai": ("shibai", 0, 0), "shengli": ("shengli", 0, 0)}, None)
    # mubiao: a beam of light rising from the bottom edge towards the banner
    s.anim("mubiao", 2.0,
           bones={"fx": {"scale": sc((0, (0.6, 0.1)), (0.35, (1.0, 2.6)), (1.6, (1.2, 2.6)), (2.0, (0.4, 2.6)), ease="out")}},
           slots={"beam": {"attachment": [K(0, name="beam"), K(2.0, name=None)],
                           "color": fade([(0, 0), (0.3, 120), (1.2, 70), (2.0, 0)], (255, 214, 230))}})
    # mubiaotiao: the strip behind the level banner text
    s.anim("mubiaotiao", 2.0,
           bones={"fx": {"scale": sc((0, (0.05, 1.0)), (0.25, (1.05, 1.0)), (0.35, (1.0, 1.0)), (1.7, (1.0, 1.0)),
                                     (2.0, (1.0, 0.05)), ease="out")}},
           slots={"band": {"attachment": [K(0, name="band"), K(2.0, name=None)],
                           "color": fade([(0, 255), (1.7, 255), (2.0, 0)])},
                  "band_glow": {"attachment": [K(0, name="glow"), K(2.0, name=None)],
                                "color": fade([(0, 0), (0.3, 200), (1.7, 120), (2.0, 0)], (255, 210, 255))}})
    # jiesuan: a column of golden light rising from the bottom edge into the level-end
    # panel as it lifts, with motes drifting up it; soft throughout, no flash
    sp_b, sp_s = {}, {}
    d = 1.6
    sp_b["col"] = {"scale": sc((0, (0.2, 0.6)), (0.25, (1.0, 1.0)), (1.1, (0.9, 1.0)), (d, (0.3, 1.0)), ease="out")}
    sp_s["column"] = {"attachment": [K(0, name="column"), K(d, name=None)],
                      "color": fade([(0, 0), (0.2, 220), (1.0, 170), (d, 0)], (255, 226, 150))}
    for i in range(6):
        x = (-110, 70, -40, 120, -90, 30)[i]
        t0 = 0.08 * i
        sp_b[f"up{i}"] = {"translate": tr((0, x, -300), (t0, x, -300), (t0 + 1.0, x * 0.5, 640), ease="out"),
                          "scale": sc((0, 0), (t0, 0.4), (t0 + 0.3, 1.1), (t0 + 1.0, 0.3))}
        sp_s[f"up{i}"] = {"attachment": [K(0, name="mote"), K(min(d, t0 + 1.0), name=None)]}
    s.anim("jiesuan", d, bones=sp_b, slots=sp_s)
    s.anim("shibai", 2.0,
           bones={"word": {"translate": tr((0, 0, 0), (1.0, 0, -20), (2.0, 0, 0), ease="inout"),
                           "rotate": rot((0, -3), (1.0, 3), (2.0, -3), ease="inout")},
                  "fx": {"scale": sc((0, 1.6), (1.0, 1.8), (2.0, 1.6), ease="inout")}},
           slots={"word": {"attachment": [K(0, name="shibai")]},
                  "rays": {"attachment": [K(0, name="grey")], "color": fade([(0, 150), (1.0, 90), (2.0, 150)],
                                                                             (120, 130, 170))}})
    s.anim("shengli", 2.0,
           bones={"word": {"scale": sc((0, 1.0), (1.0, 1.08), (2.0, 1.0), ease="inout")},
                  "fx": {"rotate": rot((0, 0), (2.0, 45)), "scale": sc((0, 1.6), (1.0, 1.75), (2.0, 1.6), ease="inout")}},
           slots={"word": {"attachment": [K(0, name="shengli")]},
                  "rays": {"attachment": [K(0, name="rays")], "color": fade([(0, 200), (1.0, 255), (2.0, 200)],
                                                                             (255, 230, 150))}})
    # lei: the bomb going off on its target block
    s.anim("lei", 1.0,
           bones={"fx": {"scale": sc((0, 0.2), (0.2, 1.8), (1.0, 2.4), ease="out"), "rotate": rot((0, 0), (1.0, 60))}},
           # an orange fireball, not a white-out: additive light over blocks burns to white fast
           slots={"flash": {"attachment": [K(0, name="flash"), K(0.7, name=None)],
                            "color": fade([(0, 170), (0.15, 140), (0.7, 0)], (255, 160, 70))},
                  "ring": {"attachment": [K(0, name="ring"), K(0.7, name=None)],
                           "color": fade([(0, 255), (0.7, 0)], (255, 180, 80))},
                  "rays": {"attachment": [K(0, name="rays"), K(0.8, name=None)],
                           "color": fade([(0, 255), (0.8, 0)], (255, 200, 120))}})
    return s


def pass_():
    s = Skel()
    s.region("guoguan", sa.word("过关!", 210, (255, 250, 170), (255, 140, 30), (170, 50, 30)))
    s.region("shuaidaile", sa.word("帅呆了!", 180, (220, 250, 255), (90, 170, 255), (40, 50, 160)))
    s.region("rays", sa.rays(600, (255, 240, 190), 14, 170))
    s.region("sparkle", sa.sparkle(90))
    s.bone("fx")
    s.bone("word")
    for i in range(4):
        s.bone(f"sp{i}", "word")
    s.slot("rays", "fx", {"rays": ("rays", 0, 0)}, None, blend="additive")
    s.slot("word", "word", {"guoguan": ("guoguan", 0, 0), "shuaidaile": ("shuaidaile", 0, 0)}, None)
    for i in range(4):
        s.slot(f"sp{i}", f"sp{i}", {"sparkle": ("sparkle", 0, 0)}, None, blend="additive")
    pos = [(-300, 90), (300, 110), (-220, -100), (260, -90)]
    for name, tint in (("guoguan", (255, 230, 150)), ("shuaidaile", (190, 225, 255))):
        d = 2.0
        # both words come at the same point and often at the same moment (a pass with
        # few blocks left praises too): "过关!" sits just below it, the praise under that
        dy = -80 if name == "guoguan" else -300
        bones = {"word": {"scale": sc((0, 0.1), (0.2, 1.3), (0.34, 0.9), (0.46, 1.0), (1.6, 1.0), (d, 1.2)),
                          "rotate": rot((0, -10), (0.2, 4), (0.34, 0)), "translate": tr((0, 0, dy))},
                 "fx": {"rotate": rot((0, 0), (d, 50)), "scale": sc((0, 0.2), (0.4, 1.4), (d, 1.6), ease="out"),
                        "translate": tr((0, 0, dy))}}
        slots = {"word": {"attachment": [K(0, name=name), K(d, name=None)],
                          "color": fade([(0, 255), (1.6, 255), (d, 0)])},
                 "rays": {"attachment": [K(0, name="rays"), K(d, name=None)],
                          "color": fade([(0, 0), (0.3, 220), (1.5, 150), (d, 0)], tint)}}
        for i, (x, y) in enumerate(pos):
            t0 = 0.2 + 0.12 * i
            bones[f"sp{i}"] = {"translate": tr((0, x, y), (d, x * 1.2, y * 1.2 + 40)),
                               "scale": sc((0, 0), (t0, 0), (t0 + 0.2, 1.3), (t0 + 0.5, 0.6), (d, 0))}
            slots[f"sp{i}"] = {"attachment": [K(0, name="sparkle"), K(d, name=None)]}
        s.anim(name, d, bones=bones, slots=slots)
    return s


def bg_light():
    s = Skel()
    s.region("glow", sa.glow(300, (255, 120, 80), 230, 1.2))
    s.region("rays", sa.rays(400, (255, 170, 90), 18, 140))
    s.bone("fx")
    s.slot("glow", "fx", {"glow": ("glow", 0, 0, 1700, 520)}, None, blend="additive")
    s.slot("rays", "fx", {"rays": ("rays", 0, 0, 1500, 700)}, None, blend="additive")
    s.anim("fengkuang_beijingguang", 2.0,
           bones={"fx": {"scale": sc((0, (1.0, 1.0)), (1.0, (1.06, 1.12)), (2.0, (1.0, 1.0)), ease="inout")}},
           slots={"glow": {"attachment": [K(0, name="glow")], "color": fade([(0, 150), (1.0, 230), (2.0, 150)],
                                                                              (255, 130, 90))},
                  "rays": {"attachment": [K(0, name="rays")], "color": fade([(0, 60), (1.0, 130), (2.0, 60)],
                                                                             (255, 180, 100))}})
    return s


def bonus():
    s = Skel()
    s.region("rays", sa.rays(512, (255, 230, 140), 16, 150))
    s.region("glow", sa.glow(400, (255, 220, 120), 200, 1.3))
    s.region("triple", sa.word("3倍积分!", 132, (255, 250, 190), (255, 120, 60), (150, 30, 90)))
    s.region("triple_glow", sa.glow(300, (255, 190, 120), 190, 1.2))
    s.bone("fx")
    s.bone("spin", "fx")
    # the announcement sits over the period's countdown, which the game puts at the
    # light's position - (300, 670); the countdown's face is 250 right of that. A little
    # left of the face, so the mascot (350 right of the light, drawn above it) leaves it clear
    s.bone("word", "root", -100, -525)
    s.slot("glow", "fx", {"glow": ("glow", 0, 0, 1600, 1600)}, None, blend="additive")
    s.slot("rays", "spin", {"rays": ("rays", 0, 0, 1700, 1700)}, None, blend="additive")
    s.slot("triple_glow", "word", {"glow": ("triple_glow", 0, 0, 620, 260)}, None, blend="additive")
    s.slot("triple", "word", {"triple": ("triple", 0, 0)}, None)
    col = (255, 230, 150)
    s.anim("quanpin_ruchang", 0.6,
           bones={"fx": {"scale": sc((0, 0.2), (0.45, 1.1), (0.6, 1.0), ease="out")},
                  "spin": {"rotate": rot((0, 0), (0.6, -20))},
                  "word": {"scale": sc((0, 0.1), (0.3, 1.25), (0.45, 0.92), (0.6, 1.0)),
                           "rotate": rot((0, -12), (0.3, 5), (0.6, 0))}},
           slots={"rays": {"attachment": [K(0, name="rays")], "color": fade([(0, 0), (0.6, 230)], col)},
                  "glow": {"attachment": [K(0, name="glow")], "color": fade([(0, 0), (0.6, 200)], col)},
                  "triple": {"attachment": [K(0, name="triple")]},
                  "triple_glow": {"attachment": [K(0, name="glow")], "color": fade([(0, 0), (0.4, 200), (0.6, 150)])}})
    s.anim("quanpin_xunhuan", 3.0,
           bones={"spin": {"rotate": rot((0, -20), (3.0, -80))},
                  "fx": {"scale": sc((0, 1.0), (1.5, 1.06), (3.0, 1.0), ease="inout")},
                  "word": {"scale": sc((0, 1.0), (0.75, 1.08), (1.5, 1.0), (2.25, 1.08), (3.0, 1.0), ease="inout")}},
           slots={"rays": {"attachment": [K(0, name="rays")], "color": fade([(0, 230), (1.5, 170), (3.0, 230)], col)},
                  "glow": {"attachment": [K(0, name="glow")], "color": fade([(0, 200), (1.5, 240), (3.0, 200)], col)},
                  "triple": {"attachment": [K(0, name="triple")]},
                  "triple_glow": {"attachment": [K(0, name="glow")],
                                  "color": fade([(0, 150), (0.75, 220), (1.5, 150), (2.25, 220), (3.0, 150)])}})
    s.anim("quanpin_tuichang", 0.6,
           bones={"fx": {"scale": sc((0, 1.0), (0.6, 1.4), ease="in")},
                  "spin": {"rotate": rot((0, -80), (0.6, -100))},
                  "word": {"scale": sc((0, 1.0), (0.6, 0.6), ease="in")}},
           slots={"rays": {"attachment": [K(0, name="rays"), K(0.6, name=None)], "color": fade([(0, 230), (0.6, 0)], col)},
                  "glow": {"attachment": [K(0, name="glow"), K(0.6, name=None)], "color": fade([(0, 200), (0.6, 0)], col)},
                  "triple": {"attachment": [K(0, name="triple"), K(0.6, name=None)], "color": fade([(0, 255), (0.6, 0)])},
                  "triple_glow": {"attachment": [K(0, name="glow"), K(0.6, name=None)],
                                  "color": fade([(0, 150), (0.6, 0)])}})
    return s


# ---- morlo: the mascot ------------------------------------------------------------------

def morlo():
    s = Skel()
    s.region("body", sa.mascot_body(260, 240))
    for k in ("open", "closed", "happy", "star", "sad"):
        s.region(f"eye_{k}", sa.mascot_eye(k, 56))
    for k in ("smile", "open", "sad", "o"):
        s.region(f"mouth_{k}", sa.mascot_mouth(k))
    s.region("arm", sa.mascot_limb(64, 52))
    s.region("foot", sa.mascot_foot(84, 48))
    s.region("cheek", sa.cheek(44))
    s.region("sprout", sa.sprout())
    s.region("tear", sa.tear())
    s.region("sparkle", sa.sparkle(70))
    s.region("shadow", sa.glow(200, (40, 20, 60), 120, 1.0))

    s.bone("body", "root", 0, 140)
    s.bone("face", "body", 0, 0)
    s.bone("arm_l", "body", -128, -20)
    s.bone("arm_r", "body", 128, -20)
    s.bone("foot_l", "root", -60, 20)
    s.bone("foot_r", "root", 60, 20)
    s.bone("sprout", "body", 0, 118)
    s.bone("tear_l", "face", -50, -10)
    s.bone("tear_r", "face", 50, -10)
    s.bone("sp0", "root", -170, 320)
    s.bone("sp1", "root", 170, 280)

    s.slot("shadow", "root", {"shadow": ("shadow", 0, 8, 220, 50)}, "shadow")
    s.slot("foot_l", "foot_l", {"foot": ("foot", 0, 0)}, "foot")
    s.slot("foot_r", "foot_r", {"foot": ("foot", 0, 0)}, "foot")
    s.slot("arm_l", "arm_l", {"arm": ("arm", 0, 0)}, "arm")
    s.slot("arm_r", "arm_r", {"arm": ("arm", 0, 0)}, "arm")
    s.slot("sprout", "sprout", {"sprout": ("sprout", 0, 30)}, "sprout")
    s.slot("body", "body", {"body": ("body", 0, 0)}, "body")
    s.slot("cheek_l", "face", {"cheek": ("cheek", -78, -18)}, "cheek")
    s.slot("cheek_r", "face", {"cheek": ("cheek", 78, -18)}, "cheek")
    eyes = {k: (f"eye_{k}", 0, 0) for k in ("open", "closed", "happy", "star", "sad")}
    s.slot("eye_l", "face", {k: (v[0], -46, 24) for k, v in eyes.items()}, "open")
    s.slot("eye_r", "face", {k: (v[0], 46, 24) for k, v in eyes.items()}, "open")
    s.slot("mouth", "face", {k: (f"mouth_{k}", 0, -34) for k in ("smile", "open", "sad", "o")}, "smile")
    s.slot("tear_l", "tear_l", {"tear": ("tear", 0, 0)}, None)
    s.slot("tear_r", "tear_r", {"tear": ("tear", 0, 0)}, None)
    s.slot("sp0", "sp0", {"sparkle": ("sparkle", 0, 0)}, None, blend="additive")
    s.slot("sp1", "sp1", {"sparkle": ("sparkle", 0, 0)}, None, blend="additive")

    def eyes_key(*tn):
        ks = [K(t, name=n) for t, n in tn]
        return {"eye_l": {"attachment": ks}, "eye_r": {"attachment": [dict(k) for k in ks]}}

    def mouth_key(*tn):
        return {"mouth": {"attachment": [K(t, name=n) for t, n in tn]}}

    def merge(*ds):
        out = {}
        for d in ds:
            for k, v in d.items():
                out.setdefault(k, {}).update(v)
        return out

    def sparkles(d, t0=0.0):
        b, sl = {}, {}
        for i in range(2):
            t = t0 + 0.15 * i
            b[f"sp{i}"] = {"scale": sc((0, 0), (t, 0), (t + 0.2, 1.2), (t + 0.5, 0.2), (d, 0)),
                           "rotate": rot((0, 0), (d, 90))}
            sl[f"sp{i}"] = {"attachment": [K(0, name="sparkle")]}
        return b, sl

    breathe = {"body": {"scale": sc((0, (1, 1)), (1.0, (1.03, 0.96)), (2.0, (1, 1)), ease="inout"),
                        "translate": tr((0, 0, 0), (1.0, 0, -5), (2.0, 0, 0), ease="inout")},
               "arm_l": {"rotate": rot((0, 0), (1.0, 8), (2.0, 0), ease="inout")},
               "arm_r": {"rotate": rot((0, 0), (1.0, -8), (2.0, 0), ease="inout")},
               "sprout": {"rotate": rot((0, -4), (1.0, 6), (2.0, -4), ease="inout")}}
    blink = eyes_key((0, "open"), (1.55, "closed"), (1.7, "open"))

    # cover (menu) animations
    s.anim("fengmian_ruchang", 1.0,
           bones={"root": {"translate": tr((0, 0, 700), (0.45, 0, 0), (0.62, 0, 40), (0.8, 0, 0), ease="in")},
                  "body": {"scale": sc((0, (0.9, 1.1)), (0.45, (1.2, 0.8)), (0.6, (0.95, 1.05)), (0.8, (1, 1)))}},
           slots=merge(eyes_key((0, "closed"), (0.5, "open")), mouth_key((0, "o"), (0.5, "smile"))))
    s.anim("fengmian_huxi", 2.0, bones=breathe, slots=blink)
    s.anim("fengmian_tiaozhuan", 0.8,
           bones={"root": {"translate": tr((0, 0, 0), (0.15, 0, -10), (0.45, 0, 220), (0.8, 0, 0), ease="inout")},
                  "body": {"scale": sc((0, (1, 1)), (0.15, (1.15, 0.85)), (0.35, (0.9, 1.1)), (0.7, (1.1, 0.9)),
                                       (0.8, (1, 1))),
                           "rotate": rot((0, 0), (0.45, 360), (0.8, 360))},
                  "arm_l": {"rotate": rot((0, 0), (0.3, -60), (0.8, 0))},
                  "arm_r": {"rotate": rot((0, 0), (0.3, 60), (0.8, 0))}},
           slots=merge(eyes_key((0, "happy")), mouth_key((0, "open"), (0.8, "smile"))))
    # battle (in play) animations
    sb, ss = sparkles(1.2, 0.2)
    s.anim("zhandou_zi", 1.2,
           bones=merge({"root": {"translate": tr((0, 0, 0), (0.2, 0, 0), (0.45, 0, 120), (0.7, 0, 0), (0.85, 0, 20),
                                                  (1.0, 0, 0), ease="inout")},
                        "arm_l": {"rotate": rot((0, 0), (0.3, -110), (0.9, -110), (1.2, 0))},
                        "arm_r": {"rotate": rot((0, 0), (0.3, 110), (0.9, 110), (1.2, 0))},
                        "body": {"scale": sc((0, (1, 1)), (0.2, (1.12, 0.88)), (0.45, (0.92, 1.08)),
                                             (0.7, (1.1, 0.9)), (0.9, (1, 1)))}}, sb),
           slots=merge(eyes_key((0, "happy"), (1.1, "open")), mouth_key((0, "open"), (1.1, "smile")), ss))
    s.anim("zhandou_huxi", 2.0,
           bones=merge(breathe, {"face": {"translate": tr((0, 0, 0), (0.6, 6, 0), (1.4, -6, 0), (2.0, 0, 0),
                                                           ease="inout")}}),
           slots=blink)
    sb, ss = sparkles(1.5, 0.3)
    s.anim("zhandou_guoguan", 1.5,
           bones=merge({"root": {"translate": tr((0, 0, 0), (0.15, 0, -8), (0.45, 0, 200), (0.75, 0, 0),
                                                  (0.9, 0, 60), (1.05, 0, 0), ease="inout")},
                        "body": {"rotate": rot((0, 0), (0.45, -20), (0.75, 0))},
                        "arm_l": {"rotate": rot((0, 0), (0.2, -130), (0.4, -90), (0.6, -130), (1.3, -130), (1.5, 0))},
                        "arm_r": {"rotate": rot((0, 0), (0.2, 130), (0.4, 90), (0.6, 130), (1.3, 130), (1.5, 0))}}, sb),
           slots=merge(eyes_key((0, "star"), (1.4, "open")), mouth_key((0, "open"), (1.4, "smile")), ss))
    s.anim("zhandou_ku", 1.2,
           bones={"body": {"translate": tr((0, 0, 0), (0.1, -5, 0), (0.2, 5, 0), (0.3, -5, 0), (0.4, 0, 0), (1.2, 0, 0)),
                           "scale": sc((0, (1.04, 0.96)), (0.6, (1.0, 1.0)), (1.2, (1.04, 0.96)), ease="inout")},
                  "tear_l": {"translate": tr((0, 0, 0), (1.2, -6, -110), ease="in")},
                  "tear_r": {"translate": tr((0, 0, 0), (1.2, 6, -110), ease="in")},
                  "arm_l": {"rotate": rot((0, 40), (0.6, 50), (1.2, 40))},
                  "arm_r": {"rotate": rot((0, -40), (0.6, -50), (1.2, -40))}},
           slots=merge(eyes_key((0, "sad")), mouth_key((0, "sad")),
                       {"tear_l": {"attachment": [K(0, name="tear")], "color": fade([(0, 255), (0.9, 255), (1.2, 0)])},
                        "tear_r": {"attachment": [K(0, name="tear")], "color": fade([(0, 255), (0.9, 255), (1.2, 0)])}}))
    slump = {"body": {"translate": [K(0, x=0, y=-36)], "scale": sc((0, (1.12, 0.86)))},
             "arm_l": {"rotate": rot((0, 60))}, "arm_r": {"rotate": rot((0, -60))}, "sprout": {"rotate": rot((0, 50))}}
    s.anim("zhandou_shibai_qian", 0.8,
           bones={"body": {"translate": tr((0, 0, 0), (0.2, 0, 20), (0.8, 0, -36), ease="inout"),
                           "scale": sc((0, (1, 1)), (0.2, (0.95, 1.05)), (0.8, (1.12, 0.86)), ease="inout")},
                  "arm_l": {"rotate": rot((0, 0), (0.8, 60))}, "arm_r": {"rotate": rot((0, 0), (0.8, -60))},
                  "sprout": {"rotate": rot((0, 0), (0.8, 50), ease="out")}},
           slots=merge(eyes_key((0, "open"), (0.3, "sad")), mouth_key((0, "o"), (0.3, "sad"))))
    s.anim("zhandou_shibai_xunhuan", 2.0,
           bones=merge(slump, {"face": {"translate": tr((0, 0, 0), (1.0, 0, -6), (2.0, 0, 0), ease="inout")},
                               "tear_l": {"translate": tr((0, 0, 0), (2.0, -4, -100), ease="in")}}),
           slots=merge(eyes_key((0, "sad"), (1.3, "closed"), (1.5, "sad")), mouth_key((0, "sad")),
                       {"tear_l": {"attachment": [K(0, name="tear")], "color": fade([(0, 255), (1.6, 255), (2.0, 0)])}}))
    s.anim("zhandou_shibai_hou", 0.8,
           bones={"body": {"translate": tr((0, 0, -36), (0.4, 0, 30), (0.8, 0, 0), ease="out"),
                           "scale": sc((0, (1.12, 0.86)), (0.4, (0.94, 1.06)), (0.8, (1, 1)))},
                  "arm_l": {"rotate": rot((0, 60), (0.8, 0))}, "arm_r": {"rotate": rot((0, -60), (0.8, 0))},
                  "sprout": {"rotate": rot((0, 50), (0.8, 0), ease="out")}},
           slots=merge(eyes_key((0, "sad"), (0.4, "open")), mouth_key((0, "sad"), (0.4, "smile"))))
    s.anim("zhandou_tiaozhuan", 0.8,
           bones={"root": {"translate": tr((0, 0, 0), (0.15, 0, -10), (0.45, 0, 240), (0.8, 0, 0), ease="inout")},
                  "body": {"rotate": rot((0, 0), (0.45, -360), (0.8, -360)),
                           "scale": sc((0, (1, 1)), (0.15, (1.15, 0.85)), (0.4, (0.9, 1.1)), (0.8, (1, 1)))}},
           slots=merge(eyes_key((0, "happy")), mouth_key((0, "open"), (0.8, "smile"))))
    # frenzy (challenge) animations
    s.anim("fengkuang_ruchang", 0.9,
           bones={"root": {"translate": tr((0, 400, 0), (0.5, 0, 0), ease="out"),
                           "scale": sc((0, 0.3), (0.5, 1.1), (0.7, 1.0))},
                  "body": {"rotate": rot((0, -360), (0.5, 0), ease="out")}},
           slots=merge(eyes_key((0, "star")), mouth_key((0, "open"))))
    sb, ss = sparkles(0.8, 0.0)
    s.anim("fengkuang_xunhuan", 0.8,
           bones=merge({"root": {"translate": tr((0, 0, 0), (0.2, 0, 70), (0.4, 0, 0), (0.6, 0, 50), (0.8, 0, 0),
                                                  ease="inout")},
                        "body": {"scale": sc((0, (1.1, 0.9)), (0.2, (0.95, 1.05)), (0.4, (1.1, 0.9)),
                                             (0.6, (0.95, 1.05)), (0.8, (1.1, 0.9)))},
                        "arm_l": {"rotate": rot((0, -40), (0.2, -120), (0.4, -40), (0.6, -120), (0.8, -40))},
                        "arm_r": {"rotate": rot((0, 120), (0.2, 40), (0.4, 120), (0.6, 40), (0.8, 120))}}, sb),
           slots=merge(eyes_key((0, "star")), mouth_key((0, "open")), ss))
    s.anim("fengkuang_tiaozhuan", 0.8,
           bones={"root": {"translate": tr((0, 0, 0), (0.15, 0, -10), (0.45, 0, 260), (0.8, 0, 0), ease="inout")},
                  "body": {"rotate": rot((0, 0), (0.45, 360), (0.8, 360))}},
           slots=merge(eyes_key((0, "star"), (0.7, "happy")), mouth_key((0, "open"))))
    s.anim("fengkuang_tuichang", 0.8,
           bones={"root": {"translate": tr((0, 0, 0), (0.8, 0, 0)), "scale": sc((0, 1.0), (0.3, 1.1), (0.8, 1.0))},
                  "body": {"scale": sc((0, (1.1, 0.9)), (0.8, (1, 1)), ease="out")}},
           slots=merge(eyes_key((0, "star"), (0.4, "open")), mouth_key((0, "open"), (0.4, "smile"))))
    return s


FOLDERS = {"animation/bg_light": bg_light, "animation/boom": boom, "animation/frog": frog,
           "animation/item": item, "animation/select_light": select_light, "animation/star": star,
           "animation/text": text, "animation/pass": pass_, "animation/morlo": morlo, "animation/bonus": bonus}


def build(root):
    for folder, fn in FOLDERS.items():
        fn().write(folder, root)
