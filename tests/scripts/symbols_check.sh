#!/usr/bin/env bash
# A plug-in binary defines, in its dynamic symbol table, exactly its format's entry points: nothing of
# ours (engine, theory, resource tables), nothing of the framework's and no standard library template
# instance. Two builds of this code loaded in one host can then never bind each other's functions.
#   symbols_check.sh VST3|LV2 BINARY
set -euo pipefail
formato=$1
binario=$2
case "$formato" in
    VST3) entradas=(GetPluginFactory ModuleEntry ModuleExit) ;;     # the module factory and its init/exit
    LV2) entradas=(lv2_descriptor lv2ui_descriptor) ;;               # the plug-in and its UI descriptors
    *) echo "unknown format: $formato" >&2; exit 2 ;;
esac
[ -f "$binario" ] || { echo "no binary: $binario"; exit 1; }

definidos=$(nm -D --defined-only "$binario" | awk '{ print $NF }' | sort -u)
esperados=$(printf '%s\n' "${entradas[@]}" | sort -u)
sobrando=$(comm -23 <(printf '%s\n' "$definidos") <(printf '%s\n' "$esperados"))
faltando=$(comm -13 <(printf '%s\n' "$definidos") <(printf '%s\n' "$esperados"))

falhou=0
if [ -n "$sobrando" ]; then
    echo "$formato binary exports $(printf '%s\n' "$sobrando" | wc -l) symbols beyond its entry points:"
    printf '%s\n' "$sobrando" | c++filt | sed 's/^/  /'
    falhou=1
fi
if [ -n "$faltando" ]; then
    echo "$formato binary lacks entry points:"
    printf '%s\n' "$faltando" | sed 's/^/  /'
    falhou=1
fi
[ $falhou -eq 0 ] || exit 1
echo "$formato binary exports exactly: ${entradas[*]}"
