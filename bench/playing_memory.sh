#!/usr/bin/env bash
# Resident memory playing a 1080p H.264 file: the preview's player and surface
# against a bare Qt + libmpv player, alternating, on two pinned cores.
#   bench/playing_memory.sh [rounds] [seconds]
set -euo pipefail
repo_root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$repo_root/build/bench"
cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPELLORIN_BUILD_TESTS=OFF -DPELLORIN_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j3 --target playing_memory_bench
media="$build_dir/playing-1080p.mp4"
[[ -f "$media" ]] || ffmpeg -v error -y -f lavfi -i testsrc2=s=1920x1080:r=30:d=20 -c:v libx264 -preset veryfast \
  -pix_fmt yuv420p "$media"
uptime
for round in $(seq "${1:-3}"); do
  for mode in bare preview; do
    QT_QPA_PLATFORM=offscreen taskset -c 6,7 "$build_dir/bench/playing_memory_bench" "$mode" "$media" "${2:-10}" 2>/dev/null
  done
done
uptime
