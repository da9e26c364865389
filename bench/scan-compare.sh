#!/usr/bin/env bash
# Side-by-side scan timing on a reproducible synthetic tree, warm cache.
# Usage: bench/scan-compare.sh [FILES]   (default 500000)
# Compares our scanner (bench program scan_bench) with du, gdu and ncdu and
# prints each one's time as a ratio to ours, plus our memory per node.
set -euo pipefail
cd "$(dirname "$0")/.."
FILES=${1:-500000}
BUILD=${BUILD_DIR:-build}
TREE=${BENCH_TREE_DIR:-$BUILD/bench-tree}/tree-$FILES

cmake --build "$BUILD" --target scan_bench >/dev/null
if [ ! -f "$TREE/.complete" ]; then
  echo "Making $FILES files under $TREE …"
  rm -rf "$TREE"
  python3 bench/make-tree.py "$TREE" "$FILES"
fi

# Warm the cache once.
du -s "$TREE" >/dev/null

time_of() { # prints best-of-3 wall seconds of a command
  local best=""
  for _ in 1 2 3; do
    local s e
    s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N)
    local t; t=$(echo "$e - $s" | bc -l)
    if [ -z "$best" ] || (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
  done
  echo "$best"
}

ours=$(time_of "$BUILD/bench/scan_bench" "$TREE")
du_t=$(time_of du -s "$TREE")
gdu_t=$(time_of gdu -n -p "$TREE")
ncdu_t=$(time_of ncdu -0 -o /dev/null "$TREE")

"$BUILD/bench/scan_bench" "$TREE" > "$BUILD/scan_bench.out"
per_node=$(awk '/rss_bytes_per_node/ {print $2}' "$BUILD/scan_bench.out")
arena=$(awk '/arena_bytes_per_node/ {print $2}' "$BUILD/scan_bench.out")
nodes=$(awk '/^nodes/ {print $2}' "$BUILD/scan_bench.out")

printf "tree: %s files, %s nodes, %s cores\n" "$FILES" "$nodes" "$(nproc)"
printf "%-8s %8.3f s\n" korvane "$ours"
for pair in "du:$du_t" "gdu:$gdu_t" "ncdu:$ncdu_t"; do
  name=${pair%%:*}; t=${pair#*:}
  printf "%-8s %8.3f s   %5.1fx ours\n" "$name" "$t" "$(echo "$t / $ours" | bc -l)"
done
printf "memory: %s bytes per node (peak RSS growth), %s arena bytes per node\n" "$per_node" "$arena"
