#!/usr/bin/env bash
# Installs what is missing, builds the optimised standalone program and VST3, installs the
# VST3 into ~/.vst3 (where Linux hosts look for one user's plug-ins), and starts the
# standalone program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

BUILD_DIR=${VESKA_BUILD_DIR:-build-release}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESKA_TESTS=OFF -DVESKA_BENCH=ON
cmake --build "$BUILD_DIR" -j "${VESKA_JOBS:-$(nproc)}"
cmake --install "$BUILD_DIR" --prefix "$HOME" >/dev/null

exec "$BUILD_DIR/VESKA_artefacts/Release/Standalone/VESKA" "$@"
