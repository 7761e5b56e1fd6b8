#!/bin/bash
# SPDX-License-Identifier: MIT
# Speed of unslant by input format: each page in PNG, JPEG, LZW TIFF, 1-bit G4 TIFF and WebP,
# straightened to its own format, against `vips copy` of the same page to the same format and
# compression (for G4 libvips 8.14 needs bitdepth=1 beside compression=ccittfax4), and, for
# G4, against Leptonica's detect + rotate + write. Prints per format the median ratios of wall
# and CPU time to the copy's, peak memory of unslant and of the copy above the same command's on
# a 16 × 16 page of that format, and the angle errors.
#
#   bench/run-format-bench.sh [PAGES] [RUNS] [BUILD_FOLDER]
#
# PAGES (default 12) pages of the skew benchmark's maker, blank ones left out of the table;
# RUNS (default 3) runs of each command, the median kept. BUILD_FOLDER as for run-skew-bench.sh.
# UNSLANT overrides the tool measured (to compare two builds); FORMATS limits the formats
# measured (some of: png jpeg lzw g4 webp).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
pages=${1:-12}
runs=${2:-3}
build=${3:-$here/../build-bench}
work=${UNSLANT_BENCH_DIR:-${TMPDIR:-/tmp}/unslant-format-bench}

source "$here/make-format-pages.sh" "$pages" "$work" "$build"
results=$work/results.tsv
: >"$results"

# measure: prints "wall cpu peak_kb angle" for one run of the command, times to the microsecond.
measure() {
  local times angle
  times=$(python3 "$here/format/measure.py" "$work/stdout.txt" "$work/stderr.txt" "$@")
  angle=$(sed -n 's/^Skew angle: *//p' "$work/stdout.txt" | head -n1)
  echo "$times ${angle:-nan}"
}

# peak: prints the peak resident memory (KB) of one run of the command.
peak() { /usr/bin/time -f "%M" -o "$work/time.txt" "$@" >/dev/null 2>&1 || true; tail -n1 "$work/time.txt"; }
: >"$work/baseline.txt"

declare -A copyopt=([png]="" [jpeg]="" [lzw]="[compression=lzw]" [g4]="[compression=ccittfax4,bitdepth=1]" [webp]="")
declare -A saveopt=([png]="" [jpeg]="[Q=85]" [lzw]="[compression=lzw]" [g4]="[compression=ccittfax4,bitdepth=1]" [webp]="")
formats=" ${FORMATS:-png jpeg lzw g4 webp} "
declare -A idle_measured

# command_of TOOL FORMAT INPUT: sets cmd to TOOL's command line on INPUT, written to its format.
command_of() {
  local ext=${3##*.}
  case $1 in
    copy) cmd=(vips copy "$3" "$out/copy.$ext${copyopt[$2]}") ;;
    unslant) cmd=("$unslant" -o "$out/unslant.$ext" "$3") ;;
    leptonica) cmd=("$bin/lept-deskew" "$3" "$out/lept.$ext") ;;
  esac
}

# The memory a command takes whatever the page: its peak on a 16 × 16 page of the same format
# and bands (G4 1-bit), RUNS times, the runs written to baseline.txt as "format bands tool kb".
measure_idle() {
  local format=$1 input=$2 bands=$3 ext=${2##*.}
  local key=$format-$bands
  [ -n "${idle_measured[$key]:-}" ] && return
  idle_measured[$key]=1
  local small=$work/small-$key.$ext
  vips crop "$input" "$small${saveopt[$format]}" 0 0 16 16
  for run in $(seq "$runs"); do
    for tool in copy unslant; do
      command_of "$tool" "$format" "$small"
      echo "$format $bands $tool $(peak "${cmd[@]}")" >>"$work/baseline.txt"
    done
  done
}

while read -r format name truth kind; do
  [[ $formats == *" $format "* ]] || continue
  input=$pagedir/$name
  bands=$(vipsheader -f bands "$input")
  bits=$bands
  [ "$format" = g4 ] && bits=0.125
  decoded=$(echo "$(vipsheader -f width "$input") * $(vipsheader -f height "$input") * $bits" | bc)
  measure_idle "$format" "$input" "$bands"
  tools=(copy unslant)
  [ "$format" = g4 ] && tools+=(leptonica)
  for run in $(seq "$runs"); do
    for tool in "${tools[@]}"; do
      command_of "$tool" "$format" "$input"
      echo "$format $name $truth $decoded $tool $run $(measure "${cmd[@]}") $bands" >>"$results"
    done
  done
done <"$pagedir/formats.txt"

python3 "$here/format/summarise.py" "$results" "$work/baseline.txt"
