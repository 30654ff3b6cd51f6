#!/usr/bin/env bash
# Stage 4: one training run per channel at once, one torch thread each, each
# starting from the channel's committed model (resources/models/).
# Usage: bash tools/ampmodel/train_all.sh [minutes per run, default 68]
set -euo pipefail
cd "$(dirname "$0")"
MINUTES=${1:-68}
# A gentle learning rate: the runs refine models that already fit well.
LR=(0 4e-4 8e-4)
mkdir -p work
pids=()
for channel in 1 2; do
    OMP_NUM_THREADS=1 /usr/bin/python3 train.py "$channel" --minutes "$MINUTES" --seed 3 --lr "${LR[$channel]}" \
        --init "../../resources/models/VESKA_CH_${channel}.json" > "work/train_ch${channel}_s3.log" 2>&1 &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
tail -n 1 work/train_ch*_s3.log
exit $status
