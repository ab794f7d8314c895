"""Checks Ardour's capture of the band led by left-hand chords: 8 bars at 120 BPM recorded from position 0,
the chords D minor from bar 3, F major from bar 5, E major from bar 7. The band plays the scale's chord on
each root (A minor's iv, VI and v: D F A, F A C, E G B). Only bass, arpeggio and pad sound. Each bar's
pitch-class profile (80-1000 Hz) is matched against the seven chords of the scale: the best match of the
second bar of each chord is that chord; of its first bar (which opens with the chord before it, and where the
pad glides) among the best two.

usage: mao.py FILE.wav   (Debian's python3 with python3-numpy; sox)
"""
import sys

import numpy as np

from analyse import BARS, RATE, load, profiles

NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
MINOR = [0, 2, 3, 5, 7, 8, 10]  # A natural minor, from A
KEY = 9
# The scale's triad on each degree, as pitch classes.
TRIADS = [{(KEY + MINOR[(d + i) % 7]) % 12 for i in (0, 2, 4)} for d in range(7)]
STEADY = {4: 3, 6: 5, 8: 4}  # bar: degree (iv, VI, v)
FIRST = {3: 3, 5: 5, 7: 4}


def ranking(p):
    scores = [sum(p[c] for c in t) for t in TRIADS]
    return list(np.argsort(scores)[::-1])


def name(d):
    return NAMES[(KEY + MINOR[d]) % 12]


def main():
    x = load(sys.argv[1])
    if len(x) < 2 * BARS * RATE:
        print(f"FAIL capture is {len(x) / RATE:.2f} s, shorter than 8 bars")
        return 1
    ranks = [ranking(p) for p in profiles(x[:2 * BARS * RATE])]
    print("best-matching chord of the scale per bar: " + " | ".join(name(r[0]) + " (" + name(r[1]) + ")" for r in ranks))
    failures = 0
    for bar, degree in STEADY.items():
        if ranks[bar - 1][0] != degree:
            print(f"FAIL bar {bar} sounds as {name(ranks[bar - 1][0])}, not the hand's {name(degree)}")
            failures += 1
    for bar, degree in FIRST.items():
        if degree not in ranks[bar - 1][:2]:
            print(f"FAIL bar {bar}: the hand's {name(degree)} is not among its two best matches")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
