#!/usr/bin/env bash
# Fast Copy benchmark on a 3-minute 1080p B-frame H.264 file with a keyframe
# every 2 s. Builds a Release tree in build/bench, makes the file once
# (cached there) and prints per-clip timings.
set -euo pipefail
repo_root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$repo_root/build/bench"
runs=${RUNS:-5}

cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPELLORIN_BUILD_TESTS=OFF -DPELLORIN_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j4 --target fast_copy_bench >/dev/null

fixture="$build_dir/fixtures/three_minutes_1080p_g50.mp4"
if [ ! -f "$fixture" ]; then
  mkdir -p "$(dirname "$fixture")"
  echo "Making $fixture"
  ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=180 \
    -f lavfi -i sine=frequency=440:duration=180 \
    -c:v libx264 -preset superfast -g 50 -pix_fmt yuv420p -c:a aac -b:a 128k "$fixture.partial.mp4"
  mv "$fixture.partial.mp4" "$fixture"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build_dir/bench/fast_copy_bench" --input "$fixture" --work "$work" --runs "$runs" \
  --ffmpeg "$(command -v ffmpeg)" --ffprobe "$(command -v ffprobe)" "$@"
