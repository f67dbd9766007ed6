"""Layers, masks and strokes shared by both themes.

Everything is drawn as float masks (0..1, numpy arrays of shape (h, w)) with pycairo, then coloured and
stacked with straight-alpha "over" on a Canvas. Randomness always comes from a generator seeded by the
picture's name, so every run draws the same pixels.
"""
import math
import zlib

import cairo
import numpy as np
from PIL import Image, ImageDraw, ImageFont


def rng(name):
    return np.random.default_rng(zlib.crc32(name.encode("utf-8")))


# ---- masks ------------------------------------------------------------------------------------

def mask(w, h, draw):
    """Runs draw(ctx) on an alpha-only cairo surface of w x h pixels and returns it as a float mask."""
    surface = cairo.ImageSurface(cairo.FORMAT_A8, w, h)
    ctx = cairo.Context(surface)
    ctx.set_source_rgba(0, 0, 0, 1)
    draw(ctx)
    surface.flush()
    stride = surface.get_stride()
    data = np.frombuffer(surface.get_data(), dtype=np.uint8).reshape(h, stride)[:, :w]
    return data.astype(np.float32) / 255.0


def stroke_mask(w, h, polylines, width, cap=cairo.LINE_CAP_ROUND):
    def draw(ctx):
        ctx.set_line_width(width)
        ctx.set_line_cap(cap)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        for points in polylines:
            if len(points) < 2:
                continue
            ctx.move_to(*points[0])
            for p in points[1:]:
                ctx.line_to(*p)
            ctx.stroke()
    return mask(w, h, draw)


def rounded_rect(ctx, x, y, w, h, r):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def fill_mask(w, h, path):
    def draw(ctx):
        path(ctx)
        ctx.fill()
    return mask(w, h, draw)


def text_mask(w, h, font_file, size, text, centre, stroke=0):
    """One line of text centred on `centre` (pixels, top-left origin)."""
    img = Image.new("L", (w, h), 0)
    font = ImageFont.truetype(str(font_file), size)
    ImageDraw.Draw(img).text(centre, text, font=font, fill=255, anchor="mm", stroke_width=stroke,
                             stroke_fill=255)
    return np.asarray(img, dtype=np.float32) / 255.0


def box_blur(m, radius):
    """Three box blurs ~ a Gaussian of about `radius` pixels; edges are padded with zeros."""
    if radius < 1:
        return m
    r = int(radius)
    out = m.astype(np.float32)
    for _ in range(3):
        for axis in (0, 1):
            pad = [(0, 0), (0, 0)]
            pad[axis] = (r + 1, r)
            c = np.cumsum(np.pad(out, pad), axis=axis, dtype=np.float64)
            n = out.shape[axis]
            hi = np.take(c, np.arange(2 * r + 1, 2 * r + 1 + n), axis=axis)
            lo = np.take(c, np.arange(0, n), axis=axis)
            out = ((hi - lo) / (2 * r + 1)).astype(np.float32)
    return out


def noise(shape, generator, scale=1):
    """Smooth value noise in 0..1: uniform noise on a grid `scale` times coarser, bilinearly enlarged."""
    h, w = shape
    gh, gw = h // scale + 2, w // scale + 2
    grid = generator.random((gh, gw), dtype=np.float32)
    if scale == 1:
        return grid[:h, :w]
    ys = np.arange(h, dtype=np.float32) / scale
    xs = np.arange(w, dtype=np.float32) / scale
    y0, x0 = ys.astype(int), xs.astype(int)
    fy, fx = (ys - y0)[:, None], (xs - x0)[None, :]
    fy, fx = fy * fy * (3 - 2 * fy), fx * fx * (3 - 2 * fx)
    a = grid[y0][:, x0]
    b = grid[y0][:, x0 + 1]
    c = grid[y0 + 1][:, x0]
    d = grid[y0 + 1][:, x0 + 1]
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy


# ---- paths ------------------------------------------------------------------------------------

def wobbly(points, generator, amplitude=1.2, step=3.0):
    """A hand-drawn version of a polyline: resampled every `step` pixels and pushed sideways by a
    smooth random offset, so straight lines look drawn by hand."""
    dense = resample(points, step)
    if len(dense) < 3:
        return dense
    phases = generator.random(3) * 2 * math.pi
    freqs = (0.013, 0.031, 0.071)
    amps = (1.0, 0.5, 0.25)
    out = []
    total = 0.0
    for i, (x, y) in enumerate(dense):
        if i > 0:
            total += math.dist(dense[i - 1], dense[i])
        j = min(i + 1, len(dense) - 1)
        k = max(i - 1, 0)
        dx, dy = dense[j][0] - dense[k][0], dense[j][1] - dense[k][1]
        n = math.hypot(dx, dy) or 1.0
        off = amplitude * sum(a * math.sin(total * f * 2 * math.pi + p)
                              for a, f, p in zip(amps, freqs, phases)) / 1.75
        out.append((x - dy / n * off, y + dx / n * off))
    return out


def resample(points, step):
    out = [points[0]]
    for a, b in zip(points, points[1:]):
        d = math.dist(a, b)
        n = max(1, int(d / step))
        for i in range(1, n + 1):
            t = i / n
            out.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t))
    return out


def prefix(points, fraction):
    """The first `fraction` (0..1) of a polyline by length."""
    if fraction >= 1.0:
        return list(points)
    lengths = [math.dist(a, b) for a, b in zip(points, points[1:])]
    goal = sum(lengths) * max(0.0, fraction)
    out = [points[0]]
    for (a, b), d in zip(zip(points, points[1:]), lengths):
        if goal <= d:
            t = goal / d if d else 0.0
            out.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t))
            return out
        out.append(b)
        goal -= d
    return out


def arc_points(cx, cy, rx, ry, start, sweep, n=120):
    return [(cx + rx * math.cos(start + sweep * i / n), cy + ry * math.sin(start + sweep * i / n))
            for i in range(n + 1)]


# ---- canvas -----------------------------------------------------------------------------------

class Canvas:
    """Straight-alpha RGBA picture built by painting coloured masks over each other."""

    def __init__(self, w, h, color=None):
        self.w, self.h = w, h
        self.rgb = np.zeros((h, w, 3), dtype=np.float32)
        self.a = np.zeros((h, w), dtype=np.float32)
        if color is not None:
            self.rgb[:] = np.asarray(color[:3], dtype=np.float32) / 255.0
            self.a[:] = (color[3] / 255.0) if len(color) > 3 else 1.0

    def paint(self, m, color, opacity=1.0):
        """Paints `color` (an (r, g, b) in 0..255 or an (h, w, 3) array in 0..1) through mask m."""
        m = np.clip(m * opacity, 0.0, 1.0).astype(np.float32)
        if isinstance(color, np.ndarray) and color.ndim == 3:
            c = color.astype(np.float32)
        else:
            c = np.asarray(color[:3], dtype=np.float32) / 255.0
        out_a = m + self.a * (1.0 - m)
        safe = np.where(out_a > 1e-6, out_a, 1.0)
        self.rgb = (c * m[..., None] + self.rgb * (self.a * (1.0 - m))[..., None]) / safe[..., None]
        self.a = out_a
        return self

    def place(self, other, x, y):
        """Paints another canvas with its top-left corner at (x, y)."""
        m = np.zeros((self.h, self.w), dtype=np.float32)
        c = np.zeros((self.h, self.w, 3), dtype=np.float32)
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.w, x + other.w), min(self.h, y + other.h)
        if x1 <= x0 or y1 <= y0:
            return self
        m[y0:y1, x0:x1] = other.a[y0 - y:y1 - y, x0 - x:x1 - x]
        c[y0:y1, x0:x1] = other.rgb[y0 - y:y1 - y, x0 - x:x1 - x]
        return self.paint(m, c)

    def image(self):
        rgba = np.dstack([self.rgb, self.a[..., None]])
        return Image.fromarray(np.clip(np.rint(rgba * 255.0), 0, 255).astype(np.uint8), "RGBA")
