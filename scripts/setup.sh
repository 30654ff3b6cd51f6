#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the program and the content tools need.
# Safe to run again: apt only installs what is missing.
set -euo pipefail

PACKAGES=(
  ccache
  cmake
  fonts-dejavu-core
  fonts-dejavu-extra
  fonts-league-spartan
  fluxbox
  g++
  googletest
  icewm
  juce-modules-source
  juce-tools
  libasound2-dev
  libcurl4-gnutls-dev
  libeigen3-dev
  libflac-dev
  libfontconfig1-dev
  libfreetype-dev
  libgtest-dev
  libjack-jackd2-dev
  liblo-tools
  libogg-dev
  libvorbis-dev
  libx11-dev
  libxcomposite-dev
  libxcursor-dev
  libxext-dev
  libxinerama-dev
  libxrandr-dev
  libxrender-dev
  libxtst6
  ninja-build
  nlohmann-json3-dev
  openbox
  pkg-config
  python3-fonttools
  python3-numpy
  python3-scipy
  twm
  x11-utils
  xauth
  xvfb
)

bash "$(dirname "${BASH_SOURCE[0]}")/apt-install.sh" "${PACKAGES[@]}"
