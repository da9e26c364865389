#!/usr/bin/env bash
# The memory a whole report run costs when the AI's answers never end:
# `korvane --scan HOME --print-report` on a throw-away home holding one
# folder only the AI can judge and one cache the catalogue knows, asking a
# local OpenAI-compatible server (ai_reply_memory --serve, a process of its
# own) that answers every request with bytes without end, against the same
# run whose server answers at once. The figure is the whole process's peak
# resident size (`/usr/bin/time -f %M`), as `nobody` when started as root
# (bench/throwaway-home.sh); medians of RUNS.
# Usage: bench/ai-report-memory.sh [RUNS]   (default 3)
# Goal: the endless run's peak at most the cap (64 MB) plus 16 MB over the other's.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/goal.sh
RUNS=${1:-3}
BUILD=${BUILD_DIR:-build}

cmake --build "$BUILD" --target korvane ai_reply_memory >/dev/null
KORVANE=$(realpath "$BUILD/korvane")
SERVER=$(realpath "$BUILD/bench/ai_reply_memory")

source bench/throwaway-home.sh
bench_home ai-report-memory
mkdir -p "$WORK/home/render-logs" "$WORK/home/.cache/someapp" "$WORK/home/.config/Korvane"
head -c 21000000 /dev/zero >"$WORK/home/render-logs/out.log"
head -c 22000000 /dev/zero >"$WORK/home/.cache/someapp/blob.bin"
[ "$(id -u)" = 0 ] && chown -R nobody:nogroup "$WORK"

PIDS=()
trap 'kill "${PIDS[@]}" 2>/dev/null; rm -rf "$WORK"' EXIT
start_server() { # $1: endless or answer; prints the port
  local out="$WORK/$1.port"
  "$SERVER" --serve "$1" >"$out" 2>/dev/null &
  PIDS+=($!)
  for _ in $(seq 100); do [ -s "$out" ] && break; sleep 0.05; done
  head -n 1 "$out"
}
ENDLESS=$(start_server endless)
ANSWER=$(start_server answer)

peak_kb() { # $1: the server's port; the run's peak resident size in KB
  printf '[General]\nbackend=local\nlocalURL=http://127.0.0.1:%s/v1\nlocalModel=m\n' "$1" \
    >"$WORK/home/.config/Korvane/Korvane.conf"
  [ "$(id -u)" = 0 ] && chown nobody:nogroup "$WORK/home/.config/Korvane/Korvane.conf"
  rm -rf "$WORK/home/.local/share/Korvane" "$WORK/home/.cache/Korvane" "$WORK/time"
  $RUNAS $ENV /usr/bin/time -f %M -o "$WORK/time" "$KORVANE" --scan "$WORK/home" --print-report >"$WORK/out" 2>"$WORK/err" || { cat "$WORK/err" >&2; exit 1; }
  tail -n 1 "$WORK/time"
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

base=(); endless=()
for _ in $(seq "$RUNS"); do
  base+=("$(peak_kb "$ANSWER")")
  endless+=("$(peak_kb "$ENDLESS")")
done
grep -m1 "^AI ERROR" "$WORK/out" || true
B=$(printf '%s\n' "${base[@]}" | median)
E=$(printf '%s\n' "${endless[@]}" | median)
echo "report run, peak resident size: $(echo "scale=1; $B / 1024" | bc) MB with whole answers, $(echo "scale=1; $E / 1024" | bc) MB with answers that never end"
echo "growth for answers that never end: $(bench_goal "$(echo "scale=2; ($E - $B) / 1024" | bc)" "<=" 80 " MB")"
