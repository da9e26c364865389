#!/usr/bin/env bash
# The memory a video shrink job leaves behind.
# Usage: bench/shrink-memory.sh [FILES]
# Makes once a 5 s 1080p30 test clip (H.264 at 20 Mbit/s, stereo AAC, .mov),
# then converts it FILES times (3 unless told) as the shrink job does, first
# as the window does now, then with nothing handed back (--keep), and prints
# the resident size before, at the peak and after each.
# Goal: back within 100 MB of the size before the job.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(realpath -m "${BUILD_DIR:-build}")
MEDIA=$(realpath -m "${BENCH_MEDIA_DIR:-$BUILD/bench-media}")
FILES=${1:-3}

cmake --build "$BUILD" --target shrink_memory >/dev/null
mkdir -p "$MEDIA"
CLIP=$MEDIA/clip-1080p30-5s.mov
if [ ! -f "$CLIP" ]; then
  ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=5 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=5 -ac 2 \
    -c:v libx264 -b:v 20M -pix_fmt yuv420p -c:a aac "$CLIP"
fi
echo "now:"
"$BUILD/bench/shrink_memory" "$CLIP" --files "$FILES"
echo "nothing handed back (as before):"
"$BUILD/bench/shrink_memory" "$CLIP" --files "$FILES" --keep
