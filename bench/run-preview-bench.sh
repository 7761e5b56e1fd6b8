#!/bin/bash
# SPDX-License-Identifier: MIT
# Speed of unslant --preview by input format, on the format benchmark's pages (PNG, JPEG, LZW
# TIFF, 1-bit G4 TIFF, WebP; make-format-pages.sh): each page previewed at PIXELS as the program
# asks for its after view (detected on the whole page, turned) and its before view (-r 0), and
# straightened whole to its own format as a batch does, for comparison. Prints per format the
# median wall and CPU time a page of each, and the slowest page's wall time of the previews.
#
#   bench/run-preview-bench.sh [PAGES] [RUNS] [PIXELS] [BUILD_FOLDER]
#
# PAGES (default 12) pages of the skew benchmark's maker, blank ones left out; RUNS (default 3)
# runs of each command, the median kept; PIXELS (default 1024) the preview's longest side.
# BUILD_FOLDER as for run-skew-bench.sh. UNSLANT overrides the tool measured; FORMATS limits
# the formats measured (some of: png jpeg lzw g4 webp).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
pages=${1:-12}
runs=${2:-3}
pixels=${3:-1024}
build=${4:-$here/../build-bench}
work=${UNSLANT_BENCH_DIR:-${TMPDIR:-/tmp}/unslant-format-bench}

source "$here/make-format-pages.sh" "$pages" "$work" "$build"
results=$work/preview-results.tsv
: >"$results"
formats=" ${FORMATS:-png jpeg lzw g4 webp} "

# command_of KIND INPUT: sets cmd to unslant's command line of that kind on INPUT.
command_of() {
  case $1 in
    after) cmd=("$unslant" --preview "$pixels" -o "$out/after.png" "$2") ;;
    before) cmd=("$unslant" --preview "$pixels" -r 0 -o "$out/before.png" "$2") ;;
    run) cmd=("$unslant" -o "$out/run.${2##*.}" "$2") ;;
  esac
}

while read -r format name _; do
  [[ $formats == *" $format "* ]] || continue
  for run in $(seq "$runs"); do
    for kind in after before run; do
      command_of "$kind" "$pagedir/$name"
      times=$(python3 "$here/format/measure.py" "$work/stdout.txt" "$work/stderr.txt" "${cmd[@]}")
      echo "$format $name $kind $run $times" >>"$results"
    done
  done
done <"$pagedir/formats.txt"

python3 "$here/format/summarise-preview.py" "$results" "$pixels"
