#!/bin/bash
# SPDX-License-Identifier: MIT
# Sourced by the format benchmarks: the tools built in BUILD_FOLDER (build-bench-tools.sh), and
# the skew benchmark maker's PAGES pages (blank ones left out), each written once as PNG, JPEG
# (Q 85), LZW TIFF, WebP and, made black and white first, 1-bit G4 TIFF, in WORK/pages-PAGES;
# made again when the maker's manifest is not the one they were made from. Sets bin, unslant
# (the tool measured: UNSLANT, else the one built), out (an empty folder for the outputs, made)
# and pagedir, whose formats.txt lists "format file truth kind" a line.
#
#   source bench/make-format-pages.sh PAGES WORK BUILD_FOLDER

pages=$1
work=$2
source "$(dirname "${BASH_SOURCE[0]}")/build-bench-tools.sh" "$3"
bin=$3/bin
unslant=${UNSLANT:-$bin/unslant}
out=$work/out
mkdir -p "$out"
pagedir=$work/pages-$pages
fresh=$work/maker-$pages
rm -rf "$fresh"
mkdir -p "$fresh"
"$bin/make-skew-pages" "$fresh" "$pages" >/dev/null
if [ ! -f "$pagedir/formats.txt" ] || ! cmp -s "$fresh/manifest.txt" "$pagedir/made/manifest.txt"; then
  rm -rf "$pagedir"
  mkdir -p "$pagedir"
  mv "$fresh" "$pagedir/made"
  : >"$pagedir/formats.tmp"
  while read -r name truth kind; do
    [[ $kind == blank* ]] && continue
    stem=${name%.*}
    write_format_copies "$pagedir/made/$name" "$pagedir" "$stem" "$work"
    for f in png:$stem.png jpeg:$stem.jpg lzw:$stem-lzw.tif g4:$stem-g4.tif webp:$stem.webp; do
      echo "${f%%:*} ${f#*:} $truth $kind" >>"$pagedir/formats.tmp"
    done
  done <"$pagedir/made/manifest.txt"
  mv "$pagedir/formats.tmp" "$pagedir/formats.txt"
fi
rm -rf "$fresh"
