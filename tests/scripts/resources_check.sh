#!/usr/bin/env bash
# The committed face layers and intro clip are what their scripts make: regenerate both into a scratch
# folder and compare byte for byte (and the clip with its recorded sha256).
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$raiz/tools/rosto/gerar-rosto.sh" "$tmp"
"$raiz/tools/abertura/gerar-abertura.sh" "$tmp" >/dev/null
for f in rosto.png queixo.png piscada.png abertura.wav; do
    cmp "$tmp/$f" "$raiz/resources/$f" || { echo "resources/$f differs from what its script makes"; exit 1; }
done
[ "$(sha256sum "$raiz/resources/abertura.wav" | cut -d' ' -f1)" = "$(cat "$raiz/resources/abertura.wav.sha256")" ]
echo "face layers and intro clip regenerate byte for byte"
