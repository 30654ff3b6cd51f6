#!/usr/bin/python3
"""Writes placeholder amplifier models with all-zero weights.

The files have the layout the amplifier loads (one LSTM layer of 20 units on
two inputs, a dense output layer, skip connection); with zero weights the
model adds nothing and each channel passes its input stage through. They only
stand in until the trained models of tools/ampmodel/ replace them.

Usage: /usr/bin/python3 tools/placeholder_models.py [output folder]
(default: resources/models)
"""

import json
import os
import sys

from atomic_write import write_bytes

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
HIDDEN = 20
INPUTS = 2


def zeros(rows, cols=None):
    return [0.0] * rows if cols is None else [[0.0] * cols for _ in range(rows)]


def model():
    return {
        "model_data": {"model": "SimpleRNN", "input_size": INPUTS, "skip": 1, "output_size": 1,
                       "unit_type": "LSTM", "num_layers": 1, "hidden_size": HIDDEN, "bias_fl": True},
        "state_dict": {
            "rec.weight_ih_l0": zeros(4 * HIDDEN, INPUTS),
            "rec.weight_hh_l0": zeros(4 * HIDDEN, HIDDEN),
            "rec.bias_ih_l0": zeros(4 * HIDDEN),
            "rec.bias_hh_l0": zeros(4 * HIDDEN),
            "lin.weight": zeros(1, HIDDEN),
            "lin.bias": zeros(1),
        },
    }


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "resources", "models")
    os.makedirs(out_dir, exist_ok=True)
    for name in ("VESKA_CH_1.json", "VESKA_CH_2.json"):
        text = json.dumps(model(), indent=1) + "\n"
        write_bytes(os.path.join(out_dir, name), text.encode("utf-8"))


if __name__ == "__main__":
    main()
