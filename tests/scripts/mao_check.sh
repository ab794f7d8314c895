#!/usr/bin/env bash
# Left-hand chords through quibador-render: a MIDI file of chords below the split (written with Debian's
# csvmidi) drives the band, and the parts it writes (--midi-out), read back with midicsv, follow them at
# the expected ticks: on time, a sixteenth late (counts for the beat at once), three eighths late (the
# next beat) and just before a bar (the bar). The chord texts follow; --progression sets the bars' chords.
#   mao_check.sh RENDER
set -euo pipefail
render=$1
[ -x "$render" ] || { echo "no render tool: $render"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
falhas=0
falhar() { echo "FAIL: $*"; falhas=$((falhas + 1)); }

# 960 ticks a quarter, 3840 a bar, at 120 BPM. Key A minor (the default): Dm is iv, Em v, C III, G VII.
acorde() { # tick-on tick-off notes...
    local liga=$1 solta=$2
    shift 2
    for n in "$@"; do
        echo "2, $liga, Note_on_c, 0, $n, 90"
        echo "2, $solta, Note_off_c, 0, $n, 0"
    done
}
{
    echo "0, 0, Header, 1, 2, 960"
    echo "1, 0, Start_track"
    echo "1, 0, Tempo, 500000"
    echo "1, 0, End_track"
    echo "2, 0, Start_track"
    {
        acorde 0 3000 38 41 45         # Dm on the first beat
        acorde 5040 6000 40 43 47      # Em a sixteenth after bar 1's second beat: at once
        acorde 10320 11000 36 40 43    # C three sixteenths after bar 2's third beat: at its fourth, 10560
        acorde 11400 12000 43 47 50    # G just before bar 3: with the bar, 11520
    } | sort -t, -k2,2n -s
    echo "2, 15360, End_track"
    echo "0, 0, End_of_file"
} > acordes.csv
csvmidi acordes.csv acordes.mid || { echo "csvmidi failed"; exit 1; }

"$render" --bars 4 --left-hand --record off --midi acordes.mid --tail 0 -o com.wav --midi-out com.mid > saida.txt
cat saida.txt
"$render" --bars 4 --left-hand 60 --record off --midi acordes.mid --midi-out so.mid > /dev/null
cmp -s com.mid so.mid || falhar "--midi-out alone with the left hand wrote another file"

midicsv com.mid > com.csv
# The bass (track 3): the tick of each pitch's first note, and what plays between the changes.
primeira() { awk -F', ' -v n="$1" '$1 == 3 && $3 == "Note_on_c" && $6 > 0 && $5 == n { print $2; exit }' com.csv; }
[ "$(primeira 50)" = 0 ] || falhar "bass: D (50) first at $(primeira 50), not 0"
[ "$(primeira 40)" = 5040 ] || falhar "bass: E (40) first at $(primeira 40), not 5040 (a sixteenth late counts at once)"
[ "$(primeira 48)" = 10560 ] || falhar "bass: C (48) first at $(primeira 48), not 10560 (the next beat)"
[ "$(primeira 43)" = 11520 ] || falhar "bass: G (43) first at $(primeira 43), not 11520 (the bar)"
entre() { awk -F', ' -v a="$1" -v b="$2" '$1 == 3 && $3 == "Note_on_c" && $6 > 0 && $2 >= a && $2 < b { print $5 }' com.csv | sort -u | tr '\n' ' '; }
[ "$(entre 0 5040)" = "50 " ] || falhar "bass before 5040: $(entre 0 5040)"
[ "$(entre 5040 10560)" = "40 " ] || falhar "bass from 5040 to 10560: $(entre 5040 10560)"
[ "$(entre 11520 15360)" = "43 " ] || falhar "bass in bar 3: $(entre 11520 15360)"
# The pad (track 6) moves at each change: note-ons at exactly those ticks.
for t in 0 5040 10560 11520; do
    [ "$(awk -F', ' -v t=$t '$1 == 6 && $3 == "Note_on_c" && $6 > 0 && $2 == t' com.csv | wc -l)" -gt 0 ] || falhar "pad: no change at $t"
done
# Em's voicing once it sounds: E G B in 53..64 and E again an octave up.
[ "$(awk -F', ' '$1 == 6 && $3 == "Note_on_c" && $6 > 0 && $2 == 5040 { print $5 }' com.csv | sort -n | tr '\n' ' ')" = "55 59 64 76 " ] \
    || falhar "pad at 5040: $(awk -F', ' '$1 == 6 && $3 == "Note_on_c" && $6 > 0 && $2 == 5040 { print $5 }' com.csv | tr '\n' ' ')"
# Chord texts: each bar's (latched Dm in bar 1) and each change.
textos=$(awk -F', ' '$1 == 1 && $3 == "Text_t" { print $2 ":" $4 }' com.csv | tr -d '"' | tr '\n' ' ')
echo "chord texts: $textos"
[ "$textos" = "0:Dm 3840:Dm 5040:Em 7680:Em 10560:C 11520:G " ] || falhar "chord texts: $textos"

# Without --left-hand the same notes are a melody: the band plays the progression.
"$render" --bars 4 --record off --midi acordes.mid --midi-out sem.mid > /dev/null
textos=$(midicsv sem.mid | awk -F', ' '$1 == 1 && $3 == "Text_t" { print $2 ":" $4 }' | tr -d '"' | tr '\n' ' ')
[ "$textos" = "0:Am 3840:F 7680:C 11520:G " ] || falhar "without the left hand: $textos"

# One's own progression, in numerals and in numbers; a bad one is refused.
for p in i,iv,VI,v 1,4,6,5; do
    "$render" --bars 4 --progression "$p" --midi-out p.mid > /dev/null
    textos=$(midicsv p.mid | awk -F', ' '$1 == 1 && $3 == "Text_t" { print $2 ":" $4 }' | tr -d '"' | tr '\n' ' ')
    [ "$textos" = "0:Am 3840:Dm 7680:F 11520:Em " ] || falhar "--progression $p: $textos"
done
set +e
"$render" --bars 4 --progression 1,9,3,7 --midi-out ruim.mid > /dev/null 2> ruim.err
codigo=$?
"$render" --bars 4 --left-hand 200 --midi-out ruim.mid > /dev/null 2>> ruim.err
codigo2=$?
set -e
cat ruim.err
[ "$codigo" = 2 ] && [ "$codigo2" = 2 ] && [ ! -e ruim.mid ] || falhar "bad --progression or split: exit $codigo, $codigo2"

[ $falhas -eq 0 ] || { echo "$falhas checks failed"; exit 1; }
echo "left-hand chords lead the bass, the pad and the chord texts at the expected ticks: all good"
