#!/usr/bin/env bash
# A background run's start: `korvane --watch` on an empty throw-away home
# (nothing guarded, nothing to do, so its time is the start and the exit)
# against qt_core_start, a program that links only Qt Core and D-Bus,
# makes its application object and connects to the session bus if there
# is one. Both run in turns in one run, with the same environment (no
# session bus), as `nobody` when started as root (bench/throwaway-home.sh).
# Usage: bench/background-start.sh [RUNS]   (default 21, at least 11)
# Goal: korvane --watch within 1.5× the Qt Core program (medians).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/goal.sh
RUNS=${1:-21}
[ "$RUNS" -ge 11 ] || RUNS=11
BUILD=${BUILD_DIR:-build}

cmake --build "$BUILD" --target korvane qt_core_start >/dev/null
KORVANE=$(realpath "$BUILD/korvane")
QTCORE=$(realpath "$BUILD/bench/qt_core_start")

source bench/throwaway-home.sh
bench_home background-start
WATCH="$RUNAS $ENV $KORVANE --watch"
REFERENCE="$RUNAS $ENV $QTCORE"
$WATCH || { echo "korvane --watch failed on an empty home" >&2; exit 1; }
$REFERENCE

run_once() { # wall seconds of one run
  local s=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  awk -v s="$s" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.4f", e - s }'
}
median() { printf "%s\n" "$@" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

printf "load average before: %s%s\n" "$(cut -d' ' -f1-3 /proc/loadavg)" "${RUNAS:+ (both run as nobody through setpriv)}"
watch_t=(); ref_t=()
for ((i = 0; i < RUNS; i++)); do
  ref_t+=("$(run_once $REFERENCE)")
  watch_t+=("$(run_once $WATCH)")
done
w=$(median "${watch_t[@]}"); r=$(median "${ref_t[@]}")
printf "qt_core_start:   median %6.1f ms of %d runs\n" "$(awk -v t="$r" 'BEGIN { print t * 1000 }')" "$RUNS"
printf "korvane --watch: median %6.1f ms of %d runs, in turns with it\n" "$(awk -v t="$w" 'BEGIN { print t * 1000 }')" "$RUNS"
ratio=$(awk -v a="$w" -v b="$r" 'BEGIN { print a / b }')
echo "korvane --watch against qt_core_start: $(bench_goal "$ratio" "<=" 1.5)"
printf "libraries loaded: korvane %s, qt_core_start %s (ldd lines)\n" \
  "$(ldd "$KORVANE" | wc -l)" "$(ldd "$QTCORE" | wc -l)"
printf "load average after: %s\n" "$(cut -d' ' -f1-3 /proc/loadavg)"
bench_goal_met "$ratio" "<=" 1.5
