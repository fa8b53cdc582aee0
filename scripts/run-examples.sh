#!/bin/sh
# Starts Zorvik on a working copy of the sample data in examples/: the copy is the
# fixed-files directory (templates, settings) and its subdirectory D the data
# directory (mails, pieces, pages, the log). `make run FRESH=1` starts from a new copy.
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ] && [ -z "$QT_QPA_PLATFORM" ]; then
  echo "Zorvik needs a graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set); it is built in $BUILD/src/app/."
  exit 1
fi
WORK="$ROOT/$BUILD/examples"
if [ -n "$FRESH" ] || [ ! -d "$WORK" ]; then
  rm -rf "$WORK"
  cp -r "$ROOT/examples" "$WORK"
fi
cd "$WORK" && exec "$ROOT/$BUILD/src/app/Zorvik"
