#!/usr/bin/env bash
# Copies the three free typefaces the editor embeds (its last fallback for each font family) and their
# licences from Debian's packages into resources/fonts. Run on purpose only: the files are committed.
#   display face  (stands in for "Impact"):        Noto Sans ExtraCondensed Black  (fonts-noto-extra, OFL 1.1)
#   label face    (stands in for "DIN Condensed"): Noto Sans Condensed Bold        (fonts-noto-extra, OFL 1.1)
#   terminal face (stands in for "Menlo"):         DejaVu Sans Mono Bold           (fonts-dejavu-core, Bitstream Vera licence)
set -euo pipefail
cd "$(dirname "$0")/../.."
destino=resources/fonts
pacotes=(fonts-noto-extra fonts-dejavu-core)
faltam=()
for p in "${pacotes[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltam+=("$p")
done
if [ ${#faltam[@]} -gt 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${faltam[@]}" > /dev/null
fi
mkdir -p "$destino"
cp /usr/share/fonts/truetype/noto/NotoSans-ExtraCondensedBlack.ttf "$destino/"
cp /usr/share/fonts/truetype/noto/NotoSans-CondensedBold.ttf "$destino/"
cp /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf "$destino/"
cp /usr/share/doc/fonts-noto-extra/copyright "$destino/LICENSE-Noto.txt"
cp /usr/share/doc/fonts-dejavu-core/copyright "$destino/LICENSE-DejaVu.txt"
sha256sum "$destino"/*.ttf
