#!/usr/bin/env bash
# Start-up to the first painted window and idle resident memory of the
# release build, against a bare QMainWindow built here with the same flags,
# alternating, each run several times under Xvfb with a fresh preference
# store, on two pinned cores (BENCH_CPUS, default 6,7).
#   bench/startup.sh [runs]
set -euo pipefail
repo_root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-11}
build_dir="$repo_root/build/bench"
cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPELLORIN_BUILD_TESTS=OFF -DPELLORIN_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j3 --target startup_bench startup_bare >/dev/null
cpus=${BENCH_CPUS:-6,7}

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT

uptime
taskset -c "$cpus" xvfb-run -a -s "-screen 0 1920x1080x24" env XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=xcb \
    bash -c '
  dir=$1; runs=$2; out=$3
  # The two alternate, so a slow spell of the machine falls on both.
  for i in $(seq "$runs"); do
    for mode in baseline pellorin; do
      bench="$dir/startup_bench"; [ "$mode" = baseline ] && bench="$dir/startup_bare"
      # Output goes to a file: no other process starts beside the measured one.
      start=$(date +%s%N)
      "$bench" --start-ns="$start" > "$out.run"
      echo "$mode $(tr "\n" " " < "$out.run")"
    done
  done' _ "$build_dir/bench" "$runs" "$config/out" > "$config/results.txt"
cat "$config/results.txt"
uptime
for mode in baseline pellorin; do
  ms=$(grep "^$mode " "$config/results.txt" | sed -n 's/.*first_paint_ms=\([0-9.]*\).*/\1/p' | sort -n)
  cpu=$(grep "^$mode " "$config/results.txt" | sed -n 's/.*paint_cpu_ms=\([0-9.]*\).*/\1/p' | sort -n)
  flushed=$(grep "^$mode " "$config/results.txt" | sed -n 's/.*flushed_ms=\([0-9.]*\).*/\1/p' | sort -n)
  rss=$(grep "^$mode " "$config/results.txt" | sed -n 's/.*idle_rss_mb=\([0-9.]*\).*/\1/p' | sort -n)
  n=$(echo "$ms" | wc -l)
  mid=$(( (n + 1) / 2 ))
  median=$(echo "$ms" | sed -n "${mid}p")
  echo "$mode: first paint median $median ms (min $(echo "$ms" | head -1), max $(echo "$ms" | tail -1)), idle RSS median $(echo "$rss" | sed -n "${mid}p") MB over $n runs, interface thread CPU to the first paint median $(echo "$cpu" | sed -n "${mid}p") ms"
  echo "$mode: first expose painted and flushed, median $(echo "$flushed" | sed -n "${mid}p") ms (the turn after it, ahead of queued work)"
  # The time from the application object to that frame: what the program
  # itself adds, without the process start both sides share (and whose
  # spread on a busy machine is as large as the difference measured).
  after=$(grep "^$mode " "$config/results.txt" | sed -n 's/.*app_ms=\([0-9.]*\).*flushed_ms=\([0-9.]*\).*/\1 \2/p' | awk '{ printf "%.1f\n", $2 - $1 }' | sort -n)
  echo "$mode: application object to the first expose flushed, median $(echo "$after" | sed -n "${mid}p") ms"
  eval "median_$mode=$median"
  eval "flushed_$mode=$(echo "$flushed" | sed -n "${mid}p")"
done
echo "first paint: $(awk -v a="$median_pellorin" -v b="$median_baseline" 'BEGIN { printf "%.2f", a / b }')x the bare QMainWindow (medians)"
echo "first expose painted: $(awk -v a="$flushed_pellorin" -v b="$flushed_baseline" 'BEGIN { printf "%.2f", a / b }')x the bare QMainWindow (medians)"
