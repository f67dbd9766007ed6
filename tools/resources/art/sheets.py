"""Writing pictures and sprite sheets (engine/docs/sprite-sheet-format.md) reproducibly."""
from xml.sax.saxutils import escape

from PIL import Image

PAD = 2  # transparent pixels between frames, so filtering never bleeds a neighbour in


def save_png(image, path):
    # Pillow writes no time or text chunks unless asked, so equal pixels give equal files.
    image.save(path, "PNG", optimize=True)


def save_jpg(image, path):
    image.convert("RGB").save(path, "JPEG", quality=90, optimize=True, progressive=False,
                              subsampling=0)


def pack(frames, max_width=1024):
    """Shelf packing: tallest frames first, left to right, new shelf when a row is full.
    Returns (width, height, {name: (x, y, w, h)})."""
    order = sorted(frames, key=lambda n: (-frames[n].height, -frames[n].width, n))
    x = y = shelf = 0
    width = 0
    rects = {}
    for name in order:
        w, h = frames[name].size
        if x > 0 and x + w > max_width:
            x, y, shelf = 0, y + shelf + PAD, 0
        rects[name] = (x, y, w, h)
        x += w + PAD
        shelf = max(shelf, h)
        width = max(width, x - PAD)
    return width, y + shelf, rects


def write_sheet(res_dir, plist_name, frames):
    """Packs {frame name: PIL image} into one picture beside the plist; returns both paths."""
    picture_name = plist_name[: -len(".plist")] + ".png"
    width, height, rects = pack(frames)
    sheet = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    for name, (x, y, _, _) in rects.items():
        sheet.paste(frames[name], (x, y))
    save_png(sheet, res_dir / picture_name)
    entries = []
    for name in sorted(rects):
        x, y, w, h = rects[name]
        entries.append(
            f"    <key>{escape(name)}</key>\n    <dict>\n"
            f"      <key>x</key><integer>{x}</integer>\n"
            f"      <key>y</key><integer>{y}</integer>\n"
            f"      <key>width</key><integer>{w}</integer>\n"
            f"      <key>height</key><integer>{h}</integer>\n    </dict>\n")
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
            '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n<dict>\n'
            '  <key>format</key><string>trelline-sheet</string>\n'
            f'  <key>texture</key><string>{escape(picture_name)}</string>\n'
            '  <key>frames</key>\n  <dict>\n' + "".join(entries) + '  </dict>\n</dict>\n</plist>\n')
    (res_dir / plist_name).write_text(text, encoding="utf-8")
    return [res_dir / plist_name, res_dir / picture_name]
