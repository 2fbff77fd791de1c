#!/usr/bin/env bash
# pkzip -ex against zip -9 and 7-Zip's ZIP at -mx=9, and pkunzip -t against unzip -t and 7z t, side by
# side on one corpus assembled from /usr/share, /usr/bin and /usr/lib (docs, man pages, binaries,
# ELF .so and other library files, already-compressed files). Prints archive bytes, payload
# bytes (also by kind) and wall times, on all cores and on two, each as a ratio to its peer of
# the same run.
#   run.sh BUILD_DIR     (BENCH_ADVZIP=1 adds advzip -a -4, which takes minutes)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
bin="$build/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus="$work/CORPUS"
mkdir -p "$corpus"

# Deterministic picks, each source up to its budget in bytes.
pick() {
  local budget=$1; shift
  find "$@" -type f -size -8M -printf '%s\t%p\n' 2>/dev/null | sort -t$'\t' -k2 |
    awk -F'\t' -v budget="$budget" '{ if (total + $1 > budget) exit; total += $1; print $2 }' || true
}
{
  pick 15000000 /usr/share/doc
  pick 10000000 /usr/share/man
  pick 15000000 /usr/bin
  pick 5000000 /usr/share/locale
  pick 10000000 /usr/lib/x86_64-linux-gnu
} | xargs -d '\n' cp -L --parents -t "$corpus" 2>/dev/null || true
files=$(find "$corpus" -type f | wc -l)
bytes=$(du -sb "$corpus" | cut -f1)
echo "corpus: $files files, $bytes bytes, $(nproc) cores"

export ZIPNAV_DRIVES="C=$work"
cd "$corpus"

declare -A cmd=(
  [pkzip]="$bin/pkzip -ex 'C:\\OUT\\PKZIP.ZIP' '*.*' -r > /dev/null"
  [zip9]="zip -q -r -9 $work/OUT/ZIP9.ZIP ."
  [7z]="7z a -tzip -mx=9 $work/OUT/7Z.ZIP . > /dev/null"
  [pkzip-2]="taskset -c 0,1 $bin/pkzip -ex 'C:\\OUT\\PKZIP2.ZIP' '*.*' -r > /dev/null"
  [7z-2]="taskset -c 0,1 7z a -tzip -mx=9 $work/OUT/7Z2.ZIP . > /dev/null"
)
order=(pkzip zip9 7z pkzip-2 7z-2)
mkdir -p "$work/OUT"
args=()
for name in "${order[@]}"; do args+=(-n "$name" "${cmd[$name]}"); done
hyperfine --runs 3 --prepare "rm -rf $work/OUT/*.ZIP $work/OUT/.*.pk*" --export-json "$work/pack.json" \
  "${args[@]}" > /dev/null
# Keep one archive of each for the sizes (the last run's prepare step removed them).
for name in "${order[@]}"; do eval "${cmd[$name]}"; done
# advzip recompresses zip -9's archive; minutes a run, so one run, its own time only.
if [[ "${BENCH_ADVZIP:-0}" == 1 ]] && command -v advzip > /dev/null; then
  cp "$work/OUT/ZIP9.ZIP" "$work/OUT/ADVZIP.ZIP"
  /usr/bin/time -f %e -o "$work/advzip.time" advzip -q -z -4 "$work/OUT/ADVZIP.ZIP"
  order+=(advzip)
fi

python3 - "$work" "${order[@]}" <<'PY'
import json, os, sys, zipfile
work, names = sys.argv[1], sys.argv[2:]
files = {'pkzip': 'PKZIP.ZIP', 'zip9': 'ZIP9.ZIP', '7z': '7Z.ZIP', 'advzip': 'ADVZIP.ZIP',
         'pkzip-2': 'PKZIP2.ZIP', '7z-2': '7Z2.ZIP'}
times = {r['command']: r['mean'] for r in json.load(open(f'{work}/pack.json'))['results']}
if 'advzip' in names: times['advzip'] = float(open(f'{work}/advzip.time').read())

# Each member's kind by its first bytes and name, from the corpus file it was made of.
def kind(name):
    with open(os.path.join(work, 'CORPUS', name), 'rb') as f:
        head = f.read(4096)
    if head.startswith(b'\x7fELF'): return 'ELF'
    if head.startswith(b'\x1f\x8b'): return '.gz'
    if b'\0' not in head: return 'text'
    return 'other'

rows, kinds = {}, {}
for n in names:
    path = f'{work}/OUT/{files[n]}'
    members = [i for i in zipfile.ZipFile(path).infolist() if not i.is_dir()]
    rows[n] = (os.path.getsize(path), sum(i.compress_size for i in members), times[n])
    by_kind = kinds.setdefault(n, {})
    for i in members:
        k = kind(i.filename.lstrip('./'))
        by_kind[k] = by_kind.get(k, 0) + i.compress_size
print(f"{'packer':8} {'archive bytes':>14} {'payload bytes':>14} {'wall s':>8}   pkzip/peer: archive payload time")
for n in names:
    a, p, t = rows[n]
    ours = rows['pkzip-2' if n.endswith('-2') else 'pkzip']
    ratio = '' if n.startswith('pkzip') else f"   {ours[0]/a:.4f}  {ours[1]/p:.4f}  {ours[2]/t:.3f}"
    print(f"{n:8} {a:14} {p:14} {t:8.2f}{ratio}")
print("payload by kind, pkzip/peer:")
for k in sorted(kinds['pkzip']):
    print(f"  {k:6} {kinds['pkzip'][k]:12}" + ''.join(
        f"   {n} {kinds['pkzip'][k] / kinds[n][k]:.4f}" for n in names
        if not n.startswith('pkzip') and kinds[n].get(k)))
PY

unzip -tqq "$work/OUT/PKZIP.ZIP" && unzip -tqq "$work/OUT/PKZIP2.ZIP" &&
  cmp "$work/OUT/PKZIP.ZIP" "$work/OUT/PKZIP2.ZIP" &&
  echo "unzip -t on pkzip's archives: no errors; on two cores the same bytes"

hyperfine --runs 5 --export-json "$work/test.json" \
  -n "pkunzip -t" "$bin/pkunzip -t 'C:\\OUT\\PKZIP.ZIP' > /dev/null" \
  -n "unzip -t" "unzip -tqq $work/OUT/PKZIP.ZIP" \
  -n "7z t" "7z t $work/OUT/PKZIP.ZIP > /dev/null" > /dev/null
python3 - "$work" <<'PY'
import json, sys
r = {x['command']: x['mean'] for x in json.load(open(f'{sys.argv[1]}/test.json'))['results']}
print(f"pkunzip -t {r['pkunzip -t']:.3f} s, unzip -t {r['unzip -t']:.3f} s, 7z t {r['7z t']:.3f} s: "
      f"ours/unzip = {r['pkunzip -t']/r['unzip -t']:.2f}, ours/7z = {r['pkunzip -t']/r['7z t']:.2f}")
PY

# Largest resident set and wall time of one run, "KB seconds".
peak() { /usr/bin/time -f '%M %e' -o "$work/peak" "$@" > /dev/null 2>&1 || true; cat "$work/peak"; }

# Memory stays flat in the size of the members: 20 files of 60 MiB (binaries, each with its
# own random start), packed and tested beside zip, 7-Zip and unzip.
mkdir -p "$work/BIG"
{ find /usr/bin -type f -size +1M | sort | head -40 | xargs cat 2> /dev/null || true; } | head -c 62914560 > "$work/seed"
for i in $(seq 1 20); do
  { head -c $((i * 1000)) /dev/urandom; cat "$work/seed"; } | head -c 62914560 > "$work/BIG/F$i.BIN" || true
done
rm "$work/seed"
(
  cd "$work/BIG"
  echo "20 files of 60 MiB: max RSS KB, wall s"
  echo "pack  pkzip     $(peak "$bin/pkzip" 'C:\OUT\BIG.ZIP' 'C:\BIG\*.*')"
  echo "pack  zip -6    $(peak zip -q "$work/OUT/ZIPBIG.ZIP" ./*.BIN)"
  echo "pack  7z -mx=5  $(peak 7z a -tzip -mx=5 "$work/OUT/7ZBIG.ZIP" ./*.BIN)"
  echo "test  pkunzip   $(peak "$bin/pkunzip" -t 'C:\OUT\BIG.ZIP')"
  echo "test  unzip     $(peak unzip -tqq "$work/OUT/BIG.ZIP")"
  echo "test  7z t      $(peak 7z t "$work/OUT/BIG.ZIP")"
  unzip -tqq "$work/OUT/BIG.ZIP" > /dev/null && echo "unzip -t on pkzip's archive: no errors"
)
rm -rf "$work/BIG" "$work/OUT/ZIPBIG.ZIP" "$work/OUT/7ZBIG.ZIP" "$work/OUT/BIG.ZIP"

# Many small members: listing and testing 70,000 of them.
python3 - "$work/OUT/MANY.ZIP" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for i in range(70000):
        info = zipfile.ZipInfo('D%03d/F%05d.TXT' % (i // 1000, i),
                               date_time=(2020, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i % 30) * 2))
        z.writestr(info, ('member %d ' % i) * 20)
PY
hyperfine --warmup 1 --runs 10 --export-json "$work/many.json" \
  -n "pkunzip -v" "$bin/pkunzip -v 'C:\\OUT\\MANY.ZIP' > /dev/null" \
  -n "unzip -l" "unzip -l $work/OUT/MANY.ZIP > /dev/null" \
  -n "pkunzip -t" "$bin/pkunzip -t 'C:\\OUT\\MANY.ZIP' > /dev/null" \
  -n "unzip -t" "unzip -tqq $work/OUT/MANY.ZIP" \
  -n "7z t" "7z t $work/OUT/MANY.ZIP > /dev/null" > /dev/null
python3 - "$work" <<'PY'
import json, sys
r = {x['command']: x['mean'] for x in json.load(open(f'{sys.argv[1]}/many.json'))['results']}
for ours, peer in (('pkunzip -v', 'unzip -l'), ('pkunzip -t', 'unzip -t'), ('pkunzip -t', '7z t')):
    print(f"70,000 members: {ours} {r[ours]*1000:.0f} ms, {peer} {r[peer]*1000:.0f} ms: ours/peer = {r[ours]/r[peer]:.2f}")
PY
echo "70,000 members, max RSS KB, wall s: pkunzip -t $(peak "$bin/pkunzip" -t 'C:\OUT\MANY.ZIP'), unzip -t $(peak unzip -tqq "$work/OUT/MANY.ZIP"), 7z t $(peak 7z t "$work/OUT/MANY.ZIP")"

# Memory of pkunzip -t stays flat in archive size: a 1 GiB member among the corpus.
if [[ "${BENCH_LARGE:-0}" == 1 ]]; then
  head -c 1073741824 /dev/urandom > "$work/HUGE.BIN"
  (cd "$work" && zip -q -0 OUT/LARGE.ZIP HUGE.BIN && rm HUGE.BIN && cd "$corpus" && zip -q -r "$work/OUT/LARGE.ZIP" .)
  rss=$( { /usr/bin/time -f '%M' "$bin/pkunzip" -t 'C:\OUT\LARGE.ZIP' > /dev/null; } 2>&1 )
  echo "pkunzip -t on $(du -h "$work/OUT/LARGE.ZIP" | cut -f1) with a 1 GiB member: max RSS ${rss} KiB"
  rss=$( { cd "$work" && /usr/bin/time -f '%M' "$bin/pkzipfix" 'C:\OUT\LARGE.ZIP' > /dev/null; } 2>&1 )
  echo "pkzipfix on the same: max RSS ${rss} KiB"
  rm -f "$work/PKFIXED.ZIP"
fi

# Updating an archive of many members: every file of a tree of small files replaces its
# member (pkzip -a) beside zip -u, which first sees the files changed. Each run starts from
# the archive as created.
for members in 25000 100000; do
  tree="$work/TREE$members"
  mkdir -p "$tree"
  python3 - "$tree" "$members" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(root, f'D{i // 1000:03d}')
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, f'F{i % 1000:05d}.TXT'), 'w') as f:
        f.write(f'member {i}\n')
PY
  (cd "$tree" && "$bin/pkzip" "C:\\OUT\\U$members.ZIP" '*.*' -r > /dev/null &&
   zip -q -r "$work/OUT/Z$members.ZIP" . && cp "$work/OUT/U$members.ZIP" "$work/OUT/U$members.ORG" &&
   cp "$work/OUT/Z$members.ZIP" "$work/OUT/Z$members.ORG")
  (cd "$tree" && find . -type f -exec touch -d '+1 hour' {} +)
  (cd "$tree" && hyperfine --runs 3 --export-json "$work/update$members.json" \
    --prepare "cp $work/OUT/U$members.ORG $work/OUT/U$members.ZIP && cp $work/OUT/Z$members.ORG $work/OUT/Z$members.ZIP" \
    -n "pkzip" "$bin/pkzip 'C:\\OUT\\U$members.ZIP' '*.*' -r > /dev/null" \
    -n "zip -u" "zip -q -u -r $work/OUT/Z$members.ZIP ." > /dev/null)
  python3 - "$work/update$members.json" "$members" <<'PY'
import json, sys
r = {x['command']: x['mean'] for x in json.load(open(sys.argv[1]))['results']}
print(f"update of {int(sys.argv[2]):,} members: pkzip {r['pkzip']:.2f} s, zip -u {r['zip -u']:.2f} s: pkzip/zip = {r['pkzip']/r['zip -u']:.2f}")
PY
  rm -rf "$tree"
done
