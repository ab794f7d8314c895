#!/usr/bin/env bash
# docs/standalone.png: the Standalone window (transport strip and editor) playing the chorus of the song,
# on a dummy JACK server under a virtual display. Needs jackd2, xvfb, xdotool and Debian's imagemagick.
#   tools/standalone/captura.sh "build/Quibador_artefacts/Release/Standalone/Quibador 24600" docs/standalone.png
set -euo pipefail
. "$(dirname "$0")/../../tests/scripts/shm_proprio.sh"
app=$(realpath "$1") saida=$(realpath -m "$2")
work=$(mktemp -d)
export HOME=$work JACK_DEFAULT_SERVER="quibador-captura-$$" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
trap 'pkill -P $$ 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
jackd --no-realtime -d dummy -r 48000 -p 512 > /dev/null 2>&1 &
jack_wait -w -t 10 > /dev/null 2>&1
. "$(dirname "$0")/../../tests/scripts/tela_propria.sh"
janela() { xdotool search --sync --onlyvisible --name '^Quibador 24600$' | head -n 1; }

# The 32-bar song chosen in the editor (the right arrow of "Arranjo"), kept for the next launch.
"$app" --no-intro --tempo 140 > /dev/null 2>&1 &
sleep 2
xdotool mousemove --window "$(janela)" 614 430 click 1
sleep 0.5
kill -TERM $!
wait $!

# Bar 13 (the chorus) starts 20.6 s after the first audio block at 140 BPM.
"$app" --play > /dev/null 2>&1 &
sleep 24
/usr/bin/import -window "$(janela)" "$saida"
kill -TERM $!
wait $!
echo "$saida"
