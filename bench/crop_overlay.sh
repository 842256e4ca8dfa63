#!/usr/bin/env bash
# The crop overlay benchmark on a release build, under Xvfb when there is no display.
set -euo pipefail
repo_root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$repo_root/build/bench"
cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPELLORIN_BUILD_TESTS=OFF -DPELLORIN_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j3 --target crop_overlay_bench
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build_dir/bench/crop_overlay_bench" "$@"
fi
exec "$build_dir/bench/crop_overlay_bench" "$@"
