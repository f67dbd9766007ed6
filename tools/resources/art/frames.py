"""Frames of the sprite sheets: the same drawings in both themes, each rendered by a theme."""
import math

import numpy as np

from . import geometry as g
from .canvas import Canvas, arc_points, box_blur, fill_mask, prefix, rounded_rect, text_mask
from .style import hand, neon_glow
from .themes import rounded_outline

PIECE = 124  # pieces fill most of a 135-point cell


# ---- pieces: four frames each, the stroke drawn a little further in every frame ---------------

def _x_strokes():
    a = hand([(30, 28), (94, 96)], "X:first", 1.6)
    b = hand([(95, 30), (29, 94)], "X:second", 1.6)
    return a, b


def _o_stroke():
    # Starts at the top, runs anticlockwise and overlaps its start a little, as a hand does.
    return hand(arc_points(62, 62, 36, 37, -math.pi / 2 - 0.15, -(2 * math.pi + 0.4)), "O", 1.2)


def piece_x(theme, step):
    a, b = _x_strokes()
    parts = [[prefix(a, 0.5)], [a], [a, prefix(b, 0.5)], [a, b]][step - 1]
    c = Canvas(PIECE, PIECE)
    theme.lines(c, parts, 12, theme.x, "iconX", wobble=0.0)
    return c


def piece_o(theme, step):
    c = Canvas(PIECE, PIECE)
    theme.lines(c, [prefix(_o_stroke(), step / 4)], 12, theme.o, "iconO", wobble=0.0)
    return c


# ---- board and game-screen furniture ----------------------------------------------------------

def board(theme):
    s = g.BOARD_PICTURE
    c = Canvas(s, s)
    lo, hi = 14, s - 14
    a, b = 142.5, 277.5  # cell borders: the picture's left edge is 7.5 points left of the touch area
    lines = [[(a, lo), (a, hi)], [(b, lo + 4), (b, hi - 3)], [(lo + 3, a), (hi, a)],
             [(lo, b), (hi - 4, b)]]
    theme.lines(c, lines, 9, theme.ink, "board", wobble=2.2)
    return c


def win_line(theme):
    w, h = g.LINE_SIZE
    c = Canvas(w, h)
    theme.lines(c, [[(w / 2, 9), (w / 2, h - 9)]], 12, theme.line, "line", wobble=1.0)
    return c


def small_button(theme):
    return _button_outline(theme, *g.SMALL_BUTTON, "small")


def large_button(theme):
    return _button_outline(theme, *g.LARGE_BUTTON, "large")


def _button_outline(theme, w, h, seed):
    """A see-through button: only its outline is drawn; the caption is a text on top."""
    c = Canvas(w, h)
    m = fill_mask(w, h, lambda ctx: rounded_rect(ctx, 7, 9, w - 14, h - 18, 14))
    theme.fill(c, m, theme.ink, "btn" + seed, 0.08)
    theme.lines(c, [rounded_outline(7, 9, w - 14, h - 18, 14)], 4, theme.ink, "btn" + seed,
                opacity=0.8)
    return c


def _panel_frame(theme, border, seed, extra=None):
    w, h = g.SCOREBOARD_SIZE
    c = Canvas(w, h)
    theme.panel(c, 8, 8, w - 16, h - 16, 22, seed, border=border)
    if extra:
        extra(c)
    return c


def scoreboard(theme):
    def marks(c):
        # An "=" under the tie counter (positions relative to the picture's top-left corner).
        ox = g.SCOREBOARD_POS[0] - g.SCOREBOARD_SIZE[0] / 2
        top = g.SCOREBOARD_POS[1] + g.SCOREBOARD_SIZE[1] / 2
        x, y = g.TIES_MARK_POS[0] - ox, top - g.TIES_MARK_POS[1]
        theme.lines(c, [[(x - 12, y - 5), (x + 12, y - 5)], [(x - 12, y + 5), (x + 12, y + 5)]], 4,
                    theme.accent, "ties")
    return _panel_frame(theme, theme.ink, "scoreboard", marks)


def ai_frame(theme):
    return _panel_frame(theme, theme.accent, "aiframe")


def pvp_frame(theme):
    def slot(c):
        ox = g.SCOREBOARD_POS[0] - g.SCOREBOARD_SIZE[0] / 2
        x = g.ONLINE_CAPTION_POS[0] - ox
        w, h = g.LARGE_BUTTON
        theme.lines(c, [rounded_outline(x - w / 2 + 7, 70 - h / 2 + 9, w - 14, h - 18, 14)], 4,
                    theme.ink, "pvpslot", opacity=0.8)
        theme.lines(c, [[(226, 30), (226, 110)]], 3, theme.o, "pvpdivider", opacity=0.6)
    return _panel_frame(theme, theme.o, "pvpframe", slot)


def notification(theme):
    w, h = 400, 72
    c = Canvas(w, h)
    theme.panel(c, 6, 6, w - 12, h - 12, 24, "notice", border=theme.accent, fill_opacity=0.92)
    return c


def pause_button(theme):
    c = Canvas(64, 64)
    theme.lines(c, [arc_points(32, 32, 25, 25, 0, 2 * math.pi, 60)], 4, theme.ink, "pause")
    theme.lines(c, [[(26, 21), (26, 43)], [(38, 21), (38, 43)]], 6, theme.accent, "pausebars")
    return c


def arrow(theme):
    c = Canvas(60, 34)
    theme.lines(c, [[(12, 10), (30, 24), (48, 10)]], 6, theme.accent, "arrow")
    return c


def loading_icon(theme):
    c = Canvas(100, 100)
    for i in range(10):
        a = -math.pi / 2 + i * 2 * math.pi / 10
        x, y = 50 + 34 * math.cos(a), 50 + 34 * math.sin(a)
        theme.lines(c, [[(x - 0.5, y), (x + 0.5, y)]], 9, theme.ink, f"load{i}",
                    opacity=0.25 + 0.75 * i / 9)
    return c


def selected_box(theme):
    c = Canvas(66, 66)
    theme.lines(c, [rounded_outline(9, 9, 48, 48, 12)], 4, theme.accent, "selected", wobble=1.6)
    return c


# ---- pause menu ------------------------------------------------------------------------------

def pause_circle(theme):
    s = g.PAUSE_CIRCLE
    c = Canvas(s, s)
    m = fill_mask(s, s, lambda ctx: (ctx.arc(s / 2, s / 2, s / 2 - 10, 0, 2 * math.pi)))
    c.paint(m, theme.panel_fill, 0.85)
    theme.lines(c, [arc_points(s / 2, s / 2, s / 2 - 12, s / 2 - 12, 0, 2 * math.pi, 160)], 6,
                theme.ink, "circle", wobble=2.0)
    return c


def _round_button(theme, size, seed, color):
    c = Canvas(size, size)
    r = size / 2 - 8
    m = fill_mask(size, size, lambda ctx: ctx.arc(size / 2, size / 2, r, 0, 2 * math.pi))
    c.paint(m, theme.panel_fill, 0.9)
    theme.lines(c, [arc_points(size / 2, size / 2, r, r, 0, 2 * math.pi, 90)], 5, color, seed)
    return c


def play_button(theme):
    s = g.PAUSE_RESUME_BUTTON
    c = _round_button(theme, s, "play", theme.alt)
    tri = [(s * 0.40, s * 0.30), (s * 0.72, s * 0.5), (s * 0.40, s * 0.70)]
    m = fill_mask(s, s, lambda ctx: (ctx.move_to(*tri[0]), ctx.line_to(*tri[1]),
                                      ctx.line_to(*tri[2]), ctx.close_path()))
    theme.fill(c, m, theme.alt, "playfill", 0.9)
    theme.lines(c, [tri + [tri[0]]], 4, theme.alt, "playtri")
    return c


def reset_button(theme):
    s = g.PAUSE_SMALL_BUTTON
    c = _round_button(theme, s, "reset", theme.accent)
    ring = arc_points(s / 2, s / 2, 22, 22, -math.pi * 0.35, math.pi * 1.6, 60)
    end = ring[-1]
    theme.lines(c, [ring, [(end[0] - 11, end[1] - 4), end, (end[0] + 2, end[1] - 12)]], 5,
                theme.accent, "resetarrow")
    return c


def home_button(theme):
    s = g.PAUSE_SMALL_BUTTON
    c = _round_button(theme, s, "home", theme.o)
    house = [(32, 50), (50, 32), (68, 50)]
    body = [(37, 46), (37, 68), (63, 68), (63, 46)]
    door = [(46, 68), (46, 57), (54, 57), (54, 68)]
    theme.lines(c, [house, body, door], 5, theme.o, "house")
    return c


def sound_on_button(theme):
    s = g.PAUSE_SMALL_BUTTON
    c = _round_button(theme, s, "sound", theme.x)
    speaker = [(30, 43), (39, 43), (50, 33), (50, 67), (39, 57), (30, 57), (30, 43)]
    waves = [arc_points(52, 50, r, r, -0.7, 1.4, 20) for r in (10, 19)]
    theme.lines(c, [speaker] + waves, 4, theme.x, "speaker")
    return c


def sound_off_stick(theme):
    s = g.PAUSE_SMALL_BUTTON
    c = Canvas(s, s)
    theme.lines(c, [[(s - 22, 20), (22, s - 20)]], 8, theme.warn, "offstick")
    return c


# ---- main menu -------------------------------------------------------------------------------

def title(theme, fonts):
    w, h = g.TITLE_SIZE
    c = Canvas(w, h)
    font = fonts["chalk"] if theme.prefix == "chalk_" else fonts["neon"]
    word = text_mask(w, h, font, 92 if theme.prefix == "chalk_" else 84, "Trelline", (w / 2, 62))
    if theme.prefix == "chalk_":
        theme.fill(c, word, theme.ink, "title", 1.0)
        theme.lines(c, [[(70, 118), (200, 122), (330, 114)]], 5, theme.accent, "underline",
                    wobble=2.0)
        theme.lines(c, [[(18, 20), (44, 46)], [(44, 20), (18, 46)]], 5, theme.x, "titlex")
        theme.lines(c, [arc_points(370, 34, 14, 14, 0, 2 * math.pi, 40)], 5, theme.o, "titleo")
    else:
        # Tubes along the letters' outlines, with a faint light inside them.
        outline = np.clip(text_mask(w, h, font, 84, "Trelline", (w / 2, 62), stroke=2) - word, 0, 1)
        neon_glow(c, outline, theme.x, 5, 1.0)
        c.paint(box_blur(word, 1), (255, 200, 240), 0.35)
        theme.lines(c, [[(60, 120), (340, 120)]], 4, theme.o, "")
    return c


def menu_plaque(theme, fill, icon, seed, grey=False):
    """A main-menu button: a light plaque (the title is drawn on it in black) with an icon at the
    left."""
    w, h = g.MENU_BUTTON
    c = Canvas(w, h)
    m = fill_mask(w, h, lambda ctx: rounded_rect(ctx, 8, 8, w - 16, h - 16, 20))
    theme.fill(c, m, fill, seed, 0.95 if not grey else 0.6)
    theme.lines(c, [rounded_outline(8, 8, w - 16, h - 16, 20)], 4,
                theme.ink if not grey else (150, 150, 150), seed + "edge")
    ink = (40, 46, 44) if not grey else (90, 92, 90)
    icon(theme, c, ink, seed)
    return c


def icon_computer(theme, c, ink, seed):
    # An X facing a little screen: one player against the computer.
    theme.lines(c, [[(24, 26), (40, 46)], [(40, 26), (24, 46)]], 4, ink, seed + "x")
    theme.lines(c, [rounded_outline(262, 22, 24, 20, 4), [(268, 48), (280, 48)]], 3, ink,
                seed + "pc")


def icon_two(theme, c, ink, seed):
    theme.lines(c, [[(22, 26), (38, 46)], [(38, 26), (22, 46)]], 4, ink, seed + "x")
    theme.lines(c, [arc_points(274, 36, 10, 10, 0, 2 * math.pi, 30)], 4, ink, seed + "o")


def icon_globe(theme, c, ink, seed):
    theme.lines(c, [arc_points(31, 36, 12, 12, 0, 2 * math.pi, 30),
                    arc_points(31, 36, 5, 12, 0, 2 * math.pi, 30), [(19, 36), (43, 36)]], 3, ink,
                seed + "globe")
    theme.lines(c, [arc_points(269, 36, 12, 12, 0, 2 * math.pi, 30),
                    arc_points(269, 36, 5, 12, 0, 2 * math.pi, 30), [(257, 36), (281, 36)]], 3,
                ink, seed + "globe2")


def single_player_button(theme):
    return menu_plaque(theme, (250, 226, 140) if theme.prefix == "chalk_" else (255, 236, 90),
                       icon_computer, "single")


def two_player_button(theme):
    return menu_plaque(theme, (160, 214, 255) if theme.prefix == "chalk_" else (90, 236, 255),
                       icon_two, "two")


def online_button(theme):
    return menu_plaque(theme, (168, 236, 170) if theme.prefix == "chalk_" else (90, 255, 160),
                       icon_globe, "online")


def online_button_gray(theme):
    return menu_plaque(theme, (150, 154, 150), icon_globe, "onlinegray", grey=True)


def menu_large_button(theme):
    """The neon main menu shows every button with this one picture, its title drawn in black."""
    w, h = g.MENU_BUTTON
    c = Canvas(w, h)
    m = fill_mask(w, h, lambda ctx: rounded_rect(ctx, 12, 12, w - 24, h - 24, 24))
    if theme.prefix == "neon_":
        neon_glow(c, m, theme.o, 6, 0.8)
        c.paint(m, (130, 242, 255))
        inner = fill_mask(w, h, lambda ctx: rounded_rect(ctx, 20, 16, w - 40, 16, 8))
        c.paint(inner, (255, 255, 255), 0.35)
    else:
        theme.fill(c, m, (235, 235, 225), "menularge", 0.92)
        theme.lines(c, [rounded_outline(12, 12, w - 24, h - 24, 24)], 4, theme.ink, "menularge")
    return c
