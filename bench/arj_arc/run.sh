#!/usr/bin/env bash
# ARJ.EXE and ARC.EXE testing a 20 MB text file packed by Debian's arj (methods 1 and 4)
# and arc (its choice, and squashed), beside those programs testing the same archives
# (hyperfine, 5 runs each, process start included), and the largest resident set of each.
#   bench/arj_arc/run.sh [BUILD_DIR]     (needs arj, arc and hyperfine)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target arj arc >/dev/null
for peer in arj arc hyperfine; do
  command -v "$peer" >/dev/null || { echo "arj_arc: $peer is not installed, skipped"; exit 0; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 -c "
import random; r = random.Random(3)
words = [''.join(r.choice('abcdefghij') for _ in range(r.randint(2, 9))) for _ in range(3000)]
open('BIG.TXT', 'w').write(' '.join(r.choice(words) for _ in range(3000000)))"
arj a -m1 M1.ARJ BIG.TXT >/dev/null
arj a -m4 M4.ARJ BIG.TXT >/dev/null
arc a NORMAL.ARC BIG.TXT >/dev/null
arc aq SQUASHED.ARC BIG.TXT >/dev/null
export ZIPNAV_DRIVES="C=$work"
for archive in M1.ARJ M4.ARJ NORMAL.ARC SQUASHED.ARC; do
  tool=$(echo "${archive##*.}" | tr A-Z a-z)
  # Debian's arc fails its own test of a large squeezed member (a CRC warning): its exit
  # status is ignored, the time still counts.
  hyperfine -N -i -r 5 --export-markdown "$archive.md" \
    "$build/bin/$tool t C:\\$archive" "$tool t $archive" >/dev/null 2>&1
  echo "== $archive ($(stat -c %s "$archive") bytes)"
  tail -n +3 "$archive.md"
  /usr/bin/time -f "   max resident %M kB: ours" "$build/bin/$tool" t "C:\\$archive" \
    2>&1 >/dev/null | tail -1
  /usr/bin/time -f "   max resident %M kB: $tool" "$tool" t "$archive" 2>&1 >/dev/null | tail -1 || true
done
