#!/usr/bin/env bash
# Link against a real outside peer: Debian's LinkHut, in a private network namespace whose loopback carries
# multicast, on a dummy JACK server (48 kHz, 512-frame periods) under a virtual display. The Standalone,
# started with --link --tempo 100, and LinkHut joining its session see one peer each, and LinkHut takes its
# tempo; LinkHut's tempo raised by 5 BPM, the band takes it; LinkHut's start and stop start and stop the band
# (at the session's beat), and the strip's TOCAR starts LinkHut. The band's transport is read from its MIDI clock (--clock-out) by a JACK MIDI
# client of ours. Needs root (unshare -n).
set -euo pipefail
if [ -z "${QUIBADOR_REDE_PROPRIA:-}" ]; then
    export QUIBADOR_REDE_PROPRIA=1
    unshare -n true 2>/dev/null || { echo "SKIP: no network namespace of our own (needs root)"; exit 77; }
    exec unshare -n bash "$0" "$@"
fi
. "$(dirname "$0")/shm_proprio.sh"
app=$1
cliente=$2
ip link set lo up
ip link set lo multicast on
ip route add 224.0.0.0/4 dev lo
work=$(mktemp -d)
export HOME=$work/home JACK_DEFAULT_SERVER="quibador-link-$$" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
mkdir -p "$HOME"
pid=""
cleanup() {
    [ -n "$pid" ] && { kill -TERM "$pid" 2>/dev/null; timeout 5 tail --pid="$pid" -f /dev/null || kill -9 "$pid"; } 2>/dev/null || true
    pkill -P $$ 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
falha() { echo "FAIL: $*"; [ -f "$work/app.log" ] && cat "$work/app.log"; exit 1; }
porta() { for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -qx "$1" && return 0; sleep 0.1; done; falha "no port $1"; }

# Real-time scheduling where the machine allows it (other builds and tests share its cores), else none.
jackd --realtime -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
sleep 0.5
jack_wait -c > /dev/null 2>&1 || jackd --no-realtime -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
jack_wait -w -t 10 > /dev/null 2>&1
. "$(dirname "$0")/tela_propria.sh"

# LinkHut in a terminal of its own, its keys through a pipe: start/stop sync on (Link on below).
mkfifo "$work/teclas"
script -qfc LinkHut "$work/linkhut.log" < "$work/teclas" > /dev/null 2>&1 &
exec 3> "$work/teclas"
tecla() { printf '%s' "$1" >&3; sleep 0.3; }
# LinkHut's last status line: enabled | peers | quantum | start stop sync [state] | tempo | beats | metro
estado() { tr '\r' '\n' < "$work/linkhut.log" | grep -E '^ *[a-z]*(yes|no) +\|' | tail -n 1; }
tecla s

# Our session first (at 100 BPM); LinkHut then joins it.
"$app" --no-intro --link --tempo 100 --clock-out > "$work/app.log" 2>&1 &
pid=$!
porta 'Quibador 24600 clock:clock_out'
"$cliente" 14 > "$work/relogio.txt" &
c=$!
porta 'relogio_teste:in'
jack_connect 'Quibador 24600 clock:clock_out' 'relogio_teste:in'
sleep 1
tecla a

# joined: one peer each, LinkHut at our tempo
for _ in $(seq 50); do estado | grep -qE '^ *yes +\| 1 ' && break; sleep 0.1; done
linha=$(estado)
echo "LinkHut: $linha"
echo "$linha" | grep -qE '^ *yes +\| 1 ' || falha "LinkHut sees no peer"
echo "$linha" | awk -F'|' '{ exit !($5 + 0 > 99.99 && $5 + 0 < 100.01) }' || falha "LinkHut did not take our tempo"

# LinkHut leads the tempo (+5) and starts; a while later it stops
for _ in 1 2 3 4 5; do tecla e; done
sleep 1
tecla ' '
sleep 4
tecla ' '
sleep 1.5
w=$(xdotool search --onlyvisible --name '^Quibador 24600$' 2>/dev/null | head -n 1)
xdotool mousemove --window "$w" 50 22 click 1 # our TOCAR starts the session
for _ in $(seq 30); do estado | grep -q 'playing' && break; sleep 0.1; done
linha=$(estado)
echo "LinkHut after our TOCAR: $linha"
echo "$linha" | grep -q 'playing' || falha "LinkHut did not start with us"
wait "$c"
tecla q

python3 - "$work/relogio.txt" <<'PY' || falha "the band's transport"
import statistics, sys
r = [tuple(map(int, l.split()[1:])) for l in open(sys.argv[1]) if l.startswith("R")]
tipos = [m[1] for m in r]
# LinkHut starts the session where its beats are (the band comes in at the same place in the bar: a song
# position and a continue); our TOCAR asks the session for bar 1 at its next bar (a start).
inicio = next((i for i, t in enumerate(tipos) if t in (0xFA, 0xFB)), None)
assert inicio is not None, "the band started with LinkHut"
parada = tipos.index(0xFC, inicio)
tiques = [m[0] for m in r[inicio:parada] if m[1] == 0xF8]
passo = statistics.median([b - a for a, b in zip(tiques, tiques[1:])])
# Link's tempo is in real time; a dummy server's frames on a loaded machine are not quite 48000 a second
quadros, segundos = next(l.split()[1:] for l in open(sys.argv[1]) if l.startswith("T"))
taxa = int(quadros) / float(segundos)
bpm = 60 * taxa / (24 * passo)
assert abs(bpm - 105) < 1.5, f"ticks every {passo} frames at {taxa:.0f} frames a second: {bpm:.1f} BPM, not 105"
assert len(tiques) > 24 * 4, f"{len(tiques)} ticks between LinkHut's start and stop"
assert 0xFA in tipos[parada:], "the band started again from bar 1 with its own TOCAR"
print(f"band: started with LinkHut, {len(tiques)} ticks every {passo} frames ({bpm:.1f} BPM at the server's "
      f"{taxa:.0f} frames a second), stopped with it, "
      f"and started again from its own strip")
PY
echo "OK"
