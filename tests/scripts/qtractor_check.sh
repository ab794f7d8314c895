#!/usr/bin/env bash
# Qtractor plays the LV2 on a dummy JACK server, following JACK's transport: a session written here (one MIDI
# track whose instrument is the plug-in, 120 BPM 4/4, 48 kHz), rolled from frame 0 for 8 bars, its Master
# output recorded on JACK's transport timeline and compared beat by beat with quibador-render's rendering of
# the same settings: the same beat at the same place, the chord of each beat, a kick on every beat of
# Qtractor's grid. Then Qtractor saves the session; its saved plug-in state, set to the song arrangement, is
# played the same way: the INTRO's four bars without kick and bass, the VERSO from bar 5 with them. Last, a
# take recorded into the plug-in's melody (notes from a MIDI clip) leaves the session modified, and Qtractor
# saves it and opens it again with the take.
#   bash qtractor_check.sh LV2_BUNDLE_DIR QUIBADOR_RENDER SEQ_VAZIO.so GRAVADOR [OUT_DIR]
# LV2_BUNDLE_DIR is the .lv2 bundle or a folder holding it; SEQ_VAZIO.so is our empty ALSA sequencer,
# preloaded (Qtractor does not start its engine without /dev/snd/seq, which containers and CI lack);
# GRAVADOR our JACK client that records on the transport's frames. The captures and logs stay in OUT_DIR,
# or in a new folder under /tmp whose name is printed.
# Needs Debian's qtractor, jackd2, xvfb, xdotool, sox and python3-numpy.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/shm_proprio.sh"

if [ $# -lt 4 ]; then
    echo "usage: $0 LV2_BUNDLE_DIR QUIBADOR_RENDER SEQ_VAZIO.so GRAVADOR [OUT_DIR]" >&2
    exit 2
fi
uri=${QUIBADOR_LV2URI:-https://quibador-audio.example/plugins/quibador24600}
frames=$((48000 * 16))  # 8 bars at 120 BPM

lv2=$(cd "$1" && pwd)
if [ ! -f "$lv2/manifest.ttl" ]; then
    lv2=$(grep -l "$uri" "$lv2"/*.lv2/manifest.ttl 2>/dev/null | head -1 || true)
    lv2=${lv2%/manifest.ttl}
fi
[ -n "$lv2" ] && [ -f "$lv2/manifest.ttl" ] || { echo "no LV2 bundle with $uri in $1"; exit 1; }
render=$(realpath "$2") seq_vazio=$(realpath "$3") gravador=$(realpath "$4")
for tool in qtractor:qtractor jackd:jackd2 jack_wait:jackd2 jack_transport:jackd2 Xvfb:xvfb xdotool:xdotool sox:sox; do
    command -v "${tool%%:*}" > /dev/null || { echo "${tool%%:*} missing: apt-get install ${tool#*:}"; exit 1; }
done
# Debian's own python3: the one first on PATH may be another build without Debian's modules
/usr/bin/python3 -c 'import numpy' 2> /dev/null || { echo "numpy missing: apt-get install python3-numpy"; exit 1; }

if [ $# -ge 5 ]; then
    out=$5
    mkdir -p "$out"
else
    out=$(mktemp -d /tmp/quibador-qtractor.XXXXXX)
fi
out=$(cd "$out" && pwd)
rm -f "$out"/*.log "$out"/*.wav "$out"/*.qtr
. "$here/qtractor/ambiente.sh"

# JACK's transport to frame 0 while stopped, then rolling. With QUIBADOR_QTRACTOR_SALTO=1, located and
# started at once from where it stood (after the first run, bar 9): the plug-in once started bars away that
# way, until the position reader stopped carrying an unconfirmed guess on (now the loop and the song are in
# step so too). The take's run then often records nothing: Qtractor 0.9.31 at times misses a locate that
# comes with the start and rolls on from where it stood (its clock reads 21.3 s after 4.5 s rolled from
# 16.7 s), so the clip's two bars never play and the session rightly stays unmodified; when it does locate,
# it at times does not send the clip's first note (the plug-in's terminal shows the second note first).
play_from_0() {
    if [ "${QUIBADOR_QTRACTOR_SALTO:-0}" = 1 ]; then
        printf 'locate 0\nplay\n' | jack_transport > /dev/null
        return
    fi
    printf 'stop\nlocate 0\n' | jack_transport > /dev/null
    sleep 1
    echo play | jack_transport > /dev/null
}

# Rolls JACK's transport from frame 0 and records Qtractor's Master output on its frames into WAV. A run in
# which the server went on without the recorder for a cycle (a loaded machine) is rolled again.
roll() {
    local wav=$1 log=$2 attempt
    for attempt in 1 2 3; do
        "$gravador" gravador "$wav" "$frames" 40 > "$log" 2>&1 &
        local rec=$!
        for _ in $(seq 50); do grep -q READY "$log" && break; sleep 0.1; done
        jack_connect Qtractor:Master/out_1 gravador:in_1
        jack_connect Qtractor:Master/out_2 gravador:in_2
        play_from_0
        local rc=0
        wait "$rec" || rc=$?
        echo stop | jack_transport > /dev/null
        sed 's/^/  recorder: /' "$log" | grep -v READY
        [ "$rc" -ne 0 ] || return 0
        echo "  the transport did not roll over 8 bars from frame 0 with every cycle recorded (attempt $attempt)"
        sleep 1
    done
    echo "FAIL: no whole recording of 8 bars in 3 attempts"
    exit 1
}

/usr/bin/python3 "$here/qtractor/sessao.py" new "$uri" "$work/sessao" "$out/loop.qtr"
"$render" --bars 8 --tail 0 -o "$out/reference-loop.wav" > /dev/null
"$render" --bars 8 --tail 0 --arrangement song -o "$out/reference-song.wav" > /dev/null
start=$SECONDS
failed=0

echo "Loop arrangement (the plug-in's default state):"
start_qtractor "$out/loop.qtr" "$out/qtractor-loop.log"
roll "$out/loop.wav" "$out/gravador-loop.log"
/usr/bin/python3 "$here/qtractor/analyse.py" loop "$out/loop.wav" "$out/reference-loop.wav" || failed=1
# SIGUSR1: Qtractor saves the session (with the plug-in's state) in place
cp "$out/loop.qtr" "$out/loop-written.qtr"
kill -USR1 "$qtractor_pid"
for _ in $(seq 50); do grep -q 'urn:qtractor:state#key' "$out/loop.qtr" && break; sleep 0.1; done
stop "$qtractor_pid"
qtractor_pid=""
grep -q 'urn:qtractor:state#key' "$out/loop.qtr" || { echo "FAIL: Qtractor saved no plug-in state"; exit 1; }

echo "Song arrangement (Qtractor's saved state, set to the song):"
/usr/bin/python3 "$here/qtractor/sessao.py" song "$out/loop.qtr" "$out/song.qtr"
start_qtractor "$out/song.qtr" "$out/qtractor-song.log"
roll "$out/song.wav" "$out/gravador-song.log"
/usr/bin/python3 "$here/qtractor/analyse.py" song "$out/song.wav" "$out/reference-song.wav" || failed=1
stop "$qtractor_pid"
qtractor_pid=""

# An edit inside the plug-in that no parameter carries must leave the session modified (Qtractor adds
# "[modified]" to its window's title), and a save and a reload keep it: a take recorded from a MIDI clip's
# notes as the transport rolls (recording is on by default) rewrites melody steps.
echo "A take recorded into the melody from a MIDI clip on the track:"
/usr/bin/python3 "$here/qtractor/sessao.py" take "$out/loop-written.qtr" "$out/take.qtr"
before=$(/usr/bin/python3 "$here/qtractor/sessao.py" seq "$out/loop.qtr")
start_qtractor "$out/take.qtr" "$out/qtractor-take.log"
sleep 1
echo "  title once open: \"$(title take.qtr)\""
if modified take.qtr; then
    echo "FAIL take: the session is modified as soon as it is open"
    failed=1
fi
play_from_0
sleep 4.5  # the clip's two bars
echo stop | jack_transport > /dev/null
for _ in $(seq 30); do modified take.qtr && break; sleep 0.1; done
echo "  title after the take: \"$(title take.qtr)\""
modified take.qtr || { echo "FAIL take: the session is not modified after the take"; failed=1; }
kill -USR1 "$qtractor_pid"
for _ in $(seq 50); do modified take.qtr || break; sleep 0.1; done
saved=$(/usr/bin/python3 "$here/qtractor/sessao.py" seq "$out/take.qtr")
echo "  melody steps before: $before"
echo "  saved after the take: $saved"
[ "$saved" != "$before" ] || { echo "FAIL take: the saved session does not hold the take"; failed=1; }
stop "$qtractor_pid"
qtractor_pid=""
start_qtractor "$out/take.qtr" "$out/qtractor-reload.log"
sleep 1
echo "  title reopened: \"$(title take.qtr)\""
if modified take.qtr; then
    echo "FAIL take: the session reopened is modified before anything was edited"
    failed=1
fi
kill -USR1 "$qtractor_pid"
sleep 1
reloaded=$(/usr/bin/python3 "$here/qtractor/sessao.py" seq "$out/take.qtr")
[ "$reloaded" = "$saved" ] || { echo "FAIL take: reopened and saved again, the melody steps are $reloaded"; failed=1; }
stop "$qtractor_pid"
qtractor_pid=""

echo "Qtractor runs took $((SECONDS - start)) s; captures in $out"
exit "$failed"
