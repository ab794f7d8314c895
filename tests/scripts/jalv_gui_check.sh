#!/usr/bin/env bash
# jalv's GTK window, resized by the user to other proportions, keeps the editor whole: it fits inside the
# window at its own aspect, centred, never wider or taller than the window.
set -euo pipefail
. "$(dirname "$0")/shm_proprio.sh"
lv2dir=$1 uri=$2
work=$(mktemp -d)
export JACK_DEFAULT_SERVER="quibador-gui-$$" JACK_NO_AUDIO_RESERVATION=1 LV2_PATH="$lv2dir" HOME="$work"
cleanup() {
    pkill -P $$ 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

tela=$(( 300 + $$ % 200 ))
Xvfb ":$tela" -screen 0 2000x1500x24 -nolisten tcp > /dev/null 2>&1 &
export DISPLAY=":$tela"
for _ in $(seq 50); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.1; done
jackd --no-realtime -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
jack_wait -w -t 10 > /dev/null
sleep 120 | jalv.gtk3 -n quibador "$uri" > "$work/jalv.log" 2>&1 &
janela=""
for _ in $(seq 100); do
    janela=$(xdotool search --onlyvisible --name '^Quibador 24600$' 2>/dev/null | head -n 1 || true)
    [ -n "$janela" ] && break
    sleep 0.2
done
[ -n "$janela" ] || { cat "$work/jalv.log"; echo "jalv showed no window"; exit 1; }

# The wrapper fills the window black around the editor: the box of the window's pixels that are not black
# is where the editor sits. jalv passes a new size on to the plug-in's window, but now and then (about one
# resize in eight here) the framework's window does not hear of the last one, and stays at the size before:
# a user's drag sends many, so the check resizes again (by a pixel and back, up to three times) before it
# calls the editor's placement wrong, and says so.
editor_em() {
    for _ in $(seq 20); do
        xwd -id "$janela" -silent > "$work/janela.xwd" 2>/dev/null \
            && visto=$(/usr/bin/python3 "$(dirname "$0")/quadro_xwd.py" "$work/janela.xwd") \
            && [ "$visto" = "$1x$2+0+0 $3" ] && return 0
        sleep 0.1
    done
    return 1
}
falhou=0
for caso in "1180 900 1180x854+0+23" "1600 900 1244x900+178+0" "1300 1100 1300x941+0+80" "1180 854 1180x854+0+0"; do
    set -- $caso
    xdotool windowsize "$janela" "$1" "$2"
    if editor_em "$@"; then
        echo "window $1 x $2: editor $3"
        continue
    fi
    tentativas=0
    until [ $tentativas -eq 3 ] || editor_em "$@"; do
        tentativas=$((tentativas + 1))
        xdotool windowsize "$janela" "$(($1 + tentativas))" "$2"
        sleep 0.3
        xdotool windowsize "$janela" "$1" "$2"
    done
    if editor_em "$@"; then
        echo "window $1 x $2: editor $3 (after resizing again $tentativas time(s): the last size had not reached the plug-in)"
    else
        echo "window $1 x $2: expected the editor at $3, found (window, editor): $visto"
        falhou=1
    fi
done
exit $falhou
