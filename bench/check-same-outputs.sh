#!/bin/bash
# SPDX-License-Identifier: MIT
# What a given unslant writes and prints over a fixed set of inputs, one line a run with the
# SHA-256 of its output file, of its standard output and of its standard error: two builds whose
# lists are the same (diff) write the same bytes. The inputs: the format benchmark's pages in
# every format it makes, and files made from them with vips and tiffcp: colour, alpha, 16 bits,
# PNM, GIF, BMP, TGA, multi-page TIFF (mixed layouts, 1-bit), and 1-bit TIFF files stored in
# every way the 1-bit route reads (compressions, strips, white is zero, resolution units).
#
#   bench/check-same-outputs.sh UNSLANT [LIST] [BUILD_FOLDER]
#
# UNSLANT: the tool to run. LIST: the file the lines go to (default: standard output).
# BUILD_FOLDER as for run-skew-bench.sh: where the page maker is built. PAGES (default 3) pages of
# the maker; the inputs are made once for that count, again when the maker's pages change, and
# their own hashes head the list, so that a list made from other inputs shows as such.
# Compare two builds:
#
#   bench/check-same-outputs.sh build-a/bin/unslant a.txt && \
#     bench/check-same-outputs.sh build-b/bin/unslant b.txt && diff a.txt b.txt
#
# Needs what setup-bench.sh installs (vips, tiffcp, the maker's fonts).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { sed -n '3,21p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
unslant=$(realpath "$1")
list=${2:-}
build=${3:-$here/../build-bench}
pages=${PAGES:-3}
work=${UNSLANT_SAME_DIR:-${TMPDIR:-/tmp}/unslant-same-outputs}
[ -x "$unslant" ] || { echo "not a program: $1" >&2; exit 2; }
command -v tiffcp >/dev/null || { echo "tiffcp missing: apt-get install libtiff-tools" >&2; exit 2; }

source "$here/build-bench-tools.sh" "$build"

# The recipe's version: raised whenever the inputs made below change.
recipe=2
inputs=$work/inputs-$pages
fresh=$work/maker-$pages
rm -rf "$fresh"
mkdir -p "$fresh"
"$build/bin/make-skew-pages" "$fresh" "$pages" >/dev/null
echo "recipe $recipe" >>"$fresh/manifest.txt"

# make_inputs: every input, in $inputs.
make_inputs() {
  local t=$inputs/.tmp
  mkdir -p "$t"
  local name
  while read -r name _; do
    write_format_copies "$inputs/made/$name" "$inputs" "${name%.*}" "$t"
  done < <(grep -v '^recipe' "$inputs/made/manifest.txt")

  # Half-size copies of the first page for the other layouts: grey, tinted colour, alpha (ink
  # opaque, paper clear), 16 bits.
  local first
  first=$inputs/made/$(head -n1 "$inputs/made/manifest.txt" | cut -d' ' -f1)
  vips colourspace "$first" "$t/g.v" b-w
  vips resize "$t/g.v" "$t/half.v" 0.5
  vips extract_band "$t/half.v" "$t/grey.v" 0
  vips colourspace "$t/grey.v" "$t/srgb.v" srgb
  vips linear "$t/srgb.v" "$t/lin.v" "1 0.9 0.7" "0 10 40"
  vips cast "$t/lin.v" "$t/tint8.v" uchar
  vips copy "$t/tint8.v" "$t/tint.v" --interpretation srgb
  vips invert "$t/grey.v" "$t/ink.v"
  vips bandjoin "$t/tint.v $t/ink.v" "$t/rgba.v"
  vips bandjoin "$t/grey.v $t/ink.v" "$t/ga.v"
  vips linear "$t/grey.v" "$t/g16lin.v" 257 0
  vips cast "$t/g16lin.v" "$t/g16c.v" ushort
  vips copy "$t/g16c.v" "$t/grey16.v" --interpretation grey16
  vips linear "$t/tint.v" "$t/c16lin.v" 257 0
  vips cast "$t/c16lin.v" "$t/c16c.v" ushort
  vips copy "$t/c16c.v" "$t/rgb16.v" --interpretation rgb16
  vips linear "$t/rgba.v" "$t/a16lin.v" 257 0
  vips cast "$t/a16lin.v" "$t/a16c.v" ushort
  vips copy "$t/a16c.v" "$t/rgba16.v" --interpretation rgb16
  vips relational_const "$t/grey.v" "$t/halfbw.v" more 140

  vips copy "$t/tint.v" "$inputs/x-rgb.jpg[Q=90]"
  vips copy "$t/tint.v" "$inputs/x-rgb.png"
  vips copy "$t/rgba.v" "$inputs/x-rgba.png"
  vips copy "$t/ga.v" "$inputs/x-ga.png"
  vips copy "$t/rgba.v" "$inputs/x-rgba.webp"
  vips copy "$t/rgba.v" "$inputs/x-rgba.tif[compression=deflate]"
  vips copy "$t/grey16.v" "$inputs/x-16.png"
  vips copy "$t/rgb16.v" "$inputs/x-rgb16.tif[compression=lzw]"
  vips copy "$t/rgba16.v" "$inputs/x-rgba16.png"
  vips copy "$t/grey.v" "$inputs/x.pgm"
  vips copy "$t/tint.v" "$inputs/x-rgb.ppm"
  vips copy "$t/halfbw.v" "$inputs/x.pbm"
  vips pngsave "$t/halfbw.v" "$inputs/x-1bit.png" --bitdepth 1
  vips copy "$t/grey.v" "$inputs/x.gif"
  vips magicksave "$t/tint.v" "$inputs/x.bmp" --format BMP
  vips magicksave "$t/rgba.v" "$inputs/x.tga" --format TGA
  # Multi-page: a grey page and a colour page of their own layouts (written as one colour
  # file), and two 1-bit pages (the 1-bit route).
  vips copy "$t/grey.v" "$t/p1.tif[compression=lzw]"
  vips copy "$t/tint.v" "$t/p2.tif[compression=lzw]"
  tiffcp "$t/p1.tif" "$t/p2.tif" "$inputs/x-mixed.tif"
  vips flip "$t/halfbw.v" "$t/flipped.v" horizontal
  vips join "$t/halfbw.v" "$t/flipped.v" "$t/two.v" vertical
  vips tiffsave "$t/two.v" "$inputs/b-pages.tif" --compression ccittfax4 --bitdepth 1 \
    --page-height "$(vipsheader -f height "$t/halfbw.v")"

  # 1-bit TIFF files of the first page at full size, stored as the 1-bit route's tests store
  # them: resolution per inch and per centimetre, white is zero, LZW without predictor and a
  # resolution of its own, G3, strips of several heights, one strip, a tiny page, tiled (left
  # to the libvips part).
  vips relational_const "$t/g.v" "$t/fullbw.v" more 140
  vips extract_area "$t/fullbw.v" "$t/narrow.v" 0 0 1001 900
  vips extract_area "$t/fullbw.v" "$t/square.v" 0 0 1001 1000
  vips extract_area "$t/fullbw.v" "$t/tiny.v" 0 0 3 2
  vips tiffsave "$t/fullbw.v" "$inputs/b-g4-inch.tif" --compression ccittfax4 --bitdepth 1 --resunit inch
  vips tiffsave "$t/fullbw.v" "$inputs/b-g4-cm.tif" --compression ccittfax4 --bitdepth 1 --resunit cm
  vips tiffsave "$t/narrow.v" "$inputs/b-white.tif" --compression none --bitdepth 1 --miniswhite
  vips tiffsave "$t/narrow.v" "$inputs/b-lzw.tif" --compression lzw --predictor none --bitdepth 1 \
    --xres 3.5 --yres 7
  vips tiffsave "$t/fullbw.v" "$t/full-none.tif" --compression none --bitdepth 1
  vips tiffsave "$t/fullbw.v" "$t/full-white.tif" --compression none --bitdepth 1 --miniswhite
  vips tiffsave "$t/square.v" "$t/square-white.tif" --compression none --bitdepth 1 --miniswhite
  vips tiffsave "$t/tiny.v" "$t/tiny.tif" --compression none --bitdepth 1
  tiffcp -c g3 "$inputs/b-white.tif" "$inputs/b-fax.tif"
  tiffcp -c g4 -r 128 "$t/full-none.tif" "$inputs/b-g4-128.tif"
  tiffcp -c g4 -r 37 "$t/full-none.tif" "$inputs/b-g4-37.tif"
  tiffcp -c g3 -r 64 "$t/full-white.tif" "$inputs/b-g3-white-64.tif"
  tiffcp -c lzw -r 100 "$t/full-none.tif" "$inputs/b-lzw-100.tif"
  tiffcp -c g4 -r 1 "$t/square-white.tif" "$inputs/b-rows-1.tif"
  tiffcp -c g4 -r 1 "$t/tiny.tif" "$inputs/b-tiny.tif"
  tiffcp -c g4 -r 3508 "$t/full-none.tif" "$inputs/b-one-strip.tif"
  tiffcp -c none -r 3508 "$t/full-white.tif" "$inputs/b-none-one-strip.tif"
  vips tiffsave "$t/fullbw.v" "$inputs/b-tiled.tif" --compression ccittfax4 --bitdepth 1 --tile

  # Files that cannot be read whole: empty, not an image, cut short, damaged strips.
  : >"$inputs/e-empty.png"
  echo "not an image" >"$inputs/e-text.png"
  head -c "$(($(stat -c %s "$inputs/x-rgb.png") / 2))" "$inputs/x-rgb.png" >"$inputs/e-cut.png"
  head -c "$(($(stat -c %s "$inputs/b-g4-128.tif") / 2))" "$inputs/b-g4-128.tif" >"$inputs/e-cut-g4.tif"
  head -c "$(($(stat -c %s "$inputs/x-rgb.jpg") * 2 / 3))" "$inputs/x-rgb.jpg" >"$inputs/e-cut.jpg"
  python3 -c 'import sys
data = bytearray(open(sys.argv[1], "rb").read())
middle = len(data) // 2
data[middle:middle + 24] = bytes((i * 97 + 13) % 256 for i in range(24))
open(sys.argv[2], "wb").write(data)' "$inputs/b-g4-128.tif" "$inputs/e-damaged-g4.tif"
  rm -rf "$t"
}

# Made aside and put in place once whole, so that a failed making is never taken for inputs.
if ! cmp -s "$fresh/manifest.txt" "$inputs/made/manifest.txt" 2>/dev/null; then
  final=$inputs
  inputs=$work/making-$pages
  rm -rf "$inputs" "$final"
  mkdir -p "$inputs"
  mv "$fresh" "$inputs/made"
  make_inputs
  mv "$inputs" "$final"
  inputs=$final
fi
rm -rf "$fresh"

run_dir=$(mktemp -d "$work/run.XXXXXX")
trap 'rm -rf "$run_dir"' EXIT
result=$run_dir/list.txt
: >"$result"
(cd "$inputs" && find . -maxdepth 1 -type f -printf '%P\n' | LC_ALL=C sort | while read -r f; do
  echo "input $f $(sha256sum <"$f" | cut -d' ' -f1)"
done) >>"$result"

hash_of() { if [ -s "$1" ]; then sha256sum <"$1" | cut -d' ' -f1; else echo none; fi; }

# The hash of an output file; a PNM file's without the time libvips' saver puts in its header
# ("#vips2ppm - DATE"), which is the only part of it that differs from run to run.
output_hash() {
  [ -s "$1" ] || { echo none; return; }
  python3 -c 'import hashlib, re, sys
data = open(sys.argv[1], "rb").read()
data = re.sub(rb"\A(P[1-6]\n)#vips2ppm - [^\n]*\n", rb"\1", data, count=1)
print(hashlib.sha256(data).hexdigest())' "$1"
}

# one INPUT EXT [OPTION ...]: a run on INPUT writing out.EXT ("-": --detect, nothing written),
# from the run folder, paths relative, so that what it prints holds no folder of this machine.
one() {
  local input=$1 ext=$2 code=0
  shift 2
  local args=("$@")
  if [ "$ext" = - ]; then args+=(--detect); else args+=(-o "out.$ext"); fi
  args+=("../$(basename "$inputs")/$input")
  rm -f "$run_dir"/out.*
  (cd "$run_dir" && "$unslant" "${args[@]}" >stdout.txt 2>stderr.txt) || code=$?
  local out=none
  [ "$ext" = - ] || out=$(output_hash "$run_dir/out.$ext")
  echo "run $input -> $ext [$*] exit=$code out=$out stdout=$(hash_of "$run_dir/stdout.txt") stderr=$(hash_of "$run_dir/stderr.txt")" >>"$result"
}

# own INPUT: the input's own extension.
own() { local e=${1##*.}; echo "$e"; }

# The benchmark's pages: to their own format, turned by a given angle onto a coloured
# background, and as each format's options change the writing.
while read -r name _; do
  stem=${name%.*}
  for f in "$stem.png" "$stem.jpg" "$stem-lzw.tif" "$stem.webp" "$stem-g4.tif"; do
    one "$f" "$(own "$f")"
    one "$f" "$(own "$f")" -r 2.5 -b FF336699
    one "$f" -
  done
  one "$stem.png" png -f rgba32 -b 80FFFFFF
  one "$stem.png" tif -c deflate
  one "$stem.jpg" jpg -q 60
  one "$stem.jpg" png -f b1
  one "$stem-lzw.tif" tif -c jpeg
  one "$stem-lzw.tif" tif -f b1
  one "$stem-lzw.tif" pgm
  one "$stem.webp" webp -q 60 -f g8
  one "$stem-g4.tif" png
  one "$stem-g4.tif" tif -f g8
  one "$stem-g4.tif" tif -c jpeg
done < <(grep -v '^recipe' "$inputs/made/manifest.txt")

# The other layouts and formats.
for f in x-rgb.jpg x-rgb.png x-rgba.png x-ga.png x-rgba.webp x-rgba.tif x-16.png x-rgb16.tif \
  x-rgba16.png x.pgm x-rgb.ppm x.pbm x-1bit.png x.gif x.bmp x.tga x-mixed.tif; do
  one "$f" "$(own "$f")"
  one "$f" "$(own "$f")" -r -3 -b 7F00FF00
done
one x-rgba.png jpg -b FFFF0000
one x-rgba.png webp -q 90
one x-rgba.png tif -c lzw -r 4
one x-rgba.png bmp
one x-rgba.png psd
one x-rgba.png tga -f rgb24
one x-ga.png png -f rgba32
one x-16.png tif
one x-16.png jpg
one x-16.png png -f g8
one x-rgb16.tif png
one x-rgb16.tif tif -c jpeg
one x-rgba16.png tif -c deflate
one x.pgm pbm
one x-rgb.ppm pnm -f g8
one x.gif png
one x.bmp png
one x.tga jpg
one x-mixed.tif png
one x-mixed.tif tif -f g8 -c none
one x-1bit.png png -r 1.5
one x.pbm tif

# 1-bit TIFF files: the 1-bit route's options, and writes that are the libvips part's.
for f in b-g4-inch.tif b-g4-cm.tif b-white.tif b-lzw.tif b-fax.tif b-pages.tif b-g4-128.tif \
  b-g4-37.tif b-g3-white-64.tif b-lzw-100.tif b-rows-1.tif b-tiny.tif b-one-strip.tif \
  b-none-one-strip.tif b-tiled.tif; do
  one "$f" tif
  one "$f" tif -r -2.5
  one "$f" tif -b 000000 -r 4
  one "$f" tif -c none
  one "$f" tif -c lzw -f b1
  one "$f" tif -c deflate -l 5
  one "$f" tif -r 1
  one "$f" -
done
for f in b-g4-inch.tif b-white.tif b-pages.tif b-rows-1.tif b-tiled.tif; do
  one "$f" png
  one "$f" tif -f g8
  one "$f" tif -c jpeg
  one "$f" pbm -r 3
done

# Inputs that fail, and command lines that do: the error lines and exit codes.
for f in e-empty.png e-text.png e-cut.png e-cut-g4.tif e-cut.jpg e-damaged-g4.tif missing.png; do
  one "$f" "$(own "$f")"
  one "$f" -
done
one x.gif xyz
one x.gif gif -q 0
one x.gif gif -f b2

if [ -n "$list" ]; then
  cp "$result" "$list"
  echo "$(grep -c '^run ' "$result") runs on $(grep -c '^input ' "$result") inputs: $list" >&2
else
  cat "$result"
fi
