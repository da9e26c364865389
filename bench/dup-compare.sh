#!/usr/bin/env bash
# Side-by-side duplicate search on a seeded workload, warm cache.
# Usage: bench/dup-compare.sh [FILES]   (default 3000, about 4.8 GB)
# Times dup_bench (scan + DuplicateSearch::run) against jdupes -r,
# rdfind -dryrun true and fdupes -r (best of 3), prints each one's time as a
# ratio to ours, our peak RSS and hashed bytes per second per core beside
# `openssl speed -evp sha256`, and fails when our groups differ from jdupes'.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/goal.sh
FILES=${1:-3000}
BUILD=${BUILD_DIR:-build}
# Absolute, so every tool prints the same paths as ours for the comparison.
TREE=$(realpath -m "${BENCH_TREE_DIR:-$BUILD/bench-tree}/dups-$FILES")
OUT=$(mktemp -d "${XDG_RUNTIME_DIR:-$BUILD}/dup-compare.XXXXXX")
trap 'rm -rf "$OUT"' EXIT

cmake --build "$BUILD" --target dup_bench >/dev/null
if [ ! -f "$TREE/.complete" ]; then
  echo "Making $FILES files under $TREE …"
  rm -rf "$TREE"
  python3 bench/make-dups.py "$TREE" "$FILES"
fi
cat "$TREE"/*/* >/dev/null  # warm the cache

time_of() { # best-of-3 wall seconds of a command
  local best=""
  for _ in 1 2 3; do
    local s e t
    s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc -l)
    if [ -z "$best" ] || (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
  done
  echo "$best"
}

ours=$(time_of "$BUILD/bench/dup_bench" "$TREE")
"$BUILD/bench/dup_bench" "$TREE" "$OUT/ours.txt" | tee "$OUT/ours.log"
echo "dup_bench: ${ours} s"
for tool in jdupes rdfind fdupes; do
  if ! command -v "$tool" >/dev/null; then echo "$tool: not installed"; continue; fi
  case $tool in
    jdupes) t=$(time_of jdupes -r -q "$TREE") ;;
    rdfind) t=$(time_of rdfind -dryrun true -outputname "$OUT/rdfind.txt" "$TREE") ;;
    fdupes) t=$(time_of fdupes -r -q "$TREE") ;;
  esac
  ratio=$(echo "scale=4; $t / $ours" | bc -l)
  if [ "$tool" = jdupes ]; then
    echo "$tool: ${t} s, its time over ours $(bench_goal "$ratio" ">=" 2.5)"
  else
    echo "$tool: ${t} s ($(printf "%.2f" "$ratio")× ours)"
  fi
done

# Hashing rate per busy core beside the SHA-256 floor of this machine.
hashed=$(sed -n 's/.*hashed \([0-9]*\) bytes.*/\1/p' "$OUT/ours.log")
cores=$(nproc)
echo "hashed $(echo "scale=0; $hashed / $ours / $cores / 1000000" | bc -l) MB/s per core (whole run, $cores cores)"
openssl speed -evp sha256 -bytes 1048576 -seconds 1 2>/dev/null | tail -1 || true

if command -v jdupes >/dev/null; then
  # jdupes prints sets separated by blank lines; sort members and sets.
  jdupes -r -q "$TREE" | python3 -c '
import sys
sets, cur = [], []
for line in sys.stdin.read().split("\n"):
    if line.strip():
        cur.append(line)
    elif cur:
        sets.append("\t".join(sorted(cur))); cur = []
if cur:
    sets.append("\t".join(sorted(cur)))
print("\n".join(sorted(sets)))' >"$OUT/jdupes.txt"
  if ! diff -q "$OUT/ours.txt" "$OUT/jdupes.txt" >/dev/null; then
    echo "FAIL: groups differ from jdupes'"; diff "$OUT/ours.txt" "$OUT/jdupes.txt" | head -20 || true; exit 1
  fi
  echo "groups: same as jdupes' ($(wc -l <"$OUT/ours.txt") sets)"
fi
