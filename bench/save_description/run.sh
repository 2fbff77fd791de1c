#!/usr/bin/env bash
# Saving a description into a big archive: `pkzip -a ARC c:\file_id.diz` (the F9 line)
# beside `zip -u` on a 5 GiB archive of five stored members of random data with a
# FILE_ID.DIZ first, the description rewritten before every run, and pkzip's copying path
# (taken for an archive with a second name) as the figure before. Prints the means and the
# ratios. Room for five copies of the archive is needed (three, and the new copies zip and
# pkzip write beside theirs); when the disk cannot take them, the archive is made as big as
# fits, and said.
#   run.sh BUILD_DIR     (BENCH_SAVE_GIB=N picks another size)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
bin="$build/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

gib=${BENCH_SAVE_GIB:-5}
free_gib=$(( $(df --output=avail -k "$work" | tail -1) / 1048576 ))
if (( free_gib < 5 * gib + 2 )); then
  gib=$(( (free_gib - 2) / 5 ))
  (( gib >= 1 )) || { echo "save_description: not enough free space in $work"; exit 0; }
  echo "save_description: only room for ${gib} GiB archives"
fi

cd "$work"
printf 'QUiLLAR test area description\r\nline two\r\n' > FILE_ID.DIZ
head -c 1073741824 /dev/urandom > R1.BIN
for i in $(seq 2 "$gib"); do ln R1.BIN "R$i.BIN"; done
zip -q -0 PK.ZIP FILE_ID.DIZ R*.BIN
rm -f R*.BIN
cp PK.ZIP ZU.ZIP
cp PK.ZIP CP.ZIP
size=$(stat -c %s PK.ZIP)
echo "archive: $size bytes, $gib members of 1 GiB and FILE_ID.DIZ, $(nproc) cores"

# Each run saves another description, newer than the last by ten seconds, so that zip -u
# always has it to replace.
echo 0 > N
base=$(( $(date +%s) + 10 ))
prepare='n=$(cat N); echo $((n + 10)) > N; printf "description %s\r\n" "$n" > FILE_ID.DIZ; touch -d @$(('"$base"' + n)) FILE_ID.DIZ'
export ZIPNAV_DRIVES="C=$work"
hyperfine --warmup 1 --runs 10 --prepare "$prepare" --export-json "$work/pk.json" \
  -n "pkzip -a" "$bin/pkzip -a 'C:\\PK.ZIP' 'c:\\file_id.diz' > /dev/null" > /dev/null
last="description $(( $(cat N) - 10 ))"
hyperfine --runs 3 --prepare "$prepare" --export-json "$work/zu.json" \
  -n "zip -u" "zip -q -u ZU.ZIP FILE_ID.DIZ" > /dev/null
# The copy pkzip made of the whole archive before, which it still makes of one with a
# second name.
hyperfine --runs 3 --prepare "$prepare; rm -f CP.LNK; ln CP.ZIP CP.LNK" --export-json "$work/cp.json" \
  -n "pkzip -a, copying" "$bin/pkzip -a 'C:\\CP.ZIP' 'c:\\file_id.diz' > /dev/null" > /dev/null
unzip -tqq PK.ZIP FILE_ID.DIZ && unzip -p PK.ZIP FILE_ID.DIZ | grep -q "$last" ||
  echo "save_description: the last saved description is not in PK.ZIP"
python3 - "$work" "$size" "$(stat -c %s PK.ZIP)" <<'PY'
import json, sys
work, before, after = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
pk = json.load(open(f'{work}/pk.json'))['results'][0]
zu = json.load(open(f'{work}/zu.json'))['results'][0]
cp = json.load(open(f'{work}/cp.json'))['results'][0]
print(f"save into {before:,} bytes: pkzip -a {pk['mean']*1000:.1f} ms (+- {pk['stddev']*1000:.1f}), "
      f"zip -u {zu['mean']:.2f} s: pkzip/zip = {pk['mean']/zu['mean']:.4f}, {zu['mean']/pk['mean']:.0f}x faster")
print(f"pkzip -a copying the archive (as before): {cp['mean']:.2f} s: copying/zip = {cp['mean']/zu['mean']:.2f}")
print(f"PK.ZIP after 11 saves: {after - before:+,} bytes")
PY
