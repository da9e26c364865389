#!/usr/bin/env bash
# The window's start: from exec to the first paint of the start screen, the
# real `korvane` (KORVANE_MARK_FIRST_PAINT=1 prints the moment, see
# src/app/FirstPaintMark.h) against a minimal Qt Widgets window
# (bench/qt_window_start.cpp) started the same way: the same display, the
# same session bus, the same throw-away home, the same launcher. The launcher
# reads the boot clock just before exec; each program prints the boot clock
# after its first paint. Runs alternate, after one unmeasured warm-up run
# each (so the figures are the second launch's, with a warm page cache);
# prints the medians, the ratio, the goal (within 1.5x) and the load average,
# then the libraries each program has mapped once it has painted.
# Usage: bench/window-start.sh [RUNS]   (default 9)
# WINDOW_START_BEFORE=/path/to/another/korvane adds that build (with its
# libkorvane_core.so beside it) to the same alternation, for a before/after
# figure measured side by side.
# WINDOW_START_FIRST=1 makes every korvane run a first launch: the settings
# and data it keeps in the throw-away home are removed before each run.
# Needs xvfb-run (else it uses QT_QPA_PLATFORM=offscreen and says so) and
# dbus-daemon. As root, the programs and the bus run as "nobody".
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/goal.sh
RUNS=${1:-9}
BUILD=${BUILD_DIR:-build}
PY=/usr/bin/python3
[ -x "$PY" ] || PY=$(command -v python3)

if [ -z "${WINDOW_START_INNER:-}" ]; then
  cmake --build "$BUILD" --target korvane korvane_core qt_window_start >/dev/null
  export WINDOW_START_INNER=1
  if command -v xvfb-run >/dev/null; then
    export WINDOW_START_DISPLAY="xvfb-run (Xvfb 1600x1000x24, xcb)"
    exec xvfb-run -a -s "-screen 0 1600x1000x24 -ac" "$0" "$@"
  fi
  export WINDOW_START_DISPLAY="QT_QPA_PLATFORM=offscreen (no xvfb-run)"
  exec "$0" "$@"
fi
command -v dbus-daemon >/dev/null || { echo "needs dbus-daemon" >&2; exit 1; }

source bench/throwaway-home.sh
bench_home window-start
PLATFORM=xcb
[ -n "${DISPLAY:-}" ] || PLATFORM=offscreen
AS=()
if [ "$(id -u)" = 0 ]; then
  chmod 0711 "$WORK"
  AS=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

BUS_PID=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null || true
  [ -n "$BUS_PID" ] && kill "$BUS_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

source bench/session-bus.sh
bench_session_bus "$WORK/run" "${AS[@]}"

# Reads the boot clock, then becomes the program (after setpriv has dropped
# to "nobody"), so the time counted starts at exec.
LAUNCH='import os, sys, time
t = time.clock_gettime_ns(time.CLOCK_BOOTTIME)
open(sys.argv[1], "w").write(str(t))
os.execv(sys.argv[2], sys.argv[2:])'

# run_one PROGRAM [ARGS…]: prints the milliseconds from exec to the first
# paint; leaves the process's mapped libraries counted in $WORK/work/maps.
run_one() {
  local stamp="$WORK/work/stamp" log="$WORK/work/log"
  rm -f "$stamp" "$log"
  $ENV DISPLAY="${DISPLAY:-}" QT_QPA_PLATFORM=$PLATFORM DBUS_SESSION_BUS_ADDRESS="$BUS" \
    KORVANE_MARK_FIRST_PAINT=1 "${AS[@]}" "$PY" -c "$LAUNCH" "$stamp" "$@" >/dev/null 2>"$log" &
  app_pid=$!
  local line=""
  for _ in $(seq 1500); do
    line=$(grep -m1 '^korvane: first paint' "$log" 2>/dev/null || true)
    [ -n "$line" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.02
  done
  if [ -z "$line" ]; then
    echo "no first paint from $1:" >&2
    cat "$log" >&2
    exit 1
  fi
  if kill -0 "$app_pid" 2>/dev/null; then
    grep -oE '/[^ ]+\.so[^ /]*$' "/proc/$app_pid/maps" 2>/dev/null | sort -u | wc -l >"$WORK/work/maps" || true
  fi
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  local painted
  painted=$(sed -E 's/.*boot clock ([0-9]+) ns.*/\1/' <<<"$line")
  echo $(( (painted - $(cat "$stamp")) / 1000 ))
}

KORVANE=$(realpath "$BUILD/korvane")
MINIMAL=$(realpath "$BUILD/bench/qt_window_start")
BEFORE=${WINDOW_START_BEFORE:+$(realpath "$WINDOW_START_BEFORE")}
median() { sort -n | awk '{a[NR]=$1} END {m = (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2; printf "%.1f", m / 1000}'; }

launch="second launch (warm page cache)"
[ "${WINDOW_START_FIRST:-}" != 1 ] || launch="first launch (settings and data removed before each korvane run)"
echo "Display: $WINDOW_START_DISPLAY; $RUNS runs each, alternating, after a warm-up run each; korvane: $launch"
run_one "$MINIMAL" >/dev/null
run_one "$KORVANE" >/dev/null
[ -z "$BEFORE" ] || run_one "$BEFORE" >/dev/null
k=() m=() b=()
# Before a korvane run when every run is to be a first launch.
first_launch() {
  [ "${WINDOW_START_FIRST:-}" = 1 ] || return 0
  rm -rf "$WORK/home/.config" "$WORK/home/.local" "$WORK/home/.cache"
}
for i in $(seq "$RUNS"); do
  m+=("$(run_one "$MINIMAL")")
  first_launch
  k+=("$(run_one "$KORVANE")")
  first_launch
  [ -z "$BEFORE" ] || b+=("$(run_one "$BEFORE")")
done
# Counted while each still shows its window.
run_one "$KORVANE" >/dev/null
k_maps=$(cat "$WORK/work/maps")
run_one "$MINIMAL" --stay >/dev/null
m_maps=$(cat "$WORK/work/maps")

K=$(printf '%s\n' "${k[@]}" | median)
M=$(printf '%s\n' "${m[@]}" | median)
list() { printf '%s\n' "$@" | awk '{printf "%s%.0f", (NR > 1 ? " " : ""), $1 / 1000}'; }
echo "minimal Qt window: median $M ms   (runs, ms: $(list "${m[@]}"))"
echo "korvane start screen: median $K ms   (runs, ms: $(list "${k[@]}"))"
if [ -n "$BEFORE" ]; then
  B=$(printf '%s\n' "${b[@]}" | median)
  echo "korvane before ($BEFORE): median $B ms   (runs, ms: $(list "${b[@]}")); ratio $(awk -v b="$B" -v m="$M" 'BEGIN { printf "%.2fx", b / m }')"
fi
echo "korvane's start screen against the minimal window: $(bench_goal "$(awk -v k="$K" -v m="$M" 'BEGIN { print k / m }')" "<=" 1.5)"
echo "shared libraries mapped at the first paint: korvane $k_maps, minimal window $m_maps"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
