#!/usr/bin/env bash
# Extracting many empty members (100,000 unless BENCH_MEMBERS says otherwise), in every
# format, beside a peer extracting the same archive: pkunzip -o against unzip, lha x against
# lhasa (7-Zip where lhasa is not installed), arj x and arc x against Debian's arj and arc;
# and packing the extracted folder, as a conversion does, pkzip against zip. The time of a
# file must not grow with the number of files in its folder. hyperfine, 3 runs each, the
# target emptied before each run.
#   bench/extract_many/run.sh [BUILD_DIR]     (needs hyperfine, zip, unzip; arj, arc, lhasa or 7z)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin="$build/bin"
members=${BENCH_MEMBERS:-100000}
command -v hyperfine >/dev/null || { echo "extract_many: hyperfine is not installed, skipped"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir SRC OUT
python3 - "$members" "$root/tests/support" <<'PY'
import sys
members, support = int(sys.argv[1]), sys.argv[2]
sys.path.insert(0, support)
from lzh import level0
names = ['F%06d.TXT' % i for i in range(members)]
for name in names: open('SRC/' + name, 'w').close()
with open('MANY.LZH', 'wb') as f:
    for name in names: f.write(level0(name.encode(), b''))
    f.write(b'\0')
PY
(cd SRC && zip -q -0 -r ../MANY.ZIP .)
if command -v arj >/dev/null; then (cd SRC && arj a -y ../MANY.ARJ '*.TXT' >/dev/null); fi
if command -v arc >/dev/null; then (cd SRC && arc a ../MANY.ARC '*.TXT' >/dev/null 2>&1); fi
export ZIPNAV_DRIVES="C=$work"
echo "$members empty members, $(nproc) cores"

# name, our command, the peer's name and command
runs=("ZIP|$bin/pkunzip -o 'C:\\MANY.ZIP' 'C:\\OUT\\'|unzip|unzip -qo MANY.ZIP -d OUT")
if command -v lhasa >/dev/null; then
  runs+=("LZH|$bin/lha x 'C:\\MANY.LZH' 'C:\\OUT\\'|lhasa|sh -c 'cd OUT && lhasa xq ../MANY.LZH'")
elif command -v 7z >/dev/null; then
  runs+=("LZH|$bin/lha x 'C:\\MANY.LZH' 'C:\\OUT\\'|7z|7z x -oOUT MANY.LZH")
fi
[[ -f MANY.ARJ ]] && runs+=("ARJ|$bin/arj x 'C:\\MANY.ARJ' 'C:\\OUT\\'|arj|arj x -y MANY.ARJ OUT/")
[[ -f MANY.ARC ]] && runs+=("ARC|$bin/arc x 'C:\\MANY.ARC' 'C:\\OUT\\'|arc|sh -c 'cd OUT && arc x ../MANY.ARC'")
for run in "${runs[@]}"; do
  IFS='|' read -r format ours peer theirs <<<"$run"
  hyperfine -i -r 3 --prepare "rm -rf OUT && mkdir OUT" --export-markdown "$format.md" \
    -n "ours" "$ours" -n "$peer" "$theirs" >/dev/null 2>&1
  rm -rf OUT && mkdir OUT && sh -c "$ours" >/dev/null 2>&1 || true
  echo "== $format (ours extracted $(find OUT -type f | wc -l))"
  cat "$format.md"
done
hyperfine -r 3 --prepare "rm -f PACKED.ZIP ZIP.ZIP" --export-markdown "PACK.md" \
  -n "pkzip" "$bin/pkzip 'C:\\PACKED.ZIP' 'C:\\SRC\\*.*'" -n "zip" "sh -c 'cd SRC && zip -q -0 ../ZIP.ZIP -r .'" \
  >/dev/null
echo "== packing the folder"
cat PACK.md
