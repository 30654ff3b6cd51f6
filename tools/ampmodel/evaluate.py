"""Stage 5: choose, export and report.

For each channel, takes the training run with the lowest validation ESR,
copies its model to resources/models/VESKA_CH_<n>.json and measures it on the
held-out test set (make_corpus.py) at every gain setting, two ways:

- the bare network (torch) on the input-stage signal, against the target;
- the shipped path: the plug-in's own AmpChannel (tool "ampchannel": input
  stage, network, 30 Hz high-pass, start-up fade) on the raw test audio after
  1 s of silence, against the target through the same 30 Hz high-pass.

It reports the ESR on the music and on the steady tones, the output in
silence, the level of the quietest tones against the target and the THD of a
220 Hz tone at -3 dBFS, and writes the table into README.md (between the
esr-table markers).

ESR = sum (target - output)^2 / sum target^2, the first second of the test set
left out (the network settling from its zero state).

Usage: python3 tools/ampmodel/evaluate.py [--measure-only] [--models CH1.json CH2.json]
"""

import argparse
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor

import numpy as np
import scipy.signal
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ampnet  # noqa: E402
import common  # noqa: E402

FS = common.SAMPLE_RATE
THD_GAINS = (0.0, 0.5, 1.0)


def best_run(channel):
    runs = []
    for val_file in glob.glob(os.path.join(common.work_dir(), f"ch{channel}_seed*.val")):
        with open(val_file) as f:
            runs.append((float(f.read()), val_file[:-4] + ".json"))
    if not runs:
        raise SystemExit(f"no trained run for channel {channel}: run train.py {channel} first")
    return min(runs)


def high_pass(y):
    """The channel's 30 Hz high-pass (second order, Q 0.707, the cookbook form)."""
    w0 = 2 * np.pi * 30.0 / FS
    s, c = np.sin(w0), np.cos(w0)
    alpha = s / (2 * 0.707)
    return scipy.signal.lfilter([(1 + c) / 2, -(1 + c), (1 + c) / 2], [1 + alpha, -2 * c, 1 - alpha], y)


def bare_outputs(net, x, gains, piece=2 * FS, preroll=FS // 2, span=4096):
    """The network over the whole signal at every gain: the signal cut into
    2 s pieces, each run after the half second of audio before it (the first
    from silence), all pieces and gains in one batch."""
    starts = list(range(0, len(x), piece))
    rows = np.zeros((len(starts), preroll + piece), np.float32)
    for i, start in enumerate(starts):
        seg = x[max(0, start - preroll):start + piece]
        offset = preroll - (start - max(0, start - preroll))
        rows[i, offset:offset + len(seg)] = seg
    xs = torch.from_numpy(np.tile(rows, (len(gains), 1)))
    g = torch.tensor(np.repeat(gains, len(starts)), dtype=torch.float32).unsqueeze(1)
    ys = np.empty(xs.shape)
    state = None
    with torch.no_grad():
        for t0 in range(0, xs.shape[1], span):
            seg = xs[:, t0:t0 + span]
            y, state = net(seg, g.expand_as(seg), state)
            ys[:, t0:t0 + span] = y.numpy()
    out = np.empty((len(gains), len(x)))
    for k in range(len(gains)):
        for i, start in enumerate(starts):
            end = min(len(x), start + piece)
            out[k, start:end] = ys[k * len(starts) + i, preroll:preroll + end - start]
    return out


def shipped_output(model_file, corpus, gain, scratch):
    source = os.path.join(scratch, "in.f32")
    result = os.path.join(scratch, "out.f32")
    if not os.path.exists(source):
        np.concatenate([np.zeros(FS, np.float32), corpus]).tofile(source)
    subprocess.run([common.tool_path("ampchannel"), "--model", model_file, "--gain", f"{gain:g}",
                    source, result], check=True)
    return common.read_f32(result)[FS:].astype(np.float64)


def esr(out, target, mask):
    return float(np.sum((out[mask] - target[mask]) ** 2) / np.sum(target[mask] ** 2))


def harmonics(y, hz, count=10):
    """Amplitudes of the first count harmonics of hz over y (whole cycles)."""
    n = np.arange(len(y))
    return np.array([abs(np.sum(y * np.exp(-2j * np.pi * hz * k * n / FS))) * 2 / len(y) for k in range(1, count + 1)])


def thd(y):
    h = harmonics(y, 220.0)
    return float(np.sqrt(np.sum(h[1:] ** 2)) / h[0])


def measure(channel, model_file):
    torch.set_num_threads(1)
    net = ampnet.load_model(model_file)
    x = common.read_f32(common.input_path("test"))
    corpus = common.read_f32(os.path.join(common.work_dir(), "corpus_test.f32"))
    with open(os.path.join(common.work_dir(), "corpus_test.json")) as f:
        sections = json.load(f)
    masks = {kind: np.zeros(len(x), bool) for kind in ("music", "steady")}
    for s in sections:
        masks[s["kind"]][s["start"]:s["end"]] = True
    for m in masks.values():
        m[:FS] = False
    tones = next(s for s in sections if s["name"] == "tones")
    tone_levels = (-40, -30, -20, -12, -6, -3, 0)

    def tone_slice(freq_index, level):
        start = tones["start"] + (freq_index * len(tone_levels) + tone_levels.index(level)) * (FS + FS // 4)
        return slice(start + FS // 4, start + 3 * FS // 4)  # 0.5 s: whole cycles of 220 Hz and 1 kHz

    gains = list(common.GAIN_SETTINGS)
    bare = bare_outputs(net, x, gains)
    silence = bare_outputs(net, np.zeros(2 * FS, np.float32), gains)[:, -FS // 2:]
    rows = []
    with tempfile.TemporaryDirectory() as scratch:
        for k, gain in enumerate(gains):
            target = common.read_f32(common.target_path(channel, k, "test")).astype(np.float64)
            target_hp = high_pass(target)
            shipped = shipped_output(model_file, corpus, gain, scratch)
            row = {"gain": gain}
            for kind, mask in masks.items():
                row[f"bare_{kind}"] = esr(bare[k], target, mask)
                row[f"shipped_{kind}"] = esr(shipped, target_hp, mask)
            row["silence"] = float(np.max(np.abs(silence[k])))
            row["shipped_silence"] = float(np.max(np.abs(shipped[-FS // 8:])))
            for f, hz in enumerate((220.0, 1000.0)):
                sl = tone_slice(f, -40)
                row[f"quiet_{int(hz)}_db"] = float(20 * np.log10(harmonics(shipped[sl], hz, 1)[0]
                                                                  / harmonics(target_hp[sl], hz, 1)[0]))
            if any(abs(gain - g) < 1e-9 for g in THD_GAINS):
                sl = tone_slice(0, -3)
                row["thd_target"] = thd(target[sl])
                row["thd_bare"] = thd(bare[k][sl])
                row["thd_shipped"] = thd(shipped[sl])
            rows.append(row)
    return rows


def table(results):
    lines = ["| gain | " + " | ".join(
                f"ch {c} bare | ch {c} shipped | ch {c} shipped, steady | ch {c} silence" for c in results) + " |",
             "|---|" + "---|---|---|---|" * len(results)]
    for k, gain in enumerate(common.GAIN_SETTINGS):
        cells = []
        for rows in results.values():
            r = rows[k]
            cells += [f"{r['bare_music']:.4f}", f"{r['shipped_music']:.4f}", f"{r['shipped_steady']:.4f}",
                      f"{r['silence']:.1e}"]
        lines.append(f"| {gain:.1f} | " + " | ".join(cells) + " |")
    lines.append("")
    lines.append("| gain | " + " | ".join(f"ch {c} THD guitarix | ch {c} THD bare | ch {c} THD shipped"
                                          for c in results) + " |")
    lines.append("|---|" + "---|---|---|" * len(results))
    for k, gain in enumerate(common.GAIN_SETTINGS):
        if not any(abs(gain - g) < 1e-9 for g in THD_GAINS):
            continue
        cells = []
        for rows in results.values():
            r = rows[k]
            cells += [f"{100 * r['thd_target']:.1f} %", f"{100 * r['thd_bare']:.1f} %", f"{100 * r['thd_shipped']:.1f} %"]
        lines.append(f"| {gain:.1f} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--measure-only", action="store_true", help="measure, copy and write nothing")
    parser.add_argument("--models", nargs=len(common.CHANNELS), help="model files to measure instead of the best runs")
    args = parser.parse_args()

    files = {}
    for i, channel in enumerate(common.CHANNELS):
        if args.models:
            model_file = args.models[i]
        else:
            val_esr, model_file = best_run(channel)
            print(f"channel {channel}: {os.path.basename(model_file)} (validation ESR {val_esr:.4f})")
        if not args.measure_only:
            target = os.path.join(common.ROOT, "resources", "models", f"VESKA_CH_{channel}.json")
            if os.path.abspath(model_file) != os.path.abspath(target):
                shutil.copyfile(model_file, target)
            model_file = target
        files[channel] = model_file
    # One process per channel.
    with ProcessPoolExecutor(max_workers=len(files)) as pool:
        jobs = {channel: pool.submit(measure, channel, f) for channel, f in files.items()}
        results = {channel: job.result() for channel, job in jobs.items()}
    for channel in results:
        for r in results[channel]:
            print(f"channel {channel} " + " ".join(f"{key} {value:.4g}" for key, value in r.items()), flush=True)

    text = table(results)
    print(text)
    if args.measure_only:
        return
    readme = os.path.join(common.HERE, "README.md")
    with open(readme) as f:
        doc = f.read()
    doc = re.sub(r"(<!-- esr-table -->\n).*?(\n<!-- /esr-table -->)", lambda m: m.group(1) + text + m.group(2),
                 doc, flags=re.S)
    with open(readme, "w") as f:
        f.write(doc)


if __name__ == "__main__":
    main()
