#!/usr/bin/env bash
# Only src/platform speaks to the operating system: the model, the AI layer,
# the views and the application reach files and processes through its
# functions (no-follow walks, checked reads, owned descriptors), never by
# system calls or system headers of their own. Run by ctest; prints offenders.
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"

calls='lstat|stat|fstat|fstatat|statx|statvfs|statfs|open|openat|close|read|write|pread|pwrite|lseek|unlink|unlinkat|rename|renameat|renameat2|link|linkat|symlink|readlink|mkdir|mkdirat|rmdir|chmod|fchmod|chown|access|faccessat|fsync|ioctl|getuid|geteuid|getgid|kill|fork|execv|execvp|pipe|dup|dup2|opendir|readdir|closedir|realpath'
headers='unistd|fcntl|dirent|pwd|grp|sys/[a-z_]+|linux/[a-z_]+'

hits=""
for layer in model ai views app; do
  dir="$root/src/$layer"
  [[ -d "$dir" ]] || continue
  found=$(cd "$root" && grep -rnE --include='*.cpp' --include='*.h' \
    -e "(^|[^A-Za-z0-9_>.])::($calls)[[:space:]]*\(" \
    -e "#[[:space:]]*include[[:space:]]*<($headers)\.h>" \
    -e 'struct[[:space:]]+stat(vfs|x|fs)?[[:space:]]*[{;&]' \
    "src/$layer" || true)
  [[ -n "$found" ]] && hits+="$found"$'\n'
done
hits=$(printf '%s' "$hits" | sed '/^$/d')
if [[ -n "$hits" ]]; then
  echo "System calls belong behind src/platform; found in the layers above it:"
  printf '%s\n' "$hits"
  exit 1
fi

# Each layer sees only its own include folders; a relative "../" include
# would reach around them into a layer above.
reach=$(cd "$root" && grep -rnE --include='*.cpp' --include='*.h' \
  '#[[:space:]]*include[[:space:]]*"(\.\./|[^"]*/\.\./)' src || true)
if [[ -n "$reach" ]]; then
  echo "Include through the layer's own folders, never with \"../\":"
  printf '%s\n' "$reach"
  exit 1
fi
echo "src/model, src/ai, src/views, src/app: no system calls or system headers; no \"../\" includes in src"
