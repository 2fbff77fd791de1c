#!/usr/bin/env bash
# The web catalogue of 2,000 small uploads beside --test --describe alone (the work the
# catalogue adds: reading each archive's members and text files, and writing the pages), a
# first run into an empty OUTDIR and a re-run that finds every page unchanged.
#   run.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
process="$build/bin/zipnav-process"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work" ZIPNAV_DRIVES="C=$work/userc"
mkdir -p "$work/userc" "$work/src" "$work/area"

cd "$work/src"
for i in $(seq 1 2000); do
  seq 1 $((i % 97 * 20 + 100)) > data.txt
  printf '\xc9\xcd\xcd\xbb Upload %d\r\n\x1b[1;33mA small test file\x1b[0m\r\n' "$i" > FILE_ID.DIZ
  printf 'notes of upload %d\n' "$i" > readme.txt
  zip -q -X "$(printf '%s/area/UP%04d.ZIP' "$work" "$i")" FILE_ID.DIZ data.txt readme.txt
done
cd "$work"
echo "area: 2,000 ZIPs, $(du -sb area | cut -f1) bytes, $(nproc) cores"
hyperfine --warmup 1 --runs 5 --export-markdown "$work/alone.md" \
  -n "zipnav-process --test --describe" "$process --test --describe $work/area > /dev/null" > /dev/null
hyperfine --warmup 1 --runs 5 --export-markdown "$work/first.md" --prepare "rm -rf $work/www" \
  -n "zipnav-process --test --describe --html (first run)" \
  "$process --test --describe --html $work/www $work/area > /dev/null" > /dev/null
"$process" --test --describe --html "$work/www" "$work/area" > /dev/null
hyperfine --warmup 1 --runs 5 --export-markdown "$work/rerun.md" \
  -n "zipnav-process --test --describe --html (re-run, nothing changed)" \
  "$process --test --describe --html $work/www $work/area > /dev/null" > /dev/null
cat "$work/alone.md"
tail -n 1 "$work/first.md"
tail -n 1 "$work/rerun.md"
echo "site: $(ls "$work/www" | wc -l) files, $(du -sb "$work/www" | cut -f1) bytes"
