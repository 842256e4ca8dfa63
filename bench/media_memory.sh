#!/usr/bin/env bash
# Resident memory of the home screen (release build, offscreen) before a load
# and once the loaded file's waveform is on the timeline, for a 47-second and
# a 1,000-second file (thumbnails off), one fresh process a run, RUNS runs
# (default 5); medians and min-max.
#   bench/media_memory.sh
set -euo pipefail
repo_root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-5}
build_dir="$repo_root/build/bench"
cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPELLORIN_BUILD_TESTS=OFF -DPELLORIN_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j2 --target media_load_bench >/dev/null
bench="$build_dir/bench/media_load_bench"

media="$build_dir/bench-media"
mkdir -p "$media"
for seconds in 47 1000; do
  if [ ! -e "$media/sound_$seconds.mp4" ]; then
    ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=320x180:rate=10 -f lavfi -i sine=frequency=440 \
      -t "$seconds" -c:v libx264 -preset ultrafast -g 20 -c:a aac -b:a 48k "$media/sound_$seconds.partial.mp4"
    mv "$media/sound_$seconds.partial.mp4" "$media/sound_$seconds.mp4"
  fi
done

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=offscreen TMPDIR="$config"

summary() {  # values... -> "median X (min-max A-B)"
  printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2;
    printf "median %.1f (min-max %.1f-%.1f)", m, v[1], v[NR]}'
}

for seconds in 47 1000; do
  before=() after=() grown=()
  for run in $(seq "$runs"); do
    # A fresh working folder each run, so every run draws its waveform.
    rm -rf "$config"/pellorin-*
    line=$("$bench" --memory "$media/sound_$seconds.mp4")
    echo "  ${seconds} s run $run: $line"
    b=$(sed -E 's/.*rss_before_mb=([0-9.]+).*/\1/' <<<"$line")
    a=$(sed -E 's/.*rss_after_mb=([0-9.]+).*/\1/' <<<"$line")
    before+=("$b") after+=("$a") grown+=("$(awk -v a="$a" -v b="$b" 'BEGIN { print a - b }')")
  done
  echo "${seconds} s: resident MB before the load $(summary "${before[@]}"); after $(summary "${after[@]}"); grown by $(summary "${grown[@]}")"
done
