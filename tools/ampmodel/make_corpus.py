"""Stage 1: the guitar corpus.

Renders MIDI guitar parts written here through the electric-guitar instruments
of Debian's fluid-soundfont-gm (MIT) with fluidsynth, adds plucked-string
(Karplus-Strong) synthesis, long sustained notes and chords, sine tones from
-40 to 0 dBFS and stretches of silence, brings every phrase to a guitar-DI
level (peaks between -12 and 0 dBFS) and splits the result into training and
validation sets. The test set is made apart from them: other instruments,
other phrases, other plucked-string settings and another seed, so no piece of
it shares material with training; it lists its sections (music, steady tones)
in work/corpus_test.json.

Output (48 kHz mono, raw 32-bit floats): work/corpus_{train,val,test}.f32

Usage: python3 tools/ampmodel/make_corpus.py
"""

import json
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
# Held out for the test set: nylon- and steel-string guitars.
NYLON, STEEL = 24, 25
TEST_SEED = 11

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


def sustained_notes(rng, seconds, low=40, high=76):
    """Single notes left to ring for 2 ... 5 s, as a lead guitarist holds them."""
    events, t = [], 0.0
    while t < seconds:
        dur = float(rng.uniform(2.0, 5.0))
        events.append((t, int(rng.integers(low, high)), phrase_velocity(rng), dur))
        t += dur + float(rng.uniform(0.1, 0.6))
    return events


def sustained_chords(rng, seconds):
    """Open and power chords strummed once and left to ring for 2 ... 5 s."""
    events, t = [], 0.0
    names = list(OPEN_CHORDS)
    while t < seconds:
        dur = float(rng.uniform(2.0, 5.0))
        if rng.random() < 0.5:
            chord = OPEN_CHORDS[names[int(rng.integers(0, len(names)))]]
        else:
            root = int(rng.integers(40, 58))
            chord = [root, root + 7, root + 12]
        strum(events, t, chord, phrase_velocity(rng), dur, rng)
        t += dur + float(rng.uniform(0.1, 0.6))
    return events


def arpeggios(rng, seconds):
    """Chords picked one string at a time, each string left to ring."""
    events, t = [], 0.0
    names = list(OPEN_CHORDS)
    while t < seconds:
        vel = phrase_velocity(rng)
        step = float(rng.choice([0.15, 0.2, 0.3]))
        for _ in range(int(rng.integers(2, 5))):
            chord = OPEN_CHORDS[names[int(rng.integers(0, len(names)))]]
            order = chord + chord[-2:0:-1]
            for k, note in enumerate(order):
                v = int(np.clip(vel + rng.integers(-10, 11), 10, 127))
                events.append((t, note, v, step * (len(order) - k)))
                t += step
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

# Plucked-string settings: the training material's, and the test set's own.
PLUCK_TRAIN = {"pick": (0.1, 0.3), "loss": (0.990, 0.998), "band": (70, 5000)}
PLUCK_TEST = {"pick": (0.3, 0.45), "loss": (0.996, 0.999), "band": (100, 3500)}


def pluck(rng, freq, vel, seconds, settings=PLUCK_TRAIN):
    fs = common.SAMPLE_RATE
    n = int(seconds * fs)
    period = fs / freq
    delay = int(period)
    frac = period - delay
    burst = rng.uniform(-1, 1, delay)
    # Pick position comb and a softer excitation for soft picking.
    pos = int(delay * rng.uniform(*settings["pick"]))
    burst = burst - np.roll(burst, pos)
    soft = 1.0 - vel / 160.0
    burst = scipy.signal.lfilter([1 - soft], [1, -soft], burst)
    excitation = np.zeros(n)
    excitation[:delay] = burst * vel / 127.0
    loss = float(rng.uniform(*settings["loss"]))
    # y[n] = x[n] + loss * ((1 - a) y[n - D] + a y[n - D - 1]) with a blend
    # of the two taps tuning the loop between whole samples.
    a = 0.5 * (1 - frac) + frac  # average filter plus tuning
    den = np.zeros(delay + 2)
    den[0] = 1.0
    den[delay] = -loss * (1 - a)
    den[delay + 1] = -loss * a
    return scipy.signal.lfilter([1.0], den, excitation)


def plucked_parts(rng, seconds, settings=PLUCK_TRAIN):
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
                s = pluck(rng, 440.0 * 2 ** ((note - 69) / 12), v, step * float(rng.choice([1, 2, 4])), settings)
                i = int(t * fs)
                out[i:i + len(s)] += s
                t += step
        else:  # strummed chords
            chord = list(OPEN_CHORDS.values())[int(rng.integers(0, len(OPEN_CHORDS)))]
            for _ in range(int(rng.integers(2, 6))):
                gap = float(rng.uniform(0.005, 0.02))
                length = float(rng.choice([0.5, 1.0, 2.0]))
                for k, note in enumerate(chord):
                    s = pluck(rng, 440.0 * 2 ** ((note - 69) / 12), int(np.clip(vel + rng.integers(-8, 9), 10, 127)),
                              length, settings)
                    i = int((t + k * gap) * fs)
                    out[i:i + len(s)] += s
                t += length
        t += float(rng.uniform(0.2, 0.8))
    # Magnetic pickup: rolls off the lowest and the highest frequencies.
    sos = scipy.signal.butter(2, list(settings["band"]), btype="bandpass", fs=fs, output="sos")
    return scipy.signal.sosfilt(sos, out)[: int(seconds * fs)]


# --- steady tones and silence ---------------------------------------------------------

def tone(freq, level_db, seconds, ramp=0.01):
    """A sine at a peak level, with short raised-cosine ramps."""
    fs = common.SAMPLE_RATE
    t = np.arange(int(seconds * fs)) / fs
    out = 10 ** (level_db / 20) * np.sin(2 * np.pi * freq * t)
    r = int(ramp * fs)
    window = 0.5 - 0.5 * np.cos(np.pi * np.arange(r) / r)
    out[:r] *= window
    out[-r:] *= window[::-1]
    return out


def training_tones(rng, count):
    """Pieces of sine tones at random pitches (70 Hz ... 2 kHz) and levels
    (-40 ... 0 dBFS), some gliding in level, each followed by silence. Kept
    at their own levels (not scaled like the phrases)."""
    fs = common.SAMPLE_RATE
    pieces = []
    for _ in range(count):
        parts = []
        while sum(len(p) for p in parts) < PIECE_SECONDS * fs:
            freq = float(np.exp(rng.uniform(np.log(70), np.log(2000))))
            seconds = float(rng.uniform(0.5, 2.0))
            if rng.random() < 0.3:  # a level glide
                a, b = rng.uniform(-40, 0, 2)
                env = 10 ** (np.linspace(a, b, int(seconds * fs)) / 20)
                parts.append(tone(freq, 0.0, seconds) * env)
            else:
                parts.append(tone(freq, float(rng.uniform(-40, 0)), seconds))
            parts.append(np.zeros(int(rng.uniform(0.1, 0.5) * fs)))
        pieces.append(np.concatenate(parts)[: int(PIECE_SECONDS * fs)].astype(np.float32))
    return pieces


def test_tones():
    """The test set's steady tones: 220 Hz and 1 kHz from -40 to 0 dBFS,
    1 s each with 0.25 s of silence after it."""
    fs = common.SAMPLE_RATE
    parts = []
    for freq in (220.0, 1000.0):
        for level in (-40, -30, -20, -12, -6, -3, 0):
            parts += [tone(freq, level, 1.0), np.zeros(fs // 4)]
    return np.concatenate(parts).astype(np.float32)


def with_silence(pieces, rng):
    """Each piece followed by 0.2 ... 0.6 s of digital silence, so the model
    learns to settle to zero output when the guitar stops."""
    fs = common.SAMPLE_RATE
    return [np.concatenate([p, np.zeros(int(rng.uniform(0.2, 0.6) * fs), np.float32)]) for p in pieces]


# --- levels and split ----------------------------------------------------------------

def pieces_at_di_level(audio, rng, low_db=-12.0, high_db=0.0):
    """Cuts audio into pieces and scales each to a peak of low_db ... high_db;
    one piece in five peaks at full scale."""
    fs = common.SAMPLE_RATE
    size = int(PIECE_SECONDS * fs)
    out = []
    for start in range(0, len(audio) - size // 2, size):
        piece = audio[start:start + size].astype(np.float64)
        peak = np.max(np.abs(piece))
        if peak < 1e-4:
            continue
        level = 0.0 if rng.random() < 0.2 else float(rng.uniform(low_db, high_db))
        out.append((piece * 10 ** (level / 20) / peak).astype(np.float32))
    return out


def training_sets(workdir):
    """Training and validation pieces: of every eight pieces of a part, one
    goes to validation. Validation is interleaved across the parts, so its
    first seconds already hold every kind of material."""
    rng = np.random.default_rng(SEED)
    plan = [
        ("single_clean", CLEAN, lambda: single_notes(rng, 60)),
        ("single_jazz", JAZZ, lambda: single_notes(rng, 36)),
        ("chords_clean", CLEAN, lambda: open_chords(rng, 60)),
        ("chords_jazz", JAZZ, lambda: open_chords(rng, 30)),
        ("power_clean", CLEAN, lambda: power_chords(rng, 54, muted=False)),
        ("palm_muted", MUTED, lambda: power_chords(rng, 42, muted=True)),
        ("sustain_clean", CLEAN, lambda: sustained_notes(rng, 72)),
        ("sustain_jazz", JAZZ, lambda: sustained_notes(rng, 36)),
        ("sustain_chords", CLEAN, lambda: sustained_chords(rng, 72)),
    ]
    parts = []
    for name, program, make in plan:
        audio = render(make(), program, workdir, name, rng)
        parts.append(with_silence(pieces_at_di_level(audio, rng), rng))
        print(f"{name}: {len(audio) / common.SAMPLE_RATE:.1f} s", flush=True)
    plucked = plucked_parts(rng, 72)
    parts.append(with_silence(pieces_at_di_level(plucked, rng), rng))
    parts.append(training_tones(rng, 16))

    train, val = [], [[] for _ in parts]
    for p, pieces in enumerate(parts):
        for k, piece in enumerate(pieces):
            (val[p] if k % 8 == 3 else train).append(piece)
    interleaved = [pieces[r] for r in range(max(len(v) for v in val)) for pieces in val if r < len(pieces)]
    return train, interleaved


def test_set(workdir):
    """The held-out test set and its sections: (name, kind, start, end) in
    samples, kind "music" or "steady"."""
    rng = np.random.default_rng(TEST_SEED)
    sections, audio, pos = [], [], 0

    def add(name, kind, pieces):
        nonlocal pos
        data = np.concatenate(pieces).astype(np.float32)
        sections.append({"name": name, "kind": kind, "start": pos, "end": pos + len(data)})
        audio.append(data)
        pos += len(data)
        print(f"test {name} ({kind}): {len(data) / common.SAMPLE_RATE:.1f} s", flush=True)

    music = [
        ("arpeggio_steel", STEEL, lambda: arpeggios(rng, 24)),
        ("single_nylon", NYLON, lambda: single_notes(rng, 18)),
        ("power_steel", STEEL, lambda: power_chords(rng, 18, muted=False)),
    ]
    for name, program, make in music:
        add(name, "music", pieces_at_di_level(render(make(), program, workdir, "test_" + name, rng), rng))
    add("plucked_other", "music", pieces_at_di_level(plucked_parts(rng, 24, PLUCK_TEST), rng))
    add("sustain_steel", "steady",
        pieces_at_di_level(render(sustained_notes(rng, 24), STEEL, workdir, "test_sustain_steel", rng), rng))
    add("chords_steel", "steady",
        pieces_at_di_level(render(sustained_chords(rng, 24), STEEL, workdir, "test_chords_steel", rng), rng))
    add("tones", "steady", [test_tones()])
    return np.concatenate(audio), sections


def main():
    workdir = common.work_dir()
    train, val = training_sets(workdir)
    test, sections = test_set(workdir)
    for which, audio in (("train", np.concatenate(train)), ("val", np.concatenate(val)), ("test", test)):
        audio.tofile(os.path.join(workdir, f"corpus_{which}.f32"))
        print(f"corpus_{which}: {len(audio) / common.SAMPLE_RATE:.1f} s, peak "
              f"{20 * np.log10(np.max(np.abs(audio))):.1f} dBFS")
    with open(os.path.join(workdir, "corpus_test.json"), "w") as f:
        json.dump(sections, f, indent=1)


if __name__ == "__main__":
    main()
