#!/bin/sh
# Runs every fuzz target of a fuzz build for the given seconds, on a copy of its seed
# corpus. Crashes and hangs stop the run and leave their input in fuzz/findings/.
set -e
BUILD=$1
SECONDS_EACH=${2:-30}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$ROOT/fuzz/findings"
status=0
for exe in "$BUILD"/fuzz/fuzz_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=$(basename "$exe")
  work=$(mktemp -d)
  # Scratch files of the targets, memory-backed where possible; removed below even
  # when a target stops on a finding.
  if [ -d /dev/shm ]; then scratch=$(mktemp -d /dev/shm/zorvik-fuzz-run-XXXXXX); else scratch=$(mktemp -d); fi
  [ -d "$ROOT/fuzz/corpus/$name" ] && cp -r "$ROOT/fuzz/corpus/$name/." "$work/"
  echo "== $name ($SECONDS_EACH s)"
  if ! ZORVIK_FUZZ_TMP="$scratch" ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen "$exe" "$work" -max_total_time="$SECONDS_EACH" \
       -timeout=10 -rss_limit_mb=4096 -max_len=65536 -print_final_stats=1 \
       -artifact_prefix="$ROOT/fuzz/findings/$name-" 2>"$work.log"; then
    tail -40 "$work.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work.log" | tr '\n' ' '; echo
  fi
  rm -rf "$work" "$work.log" "$scratch"
done
exit $status
