#!/usr/bin/env bash
# Makes the demo drive: BUILD/demo/drive_c with \COMMAND.COM, \DOS (the tools and the two
# data files), the group's VEXOR.NFO and VEXOR.COM, and \FILES with sample archives of every
# kind the program handles, plain files to mark and a program to run: something for every
# command.
#   make-demo.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
drive="$build/demo/drive_c"

rm -rf "$drive"
mkdir -p "$drive"
"$build/bin/zipnav-seed" "$drive" "$build/bin" "$src/data"

files="$drive/FILES"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$files/UPLOADS"

# Text the archives carry.
cat > "$work/README.TXT" <<'TXT'
QUiLLAR demo archive.
Press F2 on an archive to test it, F3 to list it, Enter to edit its FILE_ID.DIZ.
TXT
printf 'A small utility for sysops.\r\nVersion 1.0, freeware.\r\n' > "$work/FILE_ID.DIZ"
printf 'Release notes\r\n=============\r\nFirst public release.\r\n' > "$work/NOTES.NFO"
head -c 20000 /dev/urandom | base64 > "$work/DATA.DAT"

( cd "$work" && zip -q -X "$files/UTILITY.ZIP" FILE_ID.DIZ README.TXT DATA.DAT )
( cd "$work" && zip -q -X "$files/NODIZ.ZIP" README.TXT NOTES.NFO )

# Nested folders and an archive comment.
mkdir -p "$work/nested/DOCS/MORE"
cp "$work/README.TXT" "$work/nested/DOCS/"
cp "$work/NOTES.NFO" "$work/nested/DOCS/MORE/"
cp "$work/FILE_ID.DIZ" "$work/nested/"
( cd "$work/nested" && zip -q -X -r "$files/NESTED.ZIP" . &&
  printf 'Uploaded to The Quill Pit BBS, 555-0142\n' | zip -q -z "$files/NESTED.ZIP" )

# A damaged archive: one byte of the first member's data flipped, so its CRC fails while
# every header stays whole and PKZIPFIX recovers the other members.
cp "$files/UTILITY.ZIP" "$files/DAMAGED.ZIP"
read -r name_len extra_len < <(od -An -tu2 -j26 -N4 "$files/DAMAGED.ZIP")
data_at=$((30 + name_len + extra_len))
byte=$(od -An -tu1 -j"$data_at" -N1 "$files/DAMAGED.ZIP")
printf "\\x$(printf '%02x' $((byte ^ 0xff)))" |
  dd of="$files/DAMAGED.ZIP" bs=1 seek="$data_at" conv=notrunc status=none

# A header-damaged archive: bytes flipped across the second member's local header.
cp "$files/UTILITY.ZIP" "$files/BADHEAD.ZIP"
printf '\xde\xad\xbe\xef' | dd of="$files/BADHEAD.ZIP" bs=1 seek=120 conv=notrunc status=none

# An LHA archive with a level-1 header and -lh5- data, made on DOS.
cp "$src/tests/fixtures/lzh/lha213_lh5.lzh" "$files/OLDTOOLS.LZH"

# An ARJ archive with a folder and an ARC archive, for Enter to convert: made by Debian's
# arj and arc when they are installed, otherwise the test archives those programs made.
mkdir -p "$work/program/DOCS" "$work/music"
cp "$work/FILE_ID.DIZ" "$work/README.TXT" "$work/DATA.DAT" "$work/program/"
cp "$work/NOTES.NFO" "$work/program/DOCS/"
printf 'Chiptunes from the BBS years.\r\n' > "$work/music/FILE_ID.DIZ"
head -c 30000 /dev/urandom | od -An -tx1 > "$work/music/TUNE.MOD"
cp "$work/README.TXT" "$work/music/"
touch -d '1995-03-04 05:06:08' "$work/program"/*.* "$work/program/DOCS"/* "$work/music"/*
if command -v arj >/dev/null; then
  ( cd "$work/program" && arj a -r -y "$files/PROGRAM.ARJ" '*' >/dev/null )
else
  cp "$src/tests/fixtures/arj/M1.ARJ" "$files/PROGRAM.ARJ"
fi
if command -v arc >/dev/null; then
  ( cd "$work/music" && arc a "$files/MUSIC.ARC" *.* >/dev/null )
else
  cp "$src/tests/fixtures/arc/NORMAL.ARC" "$files/MUSIC.ARC"
fi
chmod 644 "$files/PROGRAM.ARJ" "$files/MUSIC.ARC"

# Stored, so F4 has something to gain: its repack takes the archive's place.
( cd "$work" && zip -q -X -0 "$files/STORED.ZIP" FILE_ID.DIZ README.TXT DATA.DAT )

# What Alt+T adds: the group's information file and archive comment, in C:\.
printf 'The Quill Pit BBS\r\nNode 1: 555-0142, open all night.\r\n' > "$drive/VEXOR.NFO"
printf 'Uploaded to The Quill Pit BBS, 555-0142\r\n' > "$drive/VEXOR.COM"

# A program for Enter to run (the DOS machine runs a host program under a .EXE name).
printf '#!/bin/sh\necho "Hello from a program started by QUiLLAR."\n' > "$files/HELLO.EXE"
chmod 755 "$files/HELLO.EXE"

cp "$work/README.TXT" "$files/README.TXT"
cp "$work/NOTES.NFO" "$files/NOTES.NFO"
( cd "$work" && zip -q -X "$files/UPLOADS/NEWFILE.ZIP" README.TXT FILE_ID.DIZ )

echo "Demo drive C: $drive"
