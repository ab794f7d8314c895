#!/usr/bin/env bash
# jalv plays the LV2 bundle on a dummy JACK server: silence while the transport is stopped, the song as
# soon as it rolls.
set -euo pipefail
. "$(dirname "$0")/shm_proprio.sh"
lv2dir=$1 uri=$2
work=$(mktemp -d)
export JACK_DEFAULT_SERVER="quibador-$$" JACK_NO_AUDIO_RESERVATION=1 LV2_PATH="$lv2dir"
cleanup() {
    pkill -P $$ 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

jackd --no-realtime -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
jackd=$!
jack_wait -w -t 10 > /dev/null
# jalv runs until its standard input closes
sleep 60 | jalv -x -n quibador "$uri" > "$work/jalv.log" 2>&1 &
jalv=$!
for _ in $(seq 50); do jack_lsp 2>/dev/null | grep -q '^quibador:audio_out_2$' && break; sleep 0.2; done
jack_lsp | grep -q '^quibador:audio_out_2$' || { cat "$work/jalv.log"; echo "jalv did not start"; exit 1; }

nivel() { sox "$1" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'; }
jack_rec -f "$work/parado.wav" -d 1 quibador:audio_out_1 quibador:audio_out_2 > /dev/null
echo play | jack_transport > /dev/null
sleep 0.3
jack_rec -f "$work/tocando.wav" -d 3 quibador:audio_out_1 quibador:audio_out_2 > /dev/null
echo stop | jack_transport > /dev/null
parado=$(nivel "$work/parado.wav")
tocando=$(nivel "$work/tocando.wav")
echo "RMS stopped: $parado, playing: $tocando"
kill -0 "$jalv" || { echo "jalv died"; cat "$work/jalv.log"; exit 1; }
awk -v p="$parado" -v t="$tocando" 'BEGIN { exit !(p < 0.01 && t > 0.05) }'
