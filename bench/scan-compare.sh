#!/usr/bin/env bash
# Side-by-side scan timing on a reproducible synthetic tree: our scanner
# (scan_bench), its floor (bare_walk: getdents64 + statx and nothing else,
# same threads), du, gdu and ncdu, run in turns in one run so the machine's
# load falls on all alike. Whole processes, start included. Warm cache:
# median of RUNS turns (best beside it); cold cache (as root, caches dropped
# before every run): median of 3 turns.
# Usage: bench/scan-compare.sh [FILES]   (default 500000; RUNS=5, COLD=0 to skip the cold runs)
# The cold runs drop the whole machine's page cache (`echo 3 >
# /proc/sys/vm/drop_caches`) before each run, which slows everything else
# running for a moment.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/goal.sh
FILES=${1:-500000}
RUNS=${RUNS:-5}
BUILD=${BUILD_DIR:-build}
TREE=${BENCH_TREE_DIR:-$BUILD/bench-tree}/tree-$FILES

cmake --build "$BUILD" --target scan_bench bare_walk >/dev/null
if [ ! -f "$TREE/.complete" ]; then
  echo "Making $FILES files under $TREE …"
  rm -rf "$TREE"
  python3 bench/make-tree.py "$TREE" "$FILES"
fi

NAMES=(korvane bare_walk du)
declare -A CMD=(
  [korvane]="$BUILD/bench/scan_bench $TREE"
  [bare_walk]="$BUILD/bench/bare_walk $TREE"
  [du]="du -sx $TREE"
  [gdu]="gdu -n -p -x $TREE"
  [ncdu]="ncdu -0 -x -o /dev/null $TREE"
)
for tool in gdu ncdu; do
  if command -v $tool >/dev/null; then NAMES+=($tool); else echo "$tool: not installed, left out"; fi
done

# The totals must agree before any time means anything.
ours_bytes=$("$BUILD/bench/scan_bench" "$TREE" | awk '/^bytes/ {print $2}')
floor_bytes=$("$BUILD/bench/bare_walk" "$TREE" | awk '/^bytes/ {print $2}')
du_bytes=$(du -sxB1 "$TREE" | cut -f1)
if [ "$ours_bytes" = "$du_bytes" ] && [ "$floor_bytes" = "$du_bytes" ]; then
  echo "totals: scan_bench = bare_walk = du -sxB1 = $du_bytes bytes"
else
  echo "FAIL: totals differ: scan_bench $ours_bytes, bare_walk $floor_bytes, du -sxB1 $du_bytes"; exit 1
fi

run_once() { # "WALL CPU": seconds of one run of a named command, and its user + system time
  local TIMEFORMAT='%3R %3U %3S'
  { time ${CMD[$1]} >/dev/null 2>&1; } 2>&1 | awk '{ printf "%s %.3f", $1, $2 + $3 }'
}
median() { printf "%s\n" "$@" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
best() { printf "%s\n" "$@" | sort -g | head -1; }

# Prints one table from T_<name> and C_<name> (wall and CPU seconds of each
# turn). CPU time (user + system, all threads) is the steadier figure on a
# busy machine; the goals are on the wall time.
report() {
  local label=$1 floor ours cfloor
  floor=$(median $T_bare_walk); ours=$(median $T_korvane); cfloor=$(median $C_bare_walk)
  echo "$label"
  printf "  %-10s %9s %9s %7s   %-11s %s\n" tool median best ratio "cpu median" "cpu ratio (to the bare walk)"
  for n in ${NAMES[@]}; do
    local v="T_$n" c="C_$n"
    local m b cm; m=$(median ${!v}); b=$(best ${!v}); cm=$(median ${!c})
    printf "  %-10s %8.3fs %8.3fs %6.2f×   %9.3fs   %.2f×\n" "$n" "$m" "$b" \
      "$(awk -v a="$m" -v b="$floor" 'BEGIN { print a / b }')" "$cm" "$(awk -v a="$cm" -v b="$cfloor" 'BEGIN { print a / b }')"
  done
  echo "  korvane against the bare walk: $(bench_goal "$(awk -v a="$ours" -v b="$floor" 'BEGIN { print a / b }')" "<=" 1.15)"
  if [ -n "${T_gdu:-}" ]; then
    echo "  gdu against korvane: $(bench_goal "$(awk -v a="$(median $T_gdu)" -v b="$ours" 'BEGIN { print a / b }')" ">=" 4) (gdu's time over ours)"
  fi
}

turns() { # turns COUNT [cold]
  for n in ${NAMES[@]}; do eval "T_$n=''; C_$n=''"; done
  for ((i = 0; i < $1; i++)); do
    for n in ${NAMES[@]}; do
      if [ "${2:-}" = cold ]; then sync; echo 3 >/proc/sys/vm/drop_caches; fi
      local w c; read -r w c <<<"$(run_once "$n")"
      eval "T_$n+=\" $w\"; C_$n+=\" $c\""
    done
  done
}

cores=$(nproc)
printf "tree: %s files, %s cores, load average %s\n" "$FILES" "$cores" "$(cut -d' ' -f1-3 /proc/loadavg)"
turns "$RUNS"
report "warm cache, $RUNS turns:"

if [ "${COLD:-1}" = 0 ]; then
  echo "cold cache: skipped (COLD=0)"
elif [ "$(id -u)" = 0 ] && [ -w /proc/sys/vm/drop_caches ] && (echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
  turns 3 cold
  report "cold cache, 3 turns (caches dropped before every run):"
else
  echo "cold cache: skipped (dropping the page cache needs root and a writable /proc/sys/vm/drop_caches)"
fi
printf "load average after: %s\n" "$(cut -d' ' -f1-3 /proc/loadavg)"

"$BUILD/bench/scan_bench" "$TREE" --memory > "$BUILD/scan_bench.out"
per_node=$(awk '/rss_bytes_per_node/ {print $2}' "$BUILD/scan_bench.out")
arena=$(awk '/arena_bytes_per_node/ {print $2}' "$BUILD/scan_bench.out")
printf "memory: %s arena bytes per node; peak RSS growth per node %s\n" "$arena" "$(bench_goal "$per_node" "<=" 96 " B")"
