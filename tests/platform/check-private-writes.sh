#!/usr/bin/env bash
# Korvane's own files are written by the one private-file writer
# (platform/PrivateFiles.h: a new file made beside the name and renamed over
# it). QSaveFile opens an existing name and follows a link planted there,
# writing into whatever file it points at, so it has no place in src/.
# QSettings saves through QSaveFile too: settings are changed only through
# the private settings writer (platform/SettingsWriter); everywhere else
# a settings object is read only, so every QSettings named in src/ outside
# that writer is a `const QSettings` (a scope like QSettings::IniFormat and
# the include itself aside).
# Run by ctest; prints offenders.
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
status=0
hits=$(cd "$root" && grep -rnE --include='*.cpp' --include='*.h' '\bQSaveFile\b' src || true)
if [[ -n "$hits" ]]; then
  echo "Write Korvane's files with platform::replacePrivateFile, not QSaveFile (it writes through a link):"
  printf '%s\n' "$hits"
  status=1
fi
hits=$(cd "$root" && grep -rnP --include='*.cpp' --include='*.h' '\bQSettings\b' src \
  | grep -vE '^src/platform/SettingsWriter\.(cpp|h):' \
  | grep -vP '^[^:]+:[0-9]+:\s*(#include|//|class QSettings;)' \
  | sed -E 's#//.*$##' \
  | grep -P '(?<!const )\bQSettings\b(?!::)' || true)
if [[ -n "$hits" ]]; then
  echo "Change settings with platform::changeSettingsFile / changeUserDefaults; read them through a const QSettings (a writable one saves through a link):"
  printf '%s\n' "$hits"
  status=1
fi
[[ $status -eq 0 ]] && echo "src: no QSaveFile, settings written only by the private settings writer"
exit $status
