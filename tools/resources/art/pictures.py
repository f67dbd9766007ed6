"""Picture files: backgrounds, the bench, tint, exit frames, disconnect notices and the search
pop-up's pictures."""
import colorsys
import math

import numpy as np

from . import geometry as g
from .canvas import (Canvas, arc_points, box_blur, fill_mask, noise, rng, rounded_rect,
                     stroke_mask, text_mask)
from .style import chalk_grain, hand, neon_glow
from .themes import rounded_outline


# ---- backgrounds -----------------------------------------------------------------------------

def chalk_background():
    w, h = g.FULL_W, g.FULL_H
    gen = rng("chalk background")
    base = np.asarray((40, 52, 49), dtype=np.float32) / 255.0
    tone = (noise((h, w), gen, 60) - 0.5) * 0.05 + (noise((h, w), gen, 8) - 0.5) * 0.03
    grain = (noise((h, w), gen, 1) - 0.5) * 0.035
    rgb = np.clip(base[None, None, :] + (tone + grain)[..., None], 0, 1)
    c = Canvas(w, h)
    c.rgb, c.a = rgb.astype(np.float32), np.ones((h, w), dtype=np.float32)
    # Wide, faint sweeps where the board was wiped with an eraser.
    for i in range(7):
        y0 = gen.uniform(40, h - 40)
        pts = hand([(gen.uniform(-40, 60), y0),
                    (gen.uniform(w - 60, w + 40), y0 + gen.uniform(-120, 120))],
                   f"wipe{i}", 14)
        sweep = box_blur(stroke_mask(w, h, [pts], gen.uniform(50, 110)), 18)
        c.paint(sweep * (0.4 + 0.6 * noise((h, w), gen, 4)), (225, 230, 220), 0.05)
    # Dust along the bottom, where the chalk falls.
    dust = np.clip(1 - np.arange(h, dtype=np.float32)[:, None] / 90.0 + (h - 820) / 90.0, 0, 1)
    dust = np.flipud(dust) * np.ones((1, w), dtype=np.float32)
    c.paint(dust * noise((h, w), gen, 2), (230, 230, 220), 0.12)
    # A soft vignette keeps the eye on the middle.
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    d = np.sqrt(((xx - w / 2) / (w * 0.62)) ** 2 + ((yy - h / 2) / (h * 0.62)) ** 2)
    c.paint(np.clip(d - 0.55, 0, 1) * 0.9, (10, 14, 13), 0.8)
    return c


def neon_background():
    w, h = g.FULL_W, g.FULL_H
    gen = rng("neon background")
    t = np.linspace(0, 1, h, dtype=np.float32)[:, None, None]
    top, bottom = np.array([6, 4, 22]) / 255.0, np.array([30, 6, 48]) / 255.0
    rgb = (top * (1 - t) + bottom * t) * np.ones((1, w, 1), dtype=np.float32)
    c = Canvas(w, h)
    c.rgb, c.a = rgb.astype(np.float32), np.ones((h, w), dtype=np.float32)
    # Stars in the upper sky.
    stars = np.zeros((h, w), dtype=np.float32)
    for _ in range(90):
        x, y = int(gen.uniform(0, w)), int(gen.uniform(0, h * 0.7))
        stars[y, x] = gen.uniform(0.3, 1.0)
    c.paint(np.clip(box_blur(stars, 1) * 6, 0, 1), (200, 200, 255), 0.7)
    # A floor grid running to a glowing horizon.
    horizon = int(h * 0.80)
    lines = [[(0, horizon), (w, horizon)]]
    for i in range(1, 9):
        y = horizon + (h - horizon) * (i / 8) ** 1.8
        lines.append([(0, y), (w, y)])
    for i in range(-12, 13):
        lines.append([(w / 2 + i * 14, horizon), (w / 2 + i * 110, h + 20)])
    grid = stroke_mask(w, h, lines, 1.6)
    fade = np.clip((np.arange(h, dtype=np.float32)[:, None] - horizon) / (h - horizon), 0, 1)
    c.paint(np.clip(box_blur(grid, 4) * 2.5, 0, 1) * (0.3 + 0.7 * fade), (255, 46, 170), 0.35)
    c.paint(grid * (0.25 + 0.75 * fade), (255, 120, 210), 0.45)
    glow = np.exp(-((np.arange(h, dtype=np.float32) - horizon) / 26.0) ** 2)[:, None]
    c.paint(glow * np.ones((1, w), dtype=np.float32), (120, 40, 200), 0.45)
    # Haze at the top corners and a vignette.
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    haze = np.exp(-(((xx - w * 0.1) / 160) ** 2 + ((yy - h * 0.15) / 200) ** 2))
    c.paint(haze, (0, 120, 180), 0.12)
    d = np.sqrt(((xx - w / 2) / (w * 0.6)) ** 2 + ((yy - h / 2) / (h * 0.6)) ** 2)
    c.paint(np.clip(d - 0.6, 0, 1), (0, 0, 0), 0.7)
    return c


def background(theme):
    return chalk_background() if theme.prefix == "chalk_" else neon_background()


def tint():
    return Canvas(g.FULL_W, g.FULL_H, (0, 0, 0, 150))


# ---- bench under the board -------------------------------------------------------------------

def bench(theme):
    w, h = 480, 60
    c = Canvas(w, h)
    if theme.prefix == "chalk_":
        gen = rng("bench")
        ledge = fill_mask(w, h, lambda ctx: ctx.rectangle(0, 32, w, 22))
        yy = np.arange(h, dtype=np.float32)[:, None] * np.ones((1, w), dtype=np.float32)
        shade = np.clip((yy - 32) / 22, 0, 1)[..., None]
        wood = np.array([138, 94, 54]) / 255.0 * (1 - shade) + np.array([92, 60, 34]) / 255.0 * shade
        grain = np.repeat(noise((h, w // 40 + 2), gen, 1)[:, :1], w, axis=1)
        wood = wood * (0.9 + 0.15 * (noise((h, w), gen, 3) * 0.5 + grain * 0.5))[..., None]
        c.paint(box_blur(fill_mask(w, h, lambda ctx: ctx.rectangle(0, 50, w, 8)), 3),
                (0, 0, 0), 0.5)
        c.paint(ledge, wood.astype(np.float32))
        c.paint(fill_mask(w, h, lambda ctx: ctx.rectangle(0, 32, w, 2)), (190, 140, 90), 0.9)
        # Two sticks of chalk and a felt eraser resting on the ledge.
        for x, length, color, seed in ((300, 46, (240, 240, 232), "stick1"),
                                       (356, 30, (255, 170, 170), "stick2")):
            m = fill_mask(w, h, lambda ctx, x=x, length=length: rounded_rect(ctx, x, 24, length,
                                                                             9, 4))
            c.paint(m * (0.8 + 0.2 * chalk_grain((h, w), seed)), color)
        eraser_wood = fill_mask(w, h, lambda ctx: rounded_rect(ctx, 80, 10, 84, 14, 4))
        felt = fill_mask(w, h, lambda ctx: ctx.rectangle(82, 22, 80, 10))
        c.paint(felt * (0.85 + 0.15 * noise((h, w), gen, 1)), (58, 60, 64))
        c.paint(eraser_wood, (170, 120, 70))
        c.paint(fill_mask(w, h, lambda ctx: ctx.rectangle(82, 30, 80, 2)), (235, 235, 225), 0.5)
    else:
        # A lit edge: the stage the board stands on, with its reflection.
        bar = stroke_mask(w, h, [[(-10, 30), (w + 10, 30)]], 4)
        neon_glow(c, bar, theme.x, 5, 1.0)
        c.paint(box_blur(fill_mask(w, h, lambda ctx: ctx.rectangle(0, 32, w, 26)), 6),
                theme.x, 0.18)
        dots = stroke_mask(w, h, [[(x, 46), (x + 10, 46)] for x in range(10, w, 40)], 2)
        c.paint(dots, theme.o, 0.6)
    return c


# ---- exit frame and disconnect notices -------------------------------------------------------

def exit_frame(theme, fonts):
    del fonts
    w, h = g.EXIT_FRAME_SIZE
    c = Canvas(w, h)
    theme.panel(c, 10, 10, w - 20, h - 20, 28, "exitframe", border=theme.accent, fill_opacity=0.95)
    left = g.EXIT_FRAME_POS[0] - w / 2
    top = g.EXIT_FRAME_POS[1] + h / 2
    bw, bh = g.EXIT_BUTTON_SIZE
    # Neon moves the yes / no texts 10 lower; its plates follow them.
    dy = 5 if theme.prefix == "neon_" else 0
    for (x, y), color, seed in ((g.EXIT_YES_POS, theme.warn, "yes"), (g.EXIT_NO_POS, theme.alt, "no")):
        px, py = x - left - bw / 2, top - y - bh / 2 + dy
        m = fill_mask(w, h, lambda ctx, px=px, py=py: rounded_rect(ctx, px + 6, py + 6, bw - 12,
                                                                    bh - 12, 16))
        theme.fill(c, m, color, seed + "plate", 0.16)
        theme.lines(c, [rounded_outline(px + 6, py + 6, bw - 12, bh - 12, 16)], 4, color,
                    seed + "plate")
    return c


def _notice(theme, fonts, seed, draw_icon, lines):
    w, h = 420, 300
    c = Canvas(w, h)
    theme.panel(c, 10, 10, w - 20, h - 20, 30, seed, border=theme.warn, fill_opacity=0.96)
    draw_icon(c)
    font = fonts["gothic"]
    ink = (240, 240, 232) if theme.prefix == "chalk_" else (235, 225, 255)
    for text, y, size, color in lines:
        m = text_mask(w, h, font, size, text, (w / 2, y))
        if theme.prefix == "chalk_":
            theme.fill(c, m, color or ink, seed + text, 1.0)
        else:
            c.paint(np.clip(box_blur(m, 3) * 1.5, 0, 1), color or theme.o, 0.5)
            c.paint(m, ink)
    return c


def _broken_link(theme, c, color):
    theme.lines(c, [rounded_outline(128, 52, 70, 36, 18), rounded_outline(222, 52, 70, 36, 18)], 7,
                color, "link")
    theme.lines(c, [[(210, 40), (206, 30)], [(210, 100), (214, 110)], [(198, 56), (190, 50)],
                    [(222, 84), (230, 90)]], 4,
                theme.warn, "sparks")


def opponent_left_notice(theme, fonts):
    # Shown whenever the online room is left, by either side, so it names no one.
    return _notice(theme, fonts, "oppdc", lambda c: _broken_link(theme, c, theme.o), [
        ("Online match over", 140, 30, None),
        ("La partida online terminó", 176, 22, theme.accent),
        ("Tap to play the computer", 226, 20, None),
        ("Toca para jugar contra la máquina", 254, 17, theme.accent),
    ])


def player_left_notice(theme, fonts):
    def plug(c):
        theme.lines(c, [arc_points(210, 72, 22, 22, 0, 2 * math.pi, 50)], 6, theme.warn, "noconn")
        theme.lines(c, [[(194, 88), (226, 56)]], 6, theme.warn, "noconnbar")
        for i, r in enumerate((34, 48)):
            theme.lines(c, [arc_points(210, 96, r, r, -math.pi * 0.8, math.pi * 0.6, 30)], 5,
                        theme.o, f"wave{i}", opacity=0.6)
    return _notice(theme, fonts, "playerdc", plug, [
        ("Connection lost", 140, 30, None),
        ("Se perdió la conexión", 176, 22, theme.accent),
        ("Tap to play the computer", 226, 20, None),
        ("Toca para jugar contra la máquina", 254, 17, theme.accent),
    ])


# ---- opponent search -------------------------------------------------------------------------

def search_card(theme, fonts):
    """The card behind the search pop-up; both themes show this chalk picture."""
    w, h = g.SEARCH_CARD
    c = Canvas(w, h)
    theme.panel(c, 8, 8, w - 16, h - 16, 30, "searchcard", border=theme.ink, fill_opacity=0.97)
    left = 240 - w / 2
    top = 400 + h / 2
    for fx, seed, color in ((0.315, "mine", theme.accent), (0.71, "theirs", theme.o)):
        x, y = fx * 480 - left, top - 0.628 * 800
        theme.lines(c, [rounded_outline(x - 54, y - 54, 108, 108, 16)], 5, color, seed)
    vs = text_mask(w, h, fonts["chalk"], 40, "vs", ((0.315 + 0.71) / 2 * 480 - left, top - 0.628 * 800))
    theme.fill(c, vs, theme.x, "vs", 1.0)
    # A chalk line between the countdown and the searching text.
    divider = top - 335
    theme.lines(c, [[(120, divider), (300, divider)]], 3, theme.ink, "divider", opacity=0.4)
    return c


def face(index, size=g.FACE, me=False):
    """One cartoon face on a coloured tile, varied by index (hair, skin, eyes, mouth, glasses)."""
    gen = rng(f"face{index}" if not me else "player face")
    c = Canvas(size, size)
    hue = (index * 0.61803) % 1.0 if not me else 0.12
    tile = tuple(int(v * 255) for v in colorsys.hsv_to_rgb(hue, 0.45, 0.75))
    c.paint(fill_mask(size, size, lambda ctx: rounded_rect(ctx, 3, 3, size - 6, size - 6, 14)), tile)
    skins = [(255, 220, 185), (240, 190, 150), (205, 150, 110), (160, 110, 75), (110, 75, 50)]
    hairs = [(40, 30, 25), (110, 70, 35), (220, 180, 90), (170, 60, 30), (60, 60, 70), (230, 230, 230)]
    skin = skins[int(gen.integers(len(skins)))]
    hair = hairs[int(gen.integers(len(hairs)))]
    cx, cy, r = size / 2, size * 0.56, size * 0.30
    shoulders = fill_mask(size, size, lambda ctx: ctx.arc(cx, size + 18, size * 0.42, 0, 2 * math.pi))
    shirt = tuple(int(v * 255) for v in colorsys.hsv_to_rgb((hue + 0.5) % 1, 0.6, 0.55))
    c.paint(shoulders, shirt)
    style = int(gen.integers(4))
    if style == 2:  # long hair behind the face
        c.paint(fill_mask(size, size, lambda ctx: rounded_rect(ctx, cx - r - 6, cy - r - 6,
                                                                2 * r + 12, 2 * r + 22, r)), hair)
    c.paint(fill_mask(size, size, lambda ctx: ctx.arc(cx, cy, r, 0, 2 * math.pi)), skin)
    if style in (0, 2):
        c.paint(fill_mask(size, size, lambda ctx: (ctx.arc(cx, cy - 2, r + 2, math.pi * 1.02,
                                                           math.pi * 1.98), ctx.close_path())),
                hair)
    elif style == 1:  # spikes
        def spikes(ctx):
            ctx.move_to(cx - r, cy - 4)
            for i in range(7):
                a = math.pi + math.pi * (i + 0.5) / 7
                ctx.line_to(cx + (r + 10) * math.cos(a), cy + (r + 10) * math.sin(a))
                b = math.pi + math.pi * (i + 1) / 7
                ctx.line_to(cx + (r - 2) * math.cos(b), cy - 4 + (r - 2) * math.sin(b))
            ctx.close_path()
        c.paint(fill_mask(size, size, spikes), hair)
    else:  # a cap
        cap = shirt
        c.paint(fill_mask(size, size, lambda ctx: (ctx.arc(cx, cy - 4, r + 1, math.pi, 2 * math.pi),
                                                   ctx.close_path())), cap)
        c.paint(fill_mask(size, size, lambda ctx: rounded_rect(ctx, cx - 4, cy - 8, r + 16, 7, 3)),
                cap)
    eye_y = cy + 1
    for ex in (cx - r * 0.38, cx + r * 0.38):
        c.paint(fill_mask(size, size, lambda ctx, ex=ex: ctx.arc(ex, eye_y, 3.0, 0, 2 * math.pi)),
                (30, 30, 35))
    if gen.random() < 0.3:
        glasses = stroke_mask(size, size, [arc_points(ex, eye_y, 7, 7, 0, 2 * math.pi, 24)
                                           for ex in (cx - r * 0.38, cx + r * 0.38)]
                              + [[(cx - r * 0.38 + 7, eye_y), (cx + r * 0.38 - 7, eye_y)]], 2)
        c.paint(glasses, (30, 30, 35))
    smile = gen.uniform(0.2, 0.9)
    mouth = arc_points(cx, cy + r * 0.28, r * 0.35, r * 0.35 * smile, 0.15 * math.pi,
                       0.7 * math.pi, 20)
    c.paint(stroke_mask(size, size, [mouth], 2.4), (120, 40, 40))
    cheeks = [fill_mask(size, size, lambda ctx, ex=ex: ctx.arc(ex, cy + r * 0.3, 4, 0, 2 * math.pi))
              for ex in (cx - r * 0.62, cx + r * 0.62)]
    c.paint(np.maximum(*cheeks), (255, 120, 120), 0.35)
    if me:
        c.paint(stroke_mask(size, size, [rounded_outline(3, 3, size - 6, size - 6, 14)], 3),
                (250, 228, 120))
    return c


def player_photo():
    return face(0, me=True)


def opponent_strip():
    strip = Canvas(g.FACE * g.FACES, g.FACE)
    for i in range(g.FACES):
        strip.place(face(i + 1), i * g.FACE, 0)
    return strip
