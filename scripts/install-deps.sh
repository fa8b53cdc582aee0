#!/bin/sh
# Installs the Debian packages the build and the tests need, when any is missing.
set -e
PKGS="cmake g++ make ninja-build pkg-config qt6-base-dev qt6-svg-dev libgmime-3.0-dev libqt6svg6 libgl-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xauth desktop-file-utils appstream dpkg-dev file"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
