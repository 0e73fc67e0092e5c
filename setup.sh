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
  socat
  python3
  python3-mido
  python3-jsonschema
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
  libjavascriptcoregtk-4.1-dev
  abcmidi
  musescore3
  lilypond
  libexpat1-dev
  libxml2-utils
  chromium
  poppler-utils
  shared-mime-info
  qt6-base-dev
  qt6-declarative-dev
  qt6-svg-dev
  libqt6opengl6-dev
  qml6-module-qtquick
  qml6-module-qtquick-controls
  qml6-module-qtquick-templates
  qml6-module-qtquick-layouts
  qml6-module-qtquick-window
  qml6-module-qtquick-shapes
  qml6-module-qtqml-workerscript
  qml6-module-qttest
  qml6-module-qtquick-dialogs
  qml6-module-qt-labs-folderlistmodel
  qt6-translations-l10n
  fonts-noto-core
  fonts-noto-cjk
  liblilv-dev
  lv2-dev
  swh-lv2
  x42-plugins
  setbfree
  mda-lv2
  drumkv1-lv2
  lilv-utils
  xvfb
  xdotool
  at-spi2-core
  python3-pyatspi
  x11-utils
  qt6-qpa-plugins
  libasound2-dev
  alsa-utils
  aubio-tools
  locales
  libcurl4-openssl-dev
  libarchive-dev
  python3-semver
  openssl
  appstream
  desktop-file-utils
  libcairo2-dev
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
  # The LV2 instrument pulls in jackd2, whose install would otherwise ask about real-time limits.
  echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo_cmd[@]}" debconf-set-selections
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The built-in sample set in Resources/generated, made by our own builder from Debian's General MIDI
# soundfont. It runs only when the soundfont, its licence text or the builder's version changed. The
# builder writes into a temporary folder beside the set, and its files are renamed into place only after
# it succeeded, with the stamp last, so a failed or interrupted run never leaves a set that looks current.
build_sample_set() {
  local soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
  local license=/usr/share/doc/fluid-soundfont-gm/copyright
  local generated=Resources/generated
  local builder=build/tools/samplesets/quillmar_samplesets
  if [ ! -r "$soundfont" ]; then
    echo "setup: $soundfont is missing (package fluid-soundfont-gm)" >&2
    return 1
  fi
  if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
  fi
  cmake --build build --target quillmar_samplesets > /dev/null
  local license_args=() license_hash=none
  if [ -r "$license" ]; then
    license_args=(--license "$license")
    license_hash=$(sha256sum "$license" | cut -d' ' -f1)
  fi
  local stamp
  stamp="$(sha256sum "$soundfont" | cut -d' ' -f1) $license_hash $("$builder" --version)"
  mkdir -p "$generated"
  if [ -f "$generated/Ensemble.dat" ] && [ -f "$generated/Ensemble.json" ] &&
     [ "$(cat "$generated/.samplesets-stamp" 2>/dev/null)" = "$stamp" ]; then
    return 0
  fi
  rm -rf "$generated"/.samplesets.*
  local tmp
  tmp=$(mktemp -d "$generated/.samplesets.XXXXXX")
  echo "setup: building the sample set from $soundfont"
  if ! "$builder" --soundfont "$soundfont" --out "$tmp" "${license_args[@]}"; then
    rm -rf "$tmp"
    echo "setup: the sample set could not be built" >&2
    return 1
  fi
  rm -f "$generated/.samplesets-stamp"
  local file
  for file in "$tmp"/*; do
    mv -f "$file" "$generated/"
  done
  printf '%s\n' "$stamp" > "$tmp/.samplesets-stamp"
  mv -f "$tmp/.samplesets-stamp" "$generated/.samplesets-stamp"
  rmdir "$tmp"
}
build_sample_set

# The interface's symbols: @tabler/icons (MIT SVGs) at a pinned version, installed with the machine's npm
# into build/npm/icons, then one SVG per row of Sources/frame/SymbolTable.tsv written to
# Resources/generated/icons. The icons are rebuilt only when the version, the table or the script changed;
# the new folder replaces the old one only when complete.
build_icons() {
  local version=3.57.0
  local table=Sources/frame/SymbolTable.tsv
  local script=tools/icons/build-icons.mjs
  local out=Resources/generated/icons
  local npmdir=build/npm/icons
  local package=$npmdir/node_modules/@tabler/icons
  if ! command -v node > /dev/null || ! command -v npm > /dev/null; then
    # Machines of this kind come with Node.js; where one does not, Debian's serves.
    echo "setup: installing nodejs and npm"
    local sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends nodejs npm
  fi
  local stamp
  stamp="$version $(cat "$table" "$script" | sha256sum | cut -d' ' -f1)"
  if [ -d "$out" ] && [ "$(cat "$out/.icons-stamp" 2>/dev/null)" = "$stamp" ]; then
    return 0
  fi
  if [ "$(node -p 'require(process.argv[1]).version' "$PWD/$package/package.json" 2>/dev/null)" != "$version" ]; then
    mkdir -p "$npmdir"
    [ -f "$npmdir/package.json" ] || printf '{ "private": true }\n' > "$npmdir/package.json"
    echo "setup: installing @tabler/icons@$version"
    npm install --prefix "$npmdir" --no-audit --no-fund --ignore-scripts --save-exact "@tabler/icons@$version" > /dev/null
  fi
  rm -rf "$out".tmp.*
  local tmp
  tmp=$(mktemp -d "$out.tmp.XXXXXX")
  if ! node "$script" "$table" "$package" "$tmp" > /dev/null; then
    rm -rf "$tmp"
    echo "setup: the icons could not be built" >&2
    return 1
  fi
  printf '%s\n' "$stamp" > "$tmp/.icons-stamp"
  rm -rf "$out"
  mv "$tmp" "$out"
}
build_icons

# The pattern language: pinned @strudel/core and @strudel/mini (AGPL-3.0-or-later) with esbuild, installed
# into build/npm/strudel, and our wrapper Resources/scripts/strudel/ bundled into one self-contained script,
# Resources/generated/scripts/strudel.js, with the packages' licence files beside it. The two names the
# packages take from a browser or Node (performance.now, process.env.NODE_ENV) are defined at bundling, so
# the script also loads in the production-script context, which has no shims. Node.js comes from the icons
# step above.
build_strudel() {
  local versions="@strudel/core@1.2.6 @strudel/mini@1.2.6 esbuild@0.28.2"
  local source=Resources/scripts/strudel
  local out=Resources/generated/scripts
  local npmdir=build/npm/strudel
  local stamp
  # The stamp covers the packages, our source and this recipe, so a changed flag bundles again.
  stamp="$versions $( (cat "$source"/*.mjs; declare -f build_strudel) | sha256sum | cut -d' ' -f1)"
  # The packages stay installed even when the bundle is current: the tests compare our bundle with them.
  local installed=no
  if [ "$(cat "$npmdir/.versions" 2>/dev/null)" = "$versions" ]; then installed=yes; fi
  if [ -f "$out/strudel.js" ] && [ "$(cat "$out/.strudel-stamp" 2>/dev/null)" = "$stamp" ] && [ $installed = yes ]; then
    return 0
  fi
  if [ $installed = no ]; then
    rm -rf "$npmdir"
    mkdir -p "$npmdir"
    printf '{ "private": true }\n' > "$npmdir/package.json"
    echo "setup: installing $versions"
    # shellcheck disable=SC2086
    npm install --prefix "$npmdir" --no-audit --no-fund --ignore-scripts --save-exact $versions > /dev/null
    printf '%s\n' "$versions" > "$npmdir/.versions"
  fi
  rm -rf "$out".tmp.*
  local tmp
  tmp=$(mktemp -d "$out.tmp.XXXXXX")
  if ! NODE_PATH="$PWD/$npmdir/node_modules" "$npmdir/node_modules/.bin/esbuild" "$source/strudel.mjs" \
      --bundle --format=iife --platform=neutral --main-fields=module,main \
      --define:process.env.NODE_ENV='"production"' --define:performance.now=Date.now --legal-comments=inline --log-level=warning \
      --banner:js="// Quillmar's pattern library with $versions bundled in; @strudel/core and @strudel/mini are AGPL-3.0-or-later (licence files beside this file)." \
      --outfile="$tmp/strudel.js"; then
    rm -rf "$tmp"
    echo "setup: the strudel library could not be bundled" >&2
    return 1
  fi
  cp "$npmdir/node_modules/@strudel/core/LICENSE" "$tmp/strudel-core.LICENSE"
  cp "$npmdir/node_modules/@strudel/mini/LICENSE" "$tmp/strudel-mini.LICENSE"
  for package in fraction.js @kabelsalat/web; do
    local licence
    licence=$(ls "$npmdir/node_modules/$package"/LICEN[CS]E* 2>/dev/null | head -n 1)
    if [ -n "$licence" ]; then cp "$licence" "$tmp/$(echo "$package" | tr '/@' '-_').LICENSE"; fi
  done
  printf '%s\n' "$stamp" > "$tmp/.strudel-stamp"
  chmod 755 "$tmp"
  rm -rf "$out"
  mv "$tmp" "$out"
}
build_strudel

# Our own pictures (the classic badge, the artwork bank, the window icons), drawn by tools/artwork into
# Resources/generated/artwork; redrawn only when the drawing program's version changed.
build_artwork() {
  local out=Resources/generated/artwork
  local tool=build/tools/artwork/quillmar_artwork
  if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
  fi
  cmake --build build --target quillmar_artwork > /dev/null
  local stamp
  stamp=$("$tool" --version)
  if [ -d "$out" ] && [ "$(cat "$out/.artwork-stamp" 2>/dev/null)" = "$stamp" ]; then
    return 0
  fi
  rm -rf "$out".tmp.*
  local tmp
  tmp=$(mktemp -d "$out.tmp.XXXXXX")
  if ! "$tool" --out "$tmp" 2> /dev/null; then
    rm -rf "$tmp"
    echo "setup: the artwork could not be drawn" >&2
    return 1
  fi
  printf '%s\n' "$stamp" > "$tmp/.artwork-stamp"
  rm -rf "$out"
  mv "$tmp" "$out"
}
build_artwork

# The hall impulse response of the room panel (SpaceIR.wav), written by tools/spaceir into
# Resources/generated; rewritten only when the generator's version changed.
build_spaceir() {
  local generated=Resources/generated
  local tool=build/tools/spaceir/quillmar_spaceir
  if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
  fi
  cmake --build build --target quillmar_spaceir > /dev/null
  local stamp
  stamp=$("$tool" --version)
  if [ -f "$generated/SpaceIR.wav" ] && [ "$(cat "$generated/.spaceir-stamp" 2>/dev/null)" = "$stamp" ]; then
    return 0
  fi
  mkdir -p "$generated"
  rm -rf "$generated"/.spaceir.*
  local tmp
  tmp=$(mktemp -d "$generated/.spaceir.XXXXXX")
  if ! "$tool" --out "$tmp"; then
    rm -rf "$tmp"
    echo "setup: the impulse response could not be written" >&2
    return 1
  fi
  mv -f "$tmp/SpaceIR.wav" "$generated/SpaceIR.wav"
  rm -rf "$tmp"
  printf '%s\n' "$stamp" > "$generated/.spaceir-stamp"
}
build_spaceir
