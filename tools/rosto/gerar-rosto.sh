#!/bin/sh
# Makes resources/rosto.png, queixo.png and piscada.png (465 x 675, 8-bit RGBA) from rosto.svg:
# one drawing rendered once per layer, each pass hiding the other layers, so the three register exactly.
# An optional argument writes them into another folder instead (used to check that they regenerate alike).
set -eu
saida=$(realpath "${1:-$(dirname "$0")/../../resources}")
cd "$(dirname "$0")"
if ! command -v rsvg-convert >/dev/null; then
    apt-get install -y --no-install-recommends librsvg2-bin >/dev/null
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for camada in rosto queixo piscada; do
    css=""
    for outra in rosto queixo piscada; do
        [ "$outra" = "$camada" ] || css="$css#camada-$outra{display:none}"
    done
    printf '%s\n' "$css" > "$tmp/$camada.css"
    rsvg-convert -s "$tmp/$camada.css" -w 465 -h 675 -f png -o "$saida/$camada.png" rosto.svg
done
