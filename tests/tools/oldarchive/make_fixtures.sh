#!/usr/bin/env bash
# Makes tests/fixtures/arj and tests/fixtures/arc: the same source files packed by Debian's
# arj (every method, garbled, multi-volume) and arc (every method it writes, and methods 5
# to 7 by make_old_crunch.py, checked with arc), then damaged and hostile copies.
#   make_fixtures.sh      (needs the arj and arc packages and python3)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$(cd "$here/../../fixtures" && pwd)
export TZ=UTC
arj_dir=$fixtures/arj
arc_dir=$fixtures/arc
source=$fixtures/arj_arc_source
rm -rf "$arj_dir" "$arc_dir" "$source"
mkdir -p "$arj_dir" "$arc_dir" "$source/SUB"

python3 - "$source" <<'PY'
import random, sys
d = sys.argv[1]
r = random.Random(20)
text = "".join("Line %d: the quick brown fox jumps over the lazy dog, %d times.\r\n" % (i, i * i % 89)
               for i in range(600))
open(d + "/TEXT.TXT", "w", newline="").write(text)
open(d + "/RAND.BIN", "wb").write(bytes(r.getrandbits(8) for _ in range(3000)))
open(d + "/RUNS.BIN", "wb").write(b"\x90" * 300 + b"A" * 700 + bytes(range(256)) * 4 + b"\x90\x90\x00\x90")
# Random bytes around one long run: repeat packing alone is best for it.
open(d + "/PACKED.BIN", "wb").write(bytes(r.getrandbits(8) for _ in range(1500)) + b"x" * 2000 +
                                     bytes(r.getrandbits(8) for _ in range(1000)))
# Few distinct bytes, no repeats: Huffman codes alone are best for it.
open(d + "/SKEW.BIN", "wb").write(bytes(r.choice(b"aaaaaaaabbbbccde") for _ in range(3000)))
open(d + "/EMPTY.TXT", "wb").write(b"")
open(d + "/SUB/NOTE.TXT", "wb").write(b"A note in a folder.\r\n")
PY
touch -d '1994-05-06 07:08:10' "$source"/*.* "$source/SUB/NOTE.TXT"
touch -d '1999-12-31 23:59:58' "$source/TEXT.TXT"

# ARJ: one archive per method, with the folder; a garbled one.
for m in 0 1 2 3 4; do
  (cd "$source" && arj a -m$m -r -y "$arj_dir/M$m.ARJ" '*' >/dev/null)
done
(cd "$source" && arj a -m1 -gSECRET -y "$arj_dir/GARBLED.ARJ" TEXT.TXT SKEW.BIN >/dev/null)
# Of a multi-volume set (10 KB is arj's smallest volume) the first and the last volume.
(cd "$source" && arj a -m0 -v10k -y "$arj_dir/VOLUMES.ARJ" RAND.BIN TEXT.TXT >/dev/null)
last=$(ls "$arj_dir"/VOLUMES.A[0-9][0-9] | tail -1)
mv "$last" "$arj_dir/LASTVOL.ARJ"
rm -f "$arj_dir"/VOLUMES.A[0-9][0-9]

# ARC: its choice of method per file (stored, packed, squeezed, crunched), squashed, stored.
(cd "$source" && arc a "$arc_dir/NORMAL.ARC" *.* >/dev/null)
(cd "$source" && arc aq "$arc_dir/SQUASHED.ARC" TEXT.TXT RUNS.BIN SKEW.BIN >/dev/null)
(cd "$source" && arc as "$arc_dir/STORED.ARC" TEXT.TXT EMPTY.TXT >/dev/null)
(cd "$source" && python3 "$here/make_old_crunch.py" "$arc_dir/OLD.ARC" SKEW.BIN RUNS.BIN TEXT.TXT \
                   RAND.BIN PACKED.BIN EMPTY.TXT)
arc t "$arc_dir/OLD.ARC" | grep -q "No errors detected"

python3 "$here/damage_fixtures.py" "$arj_dir" "$arc_dir"
