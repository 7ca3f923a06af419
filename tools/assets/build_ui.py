"""Builds the sprite-frame atlases, the picture files and every layout (.csb)."""
import glob
import json
import os

from PIL import Image

import scenes
import ui_art
from art import COLOUR_ORDER, text_image
from atlas import save_png, write_atlas, write_atlas_pages, write_json

W = 1536
FULL_H = 2800
WORLD_H = 3500
# Backdrops reach this far below and above a 2800-high dialog so that screens up to
# 3600 points high (centred) are covered.
OVERHANG = 400
MYFONT = "text/MyFont.fnt"
NUMFONT = "text/m_numbers.fnt"
INK = [110, 60, 30]
ATL = ["Plist.plist", "gui/gui.plist"]

gui = {}      # frames of gui/gui.plist
files = {}    # standalone picture files


def g(name, img):
    gui["gui/" + name] = img
    return "gui/" + name


def f(name, img):
    files["gui/" + name] = img
    return "gui/" + name


def caption(text, size=60, fill=(255, 255, 255), stroke=(90, 40, 120), sw=5):
    return text_image(text, size, fill, stroke=stroke, stroke_w=sw)


# ---- node helpers ------------------------------------------------------------

def node(kind, name, x=0, y=0, **kw):
    n = {"kind": kind, "name": name, "x": x, "y": y}
    n.update(kw)
    return n


def sprite(name, frame, x, y, **kw):
    return node("sprite", name, x, y, frame=frame, **kw)


def sprite_file(name, path, x, y, **kw):
    return node("sprite", name, x, y, file=path, **kw)


def button(name, frame, x, y, **kw):
    return node("button", name, x, y, normal={"frame": frame}, **kw)


def label(name, text, x, y, font=MYFONT, **kw):
    return node("label", name, x, y, font=font, text=text, **kw)


def textw(name, text, x, y, w, h, size, color=None, **kw):
    n = node("text", name, x, y, font="default", size=size, text=text, w=w, h=h, align="center", **kw)
    if color:
        n["color"] = color
    return n


def backdrop(name="Panel_bg", opacity=150):
    """A full-screen dimming panel that swallows taps so nothing beneath reacts."""
    return node("panel", name, 0, -OVERHANG, w=W, h=FULL_H + 2 * OVERHANG, touch=True, bgColor=[24, 10, 48],
                bgOpacity=opacity)


def layout(size, children, timelines=None, atlases=None):
    return {"format": "morlo-layout 1", "size": size, "atlases": atlases if atlases is not None else ATL,
            "root": {"kind": "node", "name": "root", "children": children},
            "timelines": timelines or {}}


def pop_track(path, t0=0.0, base=1.0, dur=0.3):
    keys = []
    if t0 > 0:
        keys.append({"t": 0, "v": base * 0.2})
    keys += [{"t": t0, "v": base * 0.2}, {"t": t0 + dur * 0.6, "v": base * 1.12, "ease": "out"},
             {"t": t0 + dur, "v": base, "ease": "inout"}]
    return {"node": path, "property": "scale", "keys": keys}


def fade_track(path, t0=0.0, dur=0.15, to=255):
    keys = [{"t": 0, "v": 0}, {"t": t0, "v": 0}, {"t": t0 + dur, "v": to}] if t0 > 0 else \
        [{"t": 0, "v": 0}, {"t": dur, "v": to}]
    return {"node": path, "property": "opacity", "keys": keys}


def drop_in(kids, dy, dur=0.35):
    """Every child slides down from dy points higher: the root itself is placed by the game, so it stays put."""
    return [{"node": k["name"], "property": "y",
             "keys": [{"t": 0, "v": k["y"] + dy}, {"t": dur, "v": k["y"], "ease": "out"}]} for k in kids]


def show(tracks, duration):
    return {"show": {"duration": round(duration, 3), "tracks": tracks}}


def dialog_show(card_paths, extra_pops=(), dim="Panel_bg", dim_to=255):
    """The usual dialog entrance: the dimmer fades in, the card pops, then its buttons."""
    tracks = [fade_track(dim, 0, 0.15, dim_to)] if dim else []
    for p in card_paths:
        tracks.append(pop_track(p, 0.0, 1.0, 0.32))
    t = 0.14
    for p in extra_pops:
        tracks.append(pop_track(p, t, 1.0, 0.26))
        t += 0.05
    return show(tracks, max(0.32, t + 0.26))


# ---- pictures ------------------------------------------------------------------

def make_pictures():
    # Plist.plist: blocks, lit patterns and the frames screens outside the game use.
    plist = {}
    for c in COLOUR_ORDER:
        for look in (1, 2):
            # the game draws block frames at scale 2: art at half size fills a 153.6 x 135 cell
            big = ui_art.block(c, look)
            plist[f"cube/cube_{c}_{look}.png"] = big.resize((big.width // 2, big.height // 2), Image.LANCZOS)
            if look == 1:
                # the image files show unscaled (brush buttons) or at half (goal picture): keep them full size
                files[f"cube/cube_{c}_1.png"] = big
    for i, c in enumerate(COLOUR_ORDER):
        plist[f"cube/cube{i + 1}_on.png"] = ui_art.pattern_icon(c, True, 72)
    for what in ("music", "sound", "double"):
        plist[f"UI/btn_{what}_on.png"] = ui_art.switch(True)
        plist[f"UI/btn_{what}_off.png"] = ui_art.switch(False)
    plist["UI/shop_gold_1.png"] = ui_art.coin_pile(1)
    plist["UI/shop_gold_2.png"] = ui_art.coin_pile(2)
    plist["UI/shop_gold_4.png"] = ui_art.coin_pile(4)
    plist["UI/target_pass.png"] = ui_art.stamp(80)
    plist["UI/xin.png"] = ui_art.heart_icon(150)

    # buttons
    g("btn_start.png", ui_art.pill_button("开始游戏", 560, 190, "btn_green"))
    g("btn_goon.png", ui_art.pill_button("继续游戏", 560, 190, "btn_blue"))
    g("btn_goon_off.png", ui_art.dimmed(ui_art.pill_button("继续游戏", 560, 190, "btn_blue")))
    g("btn_challenge.png", ui_art.pill_button("挑战模式", 560, 190, "btn_orange"))
    g("btn_more.png", ui_art.pill_button("更多游戏", 440, 150, "btn_purple", 60))
    g("btn_help.png", ui_art.pill_button("帮助", 440, 150, "btn_purple", 60))
    g("btn_ok.png", ui_art.pill_button("继续游戏", 520, 180, "btn_green"))
    g("btn_revive.png", ui_art.pill_button("复活", 460, 180, "btn_green"))
    g("btn_giveup.png", ui_art.pill_button("放弃", 460, 180, "btn_red"))
    g("btn_settle.png", ui_art.pill_button("直接结算", 520, 180, "btn_orange"))
    g("btn_start_challenge.png", ui_art.pill_button("开始挑战", 560, 190, "btn_green"))
    g("btn_next.png", ui_art.pill_button("下一关", 520, 180, "btn_green"))
    g("btn_back_map.png", ui_art.pill_button("返回关卡", 520, 180, "btn_blue"))
    g("btn_buy.png", ui_art.pill_button("", 460, 180, "btn_green"))
    g("btn_close.png", ui_art.round_button(ui_art.icon_close, 140, "btn_red"))
    g("btn_settings.png", ui_art.round_button(ui_art.icon_gear, 150, "btn_orange"))
    g("btn_leave.png", ui_art.round_button(ui_art.icon_exit, 130, "btn_orange"))
    g("btn_pause.png", ui_art.round_button(ui_art.icon_pause, 130, "btn_blue"))
    g("btn_back.png", ui_art.round_button(ui_art.icon_back, 140, "btn_blue"))
    g("btn_add.png", ui_art.round_button(ui_art.icon_plus, 120, "btn_green"))
    g("btn_cancel.png", ui_art.round_button(ui_art.icon_close, 130, "btn_red"))
    g("socket.png", item_socket())
    g("switch_plate.png", scenes.plate(260, 140, (230, 190, 140), 150))
    g("row.png", scenes.plate(900, 150, (255, 236, 200), 255))
    g("coin.png", ui_art.coin(80))
    g("coin_small.png", ui_art.coin(60))
    g("stock_plate.png", scenes.plate(120, 76, (90, 50, 160), 235))
    g("heart.png", ui_art.heart_icon(96))
    g("trophy.png", trophy())
    g("times.png", text_image("×", 70, (255, 255, 255), stroke=(92, 46, 20), stroke_w=5, cjk=False))
    for i, c in enumerate(COLOUR_ORDER):
        g(f"rune_{c}.png", ui_art.pattern_icon(c, False, 144))
        g(f"level_{c}.png", scenes.level_button(c))
        g(f"deco_{c}.png", scenes.level_deco(c))
    g("rune_plate.png", scenes.plate(660, 170, (40, 20, 90), 150))
    g("countdown_face.png", scenes.countdown_face(380, 140))
    g("hand.png", ui_art.hand(200))
    g("bubble_up.png", ui_art.bubble(900, 330, "up-right"))
    g("bubble_down_left.png", ui_art.bubble(900, 330, "down-left"))
    g("bubble_down_right.png", ui_art.bubble(900, 330, "down-right"))
    g("bubble_talk.png", ui_art.bubble(1260, 400, "up-right"))
    g("rays.png", ui_art.rays(440))
    for name in ("hammer", "brush", "bomb"):
        g(f"item_{name}.png", item_picture(name, 150))
    # captions and titles
    for key, text, size in (("cap_level", "关卡", 40), ("cap_goal", "目标", 56), ("cap_score", "分数", 52),
                            ("cap_music", "背景音乐", 62), ("cap_sound", "游戏音效", 62),
                            ("cap_double", "双击消除", 62), ("cap_left", "剩余方块", 64),
                            ("cap_bonus", "奖励分数", 64), ("cap_best", "最高分", 44),
                            ("txt_nomoves", "没有可以消除的方块了", 64), ("txt_useitem", "使用道具继续闯关吧！", 52),
                            ("txt_pick_hammer", "点击一个方块，把它敲碎", 58),
                            ("txt_pick_brush", "点击一个方块，给它换颜色", 58),
                            ("txt_pick_color", "选择新的颜色", 58),
                            ("txt_pick_bomb", "点击一个方块，炸掉这种颜色", 58),
                            ("txt_cards", "翻开一张卡牌领取金币", 64), ("txt_revive", "花费金币复活", 56),
                            ("txt_paused", "休息一下吧", 64), ("txt_win", "太棒了，挑战成功！", 64),
                            ("cap_lives", "体力", 48)):
        # cream cards get brown ink; purple plates and the dimmed screen get white (which the code may tint)
        on_cream = key in ("cap_music", "cap_sound", "cap_double", "txt_nomoves", "txt_useitem", "txt_revive",
                           "txt_paused", "txt_win")
        fill, stroke = ((130, 70, 30), (255, 250, 236)) if on_cream else ((255, 255, 255), (90, 40, 120))
        g(key + ".png", caption(text, size, fill, stroke))
    for key, text, colour in (("title_settings", "设置", None), ("title_nomoves", "无路可走", None),
                              ("title_fail", "闯关失败", ((150, 170, 200), (100, 120, 160), (60, 70, 110))),
                              ("title_pause", "暂停", ((120, 190, 255), (50, 130, 230), (30, 70, 160))),
                              ("title_shop", "补充体力", None),
                              ("title_cards", "翻牌奖励", ((255, 210, 90), (250, 150, 30), (180, 90, 10))),
                              ("title_challenge", "挑战模式", ((255, 210, 90), (250, 150, 30), (180, 90, 10))),
                              ("title_level", "挑战关卡", None),
                              ("title_win", "挑战成功", ((255, 210, 90), (250, 150, 30), (180, 90, 10))),
                              ("title_bonus", "关卡结算", ((255, 210, 90), (250, 150, 30), (180, 90, 10)))):
        kw = {"colour": colour} if colour else {}
        g(key + ".png", ui_art.ribbon(text, **kw))
    g("card_front.png", card_face())
    g("card_back.png", ui_art.card_back())
    g("item_plate.png", scenes.plate(1480, 440, (60, 30, 120), 200, 90))
    g("level_badge.png", level_badge())
    g("stars3.png", stars3())

    f("world_bg.png", scenes.world_bg(808, 1750))
    f("logo.png", scenes.logo())
    f("hud_bar.png", scenes.hud_bar())
    f("start_head.png", head_bar(320))
    f("challenge_head.png", head_bar(300))
    for wh in ((1200, 1250), (1300, 1150), (1240, 1250), (1100, 800), (1200, 1300), (1200, 1150), (1200, 1000)):
        f(f"dialog_{wh[0]}x{wh[1]}.png", ui_art.panel(*wh))
    # the level-end card: deep purple with a gold rim, so the white captions and numbers read
    f(f"bonus_card_{BONUS_CARD[0]}x{BONUS_CARD[1]}.png",
      ui_art.panel(*BONUS_CARD, r=60, top=(128, 74, 214), bottom=(74, 36, 150), rim=(255, 206, 100)))
    f("challenge_path.png", scenes.challenge_path(points=[(x / 2, (2160 - y) / 2) for x, y in LEVEL_POS], h=1080))
    return plist


def item_socket(size=170):
    from PIL import ImageDraw
    from art import radial
    S = size * 4
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse((8, 8, S - 8, S - 8), fill=(40, 20, 90, 220))
    d.ellipse((8, 8, S - 8, S - 8), outline=(255, 220, 130, 255), width=14)
    inner = radial(S - 60, S - 60, (140, 100, 220, 200), (60, 30, 120, 0))
    img.alpha_composite(inner, dest=(30, 30))
    return img.resize((size, size), Image.LANCZOS)


def trophy(size=80):
    from PIL import ImageDraw
    S = size * 4
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    gold, dark = (255, 200, 40, 255), (200, 120, 10, 255)
    d.ellipse((S * 0.08, S * 0.18, S * 0.36, S * 0.46), outline=dark, width=16)
    d.ellipse((S * 0.64, S * 0.18, S * 0.92, S * 0.46), outline=dark, width=16)
    d.pieslice((S * 0.2, -S * 0.2, S * 0.8, S * 0.64), 0, 180, fill=gold, outline=dark, width=10)
    d.rectangle((S * 0.44, S * 0.6, S * 0.56, S * 0.76), fill=dark)
    d.rounded_rectangle((S * 0.28, S * 0.74, S * 0.72, S * 0.9), 12, fill=gold, outline=dark, width=8)
    return img.resize((size, size), Image.LANCZOS)


def item_picture(kind, size):
    import skeleton_art
    return skeleton_art.item_icon(kind, size)


def card_face():
    img = ui_art.card_front()
    from PIL import ImageDraw
    from art import star_pts, scaled
    d = ImageDraw.Draw(img)
    for x, y, s in ((40, 40, 26), (140, 40, 26), (90, 24, 34)):
        d.polygon(scaled(star_pts(5, 0.5), x - s / 2, y - s / 2 + 6, s, s), fill=(255, 206, 80, 255))
    return img


def stars3(w=560, h=260):
    """Three gold stars, the middle one raised: the challenge-won reward."""
    from PIL import ImageDraw, ImageFilter
    from art import solid, star_pts, scaled, with_shadow
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    for cx, cy, s, rot in ((110, 150, 170, -12), (280, 110, 230, 0), (450, 150, 170, 12)):
        S = s * 4
        m = Image.new("L", (S, S), 0)
        ImageDraw.Draw(m).polygon(scaled(star_pts(5, 0.5), 0, 0, S, S), fill=255)
        st = solid((S, S), (214, 120, 10), m)
        inner = m.filter(ImageFilter.MinFilter(25))
        st.alpha_composite(solid((S, S), (255, 204, 40), inner))
        hl = Image.new("L", (S, S), 0)
        ImageDraw.Draw(hl).polygon(scaled(star_pts(5, 0.5), S * 0.18, S * 0.14, S * 0.5, S * 0.5), fill=150)
        st.alpha_composite(solid((S, S), (255, 250, 200), Image.composite(hl, Image.new("L", (S, S), 0), inner)))
        st = st.rotate(rot, resample=Image.BICUBIC).resize((s, s), Image.LANCZOS)
        img.alpha_composite(st, dest=(cx - s // 2, cy - s // 2))
    return with_shadow(img, 4, (0, 6), 0.35)


def level_badge(size=220):
    from PIL import ImageDraw
    from art import radial, apply_mask, with_shadow
    S = size * 4
    face = radial(S, S, (255, 236, 140), (250, 160, 30), cx=0.4, cy=0.3)
    m = Image.new("L", (S, S), 0)
    ImageDraw.Draw(m).ellipse((10, 10, S - 10, S - 10), fill=255)
    img = apply_mask(face, m)
    ImageDraw.Draw(img).ellipse((10, 10, S - 10, S - 10), outline=(200, 100, 10, 255), width=20)
    return with_shadow(img.resize((size, size), Image.LANCZOS), 4, (0, 6), 0.4)


def head_bar(h):
    from PIL import ImageDraw
    from art import vgradient, apply_mask, with_shadow
    s = 2
    band = vgradient(W * s, h * s, (70, 40, 140, 230), (120, 70, 190, 230))
    m = Image.new("L", (W * s, h * s), 0)
    ImageDraw.Draw(m).rounded_rectangle((0, -100 * s, W * s - 1, h * s - 20 * s), 60 * s, fill=255)
    band = apply_mask(band, m)
    return with_shadow(band, 8 * s, (0, 8 * s), 0.35).resize((W, h), Image.LANCZOS)


# ---- the challenge map positions (map coordinates, bottom-left origin) --------

def _level_positions():
    pos = []
    wide, narrow = [250, 600, 950, 1290], [170, 440, 710, 980]
    for row in range(4):
        y = 310 + row * 450
        # the upper rows keep clear of the mascot, who stands on the right
        xs = wide if row < 2 else narrow
        cols = xs if row % 2 == 0 else list(reversed(xs))
        for i, x in enumerate(cols):
            pos.append((x, y + (40 if i % 2 else 0)))
    return pos


LEVEL_POS = _level_positions()
LEVEL_COLOUR = ["pink", "blue", "orange", "pink", "green", "blue", "orange", "green",
                "white", "pink", "blue", "orange", "pink", "blue", "orange", "green"]


# ---- layouts -------------------------------------------------------------------

MASCOT = (1260, 2220)


def world():
    # a little wider than the screen: explosions shake the backdrop sideways
    kids = [sprite_file("bg", "gui/world_bg.png", -40, 0, anchor=[0, 0], scale=2),
            node("node", "morlo", MASCOT[0], MASCOT[1])]
    scroll = node("scroll", "ScrollView", 0, 0, w=W, h=WORLD_H, inner=[W, WORLD_H], scroll=True, children=kids)
    return layout([W, WORLD_H], [scroll], atlases=[])


def start():
    # centred on the screen; the logo sits under the mascot's cloud, above the buttons
    kids = [sprite_file("logo", "gui/logo.png", W // 2, 1330, scale=0.85),
            button("btn_start", "gui/btn_start.png", W // 2, 920),
            # dimmed while no level is saved: the game disables the button then
            button("btn_goon", "gui/btn_goon.png", W // 2, 700, disabled={"frame": "gui/btn_goon_off.png"}),
            button("btn_challenge", "gui/btn_challenge.png", W // 2, 480),
            button("btn_more", "gui/btn_more.png", 400, 200, visible=False),
            button("btn_help", "gui/btn_help.png", 880, 200, visible=False)]
    tl = show([pop_track("logo", 0, 0.85, 0.4), fade_track("logo", 0, 0.2),
               pop_track("btn_start", 0.15, 1, 0.3), pop_track("btn_goon", 0.22, 1, 0.3),
               pop_track("btn_challenge", 0.29, 1, 0.3)], 0.6)
    return layout([W, 1800], kids, tl)


def start_head():
    kids = [sprite_file("bar", "gui/start_head.png", 0, 0, anchor=[0, 0]),
            # trophy, caption and score on one line, the score starting after the caption
            sprite("trophy", "gui/trophy.png", 100, 190),
            sprite("cap_best", "gui/cap_best.png", 175, 190, anchor=[0, 0.5]),
            label("num_high_score", "0", 350, 190, scale=0.75, anchor=[0, 0.5]),
            sprite("coin", "gui/coin.png", 900, 200),
            label("start_num_gold", "0", 1060, 200, scale=0.75),
            button("btn_settings", "gui/btn_settings.png", 1400, 200)]
    return layout([W, 320], kids, show(drop_in(kids, 320), 0.4))


def settings():
    cx, cy, cw, ch = 768, 1400, 1200, 1250
    rows = []
    for i, (what, cap) in enumerate((("music", "cap_music"), ("sound", "cap_sound"), ("double", "cap_double"))):
        y = 880 - i * 260
        initial = "off" if what == "double" else "on"
        rows.append(sprite(f"row_{what}", "gui/row.png", 600, y))
        rows.append(sprite(f"{cap}", f"gui/{cap}.png", 400, y))
        # the button's own image is a plain plate: the switch picture is its child, which the code swaps
        rows.append(button(f"btn_{what}", "gui/switch_plate.png", 870, y,
                           children=[sprite(f"btn_{what}_on", f"UI/btn_{what}_{initial}.png", 130, 70)]))
    panel = node("panel", "Panel_1", cx, cy, w=cw, h=ch, anchor=[0.5, 0.5],
                 image={"file": f"gui/dialog_{cw}x{ch}.png"},
                 children=[sprite("title", "gui/title_settings.png", cw / 2, ch - 40)] + rows)
    kids = [backdrop(), panel, button("btn_exit_settings", "gui/btn_close.png", cx + cw / 2 - 60, cy + ch / 2 - 60)]
    return layout([W, FULL_H], kids, dialog_show(["Panel_1"], ["btn_exit_settings"]))


HUD_H = 520


def game():
    y1, y2 = HUD_H - 70, HUD_H - 255
    kids = [sprite_file("hud_bar", "gui/hud_bar.png", 0, 0, anchor=[0, 0]),
            button("btn_settings", "gui/btn_leave.png", 90, y1),
            sprite("cap_level", "gui/cap_level.png", 252, y1 + 26),
            label("num_level", "1", 252, y1 - 18, scale=0.6),
            sprite("text_goal_16", "gui/cap_goal.png", 440, y1),
            label("num_target", "900", 620, y1, scale=0.7),
            sprite("target_pass", "UI/target_pass.png", 850, y1, opacity=0),
            sprite("coin", "gui/coin.png", 1160, y1),
            label("num_gold", "0", 1330, y1, scale=0.7),
            sprite("cap_score", "gui/cap_score.png", 290, y2),
            label("num_score", "0", 600, y2, scale=0.9),
            button("btn_item_1", "gui/socket.png", 1061, y2),
            button("btn_item_2", "gui/socket.png", 1240, y2),
            button("btn_item_3", "gui/socket.png", 1412, y2),
            button("btn_pause", "gui/btn_pause.png", 90, y2, opacity=0, touch=False)]
    panel = node("panel", "Panel_1", 0, 0, w=W, h=HUD_H, children=kids)
    tracks = [{"node": "Panel_1", "property": "y", "keys": [{"t": 0, "v": HUD_H}, {"t": 0.4, "v": 0, "ease": "out"}]}]
    return layout([W, HUD_H], [panel], show(tracks, 0.4))


# The game puts the pattern bar at y = (H - its height) * 3/5. A tall layout with the
# slots near its top keeps them between the board (top 1350) and the HUD on every
# screen from 4:3 (H 2048) to 20:9 (H 3414).
RUNE_H = 800
RUNE_Y = 690


def rune():
    kids = [sprite("plate", "gui/rune_plate.png", 340, RUNE_Y)]
    for i, c in enumerate(COLOUR_ORDER):
        kids.append(sprite(f"rune_{i}", f"gui/rune_{c}.png", 80 + 130 * i, RUNE_Y, tag=i))
    return layout([W, RUNE_H], kids)


# The hint bubble's layout is as high as a full-screen one and centred like one, so
# the bubble sits above the board (whose top row ends at 1360) and below the
# pattern bar on every phone from 16:9 to 20:9, its tail up at the mascot.
TALK_Y = 1610


def talk():
    kids = [sprite("bubble", "gui/bubble_talk.png", 768, TALK_Y),
            textw("Text_1", "点击两个以上相连的同色方块即可消除", 768, TALK_Y - 25, BUBBLE_TEXT_W["talk"], 230, 60,
                  color=INK)]
    tl = show([pop_track("bubble", 0, 1.0, 0.3), pop_track("Text_1", 0, 1.0, 0.3)], 0.3)
    return layout([W, FULL_H], kids, tl)


def levelend():
    cx, cy, cw, ch = 768, 1450, 1300, 1150
    items = []
    for i, kind in enumerate(("hammer", "brush", "bomb")):
        x = 260 + i * 390
        items.append(button(f"btn_item_{i + 1}", "gui/socket.png", x, 440, scale=1.4,
                            children=[sprite("icon", f"gui/item_{kind}.png", 85, 90, scale=0.8)]))
        items.append(sprite(f"badge_{i + 1}", "gui/stock_plate.png", x + 80, 300))
        items.append(label(f"num_item_{i + 1}", "0", x + 80, 302, scale=0.6))
    panel = node("panel", "Panel_1", cx, cy, w=cw, h=ch, anchor=[0.5, 0.5],
                 image={"file": f"gui/dialog_{cw}x{ch}.png"},
                 children=[sprite("title", "gui/title_nomoves.png", cw / 2, ch - 40),
                           sprite("txt_nomoves", "gui/txt_nomoves.png", cw / 2, ch - 220),
                           sprite("txt_useitem", "gui/txt_useitem.png", cw / 2, ch - 320)] + items)
    kids = [backdrop(), panel, button("btn_exitlevel", "gui/btn_settle.png", 768, cy - ch / 2 - 150)]
    return layout([W, FULL_H], kids, dialog_show(["Panel_1"], ["btn_exitlevel"]))


# The game places this layout at y = (H - its height) * 0.6 and later lifts it by 380.
# A tall layout with the card near its foot keeps the card well below the point where
# "过关!" shows (H - 2800) * 0.6 + 1709, even while it rises.
BONUS_H = 1600
BONUS_CARD = (1100, 420)


def bonus():
    cw, ch = BONUS_CARD
    kids = [sprite("title", "gui/title_bonus.png", cw / 2, ch - 20),
            sprite("cap_left", "gui/cap_left.png", 330, 250), label("num_cube", "0", 790, 250, scale=0.9),
            sprite("cap_bonus", "gui/cap_bonus.png", 330, 115), label("num_bonus", "0", 790, 115, scale=0.9)]
    panel = node("panel", "Panel_1", 768, 300, w=cw, h=ch, anchor=[0.5, 0.5],
                 image={"file": f"gui/bonus_card_{cw}x{ch}.png"}, children=kids)
    return layout([W, BONUS_H], [panel], show([pop_track("Panel_1", 0, 1.0, 0.3)], 0.3))


def gameend():
    cx, cy, cw, ch = 768, 1450, 1240, 1250
    kids = [sprite("title", "gui/title_fail.png", cw / 2, ch - 40),
            sprite("heart", "UI/xin.png", cw / 2, 820),
            textw("text_revive_bonus", "继续游戏概率获得2000分奖励", cw / 2, 560, 1080, 200, 58, color=INK),
            sprite("txt_revive", "gui/txt_revive.png", cw / 2 - 120, 330),
            sprite("coin", "gui/coin.png", cw / 2 + 110, 330),
            label("num_cost_gold", "X5", cw / 2 + 250, 330, scale=0.8)]
    panel = node("panel", "Panel_1", cx, cy, w=cw, h=ch, anchor=[0.5, 0.5],
                 image={"file": f"gui/dialog_{cw}x{ch}.png"}, children=kids)
    by = cy - ch / 2 - 150
    root = [backdrop(), panel, button("btn_exitgame", "gui/btn_giveup.png", 500, by),
            button("btn_revive", "gui/btn_revive.png", 1036, by)]
    return layout([W, FULL_H], root, dialog_show(["Panel_1"], ["btn_revive", "btn_exitgame"]))


def pause():
    cw, ch = 1100, 800
    card = node("panel", "card", 768, 1400, w=cw, h=ch, anchor=[0.5, 0.5],
                image={"file": f"gui/dialog_{cw}x{ch}.png"},
                children=[sprite("title", "gui/title_pause.png", cw / 2, ch - 40),
                          sprite("txt_paused", "gui/txt_paused.png", cw / 2, ch - 290)])
    card["y"] += OVERHANG
    p1 = node("panel", "Panel_1", 0, -OVERHANG, w=W, h=FULL_H + 2 * OVERHANG, touch=True, bgColor=[24, 10, 48],
              bgOpacity=170, children=[card, button("btn_continue", "gui/btn_ok.png", 768, 1190 + OVERHANG)])
    return layout([W, FULL_H], [p1])


# Text boxes inside the speech bubbles: the bubble's width less its rim and a
# margin of about 60 points on each side, so no line runs up to the edge.
BUBBLE_TEXT_W = {"talk": 1060, "teach": 740, "guide": 740}


def hint_hand(name, tip):
    # fingertip sits at (0.46, 0.97) of the picture
    return sprite(name, "gui/hand.png", tip[0], tip[1], anchor=[0.46, 0.96])


def loop_bob(path, y, dy=-36, dur=0.9):
    return {"loop": {"duration": dur, "tracks": [
        {"node": path, "property": "y", "keys": [{"t": 0, "v": y}, {"t": dur / 2, "v": y + dy, "ease": "inout"},
                                                  {"t": dur, "v": y, "ease": "inout"}]},
        {"node": path, "property": "scale", "keys": [{"t": 0, "v": 1.0}, {"t": dur / 2, "v": 0.92, "ease": "inout"},
                                                      {"t": dur, "v": 1.0, "ease": "inout"}]}]}}


def teach():
    tip = (1061, FULL_H - 330)
    kids = [sprite("bubble", "gui/bubble_up.png", 700, FULL_H - 660),
            textw("Text_1", "敲一下，碍眼的家伙会消失哦", 700, FULL_H - 685, BUBBLE_TEXT_W["teach"], 200, 52, color=INK),
            hint_hand("teach_hand", tip)]
    return layout([W, FULL_H], kids, loop_bob("teach_hand", tip[1] - 0))


def guide(side):
    px, py = 1017, 1334
    bx = px - 380 if side == "left" else px + 380
    # the tail points back down at the lit point
    tail = "gui/bubble_down_right.png" if side == "left" else "gui/bubble_down_left.png"
    kids = [sprite("bubble", tail, bx, py + 260),
            textw("Text_1", "消除8个方块以上可以点亮哦", bx, py + 285, BUBBLE_TEXT_W["guide"], 160, 50, color=INK),
            hint_hand("teach_hand", (px, py - 70))]
    tl = loop_bob("bubble", py + 260, 18, 1.2)
    tl["loop"]["tracks"] = tl["loop"]["tracks"][:1]
    tl["loop"]["tracks"].append({"node": "Text_1", "property": "y", "keys": [
        {"t": 0, "v": py + 285}, {"t": 0.6, "v": py + 303, "ease": "inout"}, {"t": 1.2, "v": py + 285, "ease": "inout"}]})
    return layout([W, FULL_H], kids, tl)


def black():
    return layout([W, WORLD_H], [node("panel", "Panel_1", 0, 0, w=W, h=WORLD_H, touch=True,
                                      bgColor=[10, 4, 24], bgOpacity=160)], atlases=[])


def use_item(n):
    kind = ("hammer", "brush", "bomb")[n - 1]
    ph = 440
    kids_p = [sprite("item", f"gui/item_{kind}.png", 250, ph / 2 + 10, scale=1.2),
              # anchored bottom-left: the game puts it at (1290, V - its height - 20)
              button("btn_back", "gui/btn_cancel.png", 1290, ph - 150, anchor=[0, 0])]
    if n == 2:
        kids_p.append(sprite("txt_pick", "gui/txt_pick_brush.png", 930, ph / 2 + 90))
        kids_p.append(sprite("txt_color", "gui/txt_pick_color.png", 930, ph / 2 + 110, visible=False))
        for i in range(4):
            c = COLOUR_ORDER[i]
            kids_p.append(node("button", f"cube{i + 1}", 660 + i * 180, 130, visible=False,
                               normal={"file": f"cube/cube_{c}_1.png"}))
    else:
        kids_p.append(sprite("txt_pick", f"gui/txt_pick_{kind}.png", 930, ph / 2))
    root = [sprite("plate", "gui/item_plate.png", 768, ph / 2),
            sprite("bg_item_light", "gui/rays.png", 250, ph / 2 + 10),
            node("panel", "Panel_1", 0, 0, w=W, h=ph, children=kids_p)]
    tl = show([pop_track("plate", 0, 1, 0.3), pop_track("Panel_1/item", 0.08, 1.2, 0.3),
               fade_track("bg_item_light", 0.1, 0.3)], 0.4)
    if n == 2:
        tracks = [{"node": "Panel_1/txt_pick", "property": "visible", "keys": [{"t": 0, "v": False}]},
                  {"node": "Panel_1/txt_color", "property": "visible", "keys": [{"t": 0, "v": True}]},
                  pop_track("Panel_1/txt_color", 0, 1, 0.25)]
        for i in range(4):
            p = f"Panel_1/cube{i + 1}"
            tracks.append({"node": p, "property": "visible", "keys": [{"t": 0, "v": True}]})
            tracks.append(pop_track(p, 0.05 * i, 1.0, 0.28))
        tl["cube_show"] = {"duration": 0.45, "tracks": tracks}
    return layout([W, ph], root, tl)


def shop_item():
    cx, cy, cw, ch = 768, 1450, 1200, 1300
    kids = [sprite("title", "gui/title_shop.png", cw / 2, ch - 40),
            sprite("glow", "gui/rays.png", cw / 2 - 60, 800, opacity=200),
            sprite("item", "UI/xin.png", cw / 2 - 60, 800, scale=1.3),
            sprite("times", "gui/times.png", cw / 2 + 110, 740),
            label("num_shop_item", "5", cw / 2 + 200, 740),
            textw("item_desc", "每次挑战消耗1点，30分钟可以恢复1点", cw / 2, 440, 1060, 200, 52, color=INK)]
    panel = node("panel", "Panel_1", cx, cy, w=cw, h=ch, anchor=[0.5, 0.5],
                 image={"file": f"gui/dialog_{cw}x{ch}.png"}, children=kids)
    buy = node("button", "btn_buy", 768, cy - ch / 2 + 170, normal={"frame": "gui/btn_buy.png"},
               children=[sprite("coin", "gui/coin.png", 150, 98), label("num_cost_gold", "25", 290, 98, scale=0.85)])
    root = [backdrop(), panel, buy, button("btn_exitshop_item", "gui/btn_close.png", cx + cw / 2 - 60, cy + ch / 2 - 60)]
    return layout([W, FULL_H], root, dialog_show(["Panel_1"], ["btn_buy", "btn_exitshop_item"]))


CARD_XY = [(288 + 480 * (i % 3), 1840 - 500 * (i // 3)) for i in range(9)]


def card():
    cards = []
    for i, (x, y) in enumerate(CARD_XY):
        cards.append(button(f"btn_card{i + 1}", "gui/card_front.png", x, y, tag=2001 + i, scale=2.0))
    covers = [sprite(f"cover{i + 1}", "gui/card_back.png", x, y, tag=2301 + i, scale=2.0)
              for i, (x, y) in enumerate(CARD_XY)]
    p1 = node("panel", "Panel_1", 0, 0, w=W, h=FULL_H,
              children=cards + covers + [sprite("item_desc", "gui/txt_cards.png", 768, 2230)])
    root = [backdrop(opacity=170), sprite("title", "gui/title_cards.png", 768, 2420), p1,
            button("btn_exit_levelBonus", "gui/btn_next.png", 768, 430)]
    tracks = [fade_track("Panel_bg", 0, 0.15, 255), pop_track("title", 0, 1, 0.3), fade_track("Panel_1/item_desc", 0.2, 0.2)]
    for i in range(9):
        t0 = 0.05 + 0.05 * i
        tracks.append(pop_track(f"Panel_1/btn_card{i + 1}", t0, 2.0, 0.3))
        tracks.append({"node": f"Panel_1/cover{i + 1}", "property": "scale",
                       "keys": pop_track("", t0, 2.0, 0.3)["keys"]})
    tracks.append(pop_track("btn_exit_levelBonus", 0.55, 1, 0.25))
    return layout([W, FULL_H], root, show(tracks, 0.8))


def challenge():
    kids = [sprite_file("path", "gui/challenge_path.png", 0, 0, anchor=[0, 0], scale=2)]
    for n in range(1, 17):
        x, y = LEVEL_POS[n - 1]
        c = LEVEL_COLOUR[n - 1]
        kids.append(button(f"btn_level{n}", f"gui/level_{c}.png", x, y, tag=43 + n))
    for n in range(1, 17):
        x, y = LEVEL_POS[n - 1]
        kids.append(label(f"caption{n}", str(n), x, y + 4, tag=143 + n, scale=0.9))
    for n in range(1, 17):
        x, y = LEVEL_POS[n - 1]
        kids.append(sprite(f"deco{n}", f"gui/deco_{LEVEL_COLOUR[n - 1]}.png", x, y + 125, tag=242 + n))
    return layout([W, 2160], kids)


def challenge_head():
    top = FULL_H
    kids = [sprite_file("bar", "gui/challenge_head.png", 0, top - 300, anchor=[0, 0]),
            button("btn_back", "gui/btn_back.png", 100, top - 120),
            sprite("title", "gui/title_challenge.png", 600, top - 110, scale=0.85),
            sprite("heart", "gui/heart.png", 1100, top - 120),
            label("text_life_now", "5", 1220, top - 120, scale=0.85),
            button("btn_add", "gui/btn_add.png", 1400, top - 120)]
    return layout([W, FULL_H], kids, show(drop_in(kids, 300), 0.4))


def level_start():
    cx, cy, cw, ch = 768, 1450, 1200, 1150
    kids = [sprite("title", "gui/title_level.png", cw / 2, ch - 40),
            sprite("badge", "gui/level_badge.png", cw / 2, ch - 330),
            label("num_level", "1", cw / 2, ch - 330),
            textw("text_challenge_goal", "1分钟达到3000分", cw / 2, 440, 1060, 200, 66, color=INK)]
    panel = node("panel", "Panel_1", cx, cy, w=cw, h=ch, anchor=[0.5, 0.5],
                 image={"file": f"gui/dialog_{cw}x{ch}.png"}, children=kids)
    root = [backdrop(), panel, button("btn_start_challenge", "gui/btn_start_challenge.png", 768, cy - ch / 2 + 170),
            button("btn_exit_levelstart", "gui/btn_close.png", cx + cw / 2 - 60, cy + ch / 2 - 60)]
    return layout([W, FULL_H], root, dialog_show(["Panel_1"], ["btn_start_challenge", "btn_exit_levelstart"]))


def countdown():
    # the face sits right of the countdown's origin: the game places countdowns by their left side
    kids = [sprite("face", "gui/countdown_face.png", 190, 70),
            label("min", "00", 95, 72, font=NUMFONT, scale=0.85),
            label("maohao", ":", 190, 76, font=NUMFONT, scale=0.85),
            label("sec", "00", 285, 72, font=NUMFONT, scale=0.85)]
    return layout([500, 140], [node("panel", "Panel_1", 250, 0, w=380, h=140, anchor=[0.5, 0.5], children=kids)])


def win():
    cx, cy, cw, ch = 768, 1450, 1200, 1000
    kids = [sprite("title", "gui/title_win.png", cw / 2, ch - 40),
            sprite("glow", "gui/rays.png", cw / 2, 560, scale=1.3, opacity=220),
            sprite("stars", "gui/stars3.png", cw / 2, 600),
            sprite("txt_win", "gui/txt_win.png", cw / 2, 330)]
    panel = node("panel", "Panel_1", cx, cy, w=cw, h=ch, anchor=[0.5, 0.5],
                 image={"file": f"gui/dialog_{cw}x{ch}.png"}, children=kids)
    root = [backdrop(), panel, button("btn_nextlevel", "gui/btn_back_map.png", 768, cy - ch / 2 - 150),
            button("btn_exitwin", "gui/btn_close.png", cx + cw / 2 - 60, cy + ch / 2 - 60)]
    return layout([W, FULL_H], root, dialog_show(["Panel_1"], ["btn_nextlevel", "btn_exitwin"]))


LAYOUTS = {
    "world.csb": world, "start.csb": start, "start_head.csb": start_head, "settings.csb": settings,
    "game.csb": game, "rune.csb": rune, "talk.csb": talk, "levelend.csb": levelend, "bonus.csb": bonus,
    "gameend.csb": gameend, "pause.csb": pause, "teach.csb": teach,
    "guide_left.csb": lambda: guide("left"), "guide_right.csb": lambda: guide("right"),
    "black.csb": black, "use_item1.csb": lambda: use_item(1), "use_item2.csb": lambda: use_item(2),
    "use_item3.csb": lambda: use_item(3), "shop_item.csb": shop_item, "card.csb": card,
    "challenge.csb": challenge, "challenge_head.csb": challenge_head, "level_start.csb": level_start,
    "countdown.csb": countdown, "win.csb": win,
}


def build(root):
    plist = make_pictures()
    write_atlas(plist, "Plist.plist", "Plist.png", 1024, root)
    # Atlas pages of an earlier build (their count may change).
    for stem in ("gui", "menu", "play"):
        for old in glob.glob(os.path.join(root, "gui", stem + "*.*")):
            if old.endswith((".plist", ".png", ".mpix")):
                os.remove(old)
    for name, img in files.items():
        save_png(img, os.path.join(root, name))
    docs = {name: fn() for name, fn in LAYOUTS.items()}
    write_screen_atlases(docs, root)
    for name, doc in docs.items():
        write_json(os.path.join(root, name), doc)


# Screens whose frames get atlases of their own, in this order, so that a
# screen's first frame decodes only what it shows: the start menu, then the
# play screen. Frames no listed screen uses go to the shared "gui/gui" pages.
SCREEN_ATLASES = [
    ("gui/menu", ["start.csb", "start_head.csb"]),
    ("gui/play", ["game.csb", "rune.csb", "countdown.csb"]),
]


def frames_of(node):
    """Every sprite-frame name a layout node tree refers to."""
    out = set()
    if isinstance(node, dict):
        for k, v in node.items():
            if k == "frame" and isinstance(v, str):
                out.add(v)
            else:
                out |= frames_of(v)
    elif isinstance(node, list):
        for v in node:
            out |= frames_of(v)
    return out


def write_screen_atlases(docs, root):
    """Writes the gui atlases and points each layout at the ones its frames are in."""
    placed = {}  # frame -> atlas
    for base, screens in SCREEN_ATLASES:
        wanted = sorted(f for n in screens for f in frames_of(docs[n]["root"]) if f in gui and f not in placed)
        if wanted:
            for atlas in write_atlas_pages({f: gui[f] for f in wanted}, base, 2048, 2048, root):
                for f in json.load(open(os.path.join(root, atlas)))["frames"]:
                    placed[f] = atlas
    rest = {f: img for f, img in gui.items() if f not in placed}
    for atlas in write_atlas_pages(rest, "gui/gui", 2048, 2048, root):
        for f in json.load(open(os.path.join(root, atlas)))["frames"]:
            placed[f] = atlas
    order = [a for a in dict.fromkeys(placed.values())]
    for doc in docs.values():
        if doc["atlases"] is not ATL:
            continue  # a layout that asked for no atlases
        used = frames_of(doc["root"])
        mine = {placed[f] for f in used if f in placed}
        doc["atlases"] = [ATL[0]] + [a for a in order if a in mine]
