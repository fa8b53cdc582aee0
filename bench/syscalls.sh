#!/bin/sh
# System calls of zorvik-join's default run (both stages, pieces deleted, a page per
# day) per transcript mail, counted with strace -c -f over generated mail files
# (make_chats.py). Prints strace's table and the calls per mail.
#
#   bench/syscalls.sh [small] [large]     (default: small)
#
# ZORVIK_JOIN names the program (default: the bench build's, else the build's).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
join=${ZORVIK_JOIN:-}
if [ -z "$join" ]; then
    for candidate in "$root/build-bench/tools/zorvik-join" "$root/build/tools/zorvik-join"; do
        if [ -x "$candidate" ]; then join=$candidate; break; fi
    done
fi
[ -n "$join" ] && [ -x "$join" ] || { echo "syscalls.sh: no zorvik-join; build it or set ZORVIK_JOIN" >&2; exit 2; }
command -v strace >/dev/null || { echo "syscalls.sh: strace is not installed" >&2; exit 2; }
[ $# -gt 0 ] || set -- small
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-syscalls-XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM

for shape in "$@"; do
    python3 "$here/make_chats.py" "$shape" "$scratch/$shape"
    data="$scratch/$shape/data"
    mails=$(cat "$data"/A-*.txt | grep -c '^Subject: chat transcript' || true)
    (cd "$data" && strace -c -f -o "$scratch/strace.txt" "$join" --files "$scratch/$shape/files" >/dev/null 2>"$scratch/join.err") ||
        { cat "$scratch/join.err" >&2; exit 1; }
    echo "== $shape: $mails mails"
    cat "$scratch/strace.txt"
    awk -v mails="$mails" '$NF == "total" { calls = $4 }
        END { printf "system calls: %d, per mail: %.2f\n", calls, calls / mails }' "$scratch/strace.txt"
    rm -rf "${scratch:?}/$shape"
done
