#!/usr/bin/env bash
# Edits made in the plug-in's editor inside Qtractor while its transport stands still, by real clicks on
# the editor's window: each must leave the session modified (Qtractor adds "[modified]" to its window's
# title), Ctrl+S must save it with the edit in the plug-in's state, and the session opened again must hold
# the last state saved and not be modified. The edits: a program chosen with the program selector's arrow,
# a melody step switched on, "DECRETO", "PUXAR FAIXA", the "GRAVAR" switch, and from the editor's menu the
# live MIDI out, the left hand, holding its chords only while keys are held, and undoing that.
#   bash qtractor_edits_check.sh LV2_BUNDLE_DIR SEQ_VAZIO.so [OUT_DIR]
# LV2_BUNDLE_DIR is the .lv2 bundle or a folder holding it; SEQ_VAZIO.so is our empty ALSA sequencer,
# preloaded (Qtractor does not start its engine without /dev/snd/seq). The logs, the saved sessions and a
# screenshot of each step stay in OUT_DIR, or in a new folder under /tmp whose name is printed.
# Needs Debian's qtractor, jackd2, xvfb, xdotool and x11-apps (xwd, for the screenshots).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shm_proprio.sh"

if [ $# -lt 2 ]; then
    echo "usage: $0 LV2_BUNDLE_DIR SEQ_VAZIO.so [OUT_DIR]" >&2
    exit 2
fi
uri=${QUIBADOR_LV2URI:-https://quibador-audio.example/plugins/quibador24600}
lv2=$(cd "$1" && pwd)
if [ ! -f "$lv2/manifest.ttl" ]; then
    lv2=$(grep -l "$uri" "$lv2"/*.lv2/manifest.ttl 2>/dev/null | head -1 || true)
    lv2=${lv2%/manifest.ttl}
fi
[ -n "$lv2" ] && [ -f "$lv2/manifest.ttl" ] || { echo "no LV2 bundle with $uri in $1"; exit 1; }
seq_vazio=$(realpath "$2")
for tool in qtractor:qtractor jackd:jackd2 jack_wait:jackd2 Xvfb:xvfb xdotool:xdotool xwd:x11-apps; do
    command -v "${tool%%:*}" > /dev/null || { echo "${tool%%:*} missing: apt-get install ${tool#*:}"; exit 1; }
done
if [ $# -ge 3 ]; then
    out=$3
    mkdir -p "$out"
else
    out=$(mktemp -d /tmp/quibador-qtractor-edits.XXXXXX)
fi
out=$(cd "$out" && pwd)
rm -f "$out"/*.log "$out"/*.xwd "$out"/*.qtr
# The screen's size fixes where Qtractor lays out its window, and so where its track's plug-in list is.
export TELA_TAMANHO=1280x1024x24
. "$here/qtractor/ambiente.sh"
start=$SECONDS
failed=0
sessao=$out/edits.qtr
attr() { /usr/bin/python3 "$here/qtractor/sessao.py" attr "$1" "$sessao"; }
shot() { xwd -root -silent > "$out/$1.xwd" 2> /dev/null || true; }

/usr/bin/python3 "$here/qtractor/sessao.py" new "$uri" "$work/sessao" "$sessao"
start_qtractor "$sessao" "$out/qtractor-new.log"
main=$(xdotool search --name "edits.qtr" | head -1)
# Saves with Ctrl+S on Qtractor's main window, and waits until its title is no longer modified.
save() {
    xdotool windowfocus "$main"
    sleep 0.3
    xdotool key ctrl+s
    for _ in $(seq 50); do modified edits.qtr || return 0; sleep 0.1; done
    echo "FAIL: Ctrl+S left the session modified"
    exit 1
}
# SIGUSR1: Qtractor saves in place, modified or not; the plug-in's state before any edit.
usr1_save() {
    local antes
    antes=$(stat -c %Y.%s "$sessao")
    kill -USR1 "$qtractor_pid"
    for _ in $(seq 50); do
        [ "$(stat -c %Y.%s "$sessao")" != "$antes" ] && grep -q 'urn:qtractor:state#key' "$sessao" && return 0
        sleep 0.1
    done
    echo "FAIL: Qtractor did not save the plug-in's state on SIGUSR1"
    exit 1
}
sleep 1
usr1_save
# The intro the editor plays the first time covers it and takes its clicks, and its clock is the editor's
# frames, which a loaded machine draws far slower than 30 a second: the session is opened again with the
# plug-in's state saved as one whose intro was shown (as any project saved after its editor opened).
stop "$qtractor_pid"
/usr/bin/python3 "$here/qtractor/sessao.py" set apresentado 1 "$sessao" "$work/apresentado.qtr"
mv "$work/apresentado.qtr" "$sessao"
start_qtractor "$sessao" "$out/qtractor.log"
main=$(xdotool search --name "edits.qtr" | head -1)
sleep 1

# A click at X Y of the editor's window, the mouse moved there first and held a moment (a click at once
# after the move is now and then not taken).
clicar() {
    xdotool mousemove --window "$editor" "$1" "$2"
    sleep "${ESPERA:-0.5}"
    xdotool mousedown "${3:-1}"
    sleep 0.1
    xdotool mouseup "${3:-1}"
}

# The plug-in's editor: a double click on the plug-in in the track's plug-in list (under the track's bus,
# on the left of Qtractor's window at this screen size) opens it unscaled (its design canvas is its size).
xdotool mousemove --window "$main" 180 179 click --repeat 2 --delay 80 1
editor=""
for _ in $(seq 300); do
    editor=$(xdotool search --name '^Quibador 24600' 2> /dev/null | head -1 || true)
    [ -n "$editor" ] && break
    sleep 0.1
done
[ -n "$editor" ] || { shot no-editor; echo "FAIL: the plug-in's editor did not open"; exit 1; }
sleep 3
shot editor
echo "  title with the editor open: \"$(title edits.qtr)\""
if modified edits.qtr; then
    echo "FAIL: opening the plug-in's editor left the session modified"
    failed=1
    save
fi

# Each edit: a name, the state's attribute it changes, and the clicks, on the editor's design canvas
# (source/editor/Planta.h). The menu (a right click on the melody panel) lists its items under the click;
# an item is chosen by a click once the menu has seen the mouse over it.
menu() {
    clicar 600 600 3
    sleep 1.5
    ESPERA=1.5 clicar 687 "$1"
}
edicoes=(
    "programa|program|clicar 427 264"
    "passo da melodia|seq|clicar 150 566"
    "DECRETO|seq|clicar 1037 558"
    "PUXAR FAIXA|seq|clicar 976 610"
    "GRAVAR|gravar|clicar 1098 610"
    "SAÍDA MIDI AO VIVO|saidaMidi|menu 668"
    "MÃO ESQUERDA|maoEsquerda|menu 699"
    "SEGURAR SÓ ENQUANTO TOCA|segurarSoEnquanto|menu 744"
    "DESFAZER (o último)|segurarSoEnquanto|menu 819"
)
n=0
for edicao in "${edicoes[@]}"; do
    IFS='|' read -r nome atributo acao <<< "$edicao"
    n=$((n + 1))
    antes=$(attr "$atributo")
    $acao
    visto=0
    for _ in $(seq 100); do modified edits.qtr && { visto=1; break; }; sleep 0.1; done
    shot "edit-$n"
    if [ "$visto" = 0 ]; then
        echo "FAIL $nome: the session is not modified after the edit (title \"$(title edits.qtr)\")"
        failed=1
        continue
    fi
    save
    depois=$(attr "$atributo")
    echo "  $nome: modified; saved $atributo ${antes:0:24} -> ${depois:0:24}"
    [ "$depois" != "$antes" ] || { echo "FAIL $nome: the saved $atributo did not change"; failed=1; }
done

# Opened again: the last state saved, and nothing modified. Saved again with nothing edited, the state is
# the same.
cp "$sessao" "$out/saved.qtr"
guardado=$(/usr/bin/python3 "$here/qtractor/sessao.py" state "$sessao")
stop "$qtractor_pid"
qtractor_pid=""
start_qtractor "$sessao" "$out/qtractor-reload.log"
sleep 1
echo "  title reopened: \"$(title edits.qtr)\""
if modified edits.qtr; then
    echo "FAIL: the session reopened is modified before anything was edited"
    failed=1
fi
sleep 1.1 # a second on, the saved file's time tells the new save
usr1_save
de_novo=$(/usr/bin/python3 "$here/qtractor/sessao.py" state "$sessao")
[ "$de_novo" = "$guardado" ] || { echo "FAIL: reopened and saved again, the plug-in's state differs"; failed=1; }
stop "$qtractor_pid"
qtractor_pid=""

echo "Qtractor edits took $((SECONDS - start)) s; sessions and screenshots in $out"
exit "$failed"
