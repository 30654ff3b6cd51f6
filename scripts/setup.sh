#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and make its content.
set -euo pipefail

PACKAGES=(
    fonts-dejavu-core
    fonts-league-spartan
    python3-fonttools
    python3-numpy
    python3-scipy
)

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${PACKAGES[@]}"
