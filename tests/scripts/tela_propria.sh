# Sourced by the checks that need a virtual display: one of our own, away from :0 (where the framework
# looks when DISPLAY is unset, so that headless tests running meanwhile would end up on it). The caller
# stops it with its other child processes (its process id is in $xvfb). TELA_PRIMEIRA (the first display
# number tried) and TELA_TAMANHO (the screen) may be set before sourcing.
tela=$(( ${TELA_PRIMEIRA:-100} + $$ % 800 ))
while [ -e "/tmp/.X$tela-lock" ] || [ -e "/tmp/.X11-unix/X$tela" ]; do tela=$(( tela + 1 )); done
# -noreset: by default the server resets when its last client leaves, and a client connecting meanwhile
# (the next application a check starts) is refused.
Xvfb ":$tela" -screen 0 "${TELA_TAMANHO:-1280x1024x24}" -nolisten tcp -noreset > /dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$tela"
for _ in $(seq 50); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.1; done
