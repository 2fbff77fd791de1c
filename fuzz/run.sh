#!/usr/bin/env bash
# Runs every fuzzer at once, each for SECONDS, over a corpus kept in the build directory and
# seeded from our fixtures; every input that once failed (tests/fixtures/hostile/<fuzzer>/)
# is replayed first. Ends non-zero when any fuzzer finds something: the input is left in
# BUILD/findings/<fuzzer>/, its log in BUILD/logs/<fuzzer>.log.
#   fuzz/run.sh BUILD SECONDS [FUZZER...]     (FUZZ_SEED=N: libFuzzer's seed, for a repeatable run)
set -uo pipefail
build=$(cd "$1" && pwd)
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
fixtures=$root/tests/fixtures
fuzzers=("$@")
if [[ ${#fuzzers[@]} -eq 0 ]]; then
  for f in "$build"/fuzzers/*; do [[ -x $f ]] && fuzzers+=("$(basename "$f")"); done
fi

# Seeds: archives for the tools (small ones; a zip bomb is no seed), the default logo and ID
# files, nothing for the parsers, which find their grammar fast.
seed_archives() {
  find "$fixtures/zip" "$fixtures/hostile/samples" -name '*.zip' -size -16k 2>/dev/null
}

mkdir -p "$build/logs"
pids=()
for name in "${fuzzers[@]}"; do
  corpus=$build/corpus/$name
  findings=$build/findings/$name
  mkdir -p "$corpus" "$findings"
  options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1
           -artifact_prefix="$findings/")
  [[ -n ${FUZZ_SEED:-} ]] && options+=(-seed="$FUZZ_SEED")
  case $name in
    pkunzip|pkzipfix)
      seed_archives | xargs -r cp -t "$corpus"
      options+=(-max_len=16384) ;;
    arj|arc)
      find "$fixtures/$name" -size -16k -type f | xargs -r cp -t "$corpus"
      options+=(-max_len=16384) ;;
    lha)
      find "$fixtures/lzh" "$fixtures/lzh_made" -type f -size -16k | xargs -r cp -t "$corpus"
      options+=(-max_len=16384) ;;
    diz_files)
      cp "$root/data/ZIPNAV.GRP" "$root/data/ZIPNAV.SYS" "$corpus" ;;
  esac
  log=$build/logs/$name.log
  : >"$log"
  (
    regressions=$fixtures/hostile/$name
    if [[ -d $regressions ]] && compgen -G "$regressions/*" >/dev/null; then
      "$build/fuzzers/$name" "${options[@]}" "$regressions"/* >>"$log" 2>&1 || exit 1
    fi
    "$build/fuzzers/$name" "${options[@]}" "$corpus" >>"$log" 2>&1
  ) &
  pids+=($!)
done

status=0
for i in "${!fuzzers[@]}"; do
  name=${fuzzers[$i]}
  log=$build/logs/$name.log
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}')
    printf '%-14s ok, %s executions\n' "$name" "${runs:-?}"
  else
    printf '%-14s FOUND SOMETHING: see %s and %s\n' "$name" "$log" "$build/findings/$name"
    grep -m3 -E 'ERROR|SUMMARY' "$log" | sed 's/^/    /'
    status=1
  fi
done
exit $status
