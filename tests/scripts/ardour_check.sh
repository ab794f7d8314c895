#!/usr/bin/env bash
# Ardour plays the LV2 and the VST3 on a dummy JACK server: a fresh session at 120 BPM 4/4, one MIDI track
# per format, the transport rolled from 0 for 8 bars while audio tracks record each plug-in. The captures
# must have a kick on every beat, a chord change at every bar line, and the same level bar by bar.
# Then, for each format, an edit that only the plug-in knows of (a take recorded into its melody from
# notes on its MIDI input) must leave Ardour's session modified, and rolling without notes must not; the
# session saved holds the take, and opened again gives it back.
#   bash ardour_check.sh LV2_BUNDLE_DIR VST3_BUNDLE_PATH [OUT_DIR]
# LV2_BUNDLE_DIR is the .lv2 bundle or a folder holding it. The captures (lv2.wav, vst3.wav) and the logs
# stay in OUT_DIR, or in a new folder under /tmp whose name is printed.
# Needs Debian's ardour, jackd2, sox and python3-numpy.
set -euo pipefail
# JACK keeps its servers' registry in /dev/shm, and servers that were killed leave stale entries behind
# until "Too many servers already active". As root, the check runs with a private /dev/shm of its own.
# It also keeps away from any X server on the machine: JUCE plug-ins open ":0.0" when DISPLAY is unset,
# and when that server goes away Xlib ends the whole host. A network namespace hides X's abstract sockets,
# a tmpfs over /tmp/.X11-unix its socket files.
if [ -z "${QUIBADOR_ARDOUR_ISOLADO:-}" ] && [ "$(id -u)" -eq 0 ] \
    && unshare --mount --net --propagation private sh -c 'mount -t tmpfs tmpfs /dev/shm' 2>/dev/null; then
    export QUIBADOR_ARDOUR_ISOLADO=1
    exec unshare --mount --net --propagation private bash -c 'mount -t tmpfs tmpfs /dev/shm &&
        { [ ! -d /tmp/.X11-unix ] || mount -t tmpfs tmpfs /tmp/.X11-unix; } && exec bash "$0" "$@"' "$0" "$@"
fi
unset DISPLAY WAYLAND_DISPLAY

if [ $# -lt 2 ]; then
    echo "usage: $0 LV2_BUNDLE_DIR VST3_BUNDLE_PATH [OUT_DIR]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
uri=${QUIBADOR_LV2URI:-https://quibador-audio.example/plugins/quibador24600}
seconds=16.5          # 8 bars at 120 BPM, and a little more so the last bar is whole
attempts=10           # runs that JACK halts under Ardour are run again, within the time below
budget=120            # seconds

lv2=$(cd "$1" && pwd)
if [ ! -f "$lv2/manifest.ttl" ]; then
    lv2=$(grep -l "$uri" "$lv2"/*.lv2/manifest.ttl 2>/dev/null | head -1 || true)
    lv2=${lv2%/manifest.ttl}
fi
[ -n "$lv2" ] && [ -f "$lv2/manifest.ttl" ] || { echo "no LV2 bundle with $uri in $1"; exit 1; }
vst3=$(cd "$2" && pwd)
[ -d "$vst3/Contents" ] || { echo "not a VST3 bundle: $2"; exit 1; }

for tool in ardour7-lua:ardour jackd:jackd2 jack_wait:jackd2 sox:sox; do
    command -v "${tool%%:*}" > /dev/null || { echo "${tool%%:*} missing: apt-get install ${tool#*:}"; exit 1; }
done
[ -x /usr/lib/ardour7/ardour-vst3-scanner ] || { echo "ardour-vst3-scanner missing: apt-get install ardour"; exit 1; }
# Debian's own python3: the one first on PATH may be another build without Debian's modules
/usr/bin/python3 -c 'import numpy' 2> /dev/null || { echo "numpy missing: apt-get install python3-numpy"; exit 1; }

if [ $# -ge 3 ]; then
    out=$3
    mkdir -p "$out"
else
    out=$(mktemp -d /tmp/quibador-ardour.XXXXXX)
fi
out=$(cd "$out" && pwd)
rm -f "$out"/ardour.*.log "$out"/jackd.*.log "$out"/lv2.wav "$out"/vst3.wav
work=$(mktemp -d)
jackd_pid="" ardour_pid=""
stop() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2> /dev/null || true
    for _ in $(seq 30); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
}
cleanup() {
    stop "$ardour_pid"
    stop "$jackd_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A private HOME: Ardour's configuration, plug-in cache and scan logs go there, and it finds our bundles
# in ~/.lv2 and ~/.vst3 as any user's would.
export HOME=$work/home
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
mkdir -p "$HOME/.lv2" "$HOME/.vst3"
cp -r "$lv2" "$HOME/.lv2/"
cp -r "$vst3" "$HOME/.vst3/"
# Ardour takes a VST3 scan result only when the module is older than the cache file, to the second
find "$HOME/.vst3" -exec touch -d '-1 min' {} +
export LV2_PATH=$HOME/.lv2 JACK_NO_AUDIO_RESERVATION=1
vst3_home="$HOME/.vst3/$(basename "$vst3")"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$vst3_home" > "$out/vst3-scan.log" 2>&1 || true
cache=$(ls "$HOME"/.cache/ardour7/vst/*.v3i 2> /dev/null | head -1 || true)
[ -n "$cache" ] || { cat "$out/vst3-scan.log"; echo "Ardour's VST3 scanner found no plug-in in $vst3"; exit 1; }
uid=$(sed -n 's/.*<VST3Info uid="\([0-9A-Fa-f]*\)".*/\1/p' "$cache" | head -1)
[ -n "$uid" ] || { cat "$cache"; echo "no VST3 class in Ardour's scan"; exit 1; }

# What JACK printed for a request it could not parse, as text: Ardour's own requests (a port name, a
# metadata key) interleaved on its server channel when two of its threads talk to JACK at once.
garbled() {
    awk '/^Unknown request [0-9]+$/ { n = $3; for (i = 0; i < 4; i++) { c = n % 256; n = int(n / 256); if (c >= 32 && c < 127) printf "%c", c } }' "$1"
}

start=$SECONDS
attempt=0
while :; do
    attempt=$((attempt + 1))
    log=$out/ardour.$attempt.log jlog=$out/jackd.$attempt.log
    export JACK_DEFAULT_SERVER="quibador-ardour-$$-$attempt"
    jackd --no-realtime -d dummy -r 48000 -p 512 > "$jlog" 2>&1 &
    jackd_pid=$!
    jack_wait -w -t 10 > /dev/null 2>&1 || { cat "$jlog"; echo "FAIL: jackd did not start"; exit 1; }
    # -X: leave at once if the engine halts
    timeout -k 5 90 ardour7-lua -X "$here/ardour/session.lua" "$work/session.$attempt" "$seconds" \
        "LV2|LV2|$uri" "VST3|VST3|$uid" > "$log" 2>&1 &
    ardour_pid=$!
    rc=0
    wait "$ardour_pid" || rc=$?
    ardour_pid=""
    stop "$jackd_pid"
    jackd_pid=""
    grep -E '^(STAGE|TRACK|HALTED|ERROR|RECORDED|XRUNS)|HALTED|halted' "$log" | sed "s/^/  ardour: /" || true

    if grep -q '^STAGE done' "$log" && [ "$(grep -c '^RECORDED' "$log")" -eq 4 ]; then
        break
    fi
    if grep -qiE 'JACK HALTED|Engine halted|^HALTED' "$log"; then
        text=$(garbled "$jlog")
        if ! grep -q '^STAGE session' "$log"; then
            why="while Ardour made the session, before any plug-in was loaded${text:+ (jackd read \"${text:0:60}\")}"
        elif grep -qE 'jackaudio\.org/metadata|system:|audio_(in|out) [0-9]|midi_(in|out)' <<< "$text"; then
            why="jackd read Ardour's own requests out of step: \"${text:0:80}\""
        else
            echo "FAIL: JACK halted with the plug-ins in the session (attempt $attempt), and jackd's log does not"
            echo "point at Ardour's request race; the plug-ins may be at fault. Logs: $log $jlog"
            tail -20 "$jlog"
            exit 1
        fi
        echo "JACK halted under Ardour on attempt $attempt, $why; not the plug-ins' doing."
        if [ "$attempt" -ge "$attempts" ] || [ $((SECONDS - start)) -gt "$budget" ]; then
            echo "FAIL: JACK halted on every one of $attempt attempts"
            exit 1
        fi
        echo "Retrying with a new JACK server."
        continue
    fi
    [ "$rc" -ne 124 ] || echo "FAIL: Ardour hung; stopped after 90 s"
    echo "FAIL: Ardour did not finish the run (exit $rc); log: $log"
    tail -20 "$log"
    exit 1
done
echo "Ardour run took $((SECONDS - start)) s over $attempt attempt(s)"

# The recordings are one mono file per channel; each take must start at position 0
for label in LV2 VST3; do
    take() { awk -v l="$label" -v c="$1" '$1 == "RECORDED" && $2 == l && $3 == c { print $4; p = $0; for (k = 0; k < 5; k++) sub(/^[^ ]+ /, "", p); print p }' "$log"; }
    position=$(take 0 | head -1)
    [ "$position" = 0 ] || { echo "FAIL: the $label take starts at sample $position, not 0"; exit 1; }
    sox -V1 -M "$(take 0 | tail -1)" "$(take 1 | tail -1)" "$out/$(tr 'A-Z' 'a-z' <<< "$label").wav"
done
echo "Captures: $out/lv2.wav $out/vst3.wav"
/usr/bin/python3 "$here/ardour/analyse.py" "LV2=$out/lv2.wav" "VST3=$out/vst3.wav"

# The runs below: an Ardour Lua script on a JACK server of its own, run again (up to 10 times) while JACK
# halts under Ardour before the script is done (Ardour's own request race, above). `cliente`, when set, is a
# command started as an extra JACK client for the run. The finished run's log is $log; the session folder
# $work/NAME and a file $out/NAME.marks are removed before each attempt.
rodar_lua() {
    local nome=$1 n extra
    shift
    for n in $(seq 10); do
        log=$out/$nome.$n.log
        export JACK_DEFAULT_SERVER="quibador-$nome-$$-$n"
        jackd --no-realtime -d dummy -r 48000 -p 512 > "$out/$nome-jackd.$n.log" 2>&1 &
        jackd_pid=$!
        jack_wait -w -t 10 > /dev/null 2>&1 || { echo "FAIL: jackd did not start"; exit 1; }
        extra=""
        if [ -n "${cliente:-}" ]; then
            $cliente > /dev/null 2>&1 &
            extra=$!
        fi
        rm -rf "$out/$nome.marks" "${work:?}/$nome"
        timeout -k 5 90 "$@" > "$log" 2>&1 || true
        stop "$extra"
        stop "$jackd_pid"
        jackd_pid=""
        grep -q '^STAGE done' "$log" && return 0
        grep -qiE 'JACK HALTED|Engine halted|^HALTED' "$log" || { tail -20 "$log"; echo "FAIL: Ardour did not finish ($nome)"; exit 1; }
        echo "JACK halted under Ardour ($nome, attempt $n); retrying."
    done
    echo "FAIL: JACK halted on every attempt ($nome)"
    exit 1
}

# The modified session. jack_midiseq plays E4 four times a second into the track's MIDI input; Ardour's
# calls to mark the session modified are counted by a preloaded library of ours (sujo.c) between the
# script's marks.
cc -shared -fPIC -O2 -o "$work/sujo.so" "$here/ardour/sujo.c" -ldl
modificada() {
    local kind=$1 id=$2 marks=$out/dirty-$1.marks quieto com
    cliente="jack_midiseq seq 12000 0 64 6000" rodar_lua "dirty-$kind" env QUIBADOR_SUJO="$marks" LD_PRELOAD="$work/sujo.so" \
        ardour7-lua -X "$here/ardour/dirty.lua" "$work/dirty-$kind" "$kind" "$id" seq:out "$marks"
    # set_dirty calls after each mark, up to the next one
    quieto=$(awk '/^MARK saved$/ { on = 1; next } /^MARK/ { on = 0 } on { n++ } END { print n + 0 }' "$marks")
    com=$(awk '/^MARK saved-again$/ { on = 1; next } /^MARK/ { on = 0 } on { n++ } END { print n + 0 }' "$marks")
    echo "$kind: session marked modified $quieto time(s) rolling without notes, $com time(s) rolling with a take recorded"
    [ "$quieto" -eq 0 ] || { echo "FAIL: $kind: Ardour's session was modified with nothing recorded"; exit 1; }
    [ "$com" -gt 0 ] || { echo "FAIL: $kind: a take recorded inside the plug-in did not modify Ardour's session"; exit 1; }
    # Saved, the session holds the take; opened again and saved anew, the plug-in gives back the same.
    local antes depois recarregada
    antes=$(/usr/bin/python3 "$here/ardour/estado.py" "$work/dirty-$kind" antes)
    depois=$(/usr/bin/python3 "$here/ardour/estado.py" "$work/dirty-$kind" dirty)
    [ "$depois" != "$antes" ] || { echo "FAIL: $kind: the session saved after the take holds the melody from before it"; exit 1; }
    cliente="" rodar_lua "reload-$kind" ardour7-lua -X "$here/ardour/recarregar.lua" "$work/dirty-$kind" dirty recarregada
    recarregada=$(/usr/bin/python3 "$here/ardour/estado.py" "$work/dirty-$kind" recarregada)
    echo "$kind: melody steps before the take $antes"
    echo "$kind: saved after it               $depois"
    [ "$recarregada" = "$depois" ] || { echo "FAIL: $kind: the session opened again gives the melody steps $recarregada"; exit 1; }
}
modificada LV2 "$uri"
modificada VST3 "$uid"

# The left hand leads the band: the LV2 with a preset of ours (the left hand on, only bass, arpeggio and
# pad), chords played into it early in bars 3, 5 and 7 while Ardour rolls and records it; each bar's
# sound is the chord the band then plays.
/usr/bin/python3 "$here/ardour/preset_mao.py" "$uri" "$HOME/.lv2/quibador-mao.lv2"
cliente="" rodar_lua mao ardour7-lua -X "$here/ardour/mao.lua" "$work/mao" "$uri"
grep '^CHORD' "$log" | sed 's/^/  ardour: /'
canal() { awk -v c="$1" '$1 == "RECORDED" && $3 == c { p = $0; for (k = 0; k < 5; k++) sub(/^[^ ]+ /, "", p); print p }' "$log" | head -1; }
sox -V1 -M "$(canal 0)" "$(canal 1)" "$out/mao.wav"
(cd "$here/ardour" && /usr/bin/python3 mao.py "$out/mao.wav")
