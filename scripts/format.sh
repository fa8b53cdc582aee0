#!/bin/sh
# Formats every C++ file of the project with .clang-format, or with --check lists the
# files that are not formatted and fails. Installs Debian's clang-format when missing.
set -e
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq clang-format
fi
files=$(git ls-files '*.cpp' '*.h')
if [ "$1" = "--check" ]; then
  bad=""
  for f in $files; do
    clang-format "$f" | cmp -s "$f" - || bad="$bad $f"
  done
  if [ -n "$bad" ]; then
    echo "Not formatted (run make format):"
    for f in $bad; do echo "  $f"; done
    exit 1
  fi
else
  # shellcheck disable=SC2086
  clang-format -i $files
fi
