#!/usr/bin/env bash
# Opening media on the home screen (release build, offscreen):
#  1. from the load to "Media loaded." against a bare ffprobe of the same
#     file (10-minute 720p file);
#  2. the longest GUI-thread stall, measured by a 16 ms heartbeat, while a
#     2-hour file loads and its keyframe scan, thumbnails and waveform run.
#   bench/media_load.sh [runs]
set -euo pipefail
repo_root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-9}
build_dir="$repo_root/build/bench"
cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPELLORIN_BUILD_TESTS=OFF -DPELLORIN_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j4 --target media_load_bench >/dev/null
bench="$build_dir/bench/media_load_bench"

media="$build_dir/bench-media"
mkdir -p "$media"
if [ ! -e "$media/ten_minutes_720p.mp4" ]; then
  ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=440 -t 600 \
    -c:v libx264 -preset ultrafast -g 60 -c:a aac -b:a 96k "$media/ten_minutes_720p.mp4"
fi
if [ ! -e "$media/two_hours.mp4" ]; then
  ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=320x180:rate=10 -f lavfi -i sine=frequency=440 -t 7200 \
    -c:v libx264 -preset ultrafast -g 20 -c:a aac -b:a 48k "$media/two_hours.mp4"
fi

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=offscreen TMPDIR="$config"
"$bench" --probe "$media/ten_minutes_720p.mp4" --runs "$runs"
"$bench" --stall "$media/two_hours.mp4"
