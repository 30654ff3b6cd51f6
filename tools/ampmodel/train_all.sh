#!/usr/bin/env bash
# Stage 4: two training runs per channel at once, one torch thread each.
# Usage: bash tools/ampmodel/train_all.sh [minutes per run, default 60]
set -euo pipefail
cd "$(dirname "$0")"
MINUTES=${1:-60}
mkdir -p work
pids=()
for channel in 1 2; do
    OMP_NUM_THREADS=1 /usr/bin/python3 train.py "$channel" --minutes "$MINUTES" --seed 1 --lr 5e-3 > "work/train_ch${channel}_s1.log" 2>&1 &
    pids+=($!)
    OMP_NUM_THREADS=1 /usr/bin/python3 train.py "$channel" --minutes "$MINUTES" --seed 2 --lr 2.5e-3 > "work/train_ch${channel}_s2.log" 2>&1 &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
tail -n 1 work/train_ch*_s*.log
exit $status
