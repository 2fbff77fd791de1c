#!/usr/bin/env bash
# Runs every benchmark: the Google Benchmark executables, then each folder's run.sh (the
# side-by-side runs against peer tools, through hyperfine).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
for exe in "$build"/bench/bench_*; do
  [[ -x "$exe" ]] || continue
  echo "== $(basename "$exe")"
  "$exe" --benchmark_min_time=0.2
done
for script in "$here"/*/run.sh; do
  [[ -x "$script" ]] || continue
  echo "== $(basename "$(dirname "$script")")"
  "$script" "$build"
done
