"""The two looks: chalk (grainy, slightly broken strokes on slate) and neon (bright cores in a glow)."""
import numpy as np

from .canvas import box_blur, noise, rng, stroke_mask, wobbly


def chalk_grain(shape, seed_name):
    """Coverage 0..1 of a chalk stick dragged over a board: dense with small gaps and dusty edges.
    Seeded by a base name, so the frames of one drawing share the same grain."""
    gen = rng("grain:" + seed_name)
    coarse = noise(shape, gen, scale=3)
    fine = noise(shape, gen, scale=1)
    g = 0.5 * coarse + 0.5 * fine
    return np.clip((g - 0.2) / 0.32, 0.0, 1.0)


def chalk_mask(shape, polylines, width, seed_name, offsets=(-0.28, 0.28)):
    """Mask of chalk strokes along the polylines: a main stroke plus two thinner streaks beside it,
    broken up by the grain."""
    h, w = shape
    main = stroke_mask(w, h, polylines, width)
    streaks = []
    for k, o in enumerate(offsets):
        shifted = [shift(p, o * width) for p in polylines]
        streaks.append(stroke_mask(w, h, shifted, width * 0.5))
    body = np.maximum(main * 0.92, np.maximum(*streaks) if streaks else 0)
    soft = box_blur(body, 1)
    grain = chalk_grain(shape, seed_name)
    # The body is solid where the stick pressed; its fringe breaks up into dust.
    core = np.clip((soft - 0.45) / 0.3, 0, 1)
    fringe = soft * (1 - core)
    return np.clip(core * (0.25 + 0.75 * grain) + fringe * grain * 0.8, 0.0, 1.0)


def shift(points, d):
    """The polyline moved sideways by d pixels."""
    if len(points) < 2:
        return points
    out = []
    for i, (x, y) in enumerate(points):
        a = points[max(i - 1, 0)]
        b = points[min(i + 1, len(points) - 1)]
        dx, dy = b[0] - a[0], b[1] - a[1]
        n = (dx * dx + dy * dy) ** 0.5 or 1.0
        out.append((x - dy / n * d, y + dx / n * d))
    return out


def chalk_lines(canvas, polylines, width, color, seed_name, opacity=1.0):
    canvas.paint(chalk_mask((canvas.h, canvas.w), polylines, width, seed_name), color, opacity)


def hand(points, seed_name, amplitude=1.2):
    """A hand-drawn version of a polyline, the same for the same seed name."""
    return wobbly(points, rng("hand:" + seed_name), amplitude)


def lighten(color, t):
    return tuple(int(round(c + (255 - c) * t)) for c in color[:3])


def edge_window(shape, margin):
    """1 inside, falling smoothly to 0 at the picture's border, so a halo never ends in a hard edge."""
    h, w = shape
    def ramp(n):
        d = np.minimum(np.arange(n), np.arange(n)[::-1]).astype(np.float32)
        t = np.clip(d / margin, 0, 1)
        return t * t * (3 - 2 * t)
    return ramp(h)[:, None] * ramp(w)[None, :]


def neon_glow(canvas, core, color, width, strength=1.0):
    """Paints a glowing tube from a core mask: two soft halos, the coloured tube, a hot centre."""
    window = edge_window(core.shape, max(4.0, width * 2.0))
    far = np.clip(box_blur(core, width * 2.2) * 2.2, 0, 1) * window
    near = np.clip(box_blur(core, width * 0.9) * 1.8, 0, 1) * window
    canvas.paint(far, color, 0.55 * strength)
    canvas.paint(near, color, 0.85 * strength)
    canvas.paint(core, lighten(color, 0.35))


def neon_lines(canvas, polylines, width, color, strength=1.0):
    h, w = canvas.h, canvas.w
    core = stroke_mask(w, h, polylines, width)
    neon_glow(canvas, core, color, width, strength)
    hot = stroke_mask(w, h, polylines, max(1.0, width * 0.38))
    canvas.paint(box_blur(hot, 1) * 0.5 + hot * 0.5, lighten(color, 0.8), 0.9)
