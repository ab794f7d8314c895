#!/usr/bin/env bash
# The Standalone on a dummy JACK server under a virtual display. Started with --play it plays the song
# by itself (a quiet intro, then drums and bass from the verse on), with the tempo and the arrangement
# kept from its last launch, and quits cleanly on SIGTERM. Following JACK's transport, jack_transport
# starts, stops and relocates it, a timebase master's tempo places it, and the strip's switch turns that
# on and off.
set -euo pipefail
# JACK keeps its servers' registry in /dev/shm (see shm_proprio.sh): as root, a private one.
. "$(dirname "$0")/shm_proprio.sh"
app=$1
work=$(mktemp -d)
export HOME=$work/home JACK_DEFAULT_SERVER="quibador-sa-$$" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
mkdir -p "$HOME"
ajustes="$HOME/.config/Quibador 24600.settings"
pid=""
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
    pkill -P $$ 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
falha() { echo "FAIL: $*"; [ -f "$work/app.log" ] && cat "$work/app.log"; exit 1; }
trap 'echo "FAIL: line $LINENO"' ERR

jackd --no-realtime -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
jack_wait -w -t 10 > /dev/null 2>&1
. "$(dirname "$0")/tela_propria.sh"

iniciar() {
    "$app" "$@" > "$work/app.log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q '^Quibador 24600:out_2$' && return 0; sleep 0.1; done
    falha "no JACK ports after starting with $*"
}
terminar() {
    kill -TERM "$pid"
    timeout 10 tail --pid="$pid" -f /dev/null || falha "did not quit on SIGTERM"
    local rc=0
    wait "$pid" || rc=$?
    pid=""
    [ $rc -eq 0 ] || falha "exit code $rc on SIGTERM"
}
# The window (it may show a moment after the audio starts).
janela() {
    local w
    for _ in $(seq 100); do
        w=$(xdotool search --onlyvisible --name '^Quibador 24600$' 2>/dev/null | head -n 1 || true)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    falha "no window"
}
gravar() { jack_rec -f "$work/$1.wav" -d "$2" 'Quibador 24600:out_1' 'Quibador 24600:out_2' > /dev/null; }
transporte() { echo "$1" | jack_transport > /dev/null 2>&1; }
# RMS of a recording (from $2 for $3 seconds), whole or below 150 Hz (kick and bass).
rms() { sox "$work/$1.wav" -n trim "$2" "$3" stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'; }
grave() { sox "$work/$1.wav" -n trim "$2" "$3" lowpass 150 stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'; }
maior() { awk -v a="$1" -v b="$2" -v f="${3:-1}" 'BEGIN { exit !(a > f * b) }'; }

# 1. First launch: 300 BPM from the command line, and the 32-bar song chosen in the editor (the right
#    arrow of its "Arranjo" selector, at design (614, 386), below the 44-pixel transport strip).
iniciar --no-intro --tempo 300
w=$(janela)
sleep 0.5
xdotool mousemove --window "$w" 614 430 click 1
sleep 0.5
terminar
grep -q '<VALUE name="tempo" val="300' "$ajustes" || falha "the tempo was not kept"

# 2. --play: the song from bar 1 at 300 BPM (0.8 s a bar): the intro (bars 1-4) has no drums and no
#    bass, the verse (from 3.2 s) has both.
iniciar --play
gravar musica 9
terminar
intro=$(grave musica 0.2 2.2) verso=$(grave musica 4 4.5) tudo=$(rms musica 0 9)
echo "--play: RMS $tudo; below 150 Hz: intro $intro, verse $verso"
maior "$tudo" 0.05 || falha "silent"
maior "$verso" "$intro" 2.5 || falha "the level does not follow the song's sections"

# 3. Following JACK's transport (no timebase master: JACK's frames at our 300 BPM).
iniciar --follow-jack
gravar parado 1
transporte play
sleep 0.3
gravar intro 1.5
transporte "locate 460800" # bar 13: the chorus
sleep 0.3
gravar refrao 1.5
transporte "locate 768000" # bar 21: the bridge, no drums and no bass
sleep 0.3
gravar ponte 1.5
transporte stop
sleep 1.5
gravar parou 1
echo "following JACK: RMS stopped $(rms parado 0 1), after stop $(rms parou 0 1), playing $(rms refrao 0 1.5);" \
    "below 150 Hz: intro $(grave intro 0 1.5), chorus $(grave refrao 0 1.5), bridge $(grave ponte 0 1.5)"
maior 0.01 "$(rms parado 0 1)" || falha "sound before JACK's transport rolled"
maior "$(rms refrao 0 1.5)" 0.05 || falha "silent while JACK's transport rolled"
maior "$(grave refrao 0 1.5)" "$(grave intro 0 1.5)" 2.5 || falha "play from bar 1 did not start the intro"
maior "$(grave refrao 0 1.5)" "$(grave ponte 0 1.5)" 2.5 || falha "locate to bar 21 did not reach the bridge"
maior "$(rms refrao 0 1.5)" "$(rms parou 0 1)" 5 || falha "JACK's stop did not stop it"

# 4. A timebase master at 60 BPM: frame 768000 (16 s) is now beat 16, bar 5 (the verse, with drums
#    and bass), where our own tempo put the bridge.
{ printf 'master\ntempo 60\n'; sleep 30; } | jack_transport > /dev/null 2>&1 &
sleep 0.5
transporte "locate 768000"
transporte play
sleep 0.3
gravar mestre 1.5
transporte stop
echo "timebase master at 60 BPM, frame 768000: below 150 Hz $(grave mestre 0 1.5)"
maior "$(grave mestre 0 1.5)" "$(grave ponte 0 1.5)" 2.5 || falha "the timebase master's tempo was not followed"
terminar

# 5. The switch in the strip ("SEGUIR TRANSPORTE JACK", at (850, 22)) is kept on from the last launch;
#    clicked off, JACK's transport no longer drives it.
iniciar
transporte play
sleep 0.3
gravar seguindo 1
transporte stop
w=$(janela)
xdotool mousemove --window "$w" 850 22 click 1
sleep 2
transporte play
sleep 0.3
gravar solto 1
transporte stop
terminar
echo "the strip's switch: RMS following $(rms seguindo 0 1), switched off $(rms solto 0 1)"
maior "$(rms seguindo 0 1)" 0.05 || falha "the JACK switch was not kept"
maior "$(rms seguindo 0 1)" "$(rms solto 0 1)" 5 || falha "switched off, JACK's transport still drives it"
grep -q '<VALUE name="seguirJack" val="0"' "$ajustes" || falha "the switch's state was not kept"
echo "ok"
