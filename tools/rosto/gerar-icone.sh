#!/bin/sh
# Makes the desktop icon from the face drawing rosto.svg: the face with its jaw, eyes open, on a square
# canvas around the head, as a scalable SVG and as PNGs in the usual hicolor sizes, laid out as
# OUT/hicolor/<size>/apps/quibador-24600.{png,svg}. Run by the package build.
set -eu
saida=$(realpath "${1:?usage: gerar-icone.sh OUT}")
cd "$(dirname "$0")"
nome=quibador-24600
svg="$saida/hicolor/scalable/apps/$nome.svg"
mkdir -p "$(dirname "$svg")"
# the head sits in x 0..465, y 30..570 of the drawing: a 560-unit square centred on it; the blink layer hidden
sed -e 's|width="465" height="675" viewBox="0 0 465 675"|width="560" height="560" viewBox="-48 20 560 560"|' \
    -e 's|<defs>|<style>#camada-piscada{display:none}</style><defs>|' rosto.svg > "$svg.tmp"
grep -q 'viewBox="-48 20 560 560"' "$svg.tmp" || { echo "gerar-icone.sh: rosto.svg has another size now" >&2; exit 1; }
mv "$svg.tmp" "$svg"
for lado in 16 22 24 32 48 64 128 256 512; do
    pasta="$saida/hicolor/${lado}x${lado}/apps"
    mkdir -p "$pasta"
    rsvg-convert -w "$lado" -h "$lado" -f png -o "$pasta/$nome.png" "$svg"
done
