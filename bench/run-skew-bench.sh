#!/bin/bash
# SPDX-License-Identifier: MIT
# Skew benchmark: unslant against Leptonica's fine skew search and ImageMagick's -deskew on
# generated 300 dpi pages with known angles. Prints accuracy, time per page, the ratio of
# unslant's time to `vips copy` of the same input to the same output format, and peak memory.
#
#   bench/run-skew-bench.sh [PAGES] [BUILD_FOLDER]
#
# PAGES defaults to 50; BUILD_FOLDER to build-bench beside this script's folder, configured
# with -DUNSLANT_BUILD_BENCH=ON and built (the script builds the targets it needs).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
pages=${1:-50}
build=${2:-$here/../build-bench}
work=${UNSLANT_BENCH_DIR:-${TMPDIR:-/tmp}/unslant-skew-bench}

source "$here/build-bench-tools.sh" "$build"
bin=$build/bin

# Pages are made once per count and seed; delete the folder to make them anew.
pagedir=$work/pages-$pages
if [ ! -f "$pagedir/manifest.txt" ]; then
  mkdir -p "$pagedir"
  "$bin/make-skew-pages" "$pagedir" "$pages" >/dev/null
fi
out=$work/out
mkdir -p "$out"
results=$work/results.tsv
: >"$results"

# measure TOOL OUTPUT COMMAND...: appends "tool seconds peak_kb angle decided" for one run;
# decided is how unslant found the angle (text-lines:horizontal, text-lines:vertical, edges
# or none), - for the others.
measure() {
  local tool=$1
  shift
  local angle lines decided=-
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt" || true
  case $tool in
    magick) angle=$(head -n1 "$work/stdout.txt") ;;
    copy) angle=0 ;;
    *) angle=$(sed -n 's/^Skew angle: *//p' "$work/stdout.txt" | head -n1) ;;
  esac
  if [ "$tool" = unslant ]; then
    decided=$(sed -n 's/^Detected by: \([a-z ]*\),.*/\1/p' "$work/stdout.txt" | tr ' ' -)
    lines=$(sed -n 's/^Lines: //p' "$work/stdout.txt")
    decided=${decided:-none}${lines:+:$lines}
  fi
  echo "$tool $(tail -n1 "$work/time.txt") ${angle:-nan} ${decided:-none}"
}

# Each program's resident memory when it does no work (its libraries), so that peak memory
# can be told apart from what the page itself costs.
baseline() { /usr/bin/time -f "%M" -o "$work/time.txt" "$@" >/dev/null 2>&1 || true; echo "$(tail -n1 "$work/time.txt")"; }
{
  echo "copy $(baseline vips --version)"
  echo "unslant $(baseline "$bin/unslant" --version)"
  echo "leptonica $(baseline "$bin/lept-deskew")"
  echo "magick $(baseline convert -version)"
} >"$work/baseline.txt"

while read -r name truth kind; do
  input=$pagedir/$name
  ext=${name##*.}
  decoded=$(vipsheader -f width "$input")x$(vipsheader -f height "$input")x$(vipsheader -f bands "$input")
  for run in \
    "copy vips copy $input $out/copy.$ext" \
    "unslant $bin/unslant -o $out/unslant.$ext $input" \
    "leptonica $bin/lept-deskew $input $out/lept.$ext" \
    "magick convert $input -deskew 40% -print %[deskew:angle]\n $out/magick.$ext"; do
    # shellcheck disable=SC2086
    echo "$name $truth $kind $decoded $(measure $run)" >>"$results"
  done
done <"$pagedir/manifest.txt"

python3 "$here/skew/summarise.py" "$results" "$work/baseline.txt"
