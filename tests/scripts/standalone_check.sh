#!/usr/bin/env bash
# The Standalone's command line without a display (--help, --version, unknown options, no display at
# all); then under a virtual display with no audio device: it shows its window and quits cleanly on
# SIGINT and SIGTERM, and a corrupt settings file is set aside with a message.
set -euo pipefail
# The application looks for a JACK server at every launch: as root, a private /dev/shm keeps it away from
# other JACK servers and from stale entries of killed ones (see shm_proprio.sh).
. "$(dirname "$0")/shm_proprio.sh"
app=$1 versao=$2
export HOME=$(mktemp -d)
falha() { echo "FAIL: $*"; [ -f "$HOME/app.log" ] && cat "$HOME/app.log"; exit 1; }

(unset DISPLAY; "$app" --help) > "$HOME/ajuda.txt" || falha "--help: exit code $?"
grep -q -- '--follow-jack' "$HOME/ajuda.txt" || falha "--help does not list the options"
[ "$(unset DISPLAY; "$app" --version)" = "Quibador 24600 $versao" ] || falha "--version is not $versao"
rc=0; (unset DISPLAY; "$app" --play --frobnicate) 2> "$HOME/erro.txt" || rc=$?
[ $rc -eq 2 ] && grep -q "unknown option '--frobnicate'" "$HOME/erro.txt" || falha "unknown option: exit code $rc"
rc=0; (unset DISPLAY; "$app" --tempo 900) 2> "$HOME/erro.txt" || rc=$?
[ $rc -eq 2 ] || falha "--tempo 900: exit code $rc"
for tela in "" ":4077"; do
    rc=0; DISPLAY=$tela "$app" --play > "$HOME/app.log" 2>&1 || rc=$?
    # A clear message and an ordinary exit code, not a signal (128 + n).
    [ $rc -ne 0 ] && [ $rc -lt 128 ] && grep -q "no display" "$HOME/app.log" \
        || falha "without a display (DISPLAY='$tela'): exit code $rc"
done
echo "command line ok; without a display: $(head -n 1 "$HOME/app.log")"

. "$(dirname "$0")/tela_propria.sh"
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$HOME"' EXIT

# Starts the application, waits for its window, ends it with a signal: it must quit with exit code 0.
abrir_e_fechar() {
    local sinal=$1
    "$app" > "$HOME/app.log" 2>&1 &
    local pid=$!
    local janela=""
    for _ in $(seq 100); do
        janela=$(xdotool search --onlyvisible --name '^Quibador 24600$' 2>/dev/null | head -n 1 || true)
        [ -n "$janela" ] && break
        sleep 0.1
    done
    if [ -z "$janela" ]; then
        local rc=0
        kill -9 $pid 2>/dev/null || true
        wait $pid || rc=$?
        falha "no window (exit code $rc)"
    fi
    sleep 0.5
    echo "window $janela: $(xdotool getwindowgeometry "$janela" | tail -n 1 | xargs)"
    kill -"$sinal" $pid
    local rc=0
    timeout 10 tail --pid=$pid -f /dev/null || { kill -9 $pid; falha "did not quit on SIG$sinal"; }
    wait $pid || rc=$?
    [ $rc -eq 0 ] || falha "SIG$sinal: exit code $rc"
    echo "quit cleanly on SIG$sinal"
}

for sinal in INT TERM; do
    abrir_e_fechar $sinal
done

ajustes="$HOME/.config/Quibador 24600.settings"
grep -q '<VALUE name="estado"' "$ajustes" || falha "the state was not kept in $ajustes"
printf '<?xml version="1.0"?>\n<PROPERTIES><VALUE name="tempo" val="1' > "$ajustes"
cp "$ajustes" "$HOME/corrompido"
abrir_e_fechar TERM
grep -q "could not be read and was ignored" "$HOME/app.log" || falha "no message about the corrupt settings"
cmp -s "$HOME/corrompido" "$ajustes.corrompido" || falha "the corrupt settings were not kept aside"
grep -q '<VALUE name="estado"' "$ajustes" || falha "the settings were not written anew"
echo "corrupt settings: $(cat "$HOME/app.log")"
