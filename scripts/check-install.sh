#!/bin/sh
# Checks the install tree and the Debian package of a build: every file where it
# belongs, the desktop entry and the metainfo valid, the package's contents and
# dependencies, and (as root) that the installed package starts.
set -e
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
STAGE=$(mktemp -d)
trap 'rm -rf "$STAGE"' EXIT

DESTDIR="$STAGE" cmake --install "$BUILD" --prefix /usr >/dev/null
fail=0
need() {
  if [ -e "$STAGE$1" ]; then echo "ok   $1"; else echo "MISSING $1"; fail=1; fi
}
need /usr/lib/zorvik/Zorvik
need /usr/lib/zorvik/ZorvikHelp
need /usr/bin/zorvik
need /usr/bin/zorvik-join
need /usr/lib/zorvik/zorvik-join
need /usr/share/zorvik/templates/Zorvik_MH.zvt
need /usr/share/zorvik/templates/Zorvik_TH-czat.zvt
need /usr/share/zorvik/templates/Zorvik_TT.zvt
need /usr/share/applications/io.github.zorvik.Zorvik.desktop
need /usr/share/metainfo/io.github.zorvik.Zorvik.metainfo.xml
need /usr/share/icons/hicolor/scalable/apps/io.github.zorvik.Zorvik.svg
desktop-file-validate "$STAGE/usr/share/applications/io.github.zorvik.Zorvik.desktop"
appstreamcli validate --no-net "$STAGE/usr/share/metainfo/io.github.zorvik.Zorvik.metainfo.xml"
# The installed help program still carries its manual.
"$BUILD/tools/zorvik-notes" list "$STAGE/usr/lib/zorvik/ZorvikHelp" >/dev/null
[ $fail -eq 0 ] || exit 1

(cd "$BUILD" && cpack -G DEB >/dev/null)
DEB=$(ls "$BUILD"/zorvik_*.deb | head -1)
echo "package: $(basename "$DEB")"
dpkg-deb -f "$DEB" Depends
dpkg-deb -c "$DEB" | grep './usr/lib/zorvik/ZorvikHelp$' >/dev/null
if [ "$(id -u)" -eq 0 ] && [ -n "$CI_INSTALL_DEB" ]; then
  "$ROOT/scripts/check-deb.sh" "$(cd "$(dirname "$DEB")" && pwd)/$(basename "$DEB")"
fi
echo "install tree and package checked"
