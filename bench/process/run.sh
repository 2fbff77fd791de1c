#!/usr/bin/env bash
# zipnav-process --test over 1,000 (and 2,000) small uploads beside a shell loop over Info-ZIP's unzip -t
# on the same archives (one after the other, and N at once through xargs -P), and one run of
# --test --describe --json and --convert --maximize over a mixed area with LZH archives,
# checked afterwards with unzip -t. Archives are made here from small generated files.
#   run.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
process="$build/bin/zipnav-process"
lzh_fixtures="$here/../../tests/fixtures/lzh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work" ZIPNAV_DRIVES="C=$work/userc"
mkdir -p "$work/userc" "$work/src" "$work/zips"

# 1,000 ZIPs: of every 20, 15 clean (10 with a FILE_ID.DIZ), 3 damaged, 2 encrypted.
cd "$work/src"
for i in $(seq 1 1000); do
  seq 1 $((i % 97 * 40 + 200)) > data.txt
  printf 'Upload %d\r\nA small test file\r\n' "$i" > FILE_ID.DIZ
  printf 'notes of upload %d\n' "$i" > readme.txt
  name=$(printf '%s/zips/UP%04d.ZIP' "$work" "$i")
  case $((i % 20)) in
    1|2) zip -q -X -P secret "$name" data.txt readme.txt ;;
    3|4|5)
      zip -q -X -0 "$name" FILE_ID.DIZ data.txt readme.txt
      printf '\xff' | dd of="$name" bs=1 seek=700 conv=notrunc status=none ;;
    6|7|8|9|10) zip -q -X "$name" data.txt readme.txt ;;
    *) zip -q -X "$name" FILE_ID.DIZ data.txt readme.txt ;;
  esac
done
cd "$work"
count=$(ls zips | wc -l)
echo "area: $count ZIPs, $(du -sb zips | cut -f1) bytes, $(nproc) cores"

loop="for f in $work/zips/*.ZIP; do unzip -tqq \"\$f\" < /dev/null > /dev/null 2>&1 || true; done"
xargs_peer="ls $work/zips/*.ZIP | xargs -P $(nproc) -n 16 sh -c 'for f; do unzip -tqq \"\$f\" < /dev/null > /dev/null 2>&1 || true; done' sh"
hyperfine --warmup 1 --runs 5 -i --export-json "$work/test.json" \
  -n "zipnav-process --test" "$process --test $work/zips > /dev/null" \
  -n "zipnav-process --test -j 4" "$process --test -j 4 $work/zips > /dev/null" \
  -n "zipnav-process --test -j 1" "$process --test -j 1 $work/zips > /dev/null" \
  -n "zipnav-process --test --describe --json" "$process --test --describe --json $work/zips > /dev/null" \
  -n "unzip -t loop" "$loop" \
  -n "unzip -t xargs -P" "$xargs_peer" > /dev/null
python3 - "$work/test.json" <<'PY'
import json, sys
results = {r['command']: r for r in json.load(open(sys.argv[1]))['results']}
peer = results['unzip -t loop']['mean']
print('| command | mean s | stddev s | loop / command |')
print('| --- | ---: | ---: | ---: |')
for name, r in results.items():
    print(f"| {name} | {r['mean']:.3f} | {r['stddev']:.3f} | {peer / r['mean']:.2f} |")
PY

# Paired runs (farm-bench: ours and the peer in turn, the ratio taken pair by pair, so that a
# busy machine moves both sides) on 2,000 small clean ZIPs: --test -j N beside xargs -P N at
# the same N, and -j 1 beside the serial loop.
if command -v farm-bench > /dev/null; then
  mkdir -p "$work/clean"
  cd "$work/src"
  for i in $(seq 1 2000); do
    seq 1 $((i % 97 * 10 + 50)) > data.txt
    printf 'Upload %d\r\n' "$i" > FILE_ID.DIZ
    zip -q -X "$(printf '%s/clean/UP%04d.ZIP' "$work" "$i")" data.txt FILE_ID.DIZ
  done
  cd "$work"
  for n in "$(nproc)" 4; do
    echo "--test -j $n beside xargs -P $n -n 20, 2,000 clean ZIPs:"
    farm-bench -n 5 --timeout 600 \
      --vs "sh -c 'ls $work/clean/*.ZIP | xargs -P $n -n 20 sh -c \"for f; do unzip -tqq \\\$f; done\" sh'" \
      -- "$process" --test -j "$n" "$work/clean" | grep -E 'wall|cores'
  done
  echo "--test -j 1 beside the serial unzip -tqq loop, 2,000 clean ZIPs:"
  farm-bench -n 3 --timeout 900 --vs "sh -c 'for f in $work/clean/*.ZIP; do unzip -tqq \$f; done'" \
    -- "$process" --test -j 1 "$work/clean" | grep -E 'wall|cores'
fi

# The verdicts agree with unzip's: each archive unzip finds whole is clean, each it does not is
# damaged or cannot be verified.
"$process" --test --json "$work/zips" > "$work/verdicts.json" || true
for f in "$work"/zips/*.ZIP; do
  if unzip -tqq "$f" < /dev/null > /dev/null 2>&1; then echo "$f clean"; else echo "$f not"; fi
done > "$work/unzip.txt"
python3 - "$work/verdicts.json" "$work/unzip.txt" <<'PY'
import json, sys
ours = {}
for line in open(sys.argv[1]):
    o = json.loads(line); ours[o['path']] = o['test']
bad = 0
for line in open(sys.argv[2]):
    path, verdict = line.split()
    if (verdict == 'clean') != (ours.get(path) == 'clean'):
        bad += 1; print('disagree:', path, verdict, ours.get(path))
tally = {}
for t in ours.values(): tally[t] = tally.get(t, 0) + 1
print(f"verdicts: {tally}; disagreements with unzip -t: {bad}")
PY

# The mixed area: 900 of the ZIPs and 100 LZH archives; one run of each kind.
mkdir -p "$work/mixed"
# An array, not ls | head: under pipefail an ls cut off by head's exit (SIGPIPE) ended the run.
zips=("$work"/zips/*.ZIP)
cp -t "$work/mixed" "${zips[@]:0:900}"
lzhs=("$lzh_fixtures"/*.lzh)
for i in $(seq 1 100); do cp "${lzhs[$((i % ${#lzhs[@]}))]}" "$(printf '%s/mixed/LZ%04d.LZH' "$work" "$i")"; done
start=$(date +%s.%N)
lines=$("$process" --test --describe --json "$work/mixed" | wc -l) || true
mid=$(date +%s.%N)
"$process" --repair --convert --delete-source --maximize "$work/mixed" > "$work/convert.txt" || true
end=$(date +%s.%N)
clean=0; failed=0
for f in "$work"/mixed/*.ZIP "$work"/mixed/*.zip; do
  [[ -e $f ]] || continue
  if unzip -tqq "$f" < /dev/null > /dev/null 2>&1; then clean=$((clean + 1)); else failed=$((failed + 1)); fi
done
echo "mixed area: --test --describe --json: $lines lines in $(awk "BEGIN { print $mid - $start }") s;" \
  "--repair --convert --delete-source --maximize: $(awk "BEGIN { print $end - $mid }") s;" \
  "afterwards unzip -t: $clean whole, $failed not (the encrypted ones);" \
  "$(ls "$work/mixed" | grep -c '\.LZH$' || true) LZH left, $(ls "$work/mixed" | grep -c '\.BAD$' || true) originals kept"
