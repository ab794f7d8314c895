#!/usr/bin/env bash
# The Standalone starts under a virtual display with no audio device, shows its window, and quits
# cleanly on SIGINT and SIGTERM.
set -euo pipefail
app=$1
export HOME=$(mktemp -d)
tela=$(( 50 + $$ % 200 ))
Xvfb ":$tela" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$HOME"' EXIT
export DISPLAY=":$tela"
for _ in $(seq 50); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.1; done

for sinal in INT TERM; do
    "$app" > "$HOME/app.log" 2>&1 &
    pid=$!
    janela=""
    for _ in $(seq 100); do
        janela=$(xdotool search --onlyvisible --name '^Quibador 24600$' 2>/dev/null | head -n 1 || true)
        [ -n "$janela" ] && break
        sleep 0.1
    done
    [ -n "$janela" ] || { echo "no window"; cat "$HOME/app.log"; kill -9 $pid; exit 1; }
    echo "window $janela: $(xdotool getwindowgeometry "$janela" | tail -n 1 | xargs)"
    kill -"$sinal" $pid
    rc=0
    timeout 10 tail --pid=$pid -f /dev/null || { echo "did not quit on SIG$sinal"; kill -9 $pid; exit 1; }
    wait $pid || rc=$?
    [ $rc -eq 0 ] || { echo "SIG$sinal: exit code $rc"; exit 1; }
    echo "quit cleanly on SIG$sinal"
done
