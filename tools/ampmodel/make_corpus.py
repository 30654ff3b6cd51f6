"""Stage 1: the guitar corpus.

Renders MIDI guitar parts written here through the electric-guitar instruments
of Debian's fluid-soundfont-gm (MIT) with fluidsynth, adds plucked-string
(Karplus-Strong) synthesis, brings every phrase to a guitar-DI level (peaks
between -6 and -1 dBFS) and splits the result into training, validation and
test sets.

Output (48 kHz mono, raw 32-bit floats): work/corpus_{train,val,test}.f32

Usage: python3 tools/ampmodel/make_corpus.py
"""

import os
import struct
import subprocess
import sys

import numpy as np
import scipy.signal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402

SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
SEED = 4
PIECE_SECONDS = 6.0

# General MIDI programs (0-based): jazz, clean and muted electric guitar.
JAZZ, CLEAN, MUTED = 26, 27, 28

PENTATONIC = [0, 3, 5, 7, 10]
MAJOR = [0, 2, 4, 5, 7, 9, 11]
OPEN_CHORDS = {  # low string to high string, MIDI notes
    "E": [40, 47, 52, 56, 59, 64],
    "Em": [40, 47, 52, 55, 59, 64],
    "A": [45, 52, 57, 61, 64],
    "Am": [45, 52, 57, 60, 64],
    "D": [50, 57, 62, 66],
    "Dm": [50, 57, 62, 65],
    "G": [43, 47, 50, 55, 59, 67],
    "C": [48, 52, 55, 60, 64],
    "F": [41, 48, 53, 57, 60, 65],
    "B7": [47, 51, 57, 59, 66],
}


# --- a minimal Standard MIDI File writer --------------------------------------

def _varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def write_midi(path, events, program, ticks_per_beat=480, bpm=120):
    """events: list of (time_s, note, velocity, duration_s). One channel."""
    ticks_per_s = ticks_per_beat * bpm / 60.0
    msgs = []
    for t, note, vel, dur in events:
        msgs.append((int(round(t * ticks_per_s)), 1, note, vel))
        msgs.append((int(round((t + dur) * ticks_per_s)), 0, note, 0))
    msgs.sort(key=lambda m: (m[0], m[1]))  # note-offs before note-ons at one tick
    track = bytearray()
    track += b"\x00\xff\x51\x03" + struct.pack(">I", int(60e6 / bpm))[1:]
    track += b"\x00" + bytes([0xC0, program])
    now = 0
    for tick, on, note, vel in msgs:
        track += _varlen(tick - now)
        now = tick
        track += bytes([0x90 if on else 0x80, note, vel if on else 64])
    track += b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, ticks_per_beat))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


# --- the parts --------------------------------------------------------------------

def phrase_velocity(rng):
    # Phrases from very soft to hard picking.
    return int(rng.choice([25, 40, 55, 70, 85, 100, 115, 127]))


def single_notes(rng, seconds):
    events, t = [], 0.0
    while t < seconds:
        root = int(rng.choice([40, 45, 50, 52, 55, 57]))
        scale = PENTATONIC if rng.random() < 0.6 else MAJOR
        base_vel = phrase_velocity(rng)
        step = float(rng.choice([0.125, 0.1875, 0.25, 0.375, 0.5]))
        degree = int(rng.integers(0, len(scale)))
        octave = int(rng.integers(0, 3))
        for _ in range(int(rng.integers(8, 24))):
            degree += int(rng.integers(-2, 3))
            octave = min(2, max(0, octave + degree // len(scale)))
            degree %= len(scale)
            note = root + 12 * octave + scale[degree]
            vel = int(np.clip(base_vel + rng.integers(-15, 16), 10, 127))
            dur = step * float(rng.choice([0.5, 0.9, 1.0, 2.0]))
            events.append((t, note, vel, dur))
            t += step
        t += float(rng.uniform(0.2, 1.0))
    return events


def strum(events, t, notes, vel, dur, rng, down=True):
    order = notes if down else list(reversed(notes))
    gap = float(rng.uniform(0.004, 0.018))
    for k, note in enumerate(order):
        v = int(np.clip(vel + rng.integers(-8, 9) - (k * 2 if not down else 0), 10, 127))
        events.append((t + k * gap, note, v, max(0.05, dur - k * gap)))


def open_chords(rng, seconds):
    events, t = [], 0.0
    names = list(OPEN_CHORDS)
    while t < seconds:
        vel = phrase_velocity(rng)
        beat = float(rng.choice([0.25, 0.3, 0.4, 0.5]))
        for _ in range(int(rng.integers(2, 6))):
            chord = OPEN_CHORDS[names[int(rng.integers(0, len(names)))]]
            pattern = rng.choice(["whole", "eighths", "mixed"])
            if pattern == "whole":
                strum(events, t, chord, vel, 4 * beat, rng)
                t += 4 * beat
            else:
                for k in range(8 if pattern == "eighths" else 6):
                    strum(events, t, chord, int(np.clip(vel - (k % 2) * 15, 10, 127)), beat * 0.95, rng, down=(k % 2 == 0))
                    t += beat if pattern == "eighths" else float(rng.choice([beat, beat / 2, beat * 1.5]))
        t += float(rng.uniform(0.3, 1.5))
    return events


def power_chords(rng, seconds, muted):
    events, t = [], 0.0
    while t < seconds:
        vel = phrase_velocity(rng)
        beat = float(rng.choice([0.12, 0.15, 0.2, 0.3]))
        for _ in range(int(rng.integers(2, 5))):
            root = int(rng.integers(40, 58))
            chord = [root, root + 7, root + 12] if rng.random() < 0.7 else [root, root + 7]
            if muted:
                chord = chord[:2] if rng.random() < 0.5 else chord[:1]
            hits = int(rng.integers(4, 12))
            for k in range(hits):
                length = beat * (0.4 if muted else float(rng.choice([0.9, 1.0, 2.0])))
                strum(events, t, chord, int(np.clip(vel + rng.integers(-12, 13), 10, 127)), length, rng)
                t += beat * float(rng.choice([1, 1, 2])) if not muted else beat
        t += float(rng.uniform(0.2, 1.0))
    return events


def render(events, program, workdir, name, rng):
    mid = os.path.join(workdir, name + ".mid")
    wav = os.path.join(workdir, name + ".wav")
    write_midi(mid, events, program)
    subprocess.run(["fluidsynth", "-ni", "-q", "-r", str(common.SAMPLE_RATE), "-R", "0", "-C", "0",
                    "-g", "0.5", "-F", wav, SOUNDFONT, mid], check=True,
                   stdout=subprocess.DEVNULL)
    audio = common.read_wav_mono(wav)
    return audio


# --- plucked strings --------------------------------------------------------------

def pluck(rng, freq, vel, seconds):
    fs = common.SAMPLE_RATE
    n = int(seconds * fs)
    period = fs / freq
    delay = int(period)
    frac = period - delay
    burst = rng.uniform(-1, 1, delay)
    # Pick position comb and a softer excitation for soft picking.
    pos = int(delay * rng.uniform(0.1, 0.3))
    burst = burst - np.roll(burst, pos)
    soft = 1.0 - vel / 160.0
    burst = scipy.signal.lfilter([1 - soft], [1, -soft], burst)
    excitation = np.zeros(n)
    excitation[:delay] = burst * vel / 127.0
    loss = float(rng.uniform(0.990, 0.998))
    # y[n] = x[n] + loss * ((1 - a) y[n - D] + a y[n - D - 1]) with a blend
    # of the two taps tuning the loop between whole samples.
    a = 0.5 * (1 - frac) + frac  # average filter plus tuning
    den = np.zeros(delay + 2)
    den[0] = 1.0
    den[delay] = -loss * (1 - a)
    den[delay + 1] = -loss * a
    return scipy.signal.lfilter([1.0], den, excitation)


def plucked_parts(rng, seconds):
    fs = common.SAMPLE_RATE
    out = np.zeros(int((seconds + 4) * fs))
    t = 0.0
    while t < seconds:
        vel = phrase_velocity(rng)
        if rng.random() < 0.5:  # a line of single notes
            root = int(rng.choice([40, 45, 52, 57]))
            step = float(rng.choice([0.15, 0.25, 0.4]))
            for _ in range(int(rng.integers(6, 16))):
                note = root + int(rng.choice(PENTATONIC)) + 12 * int(rng.integers(0, 3))
                v = int(np.clip(vel + rng.integers(-15, 16), 10, 127))
                s = pluck(rng, 440.0 * 2 ** ((note - 69) / 12), v, step * float(rng.choice([1, 2, 4])))
                i = int(t * fs)
                out[i:i + len(s)] += s
                t += step
        else:  # strummed chords
            chord = list(OPEN_CHORDS.values())[int(rng.integers(0, len(OPEN_CHORDS)))]
            for _ in range(int(rng.integers(2, 6))):
                gap = float(rng.uniform(0.005, 0.02))
                length = float(rng.choice([0.5, 1.0, 2.0]))
                for k, note in enumerate(chord):
                    s = pluck(rng, 440.0 * 2 ** ((note - 69) / 12), int(np.clip(vel + rng.integers(-8, 9), 10, 127)), length)
                    i = int((t + k * gap) * fs)
                    out[i:i + len(s)] += s
                t += length
        t += float(rng.uniform(0.2, 0.8))
    # Magnetic pickup: rolls off the lowest and the highest frequencies.
    sos = scipy.signal.butter(2, [70, 5000], btype="bandpass", fs=fs, output="sos")
    return scipy.signal.sosfilt(sos, out)[: int(seconds * fs)]


# --- levels and split ----------------------------------------------------------------

def pieces_at_di_level(audio, rng):
    """Cuts audio into pieces and scales each to a peak of -6 ... -1 dBFS."""
    fs = common.SAMPLE_RATE
    size = int(PIECE_SECONDS * fs)
    out = []
    for start in range(0, len(audio) - size // 2, size):
        piece = audio[start:start + size].astype(np.float64)
        peak = np.max(np.abs(piece))
        if peak < 1e-4:
            continue
        target = 10 ** (float(rng.uniform(-6.0, -1.0)) / 20)
        out.append((piece * target / peak).astype(np.float32))
    return out


def main():
    workdir = common.work_dir()
    rng = np.random.default_rng(SEED)
    sources = []
    plan = [
        ("single_clean", CLEAN, lambda: single_notes(rng, 60)),
        ("single_jazz", JAZZ, lambda: single_notes(rng, 36)),
        ("chords_clean", CLEAN, lambda: open_chords(rng, 60)),
        ("chords_jazz", JAZZ, lambda: open_chords(rng, 30)),
        ("power_clean", CLEAN, lambda: power_chords(rng, 54, muted=False)),
        ("palm_muted", MUTED, lambda: power_chords(rng, 42, muted=True)),
    ]
    for name, program, make in plan:
        audio = render(make(), program, workdir, name, rng)
        sources.append((name, audio))
        print(f"{name}: {len(audio) / common.SAMPLE_RATE:.1f} s", flush=True)
    plucked = plucked_parts(rng, 72)
    sources.append(("plucked", plucked))
    print(f"plucked: {len(plucked) / common.SAMPLE_RATE:.1f} s", flush=True)

    sets = {"train": [], "val": [], "test": []}
    for name, audio in sources:
        # Drop the long release tail at the end of a render.
        for k, piece in enumerate(pieces_at_di_level(audio, rng)):
            which = "val" if k % 8 == 3 else "test" if k % 8 == 7 else "train"
            sets[which].append(piece)
    for which, pieces in sets.items():
        audio = np.concatenate(pieces)
        audio.tofile(os.path.join(workdir, f"corpus_{which}.f32"))
        print(f"corpus_{which}: {len(audio) / common.SAMPLE_RATE:.1f} s, peak "
              f"{20 * np.log10(np.max(np.abs(audio))):.1f} dBFS")


if __name__ == "__main__":
    main()
