#!/bin/sh
# Starts Zorvik on the sample fixed-files and data directories in examples/.
BUILD=${1:-build}
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ] && [ -z "$QT_QPA_PLATFORM" ]; then
  echo "Zorvik needs a graphical display (no DISPLAY or WAYLAND_DISPLAY is set); the build is in $BUILD/."
  exit 1
fi
ROOT=$(cd "$(dirname "$0")/.." && pwd)
EXE="$ROOT/$BUILD/src/app/Zorvik"
# Started from the fixed-files directory without an argument, Zorvik keeps its
# templates there and its data in the subdirectory D.
cd "$ROOT/examples" && exec "$EXE"
