#!/usr/bin/env bash
# Stage 4: one training run per channel at once, one torch thread each, each
# starting from the channel's committed model (resources/models/).
# Usage: bash tools/ampmodel/train_all.sh [minutes per run, default 68 and 92]
set -euo pipefail
cd "$(dirname "$0")"
# The budgets that made the committed models: 68 min for channel 1, 92 for channel 2.
MINUTES=(0 "${1:-68}" "${1:-92}")
# Gentle learning rates: the runs refine models that already fit well. Channel 2's aim
# binds at full gain, so its run draws high gains more often and keeps the model with
# the best mean plus twice the worst gain's validation ESR; its output in silence is
# left to the channel's 30 Hz high-pass (a silence term cost it ESR at high gain).
ARGS1=(--seed 3 --lr 4e-4)
ARGS2=(--seed 13 --lr 1.5e-4 --silence-weight 0 --silence-cost 0 --worst 2 --high-gain 3)
mkdir -p work
pids=()
for channel in 1 2; do
    args_name="ARGS${channel}[@]"
    OMP_NUM_THREADS=1 /usr/bin/python3 train.py "$channel" --minutes "${MINUTES[$channel]}" "${!args_name}" \
        --init "../../resources/models/VESKA_CH_${channel}.json" > "work/train_ch${channel}.log" 2>&1 &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
tail -n 1 work/train_ch*.log
exit $status
