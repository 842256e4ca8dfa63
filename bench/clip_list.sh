#!/usr/bin/env bash
# The clip list bench on the release build, offscreen.
#   bench/clip_list.sh
set -euo pipefail
repo_root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$repo_root/build/bench"
cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPELLORIN_BUILD_TESTS=OFF -DPELLORIN_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j4 --target clip_list_bench >/dev/null
QT_QPA_PLATFORM=offscreen "$build_dir/bench/clip_list_bench"
