"""Stage 4: training.

Trains the amplifier network (ampnet.AmpNet) of one channel on the rendered
input and targets: random segments at random gain settings, a warm-up of the
recurrent state without gradients, then truncated back-propagation through
time in chunks, the loss being the error-to-signal ratio (ESR) against each
gain setting's mean target power, plus a DC term and a heavier weight on the
stretches of digital silence (the output there must settle to zero). The learning rate follows a
cosine over a fixed wall-clock budget; the model with the lowest validation
ESR is kept and exported in the plug-in's JSON layout.

Usage: python3 tools/ampmodel/train.py CHANNEL [--minutes 35] [--threads 1] [--seed 1]
                                             [--lr 5e-3] [--resume [--resume-from RUN.pt] | --init MODEL.json]
                                             [--silence-weight 50] [--silence-cost 10] [--worst 0]
                                             [--high-gain 0]
Output: work/ch<CHANNEL>_seed<SEED>.json (the best model), .pt (its weights)
and .val (its validation ESR); evaluate.py picks the best run per channel.
"""

import argparse
import math
import os
import sys
import time

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ampnet  # noqa: E402
import common  # noqa: E402

WARMUP = 1000      # samples run without gradients before each segment
CHUNK = 512        # samples per truncated back-propagation step
CHUNKS = 8         # chunks per segment
BATCH = 64
# Validation during training: 12 s of the validation set (every kind of
# material, see make_corpus.py) in 0.5 s pieces, each after 0.1 s of the audio
# before it.
VAL_SECONDS, VAL_PIECE, VAL_PREROLL = 12, 24000, 4800
# Extra weight of the error where the corpus is digital silence: a constant
# output of 1e-3 there costs about as much as an ESR of 1e-3.
SILENCE_WEIGHT = 50.0


def load_split(channel, split):
    """The input and the targets of every gain setting, read into memory
    (random segments from a memory map crawl once the page cache is short)."""
    x = common.read_f32(common.input_path(split))
    ys = [common.read_f32(common.target_path(channel, k, split)) for k in range(len(common.GAIN_SETTINGS))]
    return x, ys


def esr(pred, target):
    return float(torch.sum((pred - target) ** 2) / torch.sum(target ** 2))


def chopped(x, ys, seconds=None, piece=VAL_PIECE, preroll=VAL_PREROLL):
    """Pieces of the whole split for every gain setting, each with a pre-roll
    of the audio before it, for a batched (and fast) evaluation."""
    n = len(x) if seconds is None else min(len(x), seconds * common.SAMPLE_RATE)
    xs, gs, ts, ms = [], [], [], []
    for k, gain in enumerate(common.GAIN_SETTINGS):
        for start in range(0, n, piece):
            end = min(n, start + piece)
            pre = max(0, start - preroll)
            seg = torch.zeros(preroll + piece)
            tgt = torch.zeros(preroll + piece)
            seg[preroll - (start - pre):preroll + end - start] = torch.from_numpy(np.array(x[pre:end]))
            tgt[preroll:preroll + end - start] = torch.from_numpy(np.array(ys[k][start:end]))
            valid = torch.zeros(preroll + piece)
            valid[preroll:preroll + end - start] = 1.0
            xs.append(seg)
            ts.append(tgt)
            ms.append(valid)
            gs.append(k)
    return torch.stack(xs), torch.tensor(gs), torch.stack(ts), torch.stack(ms), preroll


def evaluate(net, pieces, span=4096):
    """ESR per gain setting over the pieces (pre-roll excluded). All pieces
    run as one batch, in spans of time with the state carried, which keeps
    the memory small."""
    xs, gs, ts, valid, preroll = pieces
    gain = torch.tensor(common.GAIN_SETTINGS, dtype=torch.float32)[gs].unsqueeze(1)
    err = torch.zeros(len(xs), dtype=torch.float64)
    energy = torch.zeros(len(xs), dtype=torch.float64)
    state = None
    with torch.no_grad():
        for t0 in range(0, xs.shape[1], span):
            x = xs[:, t0:t0 + span]
            out, state = net(x, gain.expand_as(x), state)
            if t0 + x.shape[1] <= preroll:
                continue
            skip = max(0, preroll - t0)
            d = ((out[:, skip:] - ts[:, t0 + skip:t0 + span]) * valid[:, t0 + skip:t0 + span]).double()
            err += torch.sum(d ** 2, dim=1)
            energy += torch.sum(ts[:, t0 + skip:t0 + span].double() ** 2, dim=1)
    return [float(err[gs == k].sum() / energy[gs == k].sum()) for k in range(len(common.GAIN_SETTINGS))]


def silence_output(net, seconds=1.0):
    """Largest output magnitude, per gain setting, over the last quarter of
    a stretch of zero input started from the zero state."""
    n = int(seconds * common.SAMPLE_RATE)
    gains = torch.tensor(common.GAIN_SETTINGS, dtype=torch.float32).unsqueeze(1).expand(-1, n)
    with torch.no_grad():
        out, _ = net(torch.zeros_like(gains), gains)
    return out[:, -n // 4:].abs().max(dim=1).values.tolist()


def score(per_gain, silence, worst=0.0, silence_cost=10.0):
    """What the run keeps its best model by: the mean validation ESR (plus
    `worst` times the worst gain's, for a channel whose aim binds at one end
    of the knob), plus a steep cost for an output in silence above 5e-4."""
    return (float(np.mean(per_gain)) + worst * float(np.max(per_gain))
            + silence_cost * max(0.0, max(silence) - 5e-4))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("channel", type=int, choices=sorted(common.CHANNELS))
    parser.add_argument("--minutes", type=float, default=35.0)
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--lr", type=float, default=5e-3)
    parser.add_argument("--resume", action="store_true", help="start from this run's best weights")
    parser.add_argument("--resume-from", help="with --resume: the weights (.pt) of another run")
    parser.add_argument("--init", help="start from the weights of this model file (e.g. the committed model)")
    parser.add_argument("--silence-weight", type=float, default=SILENCE_WEIGHT,
                        help="extra weight of the error where the corpus is digital silence")
    parser.add_argument("--silence-cost", type=float, default=10.0,
                        help="score cost per unit of output in silence above 5e-4")
    parser.add_argument("--worst", type=float, default=0.0,
                        help="weight of the worst gain's validation ESR in the score")
    parser.add_argument("--high-gain", type=float, default=0.0,
                        help="draw gain settings with weight 1 + H * gain (0: uniform)")
    args = parser.parse_args()
    keep_score = lambda per_gain, silence: score(per_gain, silence, args.worst, args.silence_cost)  # noqa: E731
    gain_odds = 1.0 + args.high_gain * np.array(common.GAIN_SETTINGS)
    gain_odds /= gain_odds.sum()

    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    rng = np.random.default_rng(args.seed)
    run = os.path.join(common.work_dir(), f"ch{args.channel}_seed{args.seed}")
    out_path, ckpt_path, val_path = run + ".json", run + ".pt", run + ".val"

    x, ys = load_split(args.channel, "train")
    silent_input = common.read_f32(os.path.join(common.work_dir(), "corpus_train.f32")) == 0.0
    power = torch.tensor([float(np.mean(np.square(y, dtype=np.float64))) for y in ys])
    val_pieces = chopped(*load_split(args.channel, "val"), seconds=VAL_SECONDS)
    gains = torch.tensor(common.GAIN_SETTINGS, dtype=torch.float32)

    net = ampnet.AmpNet()
    if args.resume:
        net.load_state_dict(torch.load(args.resume_from or ckpt_path))
    elif args.init:
        net = ampnet.load_model(args.init)
    opt = torch.optim.Adam(net.parameters(), lr=args.lr)
    seg_len = WARMUP + CHUNK * CHUNKS
    budget = args.minutes * 60.0
    start_time = time.time()
    next_val = float(os.environ.get("VAL_EVERY", 180))
    best = math.inf
    if args.resume or args.init:
        per_gain = evaluate(net, val_pieces)
        silence = silence_output(net)
        best = keep_score(per_gain, silence)
        torch.save(net.state_dict(), ckpt_path)
        ampnet.save_model(net, out_path)
        with open(val_path, "w") as f:
            f.write(f"{best}\n")
        print(f"starting at validation ESR {np.mean(per_gain):.4f} [" + " ".join(f"{v:.3f}" for v in per_gain)
              + f"], silence {max(silence):.1e}, score {best:.4f}", flush=True)
    step = 0
    print(f"channel {args.channel}: {len(x) / common.SAMPLE_RATE:.0f} s of training audio x "
          f"{len(common.GAIN_SETTINGS)} gains, budget {args.minutes} min", flush=True)

    while True:
        elapsed = time.time() - start_time
        if elapsed >= budget:
            break
        lr = 1e-4 + 0.5 * (args.lr - 1e-4) * (1 + math.cos(math.pi * elapsed / budget))
        for group in opt.param_groups:
            group["lr"] = lr

        starts = rng.integers(0, len(x) - seg_len, BATCH)
        kn = rng.choice(len(common.GAIN_SETTINGS), BATCH, p=gain_odds)
        ks = torch.from_numpy(kn)
        idx = starts[:, None] + np.arange(seg_len)
        xb = torch.from_numpy(np.asarray(x[idx]))
        silent = torch.from_numpy(silent_input[idx]).float() * args.silence_weight
        yb = torch.empty(BATCH, seg_len)
        for k in np.unique(kn):
            yb[kn == k] = torch.from_numpy(np.asarray(ys[k][idx[kn == k]]))
        gb = gains[ks].unsqueeze(1).expand(BATCH, seg_len)
        norm = power[ks].unsqueeze(1)

        with torch.no_grad():
            _, state = net(xb[:, :WARMUP], gb[:, :WARMUP])
        for c in range(CHUNKS):
            sl = slice(WARMUP + c * CHUNK, WARMUP + (c + 1) * CHUNK)
            pred, state = net(xb[:, sl], gb[:, sl], state)
            err = pred - yb[:, sl]
            loss = (torch.mean(err ** 2 * (1.0 + silent[:, sl]) / norm)
                    + torch.mean(torch.mean(err, dim=1) ** 2 / norm.squeeze(1)))
            opt.zero_grad()
            loss.backward()
            torch.nn.utils.clip_grad_norm_(net.parameters(), 1.0)
            opt.step()
            state = tuple(s.detach() for s in state)
            step += 1

        if time.time() - start_time >= next_val or time.time() - start_time >= budget:
            next_val = time.time() - start_time + float(os.environ.get("VAL_EVERY", 180))
            per_gain = evaluate(net, val_pieces)
            silence = silence_output(net)
            mean = keep_score(per_gain, silence)
            marker = ""
            if mean < best:
                best = mean
                torch.save(net.state_dict(), ckpt_path)
                ampnet.save_model(net, out_path)
                with open(val_path, "w") as f:
                    f.write(f"{mean}\n")
                marker = " *"
            print(f"{(time.time() - start_time) / 60:5.1f} min, step {step}, lr {lr:.2e}, loss {float(loss):.4f}, "
                  f"val ESR {np.mean(per_gain):.4f} [" + " ".join(f"{v:.3f}" for v in per_gain) + "]"
                  + f", silence {max(silence):.1e}, score {mean:.4f}" + marker, flush=True)

    print(f"best score {best:.4f}; model in {out_path}")


if __name__ == "__main__":
    main()
