#!/usr/bin/env bash
# A background check-up against a bare scan of the same tree, warm cache.
# Usage: bench/checkup-compare.sh [FILES]   (default 500000)
# Times `korvane --checkup --checkup-root TREE` (scan, built-in rules,
# guards, folder-size snapshot, summary) against `scan_bench TREE` with
# hyperfine on the synthetic tree of scan-compare.sh, in a throw-away home
# with no session bus (nothing to notify, nothing to wait for); as `nobody`
# when started as root (bench/throwaway-home.sh).
# Goal: the check-up takes at most 1.2× the bare scan; exits 1 when missed.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/goal.sh
FILES=${1:-500000}
BUILD=${BUILD_DIR:-build}
TREE=$(realpath -m "${BENCH_TREE_DIR:-$BUILD/bench-tree}/tree-$FILES")
GOAL=1.2

cmake --build "$BUILD" --target korvane scan_bench >/dev/null
if [ ! -f "$TREE/.complete" ]; then
  echo "Making $FILES files under $TREE …"
  rm -rf "$TREE"
  python3 bench/make-tree.py "$TREE" "$FILES"
fi
KORVANE=$(realpath "$BUILD/korvane")
SCAN=$(realpath "$BUILD/bench/scan_bench")

source bench/throwaway-home.sh
bench_home checkup-compare

du -s "$TREE" >/dev/null  # warm the cache
hyperfine --style basic --warmup 1 --runs 5 --export-json "$WORK/times.json" \
  -n scan_bench "$RUNAS $ENV $SCAN $TREE" \
  -n checkup "$RUNAS $ENV $KORVANE --checkup --checkup-root $TREE"
$RUNAS $ENV "$KORVANE" --checkup --dry-run --checkup-root "$TREE"

read -r scan checkup < <(python3 - "$WORK/times.json" <<'PY'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
print(runs["scan_bench"]["mean"], runs["checkup"]["mean"])
PY
)
ratio=$(awk -v a="$checkup" -v b="$scan" 'BEGIN { print a / b }')
printf "scan_bench %.3f s, check-up %.3f s (%s cores): the check-up against the bare scan %s\n" \
  "$scan" "$checkup" "$(nproc)" "$(bench_goal "$ratio" "<=" "$GOAL")"
bench_goal_met "$ratio" "<=" "$GOAL"
