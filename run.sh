#!/usr/bin/env bash
# Installs, builds and runs the program. Without a display and without arguments it renders the built-in
# "jade" song into a new folder under build/ and prints the command line's summary.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build --target quillmar
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  out="build/renders/jade-$(date -u +%Y%m%d-%H%M%S)-$$"
  echo "run: no display; rendering the jade song into $out" >&2
  exec build/quillmar --cli render --from jade --out "$out" --stems all
fi
exec build/quillmar "$@"
