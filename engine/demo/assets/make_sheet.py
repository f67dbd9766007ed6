#!/usr/bin/env python3
"""Draws the engine demo's sprite sheet (demo_sheet.png + demo_sheet.plist) with plain code.

Only the standard library: shapes are distance functions sampled with a smooth edge, written as an
RGBA PNG through zlib. The output is the same on every run.
"""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 320, 224
FRAME = 64  # the spinner frames are FRAME x FRAME, eight of them in two rows


def coverage(distance):
    """How much of a pixel lies inside a shape whose signed edge distance is `distance`."""
    return max(0.0, min(1.0, 0.5 - distance))


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def blend(self, x, y, colour, alpha):
        """Paints `colour` (r, g, b in 0..1) over the pixel with `alpha` (source-over)."""
        if alpha <= 0.0:
            return
        p = self.pixels[y * self.width + x]
        out_a = alpha + p[3] * (1.0 - alpha)
        for i in range(3):
            p[i] = (colour[i] * alpha + p[i] * p[3] * (1.0 - alpha)) / out_a
        p[3] = out_a

    def shape(self, box, distance, colour):
        """Fills the pixels of `box` (x, y, w, h) where the signed distance function is inside."""
        bx, by, bw, bh = box
        for y in range(by, by + bh):
            for x in range(bx, bx + bw):
                self.blend(x, y, colour, coverage(distance(x + 0.5, y + 0.5)))

    def png(self):
        rows = bytearray()
        for y in range(self.height):
            rows.append(0)  # no filter
            for x in range(self.width):
                r, g, b, a = self.pixels[y * self.width + x]
                rows.extend(round(v * 255) for v in (r, g, b, a))
        chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data +
                                    struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def circle(cx, cy, radius):
    return lambda x, y: math.hypot(x - cx, y - cy) - radius


def ring(cx, cy, inner, outer):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - (inner + outer) / 2) - (outer - inner) / 2


def rounded_box(x0, y0, w, h, radius):
    cx, cy = x0 + w / 2, y0 + h / 2
    def distance(x, y):
        qx = abs(x - cx) - (w / 2 - radius)
        qy = abs(y - cy) - (h / 2 - radius)
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - radius
    return distance


def draw(canvas):
    frames = {}
    # Spinner: a ring with a dot that goes round it clockwise, one eighth of a turn per frame.
    for i in range(8):
        x0, y0 = (i % 4) * FRAME, (i // 4) * FRAME
        cx, cy = x0 + FRAME / 2, y0 + FRAME / 2
        box = (x0, y0, FRAME, FRAME)
        canvas.shape(box, ring(cx, cy, 19, 24), (0.85, 0.88, 0.92))
        angle = math.radians(i * 45 - 90)
        canvas.shape(box, circle(cx + 21.5 * math.cos(angle), cy + 21.5 * math.sin(angle), 8),
                     (1.0, 0.55, 0.1))
        frames[f"spin_{i}.png"] = box
    # Button, normal and pressed.
    for name, x0, fill in (("button_normal.png", 0, (0.1, 0.55, 0.6)),
                           ("button_pressed.png", 160, (0.05, 0.35, 0.4))):
        box = (x0, 128, 160, 48)
        canvas.shape(box, rounded_box(x0 + 1, 129, 158, 46, 13), (0.95, 0.95, 0.95))
        canvas.shape(box, rounded_box(x0 + 4, 132, 152, 40, 10), fill)
        frames[name] = box
    # A ball for the elastic move and a tile for the fade.
    canvas.shape((0, 176, 48, 48), circle(24, 200, 22), (0.95, 0.8, 0.15))
    canvas.shape((0, 176, 48, 48), circle(18, 194, 7), (1.0, 0.95, 0.7))
    frames["ball.png"] = (0, 176, 48, 48)
    canvas.shape((48, 176, 48, 48), rounded_box(50, 178, 44, 44, 8), (0.8, 0.25, 0.7))
    frames["tile.png"] = (48, 176, 48, 48)
    return frames


def plist(texture, frames):
    entries = "".join(
        f"    <key>{name}</key>\n    <dict>\n"
        f"      <key>x</key><integer>{x}</integer>\n      <key>y</key><integer>{y}</integer>\n"
        f"      <key>width</key><integer>{w}</integer>\n"
        f"      <key>height</key><integer>{h}</integer>\n    </dict>\n"
        for name, (x, y, w, h) in sorted(frames.items()))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
            '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n<dict>\n'
            '  <key>format</key><string>trelline-sheet</string>\n'
            f'  <key>texture</key><string>{texture}</string>\n'
            f'  <key>frames</key>\n  <dict>\n{entries}  </dict>\n</dict>\n</plist>\n')


def main(folder):
    canvas = Canvas(WIDTH, HEIGHT)
    frames = draw(canvas)
    with open(f"{folder}/demo_sheet.png", "wb") as out:
        out.write(canvas.png())
    with open(f"{folder}/demo_sheet.plist", "w", encoding="utf-8") as out:
        out.write(plist("demo_sheet.png", frames))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
