#!/usr/bin/env bash
# Compiles every source of the given targets for syntax with the mingw-w64
# cross compiler, in parallel; prints the errors of each failing file.
# Usage: windows_compile_check.sh COMPILER CHECK_DIR JOBS TARGET...
set -euo pipefail
compiler=$1 check_dir=$2 jobs=$3
shift 3
# Never more compilers than the cores this run may use.
usable=$(nproc 2>/dev/null || echo 1)
if [ "$usable" -lt "$jobs" ]; then jobs=$usable; fi
if [ -z "$compiler" ] || [ "$compiler" = "PELLORIN_MINGW_CXX-NOTFOUND" ] || ! command -v "$compiler" >/dev/null; then
  echo "x86_64-w64-mingw32-g++-posix not found: install g++-mingw-w64-x86-64-posix (scripts/packages.txt)" >&2
  exit 1
fi
for header_dir in nlohmann mpv; do
  if [ ! -e "$check_dir/include/$header_dir" ]; then
    echo "$check_dir/include/$header_dir is missing: the $header_dir headers were not found" >&2
    exit 1
  fi
done

log_dir=$(mktemp -d)
trap 'rm -rf "$log_dir"' EXIT
for target in "$@"; do
  while IFS= read -r source; do
    [ -n "$source" ] && printf '%s\t%s\n' "$target" "$source"
  done <"$check_dir/$target.sources"
done >"$log_dir/list"

export compiler check_dir log_dir
check_one() {
  local target=$1 source=$2 log
  log="$log_dir/$(echo "$source" | tr '/' '_').log"
  if ! "$compiler" -std=c++20 -fsyntax-only -Wno-attributes "@$check_dir/$target.flags" -I"$check_dir/include" \
      "$source" >"$log" 2>&1; then
    echo "FAILED: $source"
    cat "$log"
    return 1
  fi
}
export -f check_one

count=$(wc -l <"$log_dir/list")
if tr '\t' '\n' <"$log_dir/list" | xargs -d '\n' -n 2 -P "$jobs" bash -c 'check_one "$0" "$1"'; then
  echo "All $count source files compile for Windows."
else
  echo "Some of the $count source files do not compile for Windows." >&2
  exit 1
fi
