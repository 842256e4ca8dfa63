#!/usr/bin/env bash
# Start-up to the first painted window and idle resident memory of the
# release build, against a bare Qt window, each run several times under Xvfb
# with a fresh preference store.
#   bench/startup.sh [runs]
set -euo pipefail
repo_root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
build_dir="$repo_root/build/bench"
cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPELLORIN_BUILD_TESTS=OFF -DPELLORIN_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target startup_bench >/dev/null
bench="$build_dir/bench/startup_bench"

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT

xvfb-run -a -s "-screen 0 1920x1080x24" env XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=xcb \
    bash -c '
  bench=$1; runs=$2
  for mode in baseline pellorin; do
    args=(); [ "$mode" = baseline ] && args=(--baseline)
    for i in $(seq "$runs"); do
      start=$(date +%s%N)
      "$bench" --start-ns="$start" "${args[@]}" | tr "\n" " " | sed "s/^/$mode /"; echo
    done
  done' _ "$bench" "$runs" | awk '
  { mode=$1; split($2, a, "="); split($3, b, "="); ms[mode]=ms[mode] " " a[2]; rss[mode]=rss[mode] " " b[2]; print }
  END {
    for (m in ms) {
      n = split(ms[m], v, " "); asort(v); split(rss[m], r, " "); asort(r)
      printf "%s: first paint median %.1f ms (min %.1f, max %.1f), idle RSS median %.1f MB over %d runs\n",
             m, v[int((n+1)/2)], v[1], v[n], r[int((n+1)/2)], n
    }
  }'
