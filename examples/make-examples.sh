#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the example pages: text set with libvips' text renderer on a white A5 page at 150 dpi, turned
# by a known angle, saved in three formats. Needs libvips-tools and the DejaVu fonts.
#   examples/make-examples.sh [output-folder]
set -euo pipefail
out=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

page_width=874   # A5 at 150 dpi
page_height=1240
margin=90

paragraph="Scanned pages rarely come out of the scanner straight. A sheet that sits a little askew on \
the glass, or a book that is pressed down unevenly, gives an image whose lines of text run uphill \
or downhill. Reading such a page is tiring, recognising its text works worse, and printing it looks \
careless. Straightening finds the direction of the text lines and turns the page back, so that the \
lines are level again and the page keeps its size."

# page NAME ANGLE FONT TITLE: renders TITLE and four paragraphs, turns the page by ANGLE degrees.
page() {
  local name=$1 angle=$2 font=$3 title=$4
  local text="<span font='$font Bold 20'>$title</span>"$'\n\n'
  for _ in 1 2 3 4; do text+="<span font='$font 10'>$paragraph</span>"$'\n\n'; done
  vips text "$work/$name-ink.v" "$text" --dpi 150 --width $((page_width - 2 * margin)) --justify
  vips invert "$work/$name-ink.v" "$work/$name-text.v"
  vips embed "$work/$name-text.v" "$work/$name-page.v" $margin $margin $page_width $page_height \
    --extend background --background 255
  vips rotate "$work/$name-page.v" "$work/$name-turned.v" --background 255 -- "$angle"
  local width height
  width=$(vipsheader -f width "$work/$name-turned.v")
  height=$(vipsheader -f height "$work/$name-turned.v")
  vips crop "$work/$name-turned.v" "$work/$name.v" $(((width - page_width) / 2)) \
    $(((height - page_height) / 2)) $page_width $page_height
}

page letter 3.5 "DejaVu Serif" "A Letter, Turned Slightly"
page report -6 "DejaVu Sans" "Quarterly Report"
page notes 1.2 "DejaVu Sans Mono" "Notes on Straightening"

vips copy "$work/letter.v" "$out/letter-skewed.png"
vips copy "$work/report.v" "$out/report-skewed.jpg[Q=85]"
vips copy "$work/notes.v" "$out/notes-skewed.tif[compression=lzw]"
echo "Made letter-skewed.png, report-skewed.jpg and notes-skewed.tif in $out"
