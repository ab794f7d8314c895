#!/usr/bin/env bash
# The LV2 bundle's Turtle parses, validates against the LV2 schemas with no error at all, and carries
# what our build step adds to the framework's output: float literals for the float parameters, the
# licence, our version, the maintainer's e-mail as a mailto: address, each parameter's description and
# the continuous ones' unit, ui:resize as the UI's extension data (its binary answers it) and not as a
# feature. lilv (lv2info) reads it as hosts do.
#   turtle_check.sh BUNDLE VERSION LICENCE_URI PLUGIN_URI
set -euo pipefail
bundle=$1
versao=$2
licenca=$3
uri=$4
falhas=()

for f in "$bundle"/*.ttl; do
    serdi -i turtle -o ntriples "$f" > /dev/null || { echo "does not parse: $f"; exit 1; }
done
echo "all Turtle files parse"

schemas=$(find /usr/lib/lv2 -name '*.ttl')
# shellcheck disable=SC2086
saida=$(sord_validate $schemas "$bundle"/*.ttl 2>&1 || true)
erros=$(printf '%s\n' "$saida" | grep -c '^error:' || true)
if [ "$erros" -ne 0 ]; then
    printf '%s\n' "$saida" | grep -A3 '^error:'
    falhas+=("sord_validate reports $erros errors")
fi

# The plug-in's data as triples, with the bundle's own file names as the base.
triplas=$(cd "$bundle" && for f in *.ttl; do serdi -i turtle -o ntriples -p x "$f"; done)
LV2='http://lv2plug.in/ns/lv2core#'
DOAP='http://usefulinc.com/ns/doap#'
UI='http://lv2plug.in/ns/extensions/ui#'
XSD='http://www.w3.org/2001/XMLSchema#'

# Every float parameter's default, minimum and maximum are float literals (decimal or double).
flutuantes=$(printf '%s\n' "$triplas" | grep -F "<http://www.w3.org/2000/01/rdf-schema#range> <http://lv2plug.in/ns/ext/atom#Float>" | awk '{ print $1 }' | sort -u)
[ -n "$flutuantes" ] || falhas+=("no float parameters")
for p in $flutuantes; do
    for prop in default minimum maximum; do
        tipo=$(printf '%s\n' "$triplas" | grep -F "$p <${LV2}${prop}> " | sed -n 's/.*"\^\^<\([^>]*\)> \.$/\1/p')
        case "$tipo" in
            "${XSD}decimal" | "${XSD}double" | "${XSD}float") ;;
            *) falhas+=("$p lv2:$prop is ${tipo:-missing}, not a float literal") ;;
        esac
    done
done
echo "$(printf '%s\n' $flutuantes | wc -l) float parameters"

plugin="<$uri>"
printf '%s\n' "$triplas" | grep -qF "$plugin <${DOAP}license> <$licenca> ." || falhas+=("no doap:license <$licenca>")
printf '%s\n' "$triplas" | grep -qF "$plugin <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <${DOAP}Project> ." \
    || falhas+=("the plug-in is not a doap:Project")
printf '%s\n' "$triplas" | grep -qF "<${DOAP}revision> \"$versao\" ." || falhas+=("no doap:revision \"$versao\"")
printf '%s\n' "$triplas" | grep -qE "<http://xmlns.com/foaf/0.1/mbox> <mailto:[^>]+@[^>]+> \." || falhas+=("the e-mail is not a mailto: address")
if printf '%s\n' "$triplas" | grep -qE "Feature> <${UI}resize>|<${LV2}extensionData> <${UI}noUserResize>|<${LV2}optionalFeature> <http://lv2plug.in/ns/ext/options#interface>"; then
    falhas+=("deprecated or misplaced UI declarations remain")
fi
printf '%s\n' "$triplas" | grep -qF "<${LV2}extensionData> <${UI}resize> ." || falhas+=("ui:resize is not declared as the UI's extension data")
comentarios=$(printf '%s\n' "$triplas" | grep -cF "<http://www.w3.org/2000/01/rdf-schema#comment>" || true)
unidades=$(printf '%s\n' "$triplas" | grep -cF "<http://lv2plug.in/ns/extensions/units#unit> <http://lv2plug.in/ns/extensions/units#coef> ." || true)
parametros=$(printf '%s\n' $flutuantes | wc -l)
echo "descriptions: $comentarios (for $parametros parameters and the presets' key), units:coef on $unidades"
[ "$comentarios" -ge "$parametros" ] || falhas+=("$comentarios descriptions for $parametros parameters")
[ "$unidades" = 15 ] || falhas+=("units:coef on $unidades parameters, not the 15 continuous ones")

# As a host sees it: lilv loads the bundle from a folder of its own.
if command -v lv2info > /dev/null; then
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
    ln -s "$(cd "$bundle" && pwd)" "$dir/$(basename "$bundle")"
    info=$(LV2_PATH=$dir lv2info "$uri" 2>&1 || true)
    printf '%s\n' "$info" | grep -qE '^\s+Author Email:\s+mailto:' || falhas+=("lv2info does not show a mailto: e-mail")
    printf '%s\n' "$info" | grep -qE '^\s+Name:\s+Quibador 24600$' || falhas+=("lv2info does not load the plug-in")
fi

if [ ${#falhas[@]} -ne 0 ]; then
    printf 'FAILED: %s\n' "${falhas[@]}"
    exit 1
fi
echo "sord_validate: no errors; licence, version $versao, mailto: e-mail and float literals in place"
