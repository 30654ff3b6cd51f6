"""The amplifier network and its JSON model file.

The network is the one the plug-in runs per sample: an LSTM with two inputs
(the input-stage sample and the smoothed gain knob) and 20 hidden units, a
linear layer 20 -> 1, and the audio input added to the result (skip).
The file layout is what the plug-in's loader reads: "model_data" describes the
network, "state_dict" holds torch's own tensors by name, as nested lists.
"""

import json

import numpy as np
import torch

HIDDEN_SIZE = 20

MODEL_DATA = {
    "model": "SimpleRNN",
    "unit_type": "LSTM",
    "input_size": 2,
    "hidden_size": HIDDEN_SIZE,
    "num_layers": 1,
    "output_size": 1,
    "skip": 1,
    "bias_fl": True,
}

STATE_KEYS = (
    "rec.weight_ih_l0",
    "rec.weight_hh_l0",
    "rec.bias_ih_l0",
    "rec.bias_hh_l0",
    "lin.weight",
    "lin.bias",
)


class AmpNet(torch.nn.Module):
    """LSTM(2 -> 20) + Linear(20 -> 1) + audio skip."""

    def __init__(self):
        super().__init__()
        self.rec = torch.nn.LSTM(2, HIDDEN_SIZE, num_layers=1, batch_first=True)
        self.lin = torch.nn.Linear(HIDDEN_SIZE, 1)

    def forward(self, audio, gain, state=None):
        """audio, gain: (batch, time). Returns (output (batch, time), state)."""
        x = torch.stack((audio, gain), dim=-1)
        h, state = self.rec(x, state)
        return self.lin(h).squeeze(-1) + audio, state

    def model_output(self, audio, gain, state=None):
        """The linear layer's output alone, without the skip."""
        x = torch.stack((audio, gain), dim=-1)
        h, state = self.rec(x, state)
        return self.lin(h).squeeze(-1), state


def _as_float32_lists(tensor):
    # Values rounded to float32 first: the plug-in reads them as floats, and
    # Python's shortest repr of a float32 value parses back to the same float.
    return np.asarray(tensor.detach().cpu().numpy(), dtype=np.float32).astype(np.float64).tolist()


def model_to_json(net):
    """The model file as a dict in the plug-in's layout."""
    sd = net.state_dict()
    return {
        "model_data": dict(MODEL_DATA),
        "state_dict": {key: _as_float32_lists(sd[key]) for key in STATE_KEYS},
    }


def save_model(net, path):
    with open(path, "w") as f:
        json.dump(model_to_json(net), f, separators=(",", ":"))
        f.write("\n")


def load_model(path):
    """Reads a model file written by save_model into a new AmpNet."""
    with open(path) as f:
        doc = json.load(f)
    net = AmpNet()
    sd = {key: torch.tensor(doc["state_dict"][key], dtype=torch.float32) for key in STATE_KEYS}
    net.load_state_dict(sd)
    return net
