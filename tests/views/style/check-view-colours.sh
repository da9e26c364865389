#!/usr/bin/env bash
# Views take colours, fonts and looks only from src/views/style: no style
# sheets, hex colours or named Qt colours anywhere else in src/views (charts
# compute their own colours and are exempt; check-view-colours.allow names
# the few other canvases that paint design-given colours). Run by ctest;
# prints offenders.
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/../../.." && pwd)}"
views="$root/src/views"
[[ -d "$views" ]] || exit 0

named='Qt::(white|black|red|darkRed|green|darkGreen|blue|darkBlue|cyan|darkCyan|magenta|darkMagenta|yellow|darkYellow|gray|darkGray|lightGray|color0|color1)\b'
allow="$(dirname "$0")/check-view-colours.allow"
hits=$(cd "$views" && grep -rnE --include='*.cpp' --include='*.h' \
  -e 'setStyleSheet' -e 'QColor\("#' -e "QColor\(QStringLiteral\(\"#" -e 'QColor\(QLatin1String\("#' -e "$named" \
  . | sed 's|^\./||' | grep -vE '^(style|charts)/' || true)
while IFS= read -r pattern; do
  [[ -z "$pattern" || "$pattern" == \#* ]] && continue
  hits=$(printf '%s\n' "$hits" | awk -F: -v re="$pattern" '$1 !~ re' || true)
done < <(cat "$allow" 2>/dev/null)
hits=$(printf '%s' "$hits" | sed '/^$/d')
if [[ -n "$hits" ]]; then
  echo "Views must use Theme tokens and the style components, not these:"
  printf '%s\n' "$hits" | sed "s|^|src/views/|"
  exit 1
fi
echo "src/views: no style sheets, hex or named colours outside style/ and charts/"
