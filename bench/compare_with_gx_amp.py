#!/usr/bin/env python3
"""VESKA's whole chain against guitarix's gx_amp, side by side in one run.

Both process the bench's 30 s of plucked-string guitar at 48 kHz in blocks of 256
on the same pinned core: VESKA's whole chain as the bench's row "whole chain
(Default preset + every effect on)" (veska_bench --chain-seconds), gx_amp with
its default controls (amplifier, tone stack and cabinet) hosted by the offline
LV2 host lv2render (--time). Both report the processing thread's CPU time.
The runs alternate, VESKA first in every other round, so a change in the
machine's load hits both alike; the script prints every time, the medians and
ranges, and VESKA's time as a multiple of gx_amp's.

Needs an optimised build with the bench (./scripts/run.sh, or cmake with
-DCMAKE_BUILD_TYPE=Release -DVESKA_BENCH=ON) and the tools
(bash scripts/setup-tools.sh && bash scripts/build-tools.sh).

    python3 bench/compare_with_gx_amp.py [--core N] [--rounds 7]

The core is by default the last one this process may run on.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GX_AMP = "http://guitarix.sourceforge.net/plugins/gx_amp#GUITARIX"


def seconds_from(command):
    """Runs a command and returns the number on the last line of its output."""
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.stderr.write(result.stdout + result.stderr)
        raise SystemExit(f"failed: {' '.join(command)}")
    return float(result.stdout.strip().splitlines()[-1])


def describe(name, times):
    return (f"{name:8s} median {statistics.median(times):.3f} s, "
            f"range {min(times):.3f} ... {max(times):.3f} s")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bench", default=os.path.join(ROOT, "build-release", "bench", "veska_bench"))
    parser.add_argument("--lv2render", default=os.path.join(ROOT, "build-tools", "lv2render"))
    parser.add_argument("--core", type=int, default=max(os.sched_getaffinity(0)),
                        help="the core both run on (taskset); by default the last one this process may use")
    parser.add_argument("--rounds", type=int, default=7, help="runs of each")
    args = parser.parse_args()

    for tool in (args.bench, args.lv2render):
        if not os.access(tool, os.X_OK):
            raise SystemExit(f"{tool} is missing: build it first (see this script's help)")

    pin = ["taskset", "-c", str(args.core)]
    with tempfile.TemporaryDirectory() as folder:
        signal = os.path.join(folder, "guitar.f32")
        subprocess.run([args.bench, "--write-signal", signal], check=True)
        veska_run = pin + [args.bench, "--chain-seconds"]
        gx_run = pin + [args.lv2render, "--plugin", GX_AMP, "--rate", "48000", "--block", "256", "--time",
                        signal, os.path.join(folder, "gx_amp.f32")]

        veska, gx = [], []
        for round_index in range(args.rounds):
            order = [(veska_run, veska), (gx_run, gx)]
            if round_index % 2:
                order.reverse()
            for command, times in order:
                times.append(seconds_from(command))
            print(f"round {round_index + 1}: VESKA {veska[-1]:.3f} s, gx_amp {gx[-1]:.3f} s, "
                  f"ratio {veska[-1] / gx[-1]:.2f}", flush=True)

    ratios = [v / g for v, g in zip(veska, gx)]
    print(describe("VESKA", veska))
    print(describe("gx_amp", gx))
    print(f"VESKA / gx_amp: {statistics.median(veska) / statistics.median(gx):.2f} (ratio of the medians); "
          f"per round median {statistics.median(ratios):.2f}, range {min(ratios):.2f} ... {max(ratios):.2f}")


if __name__ == "__main__":
    main()
