"""The two themes as renderers: the same shapes come out as chalk on slate or as neon tubes."""
import math

from . import style
from .canvas import box_blur, fill_mask, rounded_rect


class Chalk:
    prefix = "chalk_"
    board = (40, 52, 49)          # slate
    panel_fill = (30, 40, 38)
    ink = (238, 238, 228)         # white chalk
    x = (255, 146, 146)
    o = (148, 204, 255)
    accent = (250, 228, 120)      # yellow chalk
    alt = (150, 230, 160)         # green chalk
    warn = (250, 120, 110)
    line = (255, 246, 200)
    stroke_scale = 1.0

    def lines(self, canvas, polylines, width, color, seed, opacity=1.0, wobble=1.2):
        drawn = [style.hand(p, f"{seed}:{i}", wobble) for i, p in enumerate(polylines)]
        style.chalk_lines(canvas, drawn, width * 1.25, color, seed, opacity)

    def fill(self, canvas, m, color, seed, opacity=1.0):
        """A filled area rubbed in with the side of a chalk stick: even, with board showing through."""
        grain = style.chalk_grain(m.shape, "fill:" + seed)
        canvas.paint(m * (0.55 + 0.45 * grain), color, opacity)

    def panel(self, canvas, x, y, w, h, r, seed, border=None, fill_opacity=0.9, width=5):
        fm = fill_mask(canvas.w, canvas.h, lambda c: rounded_rect(c, x, y, w, h, r))
        canvas.paint(box_blur(fm, 1), self.panel_fill, fill_opacity)
        outline = rounded_outline(x, y, w, h, r)
        self.lines(canvas, [outline], width, border or self.ink, seed, wobble=1.6)


class Neon:
    prefix = "neon_"
    board = (12, 6, 30)
    panel_fill = (14, 8, 34)
    ink = (140, 110, 255)         # violet tubes
    x = (255, 46, 170)
    o = (0, 226, 255)
    accent = (255, 236, 70)
    alt = (60, 255, 150)
    warn = (255, 60, 60)
    line = (255, 240, 90)
    stroke_scale = 0.75

    def lines(self, canvas, polylines, width, color, seed, opacity=1.0, wobble=0.0):
        del seed, wobble  # neon tubes are bent glass: smooth
        style.neon_lines(canvas, polylines, max(2.0, width * 0.75), color, opacity)

    def fill(self, canvas, m, color, seed, opacity=1.0):
        del seed
        canvas.paint(m, color, opacity)

    def panel(self, canvas, x, y, w, h, r, seed, border=None, fill_opacity=0.88, width=5):
        del seed
        fm = fill_mask(canvas.w, canvas.h, lambda c: rounded_rect(c, x, y, w, h, r))
        canvas.paint(fm, self.panel_fill, fill_opacity)
        self.lines(canvas, [rounded_outline(x, y, w, h, r)], width * 0.8, border or self.ink, "")


def rounded_outline(x, y, w, h, r, n=10):
    """Points around a rounded rectangle, clockwise from the top-left corner's end."""
    pts = []
    corners = [(x + w - r, y + r, -math.pi / 2), (x + w - r, y + h - r, 0.0),
               (x + r, y + h - r, math.pi / 2), (x + r, y + r, math.pi)]
    for cx, cy, a0 in corners:
        for i in range(n + 1):
            a = a0 + (math.pi / 2) * i / n
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    pts.append(pts[0])
    return pts


THEMES = (Chalk(), Neon())
