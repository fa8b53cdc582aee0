#!/bin/sh
# Installs a Zorvik package with apt-get (as root), checks that the installed
# programs start and that the launcher keeps each user's directory right, and
# removes the package again.
# Usage: check-deb.sh /abs/path/zorvik_VERSION_ARCH.deb /abs/path/zorvik-notes
set -e
DEB=$1
NOTES_TOOL=$2
WORK=$(mktemp -d)
START_PID=
cleanup() {
  [ -z "$START_PID" ] || kill "$START_PID" 2>/dev/null || true
  dpkg -r zorvik >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*"
  exit 1
}

# Runs the launcher with the HOME $HOME_DIR (by default $WORK/home), headless, in
# directory $1, for a few seconds. A program still running when the time is up has
# started.
HOME_DIR="$WORK/home"
start() {
  dir=$1
  shift
  (cd "$dir" && HOME="$HOME_DIR" XDG_DATA_HOME= QT_QPA_PLATFORM=offscreen exec zorvik "$@") >"$WORK/out" 2>&1 &
  START_PID=$!
  sleep 3
  kill -0 "$START_PID" 2>/dev/null || { cat "$WORK/out"; fail "zorvik $* ended at once"; }
  STARTED_IN=$(readlink "/proc/$START_PID/cwd")
  kill "$START_PID"
  wait "$START_PID" 2>/dev/null || true
  START_PID=
}

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$DEB" >/dev/null
echo "installed: $(dpkg-query -W -f='${Package} ${Version}' zorvik)"
zorvik --version
zorvik-join --help >/dev/null

mkdir -p "$WORK/home" "$WORK/chats"
USER_DIR="$WORK/home/.local/share/zorvik"

# Opening plain text must never pick Zorvik; pages may.
if [ -f /usr/share/applications/mimeinfo.cache ]; then
  ! grep '^text/plain=' /usr/share/applications/mimeinfo.cache | grep -q zorvik || fail "Zorvik opens plain text"
  grep '^text/html=' /usr/share/applications/mimeinfo.cache | grep -q io.github.zorvik.Zorvik.desktop ||
    fail "Zorvik is not offered for pages"
  echo "ok   file associations: text/html only"
fi

# First start without a file: the user's directory gets both programs and the
# default templates, and the visible data folder ~/Zorvik is made (the program is
# showing "New directory created:" when it is stopped).
start "$WORK/home"
for f in Zorvik ZorvikHelp Zorvik_MH.zvt Zorvik_TH-czat.zvt Zorvik_TT.zvt Zorvik_GH.zvt Zorvik_GT.zvt; do
  [ -f "$USER_DIR/$f" ] || fail "first start did not copy $f"
done
[ "$STARTED_IN" = "$WORK/home/Zorvik" ] || fail "first start works in $STARTED_IN, not ~/Zorvik"
[ ! -e "$USER_DIR/D" ] || fail "first start made the old data directory D"
echo "ok   first start: programs and templates copied, ~/Zorvik made"

# The user's copy of the help program still carries its manual and opens (the
# manual is checked first: without it the program would wait at its error box).
notes=$("$NOTES_TOOL" list "$USER_DIR/ZorvikHelp" | grep -c '^ *[0-9][0-9]* *[0-9][0-9]*  ') || true
[ "$notes" -gt 0 ] || fail "the user's ZorvikHelp carries no manual"
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$USER_DIR/ZorvikHelp" >"$WORK/out" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$WORK/out"; fail "ZorvikHelp ended at once (status $status)"; }
echo "ok   ZorvikHelp opens with its $notes notes"

# An edited template stays as the user left it; ~/Zorvik stays the data directory.
printf 'my own trailer\r\n' >"$USER_DIR/Zorvik_TT.zvt"
start "$WORK/home"
[ "$STARTED_IN" = "$WORK/home/Zorvik" ] || fail "data directory is $STARTED_IN, not ~/Zorvik"
[ "$(cat "$USER_DIR/Zorvik_TT.zvt")" = "$(printf 'my own trailer\r\n')" ] || fail "an edited template was replaced"
echo "ok   second start: edited template kept, data in ~/Zorvik"

# A user of an earlier version with pages in the old data directory D keeps it.
HOME_DIR="$WORK/old-home"
mkdir -p "$HOME_DIR/.local/share/zorvik/D"
printf 'page\r\n' >"$HOME_DIR/.local/share/zorvik/D/czat.html"
start "$HOME_DIR"
[ "$STARTED_IN" = "$HOME_DIR/.local/share/zorvik/D" ] || fail "an earlier user's data directory became $STARTED_IN"
[ ! -e "$HOME_DIR/Zorvik" ] || fail "~/Zorvik was made for an earlier user"
HOME_DIR="$WORK/home"
echo "ok   earlier user keeps the data directory D"

# A relative file name is found in the directory the command was given in.
cp /usr/share/doc/zorvik/examples/D/czat.html "$WORK/chats/"
start "$WORK/chats" czat.html
[ "$STARTED_IN" = "$WORK/chats" ] || fail "zorvik czat.html works in $STARTED_IN, not $WORK/chats"
start "$WORK" chats/czat.html
[ "$STARTED_IN" = "$WORK/chats" ] || fail "zorvik chats/czat.html works in $STARTED_IN, not $WORK/chats"
echo "ok   relative file names"

# A directory named without its trailing separator is that directory.
start "$WORK" chats
[ "$STARTED_IN" = "$WORK/chats" ] || fail "zorvik chats works in $STARTED_IN, not $WORK/chats"
echo "ok   directory without trailing separator"

# The command-line joiner, on the sample mails, with the user's templates.
cp /usr/share/doc/zorvik/examples/D/A-*.txt "$WORK/chats/"
(cd "$WORK/chats" && HOME="$WORK/home" XDG_DATA_HOME= zorvik-join >/dev/null)
[ -f "$WORK/chats/czat-2026-12-14.html" ] && [ -f "$WORK/chats/czat-2026-12-15.html" ] ||
  fail "zorvik-join made no pages of the sample mails"
grep -q 'my own trailer' "$WORK/chats/czat-2026-12-15.html" || fail "zorvik-join did not use the user's templates"
echo "ok   zorvik-join"

dpkg -r zorvik >/dev/null
[ ! -e /usr/bin/zorvik ] || fail "the package left /usr/bin/zorvik"
echo "ok   package removed"
