#!/usr/bin/env bash
# Installs what Vemo needs to build, test and run (Debian 12). Sourced by
# run.sh and test.sh; `source ./deps.sh packaging` (package.sh, .ci/run) adds
# the tools that make and check the Debian packages.
set -euo pipefail

# Building (man pages included), running and testing.
VEMO_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config help2man
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  zlib1g-dev libdeflate-dev libtiff-dev libjpeg-dev liblcms2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei xvfb xauth
  imagemagick python3 python3-psd-tools python3-pil
  poppler-utils ghostscript
  libgif-dev libwebp-dev libopencv-dev
)
# Making and checking the Debian packages.
VEMO_PACKAGING_TOOLS=(
  dpkg-dev file lintian appstream desktop-file-utils man-db
)
if [ "${1:-}" = packaging ]; then
  VEMO_PACKAGES+=("${VEMO_PACKAGING_TOOLS[@]}")
fi

missing=()
for p in "${VEMO_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
