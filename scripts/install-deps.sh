#!/bin/sh
# Installs the Debian packages a make target needs, when any is missing.
# Usage: install-deps.sh GROUP...   (build, test, bench, sanitize, package, fuzz)
set -e
PKGS=""
[ $# -gt 0 ] || set -- build
for group in "$@"; do
  case "$group" in
    # Building and running Zorvik.
    # dpkg-dev gives the hardening flags (dpkg-buildflags).
    build) PKGS="$PKGS cmake g++ make ninja-build pkg-config dpkg-dev qt6-base-dev qt6-svg-dev libqt6svg6 libgl-dev libgmime-3.0-dev" ;;
    # The tests: Qt's own translations (the dialogs' buttons follow the desktop's language).
    test) PKGS="$PKGS qt6-translations-l10n" ;;
    bench) PKGS="$PKGS libbenchmark-dev" ;;
    # AddressSanitizer and UBSan come with g++.
    sanitize) ;;
    # The install tree and the .deb: icons, man pages and their checks.
    package) PKGS="$PKGS file desktop-file-utils appstream lintian help2man librsvg2-bin qt6-translations-l10n" ;;
    fuzz) PKGS="$PKGS clang libclang-rt-14-dev" ;;
    *) echo "install-deps.sh: unknown group $group" >&2; exit 2 ;;
  esac
done
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
