#!/usr/bin/env bash
# quibador-render's MIDI file read back by Debian's midicsv (tracks, names, tempo, time and key signature,
# section markers, a chord text per bar, note counts as the tool counted them, every note-on on the
# sixteenth grid and matched by a note-off), played by fluidsynth to a sound that is not silence; a swung
# file's off-beats where the swing puts them; the same
# file with or without the WAV; a full disk and a file size limit give a clear error and leave no file;
# memory stays the same whether the WAV is 8 or 64 bars long, a long render fits in a small address space,
# and running out of memory is said clearly.
#   midi_check.sh RENDER
set -euo pipefail
render=$1
[ -x "$render" ] || { echo "no render tool: $render"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
falhas=0
falhar() { echo "FAIL: $*"; falhas=$((falhas + 1)); }

opcoes=(--program 7 --pull --arrangement song --tempo 173 --rate 44100)
"$render" "${opcoes[@]}" --tail 0.5 -o s.wav --midi-out s.mid > saida.txt
cat saida.txt
[ -s s.wav ] && [ -s s.mid ] || falhar "WAV and MIDI not both written"
"$render" "${opcoes[@]}" --midi-out m.mid > /dev/null
cmp -s s.mid m.mid || falhar "--midi-out alone wrote another file"
[ ! -e m.wav ] || falhar "--midi-out alone wrote audio"

midicsv s.mid > s.csv
linha() { grep -c -- "$1" s.csv || true; }
[ "$(head -1 s.csv)" = "0, 0, Header, 1, 6, 960" ] || falhar "header: $(head -1 s.csv)"
[ "$(linha ', Start_track$')" = 6 ] || falhar "tracks: $(linha ', Start_track$')"
for n in 2:BATERIA 3:BAIXO 4:ARPEJO 5:MELODIA 6:PAD; do
    grep -q "^${n%%:*}, 0, Title_t, \"${n#*:}\"$" s.csv || falhar "track ${n%%:*} not named ${n#*:}"
done
grep -q '^1, 0, Tempo, 346821$' s.csv || falhar "tempo"
grep -q '^1, 0, Time_signature, 4, 2, 24, 8$' s.csv || falhar "time signature"
grep -q '^1, 0, Key_signature, ' s.csv || falhar "key signature"
[ "$(linha ', Marker_t, ')" = 5 ] || falhar "markers: $(linha ', Marker_t, ')"
for m in '0, Marker_t, "INTRO"' '15360, Marker_t, "VERSO"' '76800, Marker_t, "PONTE"'; do
    grep -q "^1, $m$" s.csv || falhar "marker $m"
done
[ "$(awk -F', ' '$3 == "Text_t" && $2 % 3840 == 0' s.csv | wc -l)" = 32 ] || falhar "a chord text per bar"

# Note counts per track against the counts the tool printed; every note-on on a sixteenth (240 ticks) and
# as many note-offs (or note-ons of velocity 0) as note-ons.
i=2
for parte in BATERIA BAIXO ARPEJO MELODIA PAD; do
    esperado=$(grep -o "$parte [0-9]*" saida.txt | awk '{ print $2 }')
    ligadas=$(awk -F', ' -v t=$i '$1 == t && $3 == "Note_on_c" && $6 > 0' s.csv | wc -l)
    desligadas=$(awk -F', ' -v t=$i '$1 == t && ($3 == "Note_off_c" || ($3 == "Note_on_c" && $6 == 0))' s.csv | wc -l)
    foraDaGrade=$(awk -F', ' -v t=$i '$1 == t && $3 == "Note_on_c" && $2 % 240 != 0' s.csv | wc -l)
    echo "$parte: $ligadas notes (the tool counted $esperado), $desligadas note-offs"
    [ -n "$esperado" ] && [ "$ligadas" = "$esperado" ] && [ "$ligadas" -gt 0 ] || falhar "$parte: $ligadas notes, the tool counted $esperado"
    [ "$desligadas" = "$ligadas" ] || falhar "$parte: $desligadas note-offs for $ligadas notes"
    [ "$foraDaGrade" = 0 ] || falhar "$parte: $foraDaGrade notes off the sixteenth grid"
    i=$((i + 1))
done

# fluidsynth plays it (with Debian's small General MIDI SoundFont).
fonte=/usr/share/sounds/sf2/TimGM6mb.sf2
fluidsynth -ni -g 0.5 -r 44100 -F tocado.wav "$fonte" s.mid > /dev/null 2>&1 || falhar "fluidsynth failed"
rms=$(sox tocado.wav -n stat 2>&1 | awk '/RMS     amplitude/ { print $3 }')
echo "fluidsynth: $(soxi -D tocado.wav) s, RMS $rms"
awk -v r="${rms:-0}" 'BEGIN { exit !(r > 0.01) }' || falhar "fluidsynth's rendering is silent (RMS $rms)"

# Swing: 66 % on the sixteenths at 120 BPM moves every second sixteenth of the arpeggio (which plays all of
# them) from 240 to 0.66 x 480 = 316.8 ticks into its eighth (the tick of its sample, 317); the first on
# each eighth stays. With the strong feel the drums leave the grid. fluidsynth plays the swung file too.
"$render" --swing 66 --feel strong --bars 4 --midi-out g.mid > /dev/null
midicsv g.mid > g.csv
arpejo=$(awk -F', ' '$1 == 4 && $3 == "Note_on_c" && $6 > 0 { print $2 % 480 }' g.csv | sort -n | uniq -c | awk '{ printf "%s@%s ", $1, $2 }')
echo "swung arpeggio, note-ons by tick within the eighth: $arpejo"
[ "$arpejo" = "32@0 32@317 " ] || falhar "swung arpeggio at $arpejo"
foraDaGrade=$(awk -F', ' '$1 == 2 && $3 == "Note_on_c" && $6 > 0 && $2 % 240 != 0' g.csv | wc -l)
echo "drum notes off the sixteenth grid with the strong feel: $foraDaGrade"
[ "$foraDaGrade" -gt 10 ] || falhar "the feel moved only $foraDaGrade drum notes"
fluidsynth -ni -g 0.5 -r 44100 -F g.wav "$fonte" g.mid > /dev/null 2>&1 || falhar "fluidsynth failed on the swung file"
[ -s g.wav ] || falhar "fluidsynth wrote nothing for the swung file"

# A full small disk: a 2 MB file system of our own (a private mount namespace).
mkdir cheio
if unshare --mount --propagation private true 2> /dev/null; then
    set +e
    unshare --mount --propagation private bash -c '
        mount -t tmpfs -o size=2m tmpfs cheio || exit 99
        "$0" --bars 32 -o cheio/x.wav --midi-out cheio/x.mid > /dev/null 2> cheio.err; echo "wav $?" > cheio.rc
        dd if=/dev/zero of=cheio/enche bs=64k 2> /dev/null
        "$0" --bars 32 --midi-out cheio/x.mid > /dev/null 2>> cheio.err; echo "midi $?" >> cheio.rc
        rm cheio/enche
        ls -A cheio > cheio.ls' "$render"
    set -e
    cat cheio.err
    [ "$(tr '\n' ' ' < cheio.rc)" = "wav 1 midi 1 " ] || falhar "a full disk: exit codes $(tr '\n' ' ' < cheio.rc)"
    grep -q 'not enough free disk space' cheio.err || falhar "a full disk: no clear message"
    [ ! -s cheio.ls ] || falhar "a full disk left files: $(cat cheio.ls)"
else
    echo "no private mount namespace here: the full disk is checked through the file size limit only"
fi

# A write error half-way (the file size limit makes write() fail as a full disk does).
set +e
(ulimit -f 200; trap '' XFSZ; exec "$render" --bars 8 --tail 0 -o grande.wav --midi-out grande.mid) > /dev/null 2> limite.err
codigo=$?
set -e
cat limite.err
[ "$codigo" = 1 ] || falhar "a write error: exit code $codigo"
grep -q 'writing .*grande.wav failed' limite.err || falhar "a write error: no clear message"
[ -z "$(ls -A | grep grande)" ] || falhar "a write error left: $(ls -A | grep grande)"

# Memory: the WAV streams to disk, so 64 bars (8.5 minutes) need no more than 8 bars.
pico() {
    python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$render" --rate 8000 --tempo 30 --tail 0 "$@"
}
curto=$(pico --bars 8 -o curto.wav)
longo=$(pico --bars 64 -o longo.wav)
echo "peak memory: 8 bars $curto KB, 64 bars $longo KB (the 64-bar WAV is $(($(stat -c %s longo.wav) / 1024)) KB)"
[ $((longo - curto)) -lt 8192 ] || falhar "memory grows with the length: $curto KB for 8 bars, $longo KB for 64"

# Under an address-space limit: a long render (1024 bars, 13.7 minutes of audio: 52 MB as one buffer) fits
# in 64 MB; and from the smallest limit the program loads at upward, every limit too small for the render
# ends with "out of memory", exit status 3 and no file, until the render fits.
prlimit --as=$((64 * 1024 * 1024)) "$render" --bars 1024 --tempo 300 --rate 8000 --tail 0 -o longa.wav > /dev/null \
    || falhar "1024 bars do not render in 64 MB of address space"
rm -f longa.wav
semMemoria=0
for kb in $(seq 16384 256 131072); do
    set +e
    prlimit --as=$((kb * 1024)) "$render" --bars 2 --tail 0 -o pouca.wav --midi-out pouca.mid > /dev/null 2> pouca.err
    codigo=$?
    set -e
    [ $codigo = 127 ] && continue # the program itself does not load yet
    if [ $codigo = 3 ]; then
        semMemoria=$((semMemoria + 1))
        grep -q 'out of memory; nothing was written' pouca.err || falhar "out of memory at $kb KB: $(cat pouca.err)"
        [ -z "$(ls -A | grep pouca | grep -v pouca.err)" ] || falhar "out of memory at $kb KB left: $(ls -A | grep pouca)"
        continue
    fi
    [ $codigo = 0 ] || falhar "under $kb KB of address space: exit status $codigo: $(head -c 300 pouca.err)"
    echo "address space: out of memory (status 3, nothing written) at $semMemoria limits; the render fits in $kb KB"
    break
done
[ $semMemoria -gt 0 ] || falhar "no limit gave the out-of-memory message"

[ $falhas -eq 0 ] || { echo "$falhas checks failed"; exit 1; }
echo "MIDI file, fluidsynth, full disk, write error, memory: all good"
