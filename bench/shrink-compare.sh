#!/usr/bin/env bash
# Our video and photo conversions beside the command-line tools, warm cache.
# Usage: bench/shrink-compare.sh
# Makes once a 20 s 1080p30 test clip (H.264 at 20 Mbit/s, stereo AAC, .mov)
# and eight noisy 4000×3000 JPEGs; then, best of 3, times shrink_bench at
# quality 0.75 (target 4,607,280 bit/s) against ffmpeg's libx265 at that
# rate, and our HEIC at 0.9 against heif-enc -q 90 (skipped when absent).
# Prints times, sizes and ratios. Goals: ≤ 1.1× the CLI's time, size within 2 %.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/goal.sh
# Absolute paths: the shrink engine opens a photo through its folders from /.
BUILD=$(realpath -m "${BUILD_DIR:-build}")
MEDIA=$(realpath -m "${BENCH_MEDIA_DIR:-$BUILD/bench-media}")
OUT=$(mktemp -d "${XDG_RUNTIME_DIR:-$BUILD}/shrink-compare.XXXXXX")
trap 'rm -rf "$OUT"' EXIT

cmake --build "$BUILD" --target shrink_bench >/dev/null
mkdir -p "$MEDIA"
CLIP=$MEDIA/clip-1080p30.mov
if [ ! -f "$CLIP" ]; then
  ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=20 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=20 -ac 2 \
    -c:v libx264 -b:v 20M -pix_fmt yuv420p -c:a aac "$CLIP"
fi
for i in 1 2 3 4 5 6 7 8; do
  [ -f "$MEDIA/photo$i.jpg" ] || ffmpeg -v error -nostdin -y -f lavfi \
    -i "testsrc2=size=4000x3000:duration=1,noise=alls=$((20 + i)):allf=t" -frames:v 1 -q:v 2 "$MEDIA/photo$i.jpg"
done

time_of() { # best-of-3 wall seconds; the command's output file is removed before each run
  local out=$1; shift
  local best=""
  for _ in 1 2 3; do
    rm -f "$out"
    local s e t
    s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc -l)
    if [ -z "$best" ] || (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
  done
  echo "$best"
}
ratio() { echo "scale=3; $1 / $2" | bc -l; }

ours=$(time_of "$OUT/ours.mov" "$BUILD/bench/shrink_bench" video "$CLIP" "$OUT/ours.mov" 0.75)
cli=$(time_of "$OUT/cli.mov" ffmpeg -v error -nostdin -y -i "$CLIP" -c:v libx265 -b:v 4607280 -pix_fmt yuv420p \
  -tag:v hvc1 -c:a copy "$OUT/cli.mov")
os=$(stat -c %s "$OUT/ours.mov"); cs=$(stat -c %s "$OUT/cli.mov")
echo "video: ours ${ours} s, ${os} bytes; ffmpeg ${cli} s, ${cs} bytes; size ×$(ratio "$os" "$cs")"
echo "video: our time over ffmpeg's $(bench_goal "$(ratio "$ours" "$cli")" "<=" 1.1)"

if ! command -v heif-enc >/dev/null; then
  echo "heic: heif-enc not installed (libheif-examples), skipped"
  exit 0
fi
for i in 1 2 3 4 5 6 7 8; do
  src=$MEDIA/photo$i.jpg
  ours=$(time_of "$OUT/ours$i.heic" "$BUILD/bench/shrink_bench" heic "$src" "$OUT/ours$i.heic" 0.9)
  cli=$(time_of "$OUT/cli$i.heic" heif-enc -q 90 -o "$OUT/cli$i.heic" "$src")
  os=$(stat -c %s "$OUT/ours$i.heic"); cs=$(stat -c %s "$OUT/cli$i.heic")
  echo "photo$i: ours ${ours} s, ${os} bytes; heif-enc ${cli} s, ${cs} bytes; time ×$(ratio "$ours" "$cli"), size ×$(ratio "$os" "$cs")"
done
