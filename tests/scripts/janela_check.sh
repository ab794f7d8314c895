#!/usr/bin/env bash
# The editor's window checks (covered, hidden, uncovered) on a virtual display of their own, at :300 or
# above, away from :0 and from the displays other checks start.
set -euo pipefail
programa=$1
tela=$(( 300 + $$ % 500 ))
while [ -e "/tmp/.X$tela-lock" ] || [ -e "/tmp/.X11-unix/X$tela" ]; do tela=$(( tela + 1 )); done
Xvfb ":$tela" -screen 0 1920x1200x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=":$tela"
for _ in $(seq 50); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.1; done
"$programa"
