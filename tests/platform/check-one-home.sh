#!/usr/bin/env bash
# The home folder is read in one place, platform/AppPaths (AppPaths::home(),
# in the model Fmt::home()), which resolves it to its real form: a home
# reached through a link is the folder the scan walks, and every refusal,
# catalogue row, rule, guard, tilde path and history entry compares with
# that one form. A second reading of HOME (as written, links and all) is how
# the protected places stopped matching once, so none is allowed in src/:
# not QDir::homePath()/QDir::home(), HOME from the environment, the home
# standard location, or the account's home from the password database.
# Comments are not code. Run by ctest; prints offenders.
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
pattern='QDir::homePath[[:space:]]*\(|QDir::home[[:space:]]*\(|(qgetenv|getenv|secure_getenv|qEnvironmentVariable|qEnvironmentVariableIsEmpty|qEnvironmentVariableIsSet)[[:space:]]*\([[:space:]]*"HOME"|HomeLocation|->pw_dir|\.pw_dir|value[[:space:]]*\([[:space:]]*(QStringLiteral|QLatin1String)?[[:space:]]*\(?[[:space:]]*"HOME"'
hits=$(cd "$root" && grep -rnE --include='*.cpp' --include='*.h' "$pattern" src \
  | grep -vE '^src/platform/AppPaths\.cpp:' \
  | grep -vE '^[^:]+:[0-9]+:[[:space:]]*//' || true)
if [[ -n "$hits" ]]; then
  echo "Read the home folder through AppPaths::home() (Fmt::home() in the model), which gives its real form; found elsewhere:"
  printf '%s\n' "$hits"
  exit 1
fi
folders='QStandardPaths::(Desktop|Documents|Download|Music|Pictures|Movies|Templates|PublicShare)Location'
hits=$(cd "$root" && grep -rnE --include='*.cpp' --include='*.h' "$folders" src \
  | grep -vE '^src/platform/UserFolders\.cpp:' \
  | grep -vE '^[^:]+:[0-9]+:[[:space:]]*//' || true)
if [[ -n "$hits" ]]; then
  echo "Ask platform::userFolder()/userFolders() for the desktop's folders (in their real form, as the home is); found elsewhere:"
  printf '%s\n' "$hits"
  exit 1
fi
echo "src: the home folder is read only in platform/AppPaths, the desktop's folders only in platform/UserFolders"
