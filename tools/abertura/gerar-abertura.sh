#!/bin/sh
# Makes resources/abertura.wav, the intro clip: the machine introducing itself in a robotic Brazilian
# Portuguese voice. 2 channels, 48000 Hz, 16 bits, exactly 360000 frames (7.5 s).
# The bytes depend on the espeak-ng and sox versions, so the WAV is committed with its sha256
# (resources/abertura.wav.sha256); run this only to change the clip on purpose.
# An optional argument writes the WAV into another folder instead (without touching the committed sha256).
set -eu
destino=$(realpath "${1:-$(dirname "$0")/../../resources}")
cd "$(dirname "$0")/../.."
if ! command -v espeak-ng >/dev/null || ! command -v sox >/dev/null; then
    apt-get install -y --no-install-recommends espeak-ng sox libsox-fmt-base >/dev/null
fi

texto="Eu sou Quibador, vinte e quatro mil e seiscentos. Máquina de música cibernética. Faz o quê?"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Flat, slightly low voice; speed chosen so the line ends before the scene's exit at 6 s.
espeak-ng -v pt-br+robosoft -s 175 -p 28 -a 90 -w "$tmp/voz.wav" "$texto"

# Robot colour: 55 Hz ring-style tremolo, a short metallic flanger, a little drive and a slap echo.
# 0.75 s of silence in front lines the first word up with the typed credit line; -D keeps the
# output free of dither so that every run gives the same bytes.
sox -D "$tmp/voz.wav" -b 16 -c 2 "$tmp/efeitos.wav" \
    gain -3 rate -v 48000 \
    highpass 120 \
    tremolo 55 70 \
    flanger 0 2 0 71 0.5 sine 25 lin \
    overdrive 6 30 \
    echo 0.8 0.6 90 0.25 \
    gain -n -1 \
    pad 0.75

sox -V1 -D "$tmp/efeitos.wav" -b 16 -e signed-integer "$destino/abertura.wav" \
    pad 0 8.0 trim 0 360000s fade t 0 7.5 0.3

soma=$(sha256sum "$destino/abertura.wav" | sed 's| .*||')
[ $# -gt 0 ] || echo "$soma" > resources/abertura.wav.sha256
echo "$destino/abertura.wav: $(soxi -s "$destino/abertura.wav") frames, sha256 $soma"
