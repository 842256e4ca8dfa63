#!/usr/bin/env bash
# Grabs the idle home screen, no media, in every theme at interface scales
# 1.0 and 1.5 and window sizes 1280x820 and 1920x1080, into a folder; with a
# second folder, compares the two byte for byte.
#   bench/screen_grab.sh <out-dir> [<compare-dir>]
set -euo pipefail
repo_root=$(cd "$(dirname "$0")/.." && pwd)
out=$1; shift
compare=${1:-}
build_dir="$repo_root/build/bench"
cmake --build "$build_dir" -j3 --target screen_grab >/dev/null
mkdir -p "$out"
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
taskset -c "${BENCH_CPUS:-2-7}" xvfb-run -a -s "-screen 0 1920x1080x24" env XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=xcb \
    bash -c '
  grab=$1; out=$2
  for theme in 0 1 2 3 4 5 6 7; do
    for scale in 1.0 1.5; do
      for size in 1280x820 1920x1080; do
        "$grab" --theme=$theme --scale=$scale --size=$size --out="$out/home-t$theme-s$scale-$size.png" 2>&1 \
          | grep -v "^QStandardPaths" || true
      done
    done
  done' _ "$build_dir/bench/screen_grab" "$out"
echo "$(ls "$out" | wc -l) screens in $out"
if [ -n "$compare" ]; then
  differ=0
  for f in "$out"/*.png; do
    if ! cmp -s "$f" "$compare/$(basename "$f")"; then echo "differs: $(basename "$f")"; differ=1; fi
  done
  [ $differ = 0 ] && echo "all identical to $compare"
  exit $differ
fi
