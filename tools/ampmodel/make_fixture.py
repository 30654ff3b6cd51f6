"""Writes the reference fixture that the C++ model test compares against.

A small model with seeded random weights in the model-file layout, 2,000 input
samples with a gain ramp, and torch's outputs for them at 48 kHz (a state
delay of one sample, the plain LSTM recurrence), computed in double precision
from the float32 weights as stored in the file.

Usage: python3 tools/ampmodel/make_fixture.py [output folder]
(default: tests/fixtures/amp)
"""

import json
import os
import sys

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ampnet  # noqa: E402

SAMPLES = 2000
SEED = 20261213


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "tests", "fixtures", "amp")
    os.makedirs(out_dir, exist_ok=True)

    torch.manual_seed(SEED)
    net = ampnet.AmpNet()
    with torch.no_grad():
        # Wider than torch's default so the gates leave their linear range.
        for p in net.parameters():
            p.uniform_(-0.8, 0.8)

    model_path = os.path.join(out_dir, "reference_model.json")
    ampnet.save_model(net, model_path)
    stored = ampnet.load_model(model_path).double()

    rng = np.random.default_rng(SEED)
    t = np.arange(SAMPLES) / 48000.0
    envelope = np.minimum(1.0, np.arange(SAMPLES) / 400.0) * np.exp(-t * 20.0)
    audio = 0.9 * envelope * np.sin(2 * np.pi * 196.0 * t) + 0.05 * rng.standard_normal(SAMPLES)
    audio = np.clip(audio, -1.0, 1.0).astype(np.float32)
    gain = np.clip(np.arange(SAMPLES) / (SAMPLES - 500.0), 0.0, 1.0).astype(np.float32)

    with torch.no_grad():
        a = torch.tensor(audio, dtype=torch.float64).unsqueeze(0)
        g = torch.tensor(gain, dtype=torch.float64).unsqueeze(0)
        model_out, _ = stored.model_output(a, g)
    model_out = model_out.squeeze(0).numpy()

    doc = {
        "sample_rate": 48000,
        "input": audio.astype(np.float64).tolist(),
        "gain": gain.astype(np.float64).tolist(),
        "model_output": [float(np.float32(v)) for v in model_out],
        "output": [float(np.float32(v)) for v in model_out + audio.astype(np.float64)],
    }
    with open(os.path.join(out_dir, "reference_io.json"), "w") as f:
        json.dump(doc, f, separators=(",", ":"))
        f.write("\n")
    print("wrote", model_path, "and reference_io.json; model output range",
          float(model_out.min()), float(model_out.max()))


if __name__ == "__main__":
    main()
