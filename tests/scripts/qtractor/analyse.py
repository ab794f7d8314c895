"""Checks a capture of the backing track played by a host on the host's own timeline (sample 0 = bar 1,
beat 1; 8 bars at 120 BPM 4/4) against quibador-render's rendering of the same settings.

usage: analyse.py loop|song CAPTURE.wav REFERENCE.wav   (Debian's python3 with python3-numpy; sox)

Both arrangements, past the shift (within 32 ms) at which the whole capture is most like the reference:
beat by beat, the capture sounds most like the same beat of the reference (a band one beat ahead sounds
like the next beat), and each beat holds its bar's chord (the reference's bars 1-4 give the four chords), so
the chord changes at the host's bar lines and nowhere else. loop: a kick on every beat, on time. song: the
INTRO's four bars without kick and bass (the 30-150 Hz band), the VERSO's from bar 5 with them on every
beat. Prints the figures; exits 1 when a check fails.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ardour"))
import analyse as ardour  # noqa: E402  (load, frames, kicks, the 120 BPM 4/4 grid)

RATE, BEAT, BARS = ardour.RATE, ardour.BEAT, ardour.BARS
BEATS = 4 * BARS
SPAN = int(BEAT * RATE)
SAME_BEAT_SHARE = 3 / 4  # beats that must sound most like the same beat of the reference (the INTRO's are alike)
SAME_CHORD_MIN = BEATS - 3  # beats that must hold their bar's chord (a beat next to a bar line may blur)
INTRO_BELOW_DB = 6.0  # every VERSO beat's 30-150 Hz level is at least this much above the INTRO's loudest
# Qtractor's playhead runs a JACK period or two (10.7 ms each at 512 frames) off JACK's transport frame, from
# run to run: the kicks are on its grid within three periods (a beat is 500 ms).
KICK_ON_TIME_S = 0.032


def offset(x, ref):
    """Where the capture sounds most like the reference, in samples within KICK_ON_TIME_S either way (positive:
    the capture is late): the largest cross-correlation of the whole waveforms."""
    n = 1 << int(np.ceil(np.log2(2 * len(x))))
    corr = np.fft.irfft(np.fft.rfft(x, n) * np.conj(np.fft.rfft(ref, n)), n)
    reach = int(KICK_ON_TIME_S * RATE)
    lags = np.r_[np.arange(0, reach + 1), np.arange(-reach, 0)]
    return int(lags[np.argmax(np.r_[corr[:reach + 1], corr[-reach:]])])


def pattern(seg):
    """A beat's sound as log energies in 24 bands (40 Hz to 16 kHz) over 12 moments: where in the beat which
    parts sound, blind to the phase of the waveform."""
    power, freq = ardour.frames(seg, 2048, len(seg) // 12)
    edges = np.geomspace(40, 16000, 25)
    bands = np.stack([power[:, (freq >= lo) & (freq < hi)].sum(1) for lo, hi in zip(edges[:-1], edges[1:])], 1)
    p = np.log10(bands + 1e-12).ravel()
    return (p - p.mean()) / (p.std() + 1e-12)


def beat_lags(x, ref):
    """For each beat of x, the offset in beats (-4..4) of the reference beat it sounds most like."""
    refs = [pattern(ref[k * SPAN:(k + 1) * SPAN]) for k in range(BEATS)]
    lags = []
    for k in range(BEATS):
        p = pattern(x[k * SPAN:(k + 1) * SPAN])
        best = max((float(p @ refs[k + d]), d) for d in range(-4, 5) if 0 <= k + d < BEATS)
        lags.append(best[1])
    return lags


def profile(seg):
    power, freq = ardour.frames(seg, 8192, 2048)
    power = power.mean(0)
    sel = (freq >= 80) & (freq <= 1000)
    pitch = np.round(69 + 12 * np.log2(freq[sel] / 440.0)).astype(int) % 12
    p = np.bincount(pitch, weights=power[sel], minlength=12)
    return p / (np.linalg.norm(p) + 1e-30)


def beat_chords(x, ref):
    """Each beat's chord as the reference bar (of the first four) whose pitch-class profile it is closest to."""
    bars = [profile(ref[2 * b * RATE + 2400:(2 * b + 2) * RATE - 2400]) for b in range(4)]
    return [int(np.argmax([profile(x[k * SPAN + 1200:(k + 1) * SPAN - 1200]) @ q for q in bars]))
            for k in range(BEATS)]


def beat_lows(x):
    """Each beat's 30-150 Hz level in dB."""
    power, freq = ardour.frames(x, 960, 240)
    low = power[:, (freq >= 30) & (freq <= 150)].sum(1)
    t = (np.arange(len(low)) * 240 + 480) / RATE
    return [10 * np.log10(low[(t >= k * BEAT) & (t < (k + 1) * BEAT)].mean() + 1e-12) for k in range(BEATS)]


def by_bar(values, fmt="{}"):
    return " | ".join(" ".join(fmt.format(v) for v in values[4 * b:4 * b + 4]) for b in range(BARS))


def main():
    mode, capture, reference = sys.argv[1:4]
    x, ref = ardour.load(capture), ardour.load(reference)
    failures = []
    if len(x) < BEATS * SPAN or len(ref) < BEATS * SPAN:
        print(f"FAIL capture {len(x) / RATE:.2f} s, reference {len(ref) / RATE:.2f} s: shorter than 8 bars")
        return 1
    x, ref = x[:BEATS * SPAN], ref[:BEATS * SPAN]
    rms = 20 * np.log10(np.sqrt(np.mean(x ** 2)) + 1e-12)
    print(f"{mode}: RMS {rms:.1f} dBFS (reference {20 * np.log10(np.sqrt(np.mean(ref ** 2)) + 1e-12):.1f})")
    if rms < -40:
        failures.append(f"silent (RMS {rms:.1f} dBFS)")

    # Qtractor's playhead runs a period or two off JACK's frames: the beats are compared past that offset
    late = offset(x, ref)
    print(f"  the capture is most like the reference shifted by {1000 * late / RATE:+.1f} ms (+: later)")
    aligned = np.r_[x[late:], np.zeros(late)] if late >= 0 else np.r_[np.zeros(-late), x[:late]]
    lags = beat_lags(aligned, ref)
    compared = lags
    same = compared.count(0)
    print(f"  beat of the reference each beat sounds like (offset in beats): {by_bar(lags, '{:+d}')}")
    print(f"  {same}/{len(compared)} beats sound like the same beat of the reference")
    if same < SAME_BEAT_SHARE * len(compared):
        common = max(set(compared), key=compared.count)
        failures.append(f"only {same} of {len(compared)} beats sound like the same beat of the reference; most"
                        f" sound like the beat {common:+d} away")

    # The four chords of the progression, bar by bar, come back in bars 5-8
    chords = beat_chords(aligned, ref)
    expected = [(k // 4) % 4 for k in range(BEATS)]
    agree = sum(a == b for a, b in zip(chords, expected))
    print(f"  chord per beat (the reference's bar 1-4 it matches): {by_bar([c + 1 for c in chords])}")
    print(f"  {agree}/{BEATS} beats hold their bar's chord (the reference's own: "
          f"{sum(a == b for a, b in zip(beat_chords(ref, ref), expected))}/{BEATS})")
    if agree < SAME_CHORD_MIN:
        wrong = [f"bar {k // 4 + 1} beat {k % 4 + 1}" for k in range(BEATS) if chords[k] != expected[k]]
        failures.append(f"the chord does not change at the host's bar lines: {len(wrong)} beats hold another"
                        f" bar's chord ({', '.join(wrong[:6])}{', ...' if len(wrong) > 6 else ''})")

    beats, halves = ardour.kicks(x)
    hit = [j >= ardour.KICK_JUMP_DB for j, _ in beats]
    onsets = [o for (j, o) in beats if j >= ardour.KICK_JUMP_DB and o is not None]
    median_onset = float(np.median(onsets)) if onsets else float("nan")
    print(f"  kick-sized 30-150 Hz jumps per beat: {by_bar([int(h) for h in hit])}"
          + (f"; median onset {1000 * median_onset:+.1f} ms from the host's beat" if onsets else ""))
    if mode == "loop":
        if not all(hit):
            failures.append(f"no kick on {hit.count(False)} of {BEATS} beats")
        if onsets and not abs(median_onset) <= KICK_ON_TIME_S:
            failures.append(f"kicks {1000 * median_onset:+.1f} ms off the host's beats")
    else:
        lows = beat_lows(x)
        intro, verso = max(lows[:16]), min(lows[16:])
        print(f"  30-150 Hz level per beat, dB: {by_bar(lows, '{:.0f}')}")
        print(f"  INTRO (bars 1-4) loudest {intro:.1f} dB, VERSO (bars 5-8) quietest {verso:.1f} dB")
        if verso < intro + INTRO_BELOW_DB:
            quiet = [f"bar {k // 4 + 1} beat {k % 4 + 1}" for k in range(16, BEATS) if lows[k] < intro + INTRO_BELOW_DB]
            failures.append(f"the VERSO lacks its kick and bass on {len(quiet)} beats ({', '.join(quiet[:6])})")
        if not all(hit[16:]):
            failures.append(f"no kick on {hit[16:].count(False)} of the VERSO's 16 beats")
        if onsets and not abs(median_onset) <= KICK_ON_TIME_S:
            failures.append(f"kicks {1000 * median_onset:+.1f} ms off the host's beats")

    for f in failures:
        print(f"FAIL {mode}: {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
