#!/usr/bin/env bash
# Makes the compatibility corpus in this folder again with the build in BUILD_DIR (default ../../../build):
# the plug-in's state block, a user program file and a MIDI export written by quibador_corpus; the
# Standalone's settings file as the Standalone saves it (it opens a file holding the same state under a
# virtual display and saves it again on SIGTERM); an Ardour session with the LV2 and the VST3, saved by
# Ardour headless on a dummy JACK server. Then the manifest: what this build reads from each.
#   bash tests/data/compat/gerar.sh [BUILD_DIR]
# Needs the Release build's quibador_corpus, Quibador_Standalone, Quibador_LV2 and Quibador_VST3, and
# Debian's xvfb, ardour and jackd2. Run it only when a new corpus is wanted (a new state format version):
# the committed corpus is what later builds are held to.
set -euo pipefail
aqui=$(cd "$(dirname "$0")" && pwd)
raiz=$(cd "$aqui/../../.." && pwd)
build=$(cd "${1:-$raiz/build}" && pwd)
artefatos=$build/Quibador_artefacts/Release
uri=${QUIBADOR_LV2URI:-https://quibador-audio.example/plugins/quibador24600}
versao=$(sed -n 's/^project ([A-Za-z0-9]* VERSION \([0-9.]*\).*/\1/p' "$raiz/CMakeLists.txt")
commit=$(git -C "$raiz" rev-parse --short HEAD)
cmake --build "$build" -j2 --target quibador_corpus Quibador_Standalone Quibador_LV2 Quibador_VST3 > /dev/null

trabalho=$(mktemp -d)
pids=()
limpar() {
    for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
    wait 2> /dev/null || true
    [ -n "${QUIBADOR_MANTER:-}" ] && echo "kept $trabalho" || rm -rf "$trabalho"
}
trap limpar EXIT

export HOME=$trabalho/home
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
mkdir -p "$HOME/.config" "$HOME/.lv2" "$HOME/.vst3"
cp -r "$artefatos/LV2/Quibador 24600.lv2" "$HOME/.lv2/"
cp -r "$artefatos/VST3/Quibador 24600.vst3" "$HOME/.vst3/"
# Ardour takes a VST3 scan result only when the module is older than the cache file
find "$HOME/.vst3" -exec touch -d '-1 min' {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$HOME/.vst3/Quibador 24600.vst3" > /dev/null 2>&1 || true
uid=$(sed -n 's/.*<VST3Info uid="\([0-9A-Fa-f]*\)".*/\1/p' "$HOME"/.cache/ardour7/vst/*.v3i | head -1)
[ -n "$uid" ] || { echo "Ardour's VST3 scanner found no class"; exit 1; }

echo "== the plug-in's state, a program file, a MIDI export"
rm -rf "$aqui/ardour" "$aqui"/*.bin "$aqui"/*.xml "$aqui"/*.mid "$aqui"/*.settings
"$build/tests/quibador_corpus" escrever "$aqui" "$trabalho/sementes" "$uri" "$uid"

echo "== the Standalone's settings file"
cp "$trabalho/sementes/semente.settings" "$HOME/.config/Quibador 24600.settings"
Xvfb :87 -screen 0 1280x900x24 -nolisten tcp > /dev/null 2>&1 &
pids+=($!)
sleep 1
DISPLAY=:87 "$artefatos/Standalone/Quibador 24600" > "$trabalho/standalone.log" 2>&1 &
app=$!
sleep 4
kill -TERM "$app"
timeout 10 tail --pid="$app" -f /dev/null
cp "$HOME/.config/Quibador 24600.settings" "$aqui/standalone.settings"

echo "== Ardour's session with both formats"
cp -r "$trabalho/sementes/quibador-corpus.lv2" "$HOME/.lv2/"
export LV2_PATH=$HOME/.lv2 JACK_NO_AUDIO_RESERVATION=1 JACK_DEFAULT_SERVER="quibador-corpus-$$"
unset DISPLAY
jackd --no-realtime -d dummy -r 48000 -p 512 > "$trabalho/jackd.log" 2>&1 &
pids+=($!)
jack_wait -w -t 10 > /dev/null 2>&1
timeout -k 5 90 ardour7-lua -X "$raiz/tests/scripts/ardour/corpus.lua" "$trabalho/sessao" "$uri" "$uid" > "$trabalho/ardour.log" 2>&1 || true
grep -E '^(STAGE|PRESET|PARAM|ERROR)' "$trabalho/ardour.log"
grep -q '^STAGE done' "$trabalho/ardour.log" || { tail -20 "$trabalho/ardour.log"; echo "Ardour did not save the session"; exit 1; }
mkdir -p "$aqui/ardour"
cp "$trabalho/sessao/corpus.ardour" "$aqui/ardour/"
cp -r "$trabalho/sessao/plugins" "$aqui/ardour/"

echo "== the manifest"
"$build/tests/quibador_corpus" manifesto "$aqui" "$versao" "$commit" estado.bin standalone.settings programa.xml \
    "ardour/corpus.ardour#LV2" "ardour/corpus.ardour#VST3"
echo "corpus of version $versao ($commit) in $aqui"
