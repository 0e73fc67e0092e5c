#!/bin/sh
# Runs a test program where assistive technology can reach it: its own X server (xvfb-run picks a free
# display), its own session bus, the accessibility bus started on it and Qt's xcb platform with its
# AT-SPI bridge always on. When the accessibility bus does not come up, the program still runs with
# QUILLMAR_ATSPI=0 and skips what needs it.
set -u
if [ "${QUILLMAR_ATSPI_INNER:-}" != 1 ]; then
  QUILLMAR_ATSPI_INNER=1 exec xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- "$0" "$@"
fi
launcher=/usr/libexec/at-spi-bus-launcher
QUILLMAR_ATSPI=0
pid=
if [ -x "$launcher" ]; then
  "$launcher" --launch-immediately &
  pid=$!
  i=0
  while [ $i -lt 50 ]; do
    if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
         > /dev/null 2>&1; then
      QUILLMAR_ATSPI=1
      break
    fi
    sleep 0.1
    i=$((i + 1))
  done
fi
export QUILLMAR_ATSPI
export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QT_ACCESSIBILITY=1
"$@"
status=$?
[ -n "$pid" ] && kill "$pid" 2> /dev/null
exit $status
