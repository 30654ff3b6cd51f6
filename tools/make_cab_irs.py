#!/usr/bin/python3
"""Generates the five factory cabinet impulse responses.

Each impulse response is the response of a small physical model of a guitar
speaker in its cabinet, picked up by a microphone:

- driver in the box: the cone's low resonance (a second-order high pass whose
  Q shows how tightly the cabinet damps it); a closed back adds the boxy
  standing waves of the enclosed air, an open back lets the rear wave wrap
  round and cancel the lowest octave (dipole) and adds room reflections;
- cone break-up: the paper cone stops moving as one piston in the upper mids,
  giving a few resonant peaks and dips and a steep roll-off above ~5 kHz;
- microphone: distance sets the proximity bass lift and the delay of the
  reflection from the floor or baffle (a comb filter); moving off the dust cap
  towards the cone edge darkens the top end;
- a short diffuse tail of damped noise for the cabinet's wood and the room.

The voicings follow the names. Output: mono, 48 kHz, 24-bit PCM WAV files with
a fixed number of frames, no leading silence; "CHP_AmericanModern.wav" carries
a 28-byte JUNK chunk before its format chunk. Fixed seeds, so every run writes
the same bytes.

Usage: /usr/bin/python3 tools/make_cab_irs.py [output folder] [--report]
(default: resources/impulse_responses)
"""

import os
import struct
import sys

import numpy as np
from scipy import signal

from atomic_write import write_bytes

FS = 48000
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


# Cabinet voicings. Frequencies in Hz, gains in dB, times in milliseconds.
CABINETS = [
    {
        # A 4x12 closed-back cabinet with modern American speakers: deep, tight
        # low end, scooped low mids, a hard presence peak.
        "name": "CHP_AmericanModern.wav", "frames": 9600, "junk_chunk": True, "seed": 11,
        "resonance": (82.0, 1.25), "closed_back": True, "open_back_cut": None,
        "box_modes": [(145.0, 0.30, 30.0), (265.0, 0.16, 18.0), (420.0, 0.08, 12.0)],
        "breakup": [(480.0, -4.0, 1.0), (1250.0, 1.5, 1.2), (2900.0, 6.5, 2.4),
                    (4300.0, 3.0, 3.5), (6000.0, -6.0, 2.0)],
        "cone_rolloff": (5400.0, 6),
        "mic": {"distance_cm": 2.0, "off_axis": 0.25, "reflection": (0.30, 0.55)},
        "tail": (9.0, 0.020),
    },
    {
        # A 2x12 open-back combo with American ceramic speakers: scooped and
        # glassy, clean low end without boom, sparkle up to ~5 kHz.
        "name": "CHP_AmericanClassic.wav", "frames": 9602, "junk_chunk": False, "seed": 23,
        "resonance": (90.0, 1.1), "closed_back": False, "open_back_cut": (0.45, 0.85),
        "box_modes": [],
        "breakup": [(600.0, -6.5, 0.8), (2300.0, 2.5, 1.6), (3900.0, 5.5, 2.2),
                    (5600.0, 3.0, 3.0), (7500.0, -6.0, 2.0)],
        "cone_rolloff": (6500.0, 6),
        "mic": {"distance_cm": 5.0, "off_axis": 0.1, "reflection": (0.35, 0.80)},
        "tail": (12.0, 0.030),
    },
    {
        # A 4x12 closed-back cabinet with vintage British speakers: thick low
        # mids, a strong hump around 1.5-2 kHz, early and smooth roll-off.
        "name": "CHP_BritClassic.wav", "frames": 9600, "junk_chunk": False, "seed": 37,
        "resonance": (100.0, 1.1), "closed_back": True, "open_back_cut": None,
        "box_modes": [(160.0, 0.26, 26.0), (300.0, 0.15, 16.0), (510.0, 0.07, 10.0)],
        "breakup": [(800.0, 2.0, 0.8), (1700.0, 6.5, 1.3), (2600.0, 3.0, 2.0),
                    (3700.0, -3.5, 2.5), (4600.0, 2.0, 4.0)],
        "cone_rolloff": (4800.0, 8),
        "mic": {"distance_cm": 3.0, "off_axis": 0.45, "reflection": (0.25, 0.65)},
        "tail": (8.0, 0.020),
    },
    {
        # A small open-back tweed combo: little bass, boxy and warm mids,
        # soft highs, lively room.
        "name": "CHP_TweedClassic.wav", "frames": 9619, "junk_chunk": False, "seed": 41,
        "resonance": (125.0, 0.8), "closed_back": False, "open_back_cut": (0.70, 0.65),
        "box_modes": [],
        "breakup": [(850.0, 4.5, 1.1), (1600.0, 2.0, 1.5), (2700.0, 4.0, 2.2),
                    (3900.0, -4.0, 2.5), (5000.0, -3.0, 2.0)],
        "cone_rolloff": (4500.0, 6),
        "mic": {"distance_cm": 8.0, "off_axis": 0.35, "reflection": (0.45, 1.10)},
        "tail": (16.0, 0.040),
    },
    {
        # A 2x12 open-back combo with British alnico speakers: chiming upper
        # mids, a sharp peak near 3 kHz, a dip above it, light bass.
        "name": "CHP_VocsClassic.wav", "frames": 9596, "junk_chunk": False, "seed": 53,
        "resonance": (80.0, 0.9), "closed_back": False, "open_back_cut": (0.70, 0.75),
        "box_modes": [],
        "breakup": [(260.0, -3.5, 1.0), (1000.0, 2.5, 1.0), (2800.0, 8.0, 2.6),
                    (4200.0, -7.0, 2.6), (5000.0, 2.0, 4.0)],
        "cone_rolloff": (5200.0, 6),
        "mic": {"distance_cm": 4.0, "off_axis": 0.15, "reflection": (0.30, 0.70)},
        "tail": (11.0, 0.030),
    },
]


# ------------------------------------------------------------ filter design ---

def biquad(kind, f0, q=0.7071, gain_db=0.0):
    """RBJ cookbook biquad, returned as (b, a) normalised to a0 = 1."""
    w0 = 2 * np.pi * f0 / FS
    cw, sw = np.cos(w0), np.sin(w0)
    alpha = sw / (2 * q)
    a_gain = 10 ** (gain_db / 40)
    if kind == "highpass":
        b = [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2]
        a = [1 + alpha, -2 * cw, 1 - alpha]
    elif kind == "lowpass":
        b = [(1 - cw) / 2, 1 - cw, (1 - cw) / 2]
        a = [1 + alpha, -2 * cw, 1 - alpha]
    elif kind == "peak":
        b = [1 + alpha * a_gain, -2 * cw, 1 - alpha * a_gain]
        a = [1 + alpha / a_gain, -2 * cw, 1 - alpha / a_gain]
    elif kind == "lowshelf":
        sq = 2 * np.sqrt(a_gain) * alpha
        b = [a_gain * ((a_gain + 1) - (a_gain - 1) * cw + sq),
             2 * a_gain * ((a_gain - 1) - (a_gain + 1) * cw),
             a_gain * ((a_gain + 1) - (a_gain - 1) * cw - sq)]
        a = [(a_gain + 1) + (a_gain - 1) * cw + sq,
             -2 * ((a_gain - 1) + (a_gain + 1) * cw),
             (a_gain + 1) + (a_gain - 1) * cw - sq]
    elif kind == "highshelf":
        sq = 2 * np.sqrt(a_gain) * alpha
        b = [a_gain * ((a_gain + 1) + (a_gain - 1) * cw + sq),
             -2 * a_gain * ((a_gain - 1) + (a_gain + 1) * cw),
             a_gain * ((a_gain + 1) + (a_gain - 1) * cw - sq)]
        a = [(a_gain + 1) - (a_gain - 1) * cw + sq,
             2 * ((a_gain - 1) - (a_gain + 1) * cw),
             (a_gain + 1) - (a_gain - 1) * cw - sq]
    else:
        raise ValueError(kind)
    b, a = np.array(b), np.array(a)
    return b / a[0], a / a[0]


def apply(x, ba):
    return signal.lfilter(ba[0], ba[1], x)


def delayed(x, delay_samples):
    """x delayed by a fractional number of samples (linear interpolation)."""
    whole = int(np.floor(delay_samples))
    frac = delay_samples - whole
    y = np.zeros_like(x)
    y[whole:] += (1 - frac) * x[:len(x) - whole]
    if whole + 1 < len(x):
        y[whole + 1:] += frac * x[:len(x) - whole - 1]
    return y


def one_pole_lowpass(x, cutoff):
    c = np.exp(-2 * np.pi * cutoff / FS)
    return signal.lfilter([1 - c], [1, -c], x)


# ------------------------------------------------------------------- model ----

def cabinet_response(cab, n):
    rng = np.random.default_rng(cab["seed"])
    x = np.zeros(n)
    x[0] = 1.0

    # Driver resonance in the box.
    f_res, q_res = cab["resonance"]
    y = apply(x, biquad("highpass", f_res, q_res))

    # Enclosed air: a few decaying standing waves, excited by the cone.
    for freq, level, decay_ms in cab["box_modes"]:
        r = np.exp(-1.0 / (decay_ms * 1e-3 * FS))
        w = 2 * np.pi * freq / FS
        mode = signal.lfilter([0, level * (1 - r) * np.sin(w) * 4], [1, -2 * r * np.cos(w), r * r], y)
        y = y + mode

    # Open back: the rear wave wraps round the cabinet, arrives late, dark and
    # inverted, and cancels the lowest octave.
    if not cab["closed_back"]:
        level, delay_ms = cab["open_back_cut"]
        rear = one_pole_lowpass(delayed(y, delay_ms * 1e-3 * FS), 1500.0)
        y = y - level * rear

    # Cone break-up and the roll-off of a paper cone.
    for freq, gain_db, q in cab["breakup"]:
        y = apply(y, biquad("peak", freq, q, gain_db))
    f_lp, order = cab["cone_rolloff"]
    sos = signal.butter(order, f_lp / (FS / 2), output="sos")
    y = signal.sosfilt(sos, y)

    # Microphone: proximity bass lift, off-axis darkening, the reflection
    # from the floor or the baffle.
    mic = cab["mic"]
    proximity_db = 6.0 / (1.0 + mic["distance_cm"] / 3.0)
    y = apply(y, biquad("lowshelf", 220.0, 0.7, proximity_db))
    y = apply(y, biquad("highshelf", 3500.0, 0.7, -9.0 * mic["off_axis"]))
    refl_level, refl_ms = mic["reflection"]
    y = y + refl_level * one_pole_lowpass(delayed(y, refl_ms * 1e-3 * FS), 6000.0)

    # Room reflections behind an open back, sparse and early.
    if not cab["closed_back"]:
        for _ in range(6):
            t = rng.uniform(2.5, 14.0) * 1e-3 * FS
            g = rng.uniform(0.04, 0.12) * rng.choice([-1.0, 1.0])
            y = y + g * one_pole_lowpass(delayed(y, t), 3000.0)

    # Diffuse tail: band-limited noise with an exponential decay.
    tau_ms, level = cab["tail"]
    t = np.arange(n) / FS
    noise = rng.standard_normal(n) * np.exp(-t / (tau_ms * 1e-3))
    noise = signal.sosfilt(signal.butter(2, [150 / (FS / 2), 4500 / (FS / 2)], btype="band", output="sos"), noise)
    onset = np.minimum(1.0, t / 1.5e-3)
    y = y + level * np.max(np.abs(y)) * noise * onset

    # Fade the last half to zero so the truncation adds no click.
    fade_start = n // 2
    fade = np.ones(n)
    fade[fade_start:] = 0.5 * (1 + np.cos(np.pi * np.arange(n - fade_start) / (n - fade_start)))
    y = y * fade

    # Peak at -1 dBFS.
    return y * (10 ** (-1 / 20) / np.max(np.abs(y)))


# --------------------------------------------------------------- WAV output ---

def wav_bytes(samples, junk_chunk):
    ints = np.clip(np.round(samples * 8388607.0), -8388608, 8388607).astype(np.int32)
    data = bytearray()
    for v in ints:
        data += struct.pack("<i", int(v))[:3]
    fmt = struct.pack("<4sIHHIIHH", b"fmt ", 16, 1, 1, FS, FS * 3, 3, 24)
    junk = struct.pack("<4sI", b"JUNK", 20) + bytes(20) if junk_chunk else b""
    pad = b"\x00" if len(data) % 2 else b""
    body = b"WAVE" + junk + fmt + struct.pack("<4sI", b"data", len(data)) + bytes(data) + pad
    return struct.pack("<4sI", b"RIFF", len(body)) + body


def band_level_db(samples, lo, hi):
    spectrum = np.abs(np.fft.rfft(samples, 1 << 15)) ** 2
    freqs = np.fft.rfftfreq(1 << 15, 1 / FS)
    band = (freqs >= lo) & (freqs < hi)
    return 10 * np.log10(np.mean(spectrum[band]) + 1e-30)


def report(name, samples):
    bands = [(40, 80), (100, 200), (200, 500), (500, 1000), (1000, 2000), (2000, 4000), (4000, 6000), (8000, 12000)]
    ref = band_level_db(samples, 1000, 3000)
    levels = " ".join(f"{band_level_db(samples, lo, hi) - ref:6.1f}" for lo, hi in bands)
    print(f"{name:26s} {levels}")


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    out_dir = args[0] if args else os.path.join(ROOT, "resources", "impulse_responses")
    os.makedirs(out_dir, exist_ok=True)
    if "--report" in sys.argv:
        print(f"{'dB re 1-3 kHz':26s}  40-80 100-200 200-500 .5-1k   1-2k   2-4k   4-6k  8-12k")
    for cab in CABINETS:
        samples = cabinet_response(cab, cab["frames"])
        write_bytes(os.path.join(out_dir, cab["name"]), wav_bytes(samples, cab["junk_chunk"]))
        if "--report" in sys.argv:
            report(cab["name"], samples)


if __name__ == "__main__":
    main()
