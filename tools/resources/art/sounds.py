"""The ten sound effects, synthesised with sox and encoded with lame.

sox runs in its repeatable mode (-R), so its noise and dither are the same on every run; lame writes no
ID3 tag, so nothing in a file depends on the date.
"""
import subprocess
import tempfile
from pathlib import Path

RATE = "44100"

# File name -> sox effect chain after "synth" (each list is one `sox -n` call; several are mixed).
SOUNDS = {
    # Chalk: a knock of chalk on slate, scratchy strokes, a soft wooden melody at the end.
    "chalk_Click.mp3": [
        ["synth", "0.07", "sine", "520:180", "fade", "q", "0.002", "0.07", "0.05", "vol", "0.8"],
        ["synth", "0.03", "brownnoise", "lowpass", "1500", "fade", "q", "0.001", "0.03", "0.025",
         "vol", "0.5"],
    ],
    "chalk_X.mp3": [
        ["synth", "0.13", "pinknoise", "bandpass", "3200", "1.2q", "tremolo", "55", "60", "fade",
         "q", "0.01", "0.13", "0.04", "pad", "0", "0.17", "vol", "0.9"],
        ["synth", "0.13", "pinknoise", "bandpass", "2600", "1.2q", "tremolo", "48", "60", "fade",
         "q", "0.01", "0.13", "0.04", "pad", "0.17", "0", "vol", "0.9"],
    ],
    "chalk_O.mp3": [
        ["synth", "0.3", "pinknoise", "sinc", "1800-4200", "tremolo", "14", "70", "fade", "q",
         "0.03", "0.3", "0.1", "vol", "0.9"],
    ],
    "chalk_WinLine.mp3": [
        ["synth", "0.42", "pinknoise", "sinc", "2200-5200", "tremolo", "30", "40", "fade", "t",
         "0.02", "0.42", "0.15", "vol", "1.0"],
        ["synth", "0.42", "sine", "300:600", "fade", "q", "0.02", "0.42", "0.2", "vol", "0.15"],
    ],
    "chalk_Lose.mp3": [
        ["synth", "0.9", "pluck", "659.25", "pad", "0", "0.3", "vol", "0.5"],
        ["synth", "0.9", "pluck", "523.25", "pad", "0.15", "0.15", "vol", "0.5"],
        ["synth", "0.9", "pluck", "392", "pad", "0.3", "0", "vol", "0.6"],
    ],
    # Neon: electronic blips, zaps and a synth chord.
    "neon_Click.mp3": [
        ["synth", "0.05", "square", "1800", "lowpass", "5000", "fade", "q", "0.002", "0.05", "0.03",
         "vol", "0.35"],
    ],
    "neon_X.mp3": [
        ["synth", "0.22", "sawtooth", "1100:260", "lowpass", "3500", "fade", "q", "0.005", "0.22",
         "0.1", "vol", "0.45"],
        ["synth", "0.22", "square", "550:130", "lowpass", "2000", "fade", "q", "0.005", "0.22",
         "0.12", "vol", "0.2"],
    ],
    "neon_O.mp3": [
        ["synth", "0.24", "sine", "330:990", "tremolo", "24", "40", "fade", "q", "0.005", "0.24",
         "0.1", "vol", "0.7"],
        ["synth", "0.24", "triangle", "660:1980", "fade", "q", "0.005", "0.24", "0.12", "vol",
         "0.25"],
    ],
    "neon_WinLine.mp3": [
        ["synth", "0.45", "sawtooth", "180:2200", "lowpass", "6000", "fade", "q", "0.01", "0.45",
         "0.15", "vol", "0.35"],
        ["synth", "0.45", "sine", "360:4400", "fade", "q", "0.01", "0.45", "0.15", "vol", "0.3"],
    ],
    "neon_Lose.mp3": [
        ["synth", "1.0", "square", "440", "lowpass", "1800", "fade", "q", "0.01", "1.0", "0.6",
         "pad", "0", "0.3", "vol", "0.16"],
        ["synth", "1.0", "square", "349.23", "lowpass", "1800", "fade", "q", "0.01", "1.0", "0.6",
         "pad", "0.15", "0.15", "vol", "0.16"],
        ["synth", "1.0", "square", "261.63", "lowpass", "1800", "fade", "q", "0.01", "1.0", "0.7",
         "pad", "0.3", "0", "vol", "0.2"],
    ],
}


# Peak level in dBFS after mixing: clicks sit well below the other effects.
PEAK = {"chalk_Click.mp3": "-6", "neon_Click.mp3": "-9"}


FILTERS = ("lowpass", "bandpass", "sinc")


def with_headroom(chain):
    """Halves the level before the first filter: a filter's ringing would clip a full-scale tone.
    The mix is normalised afterwards, so only the balance between parts depends on it."""
    for i, word in enumerate(chain):
        if word in FILTERS:
            return chain[:i] + ["vol", "0.5"] + chain[i:]
    return chain


def make_all(res_dir):
    written = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, parts in SOUNDS.items():
            wavs = []
            for i, chain in enumerate(parts):
                chain = with_headroom(chain)
                wav = Path(tmp) / f"{Path(name).stem}_{i}.wav"
                subprocess.run(["sox", "-R", "-n", "-r", RATE, "-c", "1", "-b", "16", str(wav)]
                               + chain, check=True)
                wavs.append(str(wav))
            mixed = Path(tmp) / f"{Path(name).stem}.wav"
            peak = PEAK.get(name, "-2")
            inputs = wavs if len(wavs) == 1 else ["-m"] + wavs
            subprocess.run(["sox", "-R"] + inputs + [str(mixed), "norm", peak], check=True)
            out = res_dir / name
            subprocess.run(["lame", "--quiet", "--noreplaygain", "-b", "64", "-m", "m",
                            str(mixed), str(out)], check=True)
            written.append(out)
    return written
