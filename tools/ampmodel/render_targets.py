"""Stage 2 and 3: the model's input and the training targets.

Runs the corpus through the amplifier channel's own input stage (the project's
C++ code, tool "inputstage"), then renders that signal through the guitarix
amplifier of each channel at every gain setting (tool "lv2render", an offline
LV2 host). Both tools are built by scripts/build-tools.sh.

Output: work/input_{split}.f32 and work/target_ch{1,2}_g{k}_{split}.f32

Usage: python3 tools/ampmodel/render_targets.py
"""

import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402


def run_input_stage(split):
    corpus = os.path.join(common.work_dir(), f"corpus_{split}.f32")
    subprocess.run([common.tool_path("inputstage"), "--rate", str(common.SAMPLE_RATE),
                    corpus, common.input_path(split)], check=True)


def render(job):
    channel, k, gain, split = job
    cmd = [common.tool_path("lv2render"), "--plugin", common.AMP_URI,
           "--rate", str(common.SAMPLE_RATE)]
    for symbol, value in common.channel_controls(channel, gain).items():
        cmd += ["--set", f"{symbol}={value:g}"]
    out = common.target_path(channel, k, split)
    cmd += [common.input_path(split), out]
    # guitarix prints its own chatter; only show it when the render fails.
    result = subprocess.run(cmd, capture_output=True, text=True)
    if result.returncode != 0:
        sys.stderr.write(result.stdout + result.stderr)
        raise RuntimeError(f"lv2render failed for channel {channel}, gain {gain}, {split}")
    level = 10 ** (common.CHANNELS[channel]["output_db"] / 20)
    (common.read_f32(out) * np.float32(level)).astype(np.float32).tofile(out)
    return job


def main():
    for split in common.SPLITS:
        run_input_stage(split)
    jobs = [(c, k, g, s) for c in common.CHANNELS for k, g in enumerate(common.GAIN_SETTINGS)
            for s in common.SPLITS]
    with ThreadPoolExecutor(max_workers=4) as pool:
        for channel, k, gain, split in pool.map(render, jobs):
            if split == "train":
                x = common.read_f32(common.input_path(split))
                y = common.read_f32(common.target_path(channel, k, split))
                print(f"channel {channel} gain {gain:.1f}: input rms {np.sqrt(np.mean(x ** 2)):.3f}, "
                      f"target rms {np.sqrt(np.mean(y ** 2)):.3f} peak {np.max(np.abs(y)):.3f}", flush=True)


if __name__ == "__main__":
    main()
