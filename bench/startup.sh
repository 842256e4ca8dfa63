#!/usr/bin/env bash
# Start-up to the first painted window and idle resident memory of the
# release build, against a bare Qt window, each run several times under Xvfb
# with a fresh preference store.
#   bench/startup.sh [runs]
set -euo pipefail
repo_root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-11}
build_dir="$repo_root/build/bench"
cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPELLORIN_BUILD_TESTS=OFF -DPELLORIN_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target startup_bench >/dev/null
bench="$build_dir/bench/startup_bench"

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT

xvfb-run -a -s "-screen 0 1920x1080x24" env XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=xcb \
    bash -c '
  bench=$1; runs=$2; out=$3
  # The two alternate, so a slow spell of the machine falls on both.
  for i in $(seq "$runs"); do
    for mode in baseline pellorin; do
      args=(); [ "$mode" = baseline ] && args=(--baseline)
      # Output goes to a file: no other process starts beside the measured one.
      start=$(date +%s%N)
      "$bench" --start-ns="$start" "${args[@]}" > "$out.run"
      echo "$mode $(tr "\n" " " < "$out.run")"
    done
  done' _ "$bench" "$runs" "$config/out" > "$config/results.txt"
cat "$config/results.txt"
for mode in baseline pellorin; do
  ms=$(grep "^$mode " "$config/results.txt" | sed -n 's/.*first_paint_ms=\([0-9.]*\).*/\1/p' | sort -n)
  rss=$(grep "^$mode " "$config/results.txt" | sed -n 's/.*idle_rss_mb=\([0-9.]*\).*/\1/p' | sort -n)
  n=$(echo "$ms" | wc -l)
  mid=$(( (n + 1) / 2 ))
  echo "$mode: first paint median $(echo "$ms" | sed -n "${mid}p") ms (min $(echo "$ms" | head -1), max $(echo "$ms" | tail -1)), idle RSS median $(echo "$rss" | sed -n "${mid}p") MB over $n runs"
done
