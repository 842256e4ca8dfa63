#!/usr/bin/env bash
# 100 Fast Copy clips exported from the home screen against the same ffmpeg
# copy commands run bare (release build, offscreen, pinned cores):
#   BENCH_CPUS=6,7 bench/fast_copy_screen.sh [rounds [--normal-priority] [--runner] [--clips N]]
# Makes a 3-minute 1080p H.264 + AAC file with a keyframe every 2 s (cached
# in the build tree) and two recording wrappers for ffmpeg and ffprobe,
# which let the driver count the processes the export starts and take the
# runner's own copy commands for the bare side.
set -euo pipefail
repo_root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$repo_root/build/bench"
rounds=${1:-7}
cpus=${BENCH_CPUS:-6,7}

cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPELLORIN_BUILD_TESTS=OFF -DPELLORIN_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j3 --target fast_copy_screen_bench >/dev/null

fixture="$build_dir/bench-media/three_minutes_1080p_g50.mp4"
if [ ! -f "$fixture" ]; then
  mkdir -p "$(dirname "$fixture")"
  echo "Making $fixture"
  taskset -c "$cpus" ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=180 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=180 \
    -c:v libx264 -preset superfast -g 50 -keyint_min 50 -sc_threshold 0 -pix_fmt yuv420p \
    -c:a aac -b:a 128k "$fixture.partial.mp4"
  mv "$fixture.partial.mp4" "$fixture"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/wrappers" "$work/record" "$work/config"
for program in ffmpeg ffprobe; do
  real=$(command -v "$program")
  cat >"$work/wrappers/$program" <<WRAPPER
#!/bin/sh
# Records this run (name, then each argument, NUL-ended), then becomes $program.
file="\$PELLORIN_BENCH_RECORD/\$(date +%s%N)-\$\$"
printf '%s\0' "$program" "\$@" >"\$file"
exec "$real" "\$@"
WRAPPER
  chmod +x "$work/wrappers/$program"
done

echo "load: $(uptime)"
export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen PELLORIN_BENCH_RECORD="$work/record"
taskset -c "$cpus" "$build_dir/bench/fast_copy_screen_bench" --media "$fixture" --wrappers "$work/wrappers" \
  --rounds "$rounds" "${@:2}"
echo "load: $(uptime)"
