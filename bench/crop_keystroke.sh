#!/usr/bin/env bash
# The crop field keystroke bench on the release build, offscreen (the bench
# gives the offscreen screen 1920x1080 itself), three runs.
#   bench/crop_keystroke.sh [bench options, e.g. --full-repaint or --paints]
set -euo pipefail
repo_root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$repo_root/build/bench"
cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPELLORIN_BUILD_TESTS=OFF -DPELLORIN_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j3 --target bench_crop_keystroke >/dev/null
for run in 1 2 3; do
  "$build_dir/bench/bench_crop_keystroke" "$@"
done
