#!/usr/bin/env bash
# Keyframe scan and thumbnail benchmark on a 10-minute 1080p H.264 file.
# Builds a Release tree in build/bench, makes the file once (cached there)
# and prints the timings and their ratios.
set -euo pipefail
repo_root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$repo_root/build/bench"
runs=${RUNS:-3}
# Keyframe interval of the made file in frames (25 fps): 50 is a keyframe
# every 2 s, as cameras and phones write; 250 is x264's default.
gop=${GOP:-50}

cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPELLORIN_BUILD_TESTS=OFF -DPELLORIN_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target engine_bench >/dev/null

fixture="$build_dir/fixtures/ten_minutes_1080p_g$gop.mp4"
# PACKETS=72000: a small 60 fps file with that many video packets instead,
# for the keyframe scan's cost per packet (use with --skip-thumbnails).
if [ -n "${PACKETS:-}" ]; then
  fixture="$build_dir/fixtures/packets_${PACKETS}_160x90_g$gop.mp4"
  if [ ! -f "$fixture" ]; then
    mkdir -p "$(dirname "$fixture")"
    echo "Making $fixture"
    ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=160x90:rate=60,trim=end_frame=$PACKETS" \
      -c:v libx264 -preset ultrafast -g "$gop" -pix_fmt yuv420p "$fixture.partial.mp4"
    mv "$fixture.partial.mp4" "$fixture"
  fi
fi
if [ ! -f "$fixture" ]; then
  mkdir -p "$(dirname "$fixture")"
  echo "Making $fixture (takes a few minutes)"
  ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=600 \
    -f lavfi -i sine=frequency=440:duration=600 \
    -c:v libx264 -preset superfast -g "$gop" -pix_fmt yuv420p -c:a aac -b:a 128k "$fixture.partial.mp4"
  mv "$fixture.partial.mp4" "$fixture"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build_dir/bench/engine_bench" --input "$fixture" --work "$work" --runs "$runs" \
  --ffmpeg "$(command -v ffmpeg)" --ffprobe "$(command -v ffprobe)" "$@"
