#!/usr/bin/env bash
# A person's file is placed in the Trash, moved, removed or swapped only by
# its exact name bytes: a path decoded to text and encoded again can name a
# different file (a name that is not valid UTF-8 becomes its neighbour whose
# name is the replacement character). Three rules, run by ctest; prints
# offenders:
#  1. the platform's placements, swaps and removals take no text path;
#  2. nowhere is such an operation called with a path fresh from
#     QFile::decodeName (looked at over the whole call, up to its ";");
#  3. where shrinking and putting back work on the person's files, text is
#     made from a path only on lines that say why ("text only: …"), for what
#     is shown or asked, never for what is acted on.
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
cd "$root" || exit 2

ops='moveToTrash|linkIntoTrash|copyIntoHomeTrash|replaceIfSame|renameNoReplace|exchangeIfSame|unlinkIfSame|overwriteContents|removeEntryNoFollow|removeTree|moveItem|moveNoReplace|mergeIntoClone|compressFile|sweepLeftoverCopies'
hits=""

# 1. Declarations with a text path.
found=$(grep -nE "(^|[^A-Za-z0-9_])(moveToTrash|linkIntoTrash|copyIntoHomeTrash|replaceIfSame|renameNoReplace|exchangeIfSame|unlinkIfSame|overwriteContents|sweepLeftoverCopies)[[:space:]]*\([^)]*QString" \
  src/platform/*.h || true)
[[ -n "$found" ]] && hits+="Takes a text path:"$'\n'"$found"$'\n'

# 2. Calls fed a decoded path, the call read whole across its lines.
found=$(find src -name '*.cpp' -o -name '*.h' | sort | xargs awk -v ops="$ops" '
  FNR == 1 { inCall = 0 }
  {
    # Qualified calls anywhere; inside the platform, indented (not a
    # definition) unqualified calls.
    if (!inCall && (match($0, "platform::(" ops ")[[:space:]]*\\(") ||
                    (FILENAME ~ /^src\/platform\// && match($0, "^[[:space:]]+(.*[^A-Za-z0-9_:.>])?(" ops ")[[:space:]]*\\(")))) {
      inCall = 1; start = FNR; text = ""
    }
    if (inCall) {
      text = text $0
      if (index($0, ";") || FNR - start > 8) {
        if (text ~ /decodeName[[:space:]]*\(/)
          printf "%s:%d: %s\n", FILENAME, start, text
        inCall = 0
      }
    }
  }' || true)
[[ -n "$found" ]] && hits+="Called with a decoded path:"$'\n'"$found"$'\n'

# 3. Decoded paths where person's files are changed, unless marked.
found=$(grep -nE 'decodeName[[:space:]]*\(' src/model/shrink/*.cpp src/platform/Trash.cpp src/platform/FileSwap.cpp \
  src/model/trash/PutBack.cpp | grep -vE '//[[:space:]]*text only:' || true)
[[ -n "$found" ]] && hits+="A path decoded to text without saying why (mark it \"// text only: …\" when it is only shown or asked about):"$'\n'"$found"$'\n'

if [[ -n "$hits" ]]; then
  printf '%s' "$hits"
  exit 1
fi
echo "Trash placements, moves, removals and swaps: exact bytes only"
