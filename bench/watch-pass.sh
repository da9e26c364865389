#!/usr/bin/env bash
# One hourly watch pass on a full workload, each run laid out afresh.
# Usage: bench/watch-pass.sh [RUNS]   (default 10)
# Before every run bench program watch_setup rebuilds, in a throw-away home:
# 25 logs of 40 MB guarded at 10 MB, 25 folders of 200 entries guarded at
# 30 days (half of them old), a 20,000-entry snapshot of "/" and an empty
# Trash. `korvane --watch` then trims the logs, moves the old entries to the
# Trash, looks at every snapshot entry and samples the free space, timed by
# hyperfine with no session bus. Birth times can't be backdated, so the pass
# runs with its clock 100 days ahead (faketime) and the entries meant to
# stay carry modification times 90 days ahead. As `nobody` when started
# as root (bench/throwaway-home.sh).
# Goal: a pass under 1 s; exits 1 when missed.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/goal.sh
RUNS=${1:-10}
BUILD=${BUILD_DIR:-build}
GOAL=1.0

command -v faketime >/dev/null || { echo "faketime is missing (scripts/install-deps.sh installs it)"; exit 2; }
cmake --build "$BUILD" --target korvane watch_setup >/dev/null
KORVANE=$(realpath "$BUILD/korvane")
SETUP=$(realpath "$BUILD/bench/watch_setup")

source bench/throwaway-home.sh
bench_home watch-pass
PREPARE="$RUNAS $ENV $SETUP $WORK/work"
PASS="$RUNAS $ENV faketime -f +100d $KORVANE --watch"

# One checked pass first: every log cut to its limit, every old entry gone.
$PREPARE
$PASS
python3 - "$WORK" <<'PY'
import os, sys
work = sys.argv[1]
logs = [os.path.join(work, "work/logs", n) for n in os.listdir(os.path.join(work, "work/logs"))]
cut = sum(1 for p in logs if os.path.getsize(p) <= 10_000_000)
downloads = os.path.join(work, "home/Downloads")
left = sum(len(os.listdir(os.path.join(downloads, d))) for d in os.listdir(downloads))
print(f"one pass: {cut} of {len(logs)} logs cut, {left} of 5000 folder entries left")
if cut != len(logs) or left != 2500:
    sys.exit("the pass did not do the whole work")
PY

hyperfine --style basic --runs "$RUNS" --prepare "$PREPARE" --export-json "$WORK/times.json" -n watch "$PASS"
read -r mean max < <(python3 - "$WORK/times.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
print(r["mean"], r["max"])
PY
)
printf "korvane --watch: max %.3f s, mean %s\n" "$max" "$(bench_goal "$mean" "<" "$GOAL" " s")"
bench_goal_met "$mean" "<" "$GOAL"
