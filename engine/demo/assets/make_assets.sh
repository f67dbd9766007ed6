#!/usr/bin/env bash
# Makes the engine demo's assets. Run once by hand; the outputs are committed, so building needs none
# of these tools (python3, sox, lame and the fonts-dejavu-core package).
set -euo pipefail
cd "$(dirname "$0")"
python3 make_sheet.py .
# A short click: a falling sine sweep with a quick fade, mono 44.1 kHz.
sox -R -n -r 44100 -c 1 -b 16 click.wav synth 0.12 sine 1200:600 fade q 0.003 0.12 0.06 vol 0.7
lame --quiet --noreplaygain -b 64 click.wav click.mp3
rm click.wav
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf DejaVuSans.ttf
cp /usr/share/doc/fonts-dejavu-core/copyright DejaVuSans-LICENSE.txt
