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
    build) PKGS="$PKGS cmake g++ make ninja-build pkg-config dpkg-dev qt6-base-dev qt6-svg-dev libqt6svg6 libgl-dev libgmime-3.0-dev libcurl4-openssl-dev qtkeychain-qt6-dev libdeflate-dev libxml2-dev" ;;
    # The tests: Qt's own translations (the dialogs' buttons follow the desktop's language).
    # The servers the network tests start on the loopback address (Dovecot for IMAP,
    # sshd with sftp-server, pyftpdlib for FTP and FTPS, openssl for their
    # certificates), headless Chromium for the pages' scripts, and the URW fonts,
    # whose foundry-tagged family names the font dialog must cope with; strace, whose
    # fault injection kills zorvik-join at each of its renames (tests/tools).
    test) PKGS="$PKGS qt6-translations-l10n dovecot-imapd openssh-server openssh-sftp-server openssh-client python3-pyftpdlib python3-openssl openssl chromium fonts-urw-base35 strace" ;;
    # strace counts the join's system calls (bench/syscalls.sh); bench_search times a
    # query in headless Chromium.
    bench) PKGS="$PKGS libbenchmark-dev strace chromium" ;;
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
# The test servers are started by the tests themselves, as an unprivileged user on
# high ports: keep the packages' system daemons from starting while they install.
policy=/usr/sbin/policy-rc.d
made_policy=""
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
  made_policy=1
fi
status=0
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing || status=$?
[ -z "$made_policy" ] || $SUDO rm -f "$policy"
exit $status
