# Sourced by the Qtractor checks after `lv2` (the bundle), `out` (the folder for logs) and `seq_vazio` are
# set: a virtual display, a private HOME whose ~/.lv2 holds the bundle and whose Qtractor settings keep
# away auto-save, backups and plug-in deactivation and follow JACK's transport, and a dummy JACK server.
# Gives start_qtractor, stop, title and modified; the processes end with the script.
work=$(mktemp -d)
qtractor_pid="" jackd_pid="" xvfb=""
stop() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2> /dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
}
cleanup() {
    stop "$qtractor_pid"
    stop "$jackd_pid"
    stop "$xvfb"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

. "$here/tela_propria.sh"
# A private HOME: Qtractor's settings go there, and it finds our bundle in ~/.lv2 as any user's would.
export HOME=$work/home
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
mkdir -p "$HOME/.lv2" "$HOME/.config/rncbc.org" "$work/sessao"
cp -r "$lv2" "$HOME/.lv2/"
export LV2_PATH=$HOME/.lv2 JACK_NO_AUDIO_RESERVATION=1 JACK_DEFAULT_SERVER="quibador-qtractor-$$"
cat > "$HOME/.config/rncbc.org/Qtractor.conf" << 'CONF'
[AutoSave]
Enabled=false
[Default]
AutoDeactivate=false
SessionBackup=false
[Options]
Transport\TransportMode=1
Transport\ContinuePastEnd=true
CONF

# -S: the server waits for late clients instead of running cycles without them; Qtractor counts its own
# frames from where JACK's transport started, so a cycle it missed would leave it behind JACK's timeline.
jackd -S --no-realtime -d dummy -r 48000 -p 512 > "$out/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait -w -t 10 > /dev/null 2>&1 || { cat "$out/jackd.log"; echo "FAIL: jackd did not start"; exit 1; }

# Qtractor on SESSION until its window names the session; fails on any warning window (a plug-in not found,
# an engine that did not start).
start_qtractor() {
    local session=$1 log=$2 name
    name=$(basename "$session")
    LD_PRELOAD=$seq_vazio qtractor "$session" > "$log" 2>&1 &
    qtractor_pid=$!
    for _ in $(seq 150); do
        kill -0 "$qtractor_pid" 2> /dev/null || { tail -20 "$log"; echo "FAIL: Qtractor ended"; exit 1; }
        if xdotool search --name '^(Warning|Error)' > /dev/null 2>&1; then
            echo "FAIL: Qtractor shows a warning opening $name (\"LV2 plugin not found\" when the bundle is not found)"
            exit 1
        fi
        xdotool search --name "$name" > /dev/null 2>&1 && jack_lsp 2> /dev/null | grep -q '^Qtractor:Master/out_2$' && return 0
        sleep 0.2
    done
    echo "FAIL: Qtractor did not open $name in 30 s"
    exit 1
}

# The title of Qtractor's main window on NAME, and whether it says the session is modified.
title() { xdotool getwindowname "$(xdotool search --name "$1" | head -1)" 2> /dev/null || true; }
modified() { case "$(title "$1")" in *"[modified]"*) return 0 ;; *) return 1 ;; esac; }
