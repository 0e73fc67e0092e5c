#!/usr/bin/env bash
# Installs, builds and runs the program.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build build --target quillmar
exec build/quillmar "$@"
