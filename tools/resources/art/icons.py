"""The application icon: the game's chalk X and O on a slate tile with a corner of the board.

The largest size is drawn by the chalk renderer; the smaller ones are it scaled down, since chalk
grain drawn at 48 pixels breaks the strokes up. The scalable one is the same shapes as plain SVG
paths, written as text with fixed precision.
"""
from PIL import Image

from . import frames
from .canvas import Canvas, fill_mask, rounded_rect
from .themes import THEMES

SIZES = (48, 128, 256)
UNIT = 256  # the icon's own coordinates; every size is this scaled


def _scaled(points, scale, dx, dy):
    return [(dx + x * scale, dy + y * scale) for x, y in points]


def _shapes():
    """(backdrop rectangle with its corner radius, board lines, X strokes, O stroke) in UNIT
    coordinates. The pieces are the game's own strokes (the sheets' iconX / iconO frames)."""
    margin, radius = 12, 44
    tile = (margin, margin, UNIT - 2 * margin, UNIT - 2 * margin, radius)
    # One corner of the board: a cross of lines between a cell with the X and a cell with the O.
    grid = [[(128, 40), (128, 216)], [(40, 128), (216, 128)]]
    piece = 0.92  # the 124-point piece frame drawn 114 units wide
    x_strokes = [_scaled(p, piece, 24, 24) for p in frames._x_strokes()]
    o_stroke = _scaled(frames._o_stroke(), piece, 120, 120)
    return tile, grid, x_strokes, o_stroke


def icon(size):
    """The icon as a Canvas of size x size pixels."""
    chalk = THEMES[0]
    s = size / UNIT
    tile, grid, x_strokes, o_stroke = _shapes()
    c = Canvas(size, size)
    x, y, w, h, r = (v * s for v in tile)
    c.paint(fill_mask(size, size, lambda ctx: rounded_rect(ctx, x, y, w, h, r)), chalk.board)
    width = s / 1.25  # the chalk renderer widens a stroke by a quarter
    chalk.lines(c, [_scaled(p, s, 0, 0) for p in grid], 7 * width, chalk.ink, "icon:board",
                opacity=0.55, wobble=1.2 * s)
    chalk.lines(c, [_scaled(p, s, 0, 0) for p in x_strokes], 14 * width, chalk.x, "iconX",
                wobble=0.0)
    chalk.lines(c, [_scaled(o_stroke, s, 0, 0)], 14 * width, chalk.o, "iconO", wobble=0.0)
    return c


def _path(points):
    head, *rest = points
    return f"M{head[0]:.2f} {head[1]:.2f}" + "".join(f"L{x:.2f} {y:.2f}" for x, y in rest)


def _hex(color):
    return "#" + "".join(f"{v:02x}" for v in color[:3])


def svg():
    """The scalable icon: the same tile, lines and pieces as smooth vector strokes."""
    chalk = THEMES[0]
    tile, grid, x_strokes, o_stroke = _shapes()
    x, y, w, h, r = tile
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{UNIT}" height="{UNIT}" '
        f'viewBox="0 0 {UNIT} {UNIT}">',
        "  <title>Trelline</title>",
        f'  <rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" fill="{_hex(chalk.board)}"/>',
        '  <g fill="none" stroke-linecap="round" stroke-linejoin="round">',
        f'    <path d="{" ".join(_path(p) for p in grid)}" stroke="{_hex(chalk.ink)}" '
        'stroke-opacity="0.55" stroke-width="7"/>',
        f'    <path d="{" ".join(_path(p) for p in x_strokes)}" stroke="{_hex(chalk.x)}" '
        'stroke-width="14"/>',
        f'    <path d="{_path(o_stroke)}" stroke="{_hex(chalk.o)}" stroke-width="14"/>',
        "  </g>",
        "</svg>",
    ]
    return "\n".join(lines) + "\n"


def write_all(icons_dir, save_png):
    """Writes trelline-<size>.png for every size and trelline.svg; returns the paths."""
    icons_dir.mkdir(parents=True, exist_ok=True)
    written = []
    largest = icon(max(SIZES)).image()
    for size in SIZES:
        path = icons_dir / f"trelline-{size}.png"
        save_png(largest if size == largest.width else
                 largest.resize((size, size), Image.Resampling.LANCZOS), path)
        written.append(path)
    path = icons_dir / "trelline.svg"
    path.write_text(svg(), encoding="utf-8")
    written.append(path)
    return written
