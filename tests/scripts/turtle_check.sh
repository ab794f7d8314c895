#!/usr/bin/env bash
# The LV2 bundle's Turtle parses, and validates against the LV2 schemas except for the points that the
# framework's own Turtle generator produces (listed in the README).
set -euo pipefail
bundle=$1
for f in "$bundle"/*.ttl; do
    serdi -i turtle -o ntriples "$f" > /dev/null || { echo "does not parse: $f"; exit 1; }
done
echo "all Turtle files parse"

schemas=$(find /usr/lib/lv2 -name '*.ttl')
# shellcheck disable=SC2086
saida=$(sord_validate $schemas "$bundle"/*.ttl 2>&1 || true)
# What the framework's generator writes: doap maintainer and release on the plug-in, ui:noUserResize
# declared as extension data, opts:interface declared as a feature, and the presets' "Program" property.
conhecidos='Subject not in domain <http://usefulinc.com/ns/doap#Project>|Object not in range <http://lv2plug.in/ns/lv2core#ExtensionData>|Object not in range <http://lv2plug.in/ns/lv2core#Feature>|Property <[^>]*:Program> has no label|Use of undefined property'
outros=$(printf '%s\n' "$saida" | grep '^error:' | grep -v -E "$conhecidos" || true)
indefinidas=$(printf '%s\n' "$saida" | grep -A2 '^error: Use of undefined property' | grep -E '^ +http' | grep -v ':Program$' || true)
if [ -n "$outros$indefinidas" ]; then
    echo "unexpected validation errors:"
    printf '%s\n%s\n' "$outros" "$indefinidas"
    exit 1
fi
echo "sord_validate: $(printf '%s\n' "$saida" | grep -c '^error:') errors, all of the framework's known kinds"
