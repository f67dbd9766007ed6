#!/usr/bin/python3
"""Makes every picture, sprite sheet, layout, font copy and sound of Trelline's resource folders, the
application icons and the contact sheets. Run it from anywhere; it writes under resources/ of this
checkout. Two runs give byte-identical files (see README.md)."""
import argparse
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.dont_write_bytecode = True  # keep the source folder clean

from art import catalogue, fonts, icons, layouts, sounds  # noqa: E402
from art.contact import contact_sheet  # noqa: E402
from art.preview import screens  # noqa: E402
from art.sheets import save_jpg, save_png, write_sheet  # noqa: E402
from art.themes import THEMES  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--resources", type=Path, default=HERE.parent.parent / "resources",
                        help="the resources folder to write (default: this checkout's)")
    parser.add_argument("--no-sounds", action="store_true", help="skip the sound effects")
    args = parser.parse_args()
    res = args.resources / "res"
    contact_dir = args.resources / "contact"
    res.mkdir(parents=True, exist_ok=True)
    contact_dir.mkdir(parents=True, exist_ok=True)

    font_files = fonts.install(res)
    layouts.write_all(res)
    chalk = THEMES[0]
    shared = {name: draw().image() for name, draw in
              catalogue.shared_pictures(chalk, font_files).items()}
    for name, image in shared.items():
        save_png(image, res / name)

    for theme in THEMES:
        items = []
        all_frames = {}
        for plist, frames in catalogue.sheets(theme, font_files).items():
            images = {name: draw(theme).image() for name, draw in frames.items()}
            write_sheet(res, plist, images)
            items += [(f"{plist}: {name}", images[name]) for name in sorted(images)]
            # The menu's own large button must not hide the game screen's in the mock-ups.
            all_frames.update({k: v for k, v in images.items() if k not in all_frames})
        pictures = dict(shared)
        for name, draw in catalogue.themed_pictures(theme, font_files).items():
            image = draw().image()
            (save_jpg if name.endswith(".jpg") else save_png)(image, res / name)
            items.append((name, image))
            pictures[name] = image
        items += sorted(shared.items())
        backdrop = theme.board
        sheet = contact_sheet(f"Trelline resources - {theme.prefix[:-1]} theme", items,
                              font_files["gothic"], backdrop)
        save_png(sheet, contact_dir / f"{theme.prefix}contact.png")
        menu_frames = dict(all_frames)
        menu_frames.update({name: image for name, image in
                            ((n.split(": ")[1], i) for n, i in items if "MainMenu.plist: " in n)})
        save_png(screens(theme, all_frames, pictures, font_files, menu_frames),
                 contact_dir / f"{theme.prefix}screens.png")
        print(f"{theme.prefix[:-1]}: {len(items)} frames and pictures")

    print(f"icons: {len(icons.write_all(args.resources / 'icons', save_png))} files")

    if not args.no_sounds:
        print(f"sounds: {len(sounds.make_all(res))} files")


if __name__ == "__main__":
    main()
