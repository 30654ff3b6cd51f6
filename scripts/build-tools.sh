#!/usr/bin/env bash
# Builds the C++ tools of the amplifier-model pipeline (inputstage, lv2render,
# ampchannel) into build-tools/. Run scripts/setup-tools.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S tools/ampmodel -B build-tools -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build-tools -j "${VESKA_JOBS:-4}"
