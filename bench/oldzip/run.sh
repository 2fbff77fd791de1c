#!/bin/sh
# Decode time of old-method archives (bench_oldzip: every member of one archive, in
# process) beside Info-ZIP `unzip -t` of the same archive (mean of 20 runs, process start
# included). Usage: bench/oldzip/run.sh [build-dir]
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target bench_oldzip >/dev/null
"$build/bench/bench_oldzip"
for zip in shrunk imploded_8k_3trees imploded_4k_2trees; do
  file="$root/tests/fixtures/oldzip/$zip.zip"
  start=$(date +%s%N)
  for i in $(seq 20); do unzip -tqq "$file" >/dev/null; done
  end=$(date +%s%N)
  echo "unzip -t $zip.zip: $(( (end - start) / 20000 )) us per run"
done
