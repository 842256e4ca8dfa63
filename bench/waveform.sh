#!/usr/bin/env bash
# The waveform's cost at 10 minutes, 2 hours and 10 hours of sound (lavfi,
# mono AC-3 at 48 kHz): the application's drawing against the single
# ffmpeg picture filter, alternating, ROUNDS rounds (default 3); medians
# and min-max of the wall time and of the ffmpeg's peak resident memory.
# The picture filter holds every sample, about 6 GB at 10 hours: it runs
# there only with FILTER_10H=1.
#   bench/waveform.sh
set -euo pipefail
repo_root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$repo_root/build/bench"
rounds=${ROUNDS:-3}
cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPELLORIN_BUILD_TESTS=OFF -DPELLORIN_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j3 --target waveform_bench >/dev/null
bench="$build_dir/bench/waveform_bench"
mkdir -p "$build_dir/fixtures"

summary() {  # values... -> "median X (min-max A-B)"
  printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2;
    printf "median %.2f (min-max %.2f-%.2f)", m, v[1], v[NR]}'
}

for spec in "10min 600 38400" "2h 7200 64000" "10h 36000 64000"; do
  read -r name seconds width <<<"$spec"
  file="$build_dir/fixtures/waveform_$name.mka"
  if [ ! -f "$file" ]; then
    ffmpeg -v error -nostdin -y -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
      -af "volume='0.5+0.45*sin(t/7)':eval=frame" -ac 1 -c:a ac3 -b:a 96k "$file.partial.mka"
    mv "$file.partial.mka" "$file"
  fi
  sides="app filter"
  if [ "$name" = 10h ] && [ "${FILTER_10H:-0}" != 1 ]; then sides="app"; fi
  declare -A wall=() peak=() own=()
  for round in $(seq 1 "$rounds"); do
    order=$sides
    if [ $((round % 2)) = 0 ]; then order=$(echo "$sides" | tr ' ' '\n' | tac | tr '\n' ' '); fi
    for side in $order; do
      line=$("$bench" --input "$file" --width "$width" --side "$side")
      echo "  $name round $round: $line"
      wall[$side]+="$(sed -E 's/.*wall_s=([0-9.]+).*/\1/' <<<"$line") "
      peak[$side]+="$(sed -E 's/.*ffmpeg_peak_mb=([0-9.]+).*/\1/' <<<"$line") "
      own[$side]+="$(sed -E 's/.*own_peak_mb=([0-9.]+).*/\1/' <<<"$line") "
    done
  done
  for side in $sides; do
    # shellcheck disable=SC2086
    echo "$name $side: wall s $(summary ${wall[$side]}); ffmpeg peak MB $(summary ${peak[$side]}); bench peak MB $(summary ${own[$side]})"
  done
  unset wall peak own
done
