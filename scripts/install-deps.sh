#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs everything QuillonVR needs to build, run and test, from Debian 12's
# packages. Idempotent: does nothing when every package is already there.
set -euo pipefail

packages=(
  # build
  g++ cmake make pkg-config libgtest-dev libbenchmark-dev
  # the window and its sound adapters
  qt6-base-dev qt6-qpa-plugins libgl-dev libpulse-dev
  # PTT by CAT command or CM108 GPIO; tests: hamlib's rig daemon and client
  libhamlib-dev libhamlib-utils
  fonts-dejavu-core fonts-liberation2 xdg-utils desktop-file-utils appstream libxml2-utils
  # tests: a private sound server, a virtual X display, screenshots
  pulseaudio pulseaudio-utils xvfb xauth x11-apps imagemagick
  # performance measurement: window clicks and typing, the measuring scripts
  xdotool python3
  # the Debian package and its test: dependencies, icons, a window check
  dpkg-dev file librsvg2-bin x11-utils
  # offline tools
  libsndfile1-dev libsamplerate0-dev libpng-dev
  # the archive's day picture, appended a line at a time
  zlib1g-dev
  # sanitizers and fuzzing; formatting and lint
  clang libclang-rt-14-dev clang-format clang-tidy
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
