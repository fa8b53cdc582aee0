#!/bin/sh
# Checks the install tree and the Debian package of a build: every file where it
# belongs, the desktop entry, icons, metainfo and man pages right, the programs
# hardened, a clear end without a display, lintian clean, and (as root with
# CI_INSTALL_DEB set) that the installed package starts.
set -e
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
STAGE=$(mktemp -d)
trap 'rm -rf "$STAGE"' EXIT

DESTDIR="$STAGE" cmake --install "$BUILD" --prefix /usr >/dev/null
fail=0
ok() { echo "ok   $*"; }
bad() {
  echo "FAILED $*"
  fail=1
}
need() {
  if [ -e "$STAGE$1" ]; then ok "$1"; else bad "missing $1"; fi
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
need /usr/share/doc/zorvik/copyright
need /usr/share/doc/zorvik/changelog.gz
# A build tool only.
[ ! -e "$STAGE/usr/bin/zorvik-notes" ] && ok "zorvik-notes not installed" || bad "zorvik-notes is installed in /usr/bin"

# The desktop entry: valid, opening pages only, tied to the window.
DESKTOP="$STAGE/usr/share/applications/io.github.zorvik.Zorvik.desktop"
desktop-file-validate "$DESKTOP"
for line in 'MimeType=text/html;' 'StartupNotify=true' 'StartupWMClass=Zorvik' 'Icon=io.github.zorvik.Zorvik'; do
  grep -qx "$line" "$DESKTOP" && ok "desktop entry: $line" || bad "desktop entry lacks $line"
done
for key in 'Name\[pl\]' 'Comment\[pl\]' 'GenericName'; do
  grep -q "^$key=." "$DESKTOP" && ok "desktop entry: $key" || bad "desktop entry lacks $key"
done
METAINFO="$STAGE/usr/share/metainfo/io.github.zorvik.Zorvik.metainfo.xml"
appstreamcli validate --no-net "$METAINFO"
# Each screenshot of the metainfo is a picture of the README.
shots=$(sed -n 's|.*<image>.*/docs/screenshots/\([^<]*\)</image>.*|\1|p' "$METAINFO")
[ -n "$shots" ] || bad "metainfo has no screenshots"
for shot in $shots; do
  grep -q "docs/screenshots/$shot" "$ROOT/README.md" && [ -f "$ROOT/docs/screenshots/$shot" ] &&
    ok "screenshot $shot" || bad "screenshot $shot is not a picture of the README"
done

# PNG icons of every usual size, beside the scalable one.
for size in 16 22 24 32 48 64 128 256; do
  png="$STAGE/usr/share/icons/hicolor/${size}x${size}/apps/io.github.zorvik.Zorvik.png"
  file "$png" | grep -q "PNG image data, $size x $size," && ok "icon ${size}x${size}" || bad "no ${size}x${size} PNG icon"
done

# Man pages, compressed, for both commands.
for page in zorvik zorvik-join; do
  man="$STAGE/usr/share/man/man1/$page.1.gz"
  if gzip -t "$man" 2>/dev/null && gzip -dc "$man" | grep -q '^\.TH' && gzip -dc "$man" | grep -q "^$page \\\\-"; then
    ok "man page $page(1)"
  else
    bad "no man page $page(1)"
  fi
done

# Hardened programs: PIE, full RELRO with immediate binding, stack protector, fortify.
for program in Zorvik ZorvikHelp zorvik-join; do
  elf="$STAGE/usr/lib/zorvik/$program"
  readelf -h "$elf" | grep -q 'Type: *DYN' || bad "$program is not PIE"
  readelf -lW "$elf" | grep -q GNU_RELRO || bad "$program has no RELRO"
  readelf -dW "$elf" | grep -q 'BIND_NOW\|FLAGS.*NOW' || bad "$program is not bound now"
  readelf --dyn-syms -W "$elf" | grep -q '__stack_chk_fail' || bad "$program has no stack protector"
done
readelf --dyn-syms -W "$STAGE/usr/lib/zorvik/Zorvik" | grep -q '__[a-z]*_chk@' || bad "Zorvik is not fortified"
[ $fail -eq 0 ] && ok "programs hardened"

# Without a display: one line and status 1, and the launcher makes nothing first.
for program in "$STAGE/usr/lib/zorvik/Zorvik" "$STAGE/usr/lib/zorvik/ZorvikHelp" "$STAGE/usr/bin/zorvik"; do
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$STAGE/home" XDG_DATA_HOME= \
    "$program" >"$STAGE/out" 2>"$STAGE/err" || status=$?
  if [ "$status" -eq 1 ] && [ ! -s "$STAGE/out" ] && [ "$(wc -l <"$STAGE/err")" -eq 1 ] && [ ! -e "$STAGE/home" ]; then
    ok "no display: $(cat "$STAGE/err")"
  else
    cat "$STAGE/err"
    bad "$(basename "$program") without a display: status $status"
  fi
done

# zorvik-join: --help and --version on stdout with status 0; a usage error in one
# line after "zorvik-join: ", a pointer to --help, status 2.
JOIN="$STAGE/usr/lib/zorvik/zorvik-join"
for option in --help --version; do
  status=0
  "$JOIN" "$option" >"$STAGE/out" 2>"$STAGE/err" || status=$?
  [ "$status" -eq 0 ] && [ -s "$STAGE/out" ] && [ ! -s "$STAGE/err" ] && ok "zorvik-join $option" ||
    bad "zorvik-join $option: status $status"
done
"$JOIN" --version | grep -qx "zorvik-join $(sed -n 's/^project(Zorvik VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")" ||
  bad "zorvik-join --version does not name its version"
status=0
"$JOIN" --no-such-option >"$STAGE/out" 2>"$STAGE/err" || status=$?
if [ "$status" -eq 2 ] && [ ! -s "$STAGE/out" ] && head -1 "$STAGE/err" | grep -q '^zorvik-join: ' &&
  grep -q -- '--help' "$STAGE/err"; then
  ok "zorvik-join usage error: $(head -1 "$STAGE/err")"
else
  cat "$STAGE/err"
  bad "zorvik-join usage error: status $status"
fi

# The installed help program still carries its manual.
"$BUILD/tools/zorvik-notes" list "$STAGE/usr/lib/zorvik/ZorvikHelp" >/dev/null
[ $fail -eq 0 ] || exit 1

(cd "$BUILD" && cpack -G DEB >/dev/null)
DEB=$(ls "$BUILD"/zorvik_*.deb | head -1)
echo "package: $(basename "$DEB")"
dpkg-deb -f "$DEB" Depends
dpkg-deb -c "$DEB" | grep './usr/lib/zorvik/ZorvikHelp$' >/dev/null
dpkg-deb -f "$DEB" Description | sed -n '2p' | grep -q . || { echo "FAILED: no extended description"; exit 1; }
# Lintian: no errors and no warnings.
lintian --fail-on error,warning --display-info "$DEB" && ok "lintian" || { echo "FAILED: lintian"; exit 1; }
if [ "$(id -u)" -eq 0 ] && [ -n "$CI_INSTALL_DEB" ]; then
  "$ROOT/scripts/check-deb.sh" "$(cd "$(dirname "$DEB")" && pwd)/$(basename "$DEB")" \
    "$(cd "$BUILD/tools" && pwd)/zorvik-notes"
fi
echo "install tree and package checked"
