#!/usr/bin/env bash
# Round-trip times of the automation channel on the idle application.
# Usage: bench/automation-roundtrip.sh [FILES] [CALLS]   (defaults 500000, 200)
# Starts the real executable with --test-window --no-ai under xvfb-run on a
# session bus of its own, scans the synthetic tree (bench/make-tree.py, made
# once under $BENCH_TREE_DIR), then times CALLS calls each of "dump-state",
# "dump-cloud", "hover <file>" and "tab big" from send to reply beside the
# floor of a Peer.Ping to the same connection (bench program
# automation_roundtrip). Goal: median under 50 ms. As root, the bus, the
# application and the driver run as "nobody"; the tree must then be readable
# by that account.
set -euo pipefail
cd "$(dirname "$0")/.."
FILES=${1:-500000}
CALLS=${2:-200}
BUILD=${BUILD_DIR:-build}
TREE=$(realpath -m "${BENCH_TREE_DIR:-$BUILD/bench-tree}/tree-$FILES")

for tool in dbus-daemon dbus-send xvfb-run; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
cmake --build "$BUILD" --target korvane automation_roundtrip >/dev/null
if [ ! -f "$TREE/.complete" ]; then
  echo "Making $FILES files under $TREE …"
  rm -rf "$TREE"
  python3 bench/make-tree.py "$TREE" "$FILES"
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvane-roundtrip-XXXXXX")
mkdir -p "$WORK/home" "$WORK/runtime" "$WORK/tmp"
chmod 0700 "$WORK/runtime" "$WORK/tmp"
as=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "needs setpriv to run as nobody" >&2; exit 1; }
  chown -R 65534:65534 "$WORK"
  chmod 0711 "$WORK"
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

BUS_PID="" app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill -- "-$app_pid" 2>/dev/null || true
  [ -n "$BUS_PID" ] && kill "$BUS_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

source bench/session-bus.sh
bench_session_bus "$WORK/runtime" "${as[@]}"
ADDRESS=$BUS

run_as() {
  env -i PATH="$PATH" HOME="$WORK/home" TMPDIR="$WORK/tmp" XDG_RUNTIME_DIR="$WORK/runtime" DBUS_SESSION_BUS_ADDRESS="$ADDRESS" \
    QT_QPA_PLATFORM=xcb "${as[@]}" "$@"
}
send() {
  run_as dbus-send --bus="$ADDRESS" --print-reply --reply-timeout=30000 --dest=org.korvane.Korvane.Automation \
    /org/korvane/Korvane/Automation com.korvane.test.do "string:$1" >/dev/null 2>&1
}
STATE="$WORK/runtime/korvane/korvane-state.txt"

# Its own process group, so the cleanup ends xvfb-run, Xvfb and Korvane
# together. The X server runs as the caller (it needs /tmp) and lets the
# application's account in; the application gets only the environment below.
export WORK ADDRESS
setsid xvfb-run -a -s "-screen 0 1600x1000x24 -ac" bash -c \
  'exec env -i DISPLAY="$DISPLAY" PATH="$PATH" HOME="$WORK/home" TMPDIR="$WORK/tmp" XDG_RUNTIME_DIR="$WORK/runtime" \
     DBUS_SESSION_BUS_ADDRESS="$ADDRESS" QT_QPA_PLATFORM=xcb "$@"' \
  _ "${as[@]}" "$(realpath "$BUILD/korvane")" --test-window --no-ai >"$WORK/app.log" 2>&1 &
app_pid=$!

echo "Waiting for the channel …"
for _ in $(seq 300); do
  send dump-state && [ -f "$STATE" ] && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.2
done
[ -f "$STATE" ] || { echo "the application did not answer" >&2; cat "$WORK/app.log" >&2; exit 1; }

echo "Scanning $TREE …"
send "scan $TREE"
for _ in $(seq 3000); do
  send dump-state
  case "$(cat "$STATE")" in "root=-1 "*) sleep 0.2 ;; *) break ;; esac
done
echo "$(cut -d' ' -f1 "$STATE") bytes scanned"
HOVER=$(find "$TREE" -type f -name '*_0000*' -print -quit)

run_as "$BUILD/bench/automation_roundtrip" "$ADDRESS" "$HOVER" "$CALLS"
