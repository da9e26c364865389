#!/usr/bin/env bash
# Installs every Debian package Korvane needs to build, test and run.
# Idempotent: quiet when everything is present; runs `apt-get update` only
# when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache git mold lld
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools
  qt6-webengine-dev qt6-webengine-dev-tools
  qt6-multimedia-dev qt6-svg-dev qt6-image-formats-plugins libqt6svg6
  qtkeychain-qt6-dev
  libjavascriptcoregtk-4.1-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libheif-dev libsqlite3-dev libssl-dev libxxhash-dev libfontconfig-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth dbus dbus-x11 btrfs-progs ffmpeg hyperfine gdu ncdu
  jdupes rdfind fdupes btrfs-compsize libheif-examples faketime
  fonts-noto-core fonts-dejavu-core
  gstreamer1.0-plugins-good gstreamer1.0-libav
  python3 bc time
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
