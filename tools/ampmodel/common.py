"""Paths, sample rate and small file helpers shared by the pipeline's stages."""

import os
import wave

import numpy as np

SAMPLE_RATE = 48000
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def work_dir():
    path = os.path.join(HERE, "work")
    os.makedirs(path, exist_ok=True)
    return path


def read_f32(path):
    return np.fromfile(path, dtype=np.float32)


def read_wav_mono(path):
    """16-bit or 32-bit PCM WAV as float64 mono (channels averaged)."""
    with wave.open(path, "rb") as w:
        width, channels = w.getsampwidth(), w.getnchannels()
        raw = w.readframes(w.getnframes())
    if width == 2:
        data = np.frombuffer(raw, dtype="<i2").astype(np.float64) / 32768.0
    elif width == 4:
        data = np.frombuffer(raw, dtype="<i4").astype(np.float64) / 2147483648.0
    else:
        raise ValueError(f"{path}: unsupported sample width {width}")
    return data.reshape(-1, channels).mean(axis=1)


def tool_path(name):
    """A C++ tool of this pipeline, as built by scripts/build-tools.sh."""
    return os.path.join(ROOT, "build-tools", name)


# Gain settings rendered for training and measured, as the model's gain input
# (0 ... 1).
GAIN_SETTINGS = tuple(k / 10 for k in range(11))

AMP_URI = "http://guitarix.sourceforge.net/plugins/gx_amp#GUITARIX"

# The guitarix amplifier per channel: fixed controls, the controls that follow
# the model's gain input g (linear in g between the two values), and a fixed
# level applied to the plug-in's output (its master control also drives the
# power stage, so the level is set after it instead).
CHANNELS = {
    1: {
        "name": "clean to crunch",
        "fixed": {
            "model": 10,       # "pre 12ax7/ master 6V6"
            "t_model": 26,     # tone stack "Off": flat (QoAmp has its own)
            "Bass": 0.5, "Middle": 0.5, "Treble": 0.5,
            "Presence": 0.0,   # no presence filter: flat (see the README)
            "c_model": 18,     # cabinet "Off"
            "HIGHGAIN": 0.0,
            "Drive": 0.25, "Distortion": 20.0, "MasterGain": 0.0,
        },
        "gain": {"PreGain": (-12.0, 6.0)},
        "output_db": -13.0,
    },
    2: {
        "name": "high gain",
        "fixed": {
            "model": 14,       # "pre 12ax7/ push-pull 6V6"
            "t_model": 26,     # tone stack "Off": flat (QoAmp has its own)
            "Bass": 0.5, "Middle": 0.5, "Treble": 0.5,
            "Presence": 0.0,   # no presence filter: flat (see the README)
            "c_model": 18,     # cabinet "Off"
            "HIGHGAIN": 1.0,
            "Distortion": 20.0, "MasterGain": 0.0,
        },
        "gain": {"PreGain": (4.0, 20.0), "Drive": (0.2, 1.0)},
        "output_db": -16.0,
    },
}


def channel_controls(channel, gain):
    """Every control value of channel's plug-in at the model gain input."""
    spec = CHANNELS[channel]
    controls = dict(spec["fixed"])
    for symbol, (low, high) in spec["gain"].items():
        controls[symbol] = low + (high - low) * gain
    return controls


def target_path(channel, gain_index, split):
    return os.path.join(work_dir(), f"target_ch{channel}_g{gain_index}_{split}.f32")


def input_path(split):
    return os.path.join(work_dir(), f"input_{split}.f32")


SPLITS = ("train", "val", "test")
