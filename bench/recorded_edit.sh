#!/usr/bin/env bash
# A 1,000-clip list on the home screen (release build, offscreen, two pinned
# cores): the C key with five reframe points per clip to its repaint, and a
# project of those clips opened to a painted window, beside a bare ffprobe of
# its media in each round. The load average is printed before and after.
# The second argument sets the clip count (5000: the big project's load).
#   [BENCH_CPUS=6,7] bench/recorded_edit.sh [rounds] [clips]
set -euo pipefail
repo_root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-7}
clips=${2:-1000}
build_dir="$repo_root/build/bench"
cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPELLORIN_BUILD_TESTS=OFF -DPELLORIN_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j3 --target recorded_edit_bench >/dev/null

media="$build_dir/bench-media"
mkdir -p "$media"
if [ ! -e "$media/twenty_minutes_360p.mp4" ]; then
  ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=640x360:rate=25 -f lavfi -i sine=frequency=440 -t 1200 \
    -c:v libx264 -preset ultrafast -g 50 -c:a aac -b:a 64k "$media/twenty_minutes_360p.mp4"
fi

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=offscreen TMPDIR="$config"
uptime
taskset -c "${BENCH_CPUS:-${CORES:-2,3}}" "$build_dir/bench/recorded_edit_bench" --media "$media/twenty_minutes_360p.mp4" --rounds "$rounds" --clips "$clips"
uptime
