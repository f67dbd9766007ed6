"""The four fonts the game names, copied from Debian's font packages with their licences."""
import shutil
from pathlib import Path

# Target file name the game uses -> (Debian package, file it installs).
FONTS = {
    "CoveredByYourGrace.ttf": ("fonts-cabinsketch",
                               "/usr/share/fonts/truetype/cabinsketch/CabinSketch-Bold.ttf"),
    "Neuron W03 Demibold.ttf": ("fonts-comfortaa",
                                "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"),
    "GOTHIC.ttf": ("fonts-quicksand", "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf"),
    "comicbd.ttf": ("fonts-comic-neue", "/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf"),
}

LICENCE_DIR = "fonts-licences"


def install(res_dir):
    """Copies every font and its package's copyright file; returns the fonts by role for drawing."""
    licences = res_dir / LICENCE_DIR
    licences.mkdir(exist_ok=True)
    lines = ["Fonts shipped with Trelline, copied unchanged from Debian 12 packages.", ""]
    for target, (package, source) in FONTS.items():
        shutil.copyfile(source, res_dir / target)
        licence = licences / (Path(target).stem + ".copyright.txt")
        shutil.copyfile(f"/usr/share/doc/{package}/copyright", licence)
        lines.append(f"{target}: {Path(source).name} from the Debian package {package}; "
                     f"licence in {licence.name}")
    (licences / "README.txt").write_text("\n".join(lines) + "\n", encoding="utf-8")
    return {
        "chalk": res_dir / "CoveredByYourGrace.ttf",
        "neon": res_dir / "Neuron W03 Demibold.ttf",
        "gothic": res_dir / "GOTHIC.ttf",
        "comic": res_dir / "comicbd.ttf",
    }
