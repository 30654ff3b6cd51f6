"""Stage 4b: the output layer refitted by least squares.

The network's output is linear in the dense layer's weights and bias once the
LSTM's hidden states are known, so for a trained LSTM the best dense layer is
a weighted least-squares fit. This one fits it on pieces of the training set
at every gain setting (error weighted as the training loss weights it:
against each gain's target power, 50 times where the corpus is silent), plus
the hidden states the network settles to in a stretch of silence at every
gain, with a large weight, so the output in silence is held at zero. The LSTM
is left as it is.

Usage: python3 tools/ampmodel/refit_dense.py MODEL.json OUT.json CHANNEL
       [--pieces 80] [--silence-weight 0.2]
"""

import argparse
import os
import sys

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ampnet  # noqa: E402
import common  # noqa: E402
import train  # noqa: E402

FS = common.SAMPLE_RATE


def hidden_states(net, x, gains, span=4096):
    """Yields (t0, h) spans of the LSTM's hidden states for inputs x (batch, time)."""
    state = None
    with torch.no_grad():
        for t0 in range(0, x.shape[1], span):
            xs = x[:, t0:t0 + span]
            h, state = net.rec(torch.stack((xs, gains.expand_as(xs)), dim=-1), state)
            yield t0, h.double()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("model")
    parser.add_argument("out")
    parser.add_argument("channel", type=int, choices=sorted(common.CHANNELS))
    parser.add_argument("--pieces", type=int, default=80, help="1 s pieces of the training set")
    parser.add_argument("--silence-weight", type=float, default=0.2,
                        help="share of the fit's weight given to the settled silence states")
    args = parser.parse_args()
    torch.set_num_threads(1)
    rng = np.random.default_rng(5)

    net = ampnet.load_model(args.model)
    x, ys = train.load_split(args.channel, "train")
    silent = common.read_f32(os.path.join(common.work_dir(), "corpus_train.f32")) == 0.0
    power = np.array([np.mean(np.square(y, dtype=np.float64)) for y in ys])
    n_gains = len(common.GAIN_SETTINGS)

    warm = train.WARMUP
    starts = rng.integers(0, len(x) - FS - warm, args.pieces)
    idx = starts[:, None] + np.arange(warm + FS)
    xb = np.tile(x[idx], (n_gains, 1))
    kb = np.repeat(np.arange(n_gains), args.pieces)
    yb = np.concatenate([ys[k][idx] for k in range(n_gains)])
    wb = (1.0 + 50.0 * np.tile(silent[idx], (n_gains, 1))) / power[kb][:, None]
    gains = torch.tensor(np.array(common.GAIN_SETTINGS)[kb], dtype=torch.float32).unsqueeze(1)

    a = np.zeros((21, 21))
    c = np.zeros(21)
    for t0, h in hidden_states(net, torch.from_numpy(xb), gains):
        t1 = t0 + h.shape[1]
        if t1 <= warm:
            continue
        skip = max(0, warm - t0)
        hh = torch.cat((h[:, skip:], torch.ones(h.shape[0], h.shape[1] - skip, 1, dtype=torch.float64)), dim=-1)
        hh = hh.reshape(-1, 21).numpy()
        r = (yb[:, t0 + skip:t1] - xb[:, t0 + skip:t1]).reshape(-1)
        w = wb[:, t0 + skip:t1].reshape(-1)
        a += hh.T @ (hh * w[:, None])
        c += hh.T @ (r * w)
    music_weight = np.trace(a)

    # The settled states in silence: 2 s of zero input from the zero state,
    # the last half second of it, every gain.
    g = torch.tensor(common.GAIN_SETTINGS, dtype=torch.float32).unsqueeze(1)
    zeros = torch.zeros(n_gains, 2 * FS)
    hs = [h for t0, h in hidden_states(net, zeros, g) if t0 >= int(1.5 * FS)]
    hs = torch.cat(hs, dim=1)
    hs = torch.cat((hs, torch.ones(hs.shape[0], hs.shape[1], 1, dtype=torch.float64)), dim=-1).reshape(-1, 21).numpy()
    s = hs.T @ hs
    a += s * (args.silence_weight * music_weight / np.trace(s))

    old = np.concatenate([net.lin.weight.detach().double().numpy()[0], net.lin.bias.detach().double().numpy()])
    new = np.linalg.solve(a + 1e-9 * np.trace(a) * np.eye(21), c)
    with torch.no_grad():
        net.lin.weight[0] = torch.from_numpy(new[:20]).float()
        net.lin.bias[0] = float(new[20])
    silence = train.silence_output(net)
    print(f"dense layer refitted (change {np.linalg.norm(new - old):.3g}); silence output per gain: "
          + " ".join(f"{v:.1e}" for v in silence), flush=True)
    ampnet.save_model(net, args.out)


if __name__ == "__main__":
    main()
