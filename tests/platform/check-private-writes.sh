#!/usr/bin/env bash
# Korvane's own files are written by the one private-file writer
# (platform/PrivateFiles.h: a new file made beside the name and renamed over
# it). QSaveFile opens an existing name and follows a link planted there,
# writing into whatever file it points at, so it has no place in src/.
# Run by ctest; prints offenders.
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
hits=$(cd "$root" && grep -rnE --include='*.cpp' --include='*.h' '\bQSaveFile\b' src || true)
if [[ -n "$hits" ]]; then
  echo "Write Korvane's files with platform::replacePrivateFile, not QSaveFile (it writes through a link):"
  printf '%s\n' "$hits"
  exit 1
fi
echo "src: no QSaveFile"
