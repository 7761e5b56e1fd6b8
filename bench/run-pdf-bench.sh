#!/bin/bash
# SPDX-License-Identifier: MIT
# The PDF part on generated PDFs (bench/pdf/MakePdfs.cpp): a row per kind of page (JBIG2, CCITT
# G4, JPEG colour, Flate grey scans at 300 dpi, born-digital vector text rendered for the
# detector) on files of 1 and PAGES pages: wall and CPU time a page, peak memory, output size
# against input size, the largest angle error. Then unslant's preview of a page as the program
# asks for it (--preview PIXELS, default 1024: detected and turned, and -r 0), the last page of
# the JBIG2 and the JPEG files of PAGES pages: wall and CPU time a preview, peak memory. Then the
# rendering resolution for detection:
# vector pages of 11 and of 6 points and scans stored in strips (all rendered) at 72 to
# 300 dpi, error and time.
# Then the peak memory of BIG-page files.
#
#   bench/run-pdf-bench.sh [PAGES] [RUNS] [BIG] [BUILD_FOLDER]
#
# PAGES defaults to 200, RUNS (of each file, medians kept) to 3, BIG to 1000 (0: none); PIXELS
# (an environment variable) to 1024.
# BUILD_FOLDER as for run-skew-bench.sh. Files and outputs go to $UNSLANT_BENCH_DIR (default
# /tmp/unslant-pdf-bench); the files of one page count are made once and reused.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
pages=${1:-200}
runs=${2:-3}
big=${3:-1000}
build=${4:-$here/../build-bench}
work=${UNSLANT_BENCH_DIR:-${TMPDIR:-/tmp}/unslant-pdf-bench}

source "$here/build-bench-tools.sh" "$build" unslant make-pdf-bench-files pdf-straighten-bench
bin=$build/bin
files=$work/files
out=$work/out
rm -rf "$out"
mkdir -p "$files" "$out"

# NAME.pdf of COUNT pages of KIND, made once.
make_file() {
  [ -f "$files/$1-$2.pdf" ] || "$bin/make-pdf-bench-files" "$files" "$2" "$1"
}

# RUNS runs of NAME at DPI (empty: the default) into OUT/STEM.RUN.txt.
measure() {
  local name=$1 stem=$2 dpi=${3:-}
  for ((run = 1; run <= runs; run++)); do
    "$bin/pdf-straighten-bench" "$files/$name.pdf" "$out/$stem.pdf" $dpi >"$out/$stem.$run.txt"
  done
  rm -f "$out/$stem.pdf"
}

kinds="jbig2 g4 jpeg flate vector"
names=()
for count in 1 "$pages"; do
  for kind in $kinds; do
    make_file "$kind" "$count"
    measure "$kind-$count" "$kind-$count"
    names+=("$kind-$count")
  done
done
echo "Speed, size and accuracy by kind of page ($runs runs, medians; $(nproc) cores):"
"$here/pdf/summarise.py" speed "$files" "$out" "${names[@]}"

pixels=${PIXELS:-1024}
echo
echo "Preview of page $pages of $pages ($pixels pixels, $runs runs, medians):"
for kind in jbig2 jpeg; do
  for view in after before; do
    options=(--preview "$pixels" --page "$pages" -o "$out/preview.png")
    [ "$view" = after ] || options+=(-r 0)
    for ((run = 1; run <= runs; run++)); do
      python3 "$here/format/measure.py" "$out/preview.stdout" "$out/preview.stderr" \
        "$bin/unslant" "${options[@]}" "$files/$kind-$pages.pdf" >"$out/preview-$kind-$view.$run.txt"
    done
  done
done
"$here/pdf/summarise.py" preview "$files" "$out" jbig2 jpeg

echo
echo "Rendering resolution for detection (24 pages each, $runs runs):"
for kind in vector fineprint strips; do
  make_file "$kind" 24
  for dpi in 72 100 150 200 300; do
    measure "$kind-24" "$kind-24@$dpi" "$dpi"
  done
done
"$here/pdf/summarise.py" dpi "$files" "$out" vector-24 fineprint-24 strips-24

if ((big > 0)); then
  echo
  echo "Files of $big pages (one run):"
  runs=1
  for kind in jbig2 jpeg; do
    make_file "$kind" "$big"
    measure "$kind-$big" "$kind-$big"
  done
  "$here/pdf/summarise.py" speed "$files" "$out" "jbig2-$big" "jpeg-$big"
fi
