#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine (as root, or through sudo). Idempotent:
# packages already present are not touched.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config binutils python3
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  juce-modules-source libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev
  libxcursor-dev libxext-dev libxcomposite-dev libasound2-dev libpng-dev libjpeg-dev zlib1g-dev
  dragonfly-reverb-vst iem-plugin-suite-vst
  fonts-font-awesome fonts-dejavu-core
  xvfb xauth libxtst-dev
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
