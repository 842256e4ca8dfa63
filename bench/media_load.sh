#!/usr/bin/env bash
# Opening media on the home screen (release build, offscreen):
#  1. from the load to "Media loaded." against a bare ffprobe of the same
#     file (10-minute 720p file);
#  2. the longest GUI-thread stall, measured by a 16 ms heartbeat, while a
#     2-hour file loads and its keyframe scan, thumbnails and waveform run;
#  3. the first load of a run with the preview (a fresh process each time):
#     the player made by the load against one made before it, alternating,
#     beside a bare ffprobe of the file.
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
# The first load of a run: one process per load, so each one loads the
# playback library afresh.
for i in $(seq "$runs"); do
  for mode in ready load; do
    extra=""; [ "$mode" = ready ] && extra="--player-ready"
    echo "$mode $("$bench" --first-load "$media/ten_minutes_720p.mp4" $extra)"
  done
  start=$(date +%s%N)
  ffprobe -v quiet -print_format json -show_format -show_streams "$media/ten_minutes_720p.mp4" >/dev/null
  echo "bare probe_ms=$(( ($(date +%s%N) - start) / 1000000 ))"
done > "$config/first.txt"
cat "$config/first.txt"
med() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for mode in ready load; do
  line="$mode:"
  for key in loaded_ms opened_ms frame_ms stall_ms stall_ran_ms stall_waited_ms rss_after_mb; do
    line="$line $key $(grep "^$mode " "$config/first.txt" | sed -n "s/.* $key=\([0-9.]*\).*/\1/p" | med)"
  done
  echo "$line (medians; ready: the player made before the load, load: made by it)"
done
echo "bare ffprobe median $(grep '^bare ' "$config/first.txt" | sed -n 's/.*probe_ms=\([0-9]*\).*/\1/p' | med) ms"
