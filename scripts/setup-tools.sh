#!/usr/bin/env bash
# Installs the Debian packages of the offline amplifier-model pipeline
# (tools/ampmodel): training, the guitar corpus, the LV2 host and the
# guitarix amplifiers it renders. CI does not retrain, so these stay out of
# scripts/setup.sh. Safe to run again: apt only installs what is missing.
set -euo pipefail

PACKAGES=(
  cmake
  fluid-soundfont-gm
  fluidsynth
  g++
  guitarix-lv2
  libeigen3-dev
  liblilv-dev
  lilv-utils
  lv2-dev
  nlohmann-json3-dev
  ninja-build
  pkg-config
  python3-numpy
  python3-scipy
  python3-torch
)

bash "$(dirname "${BASH_SOURCE[0]}")/apt-install.sh" "${PACKAGES[@]}"
