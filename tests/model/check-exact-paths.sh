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
#     is shown or asked, never for what is acted on;
#  4. the administrator's routes (moving to the Trash, putting back,
#     deleting for good, emptying) take no text path, and no file that hands
#     items to the administrator, directly or through the cleaner's
#     Trash deletion, decodes a path (or resolves a real path) to text
#     without saying why;
#  6. a Trash record (".trashinfo") is removed only by forgetTrashRecord,
#     which takes the item's exact bytes, never by a text path;
#  5. settling a killed swap from its record acts only on identities the
#     swap recorded: in the settling code no removal or move goes by a path
#     alone (only the "…IfSame" operations and Trash placements that take the
#     recorded identity), and none is handed an empty identity.
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
cd "$root" || exit 2

ops='moveToTrash|linkIntoTrash|copyIntoHomeTrash|replaceIfSame|renameNoReplace|exchangeIfSame|unlinkIfSame|overwriteContents|removeEntryNoFollow|removeTree|moveItem|moveNoReplace|mergeIntoClone|compressFile|sweepLeftoverCopies|forgetTrashRecords?'
hits=""

# 1. Declarations with a text path.
found=$(grep -nE "(^|[^A-Za-z0-9_])(moveToTrash|linkIntoTrash|copyIntoHomeTrash|replaceIfSame|renameNoReplace|exchangeIfSame|unlinkIfSame|overwriteContents|sweepLeftoverCopies|forgetTrashRecords?)[[:space:]]*\([^)]*QString" \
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

# 4. The administrator's routes.
admin_headers="src/model/scan/Admin.h src/model/cleanup/Elevation.h src/model/scan/AdminElevation.h"
found=$(awk '
  FNR == 1 { inDecl = 0 }
  {
    if (!inDecl && match($0, "(^|[^A-Za-z0-9_])(trash|putBack|deleteFromTrash)[[:space:]]*\\(")) {
      inDecl = 1; start = FNR; text = ""
    }
    if (inDecl) {
      text = text $0
      if (index($0, ";") || index($0, "{") || FNR - start > 8) {
        if (text ~ /QString(List)?[[:space:]]*&/)
          printf "%s:%d: %s\n", FILENAME, start, text
        inDecl = 0
      }
    }
  }' $admin_headers || true)
[[ -n "$found" ]] && hits+="An administrator route takes a text path (hand it exact bytes and the listed identity):"$'\n'"$found"$'\n'
admin_files=$( { grep -lE 'Admin::(trash|putBack|deleteFromTrash|run)[[:space:]]*\(|Elevation::current[[:space:]]*\(|->(trash|deleteFromTrash)[[:space:]]*\(|runWithAdminPrompt[[:space:]]*\(|Cleaner::deleteFromTrash[[:space:]]*\(' \
  -r --include='*.cpp' src; ls src/model/scan/Admin*.cpp src/model/cleanup/Cleaner.cpp; } | sort -u)
found=$(grep -nE 'decodeName[[:space:]]*\(|canonical(File)?Path[[:space:]]*\(' $admin_files | grep -vE '//[[:space:]]*text only:' || true)
[[ -n "$found" ]] && hits+="A path decoded or resolved to text where items are handed to the administrator (resolve it by its bytes; mark it \"// text only: …\" when it is only shown or compared):"$'\n'"$found"$'\n'

# 5. Settling by recorded identities only.
settle_files="src/model/trash/SwapSettle.cpp"
found=$(grep -nHE '(^|[^A-Za-z0-9_])(removeEntryNoFollow|removeTree|moveNoReplace|renameNoReplace|forgetTrashRecord|moveItem|moveEntriesToTrash|overwriteContents|unlink|rename|remove)[[:space:]]*\(|QFile::(remove|rename)|QDir[^;]*\.remove|removeRecursively' \
  $settle_files || true)
[[ -n "$found" ]] && hits+="Settling a killed swap removes or moves by a path alone (use an operation that takes the identity the swap recorded):"$'\n'"$found"$'\n'
found=$(awk '
  FNR == 1 { inCall = 0 }
  {
    if (!inCall && match($0, "platform::(unlinkIfSame|exchangeIfSame|renameNoReplaceIfSame|replaceIfSame|moveToTrash|moveToTrashAs|linkIntoTrash|removeFromTrashIfSame)[[:space:]]*\\(")) {
      inCall = 1; start = FNR; text = ""
    }
    if (inCall) {
      text = text $0
      if (index($0, ";") || FNR - start > 8) {
        if (text ~ /\{[[:space:]]*\}/)
          printf "%s:%d: %s\n", FILENAME, start, text
        inCall = 0
      }
    }
  }' $settle_files || true)
[[ -n "$found" ]] && hits+="Settling a killed swap hands an operation an empty identity:"$'\n'"$found"$'\n'

# 6. Trash records removed by a text path.
found=$(grep -rnE '(QFile::remove|QFile\([^)]*\)\.remove|QDir[^;]*\.remove)[^;]*(trashInfoPath|trashRecordFile|trashinfo)' \
  --include='*.cpp' --include='*.h' src || true)
[[ -n "$found" ]] && hits+="A Trash record removed by a text path (use platform::forgetTrashRecord with the item's exact bytes):"$'\n'"$found"$'\n'

if [[ -n "$hits" ]]; then
  printf '%s' "$hits"
  exit 1
fi
echo "Trash placements, moves, removals, swaps and administrator routes: exact bytes only"
