"""Stage 5: choose, export and report.

For each channel, takes the training run with the lowest validation ESR,
copies its model to resources/models/VESKA_CH_<n>.json, measures the ESR on the
held-out test set at every gain setting and writes the table into README.md
(between the esr-table markers).

Usage: python3 tools/ampmodel/evaluate.py
"""

import glob
import os
import re
import shutil
import sys

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ampnet  # noqa: E402
import common  # noqa: E402
import train  # noqa: E402


def best_run(channel):
    runs = []
    for val_file in glob.glob(os.path.join(common.work_dir(), f"ch{channel}_seed*.val")):
        with open(val_file) as f:
            runs.append((float(f.read()), val_file[:-4] + ".json"))
    if not runs:
        raise SystemExit(f"no trained run for channel {channel}: run train.py {channel} first")
    return min(runs)


def main():
    torch.set_num_threads(2)
    results = {}
    for channel in common.CHANNELS:
        val_esr, model_file = best_run(channel)
        target = os.path.join(common.ROOT, "resources", "models", f"VESKA_CH_{channel}.json")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(model_file, target)
        net = ampnet.load_model(target)
        pieces = train.chopped(*train.load_split(channel, "test"), piece=train.TEST_PIECE,
                               preroll=train.TEST_PREROLL)
        results[channel] = train.evaluate(net, pieces)
        print(f"channel {channel}: {os.path.basename(model_file)} (validation ESR {val_esr:.4f}) -> {target}")
        print("  test ESR per gain: " + " ".join(f"{v:.4f}" for v in results[channel])
              + f", mean {np.mean(results[channel]):.4f}", flush=True)

    lines = ["| gain input | " + " | ".join(f"channel {c} ESR" for c in common.CHANNELS) + " |",
             "|---|" + "---|" * len(common.CHANNELS)]
    for k, gain in enumerate(common.GAIN_SETTINGS):
        lines.append(f"| {gain:.1f} | " + " | ".join(f"{results[c][k]:.4f}" for c in common.CHANNELS) + " |")
    lines.append("| **mean** | " + " | ".join(f"**{np.mean(results[c]):.4f}**" for c in common.CHANNELS) + " |")
    table = "\n".join(lines)
    print(table)

    readme = os.path.join(common.HERE, "README.md")
    with open(readme) as f:
        text = f.read()
    text = re.sub(r"(<!-- esr-table -->\n).*?(\n<!-- /esr-table -->)", lambda m: m.group(1) + table + m.group(2),
                  text, flags=re.S)
    with open(readme, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
