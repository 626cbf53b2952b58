#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, if any is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libwxgtk3.2-dev libglew-dev libgl1-mesa-dri libglu1-mesa-dev
  libegl-dev libegl1 libegl-mesa0
  libgtest-dev libbenchmark-dev
  libx11-dev libxtst-dev xvfb xauth x11-xserver-utils
  clang libclang-rt-dev
  libinsighttoolkit5-dev zlib1g-dev nlohmann-json3-dev
  libavcodec-dev libavformat-dev libswscale-dev libavutil-dev
  dpkg-dev librsvg2-bin
  python3 imagemagick xdotool desktop-file-utils libxml2-utils shared-mime-info libglib2.0-bin
  man-db
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
