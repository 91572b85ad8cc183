#!/usr/bin/env bash
# Installs the Debian packages Lattisculpt needs to build, run and test.
# Idempotent: packages already present are not fetched again, and the
# package lists are refreshed only when something is missing.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-svg-dev libgl-dev
  libproj-dev proj-data proj-bin libeigen3-dev libxxhash-dev
  exfatprogs exfat-fuse
  libcurl4-openssl-dev libcanberra-dev libuemf-dev imagemagick
  fonts-liberation2 fonts-dejavu-core
  gdal-bin libxml2-utils poppler-utils python3
  xvfb xdotool x11-utils openbox libxcb1-dev
  clang-format
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
