#!/usr/bin/env bash
# A clip late in a long file against the same clip at its start, with motion
# interpolation on: builds the benchmark (Release) and runs it.
#   bench/late_clip.sh [--reference]
# --reference also times the clip at 50 s cut after the input, every frame
# before it passing through the filters (slow: over a minute).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPELLORIN_BUILD_TESTS=OFF -DPELLORIN_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target bench_late_clip -j"$(nproc)" >/dev/null
"$build/bench/bench_late_clip" --media "$build/media" "$@"
