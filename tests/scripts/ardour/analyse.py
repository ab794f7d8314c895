"""Checks Ardour's captures of the backing track: 8 bars at 120 BPM 4/4 recorded from position 0.

usage: analyse.py LABEL=FILE.wav [LABEL=FILE.wav ...]   (Debian's python3 with python3-numpy; sox)

For each capture: a kick on every beat (a jump in 30-150 Hz energy at each beat, none at the half beats),
a different chord in each bar that comes back four bars later (pitch-class profile of 80-1000 Hz per bar),
and, across captures, the same level bar by bar. Prints the figures; exits 1 when a check fails.
"""
import subprocess
import sys

import numpy as np

RATE = 48000
BEAT = 0.5  # seconds at 120 BPM
BARS = 8
KICK_JUMP_DB = 6.0  # a kick lifts the 30-150 Hz band at least this much over the moment before the beat
KICK_ON_TIME_S = 0.02  # the median kick sits this close to the beat
CHORD_CHANGE_MIN = 0.035  # pitch-class profiles of neighbouring bars differ at least this much (1 - cosine)
BAR_LEVEL_DB = 1.0  # per-bar RMS of two captures agree this closely
NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]


def load(path):
    raw = subprocess.run(["sox", "-V1", path, "-t", "f32", "-c", "1", "-"],
                         capture_output=True, check=True).stdout
    return np.frombuffer(raw, dtype=np.float32).astype(np.float64)


def frames(x, win, hop):
    f = np.lib.stride_tricks.sliding_window_view(x, win)[::hop] * np.hanning(win)
    return np.abs(np.fft.rfft(f, axis=1)) ** 2, np.fft.rfftfreq(win, 1.0 / RATE)


def kicks(x):
    win, hop = 960, 240
    power, freq = frames(x, win, hop)
    low = 10 * np.log10(power[:, (freq >= 30) & (freq <= 150)].sum(1) + 1e-12)
    t = (np.arange(len(low)) * hop + win / 2) / RATE

    def before(at):
        return low[(t >= at - 0.12) & (t < at - 0.02)].mean()

    # the capture starts with the first beat: before it, take the level before a typical beat
    typical = np.median([before(b * BEAT) for b in range(1, 4 * BARS)])

    def jump(at):
        after = (t >= at - 0.05) & (t < at + 0.08)
        base = before(at) if at > 0.1 else typical
        rise = np.nonzero(after & (low > base + KICK_JUMP_DB))[0]
        onset = t[rise[0]] - at if len(rise) else None
        return low[after].max() - base, onset

    beats = [jump(b * BEAT) for b in range(4 * BARS)]
    halves = [jump(b * BEAT + BEAT / 2) for b in range(4 * BARS)]
    return beats, halves


def profiles(x):
    """Each bar's pitch-class profile of 80-1000 Hz (from 0.1 s into the bar to 0.05 s before its end), unit length."""
    out = []
    for bar in range(BARS):
        seg = x[int((2 * bar + 0.1) * RATE):int((2 * bar + 1.95) * RATE)]
        power, freq = frames(seg, 8192, 4096)
        power = power.mean(0)
        sel = (freq >= 80) & (freq <= 1000)
        pitch = np.round(69 + 12 * np.log2(freq[sel] / 440.0)).astype(int) % 12
        p = np.bincount(pitch, weights=power[sel], minlength=12)
        out.append(p / (np.linalg.norm(p) + 1e-30))
    return out


def chords(x):
    p = np.array(profiles(x))
    sim = p @ p.T
    nxt = [1 - sim[i, i + 1] for i in range(BARS - 1)]
    four = [1 - sim[i, i + 4] for i in range(BARS - 4)]
    tops = ["".join(NAMES[k] + " " for k in np.argsort(v)[::-1][:3]).strip() for v in p]
    return nxt, four, tops


def bar_levels(x):
    return [20 * np.log10(np.sqrt(np.mean(x[2 * b * RATE:2 * (b + 1) * RATE] ** 2)) + 1e-12) for b in range(BARS)]


def main():
    failures = []
    levels = {}
    for item in sys.argv[1:]:
        label, path = item.split("=", 1)
        x = load(path)
        seconds = len(x) / RATE
        if len(x) < 2 * BARS * RATE:
            failures.append(f"{label}: capture is {seconds:.2f} s, shorter than 8 bars")
            print(f"{label}: {seconds:.2f} s only")
            continue
        x = x[:2 * BARS * RATE]
        rms = 20 * np.log10(np.sqrt(np.mean(x ** 2)) + 1e-12)
        beats, halves = kicks(x)
        hit = [j >= KICK_JUMP_DB for j, _ in beats]
        onsets = [o for (j, o) in beats if j >= KICK_JUMP_DB and o is not None]
        off = sum(j >= KICK_JUMP_DB for j, _ in halves)
        median_onset = float(np.median(onsets)) if onsets else float("nan")
        nxt, four, tops = chords(x)
        levels[label] = bar_levels(x)

        print(f"{label}: {seconds:.2f} s captured, RMS {rms:.1f} dBFS")
        jumps = [j for j, _ in beats]
        print(f"  kicks on {sum(hit)}/{len(hit)} beats, per bar "
              + " ".join(str(sum(hit[4 * b:4 * b + 4])) for b in range(BARS))
              + f"; 30-150 Hz jump at beats min {min(jumps):.1f} dB, median {np.median(jumps):.1f} dB;"
              + f" kick-sized jumps at half beats {off}/{len(halves)}"
              + (f"; median kick onset {1000 * median_onset:+.1f} ms from the beat" if onsets else ""))
        print("  strongest pitch classes per bar: " + " | ".join(tops))
        print("  bar-to-next-bar profile distance " + " ".join(f"{d:.3f}" for d in nxt)
              + "; bar-to-bar+4 " + " ".join(f"{d:.3f}" for d in four))
        print("  per-bar RMS dBFS " + " ".join(f"{v:.1f}" for v in levels[label]))

        if rms < -40:
            failures.append(f"{label}: silent (RMS {rms:.1f} dBFS)")
        if not all(hit):
            failures.append(f"{label}: no kick on {hit.count(False)} of {len(hit)} beats")
        if off > 2:
            failures.append(f"{label}: kick-sized jumps on {off} half beats, the kick is not on the beat")
        if onsets and not abs(median_onset) <= KICK_ON_TIME_S:
            failures.append(f"{label}: kicks {1000 * median_onset:+.1f} ms off the beat")
        if min(nxt) < CHORD_CHANGE_MIN:
            failures.append(f"{label}: the chord does not change at every bar line (smallest change {min(nxt):.3f})")
        elif max(four) >= min(nxt) / 2:
            failures.append(f"{label}: bars do not repeat four bars later (largest difference {max(four):.3f})")

    labels = list(levels)
    for i in range(len(labels)):
        for j in range(i + 1, len(labels)):
            a, b = labels[i], labels[j]
            diff = [u - v for u, v in zip(levels[a], levels[b])]
            print(f"{a} - {b} per-bar RMS dB: " + " ".join(f"{d:+.1f}" for d in diff))
            if max(abs(d) for d in diff) > BAR_LEVEL_DB:
                failures.append(f"{a} and {b} differ by up to {max(abs(d) for d in diff):.1f} dB in a bar")

    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
