#!/usr/bin/env bash
# Installs what the build and the tests need, then prepares generated resources.
# Idempotent: a second run finds nothing missing and returns at once.
set -euo pipefail
cd "$(dirname "$0")"

# One package a line, so later work adds lines.
PACKAGES=(
  cmake
  ninja-build
  g++
  ccache
  pkg-config
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libsodium-dev
  libutf8proc-dev
  jq
  libavformat-dev
  libavcodec-dev
  libavutil-dev
  libswresample-dev
  libsoxr-dev
  libfftw3-dev
  ffmpeg
  sox
  libfluidsynth-dev
  fluidsynth
  fluid-soundfont-gm
  pipewire
  pipewire-bin
  wireplumber
  dbus-daemon
  libpipewire-0.3-dev
  midicsv
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
