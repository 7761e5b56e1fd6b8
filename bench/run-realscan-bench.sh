#!/bin/bash
# SPDX-License-Identifier: MIT
# Real-scan skew benchmark: the detector (skew-detect-bench) and Leptonica's fine search on
# real scans turned by known angles, with white corners and with corners of the paper's own
# tone, scored by equivariance (see skew/realscans.py); and the detector on generated pages of
# the kinds that real scans showed it refusing, whose angles are known.
#
#   bench/run-realscan-bench.sh [BUILD_FOLDER [BEFORE_BUILD_FOLDER]]
#
# BUILD_FOLDER as for run-skew-bench.sh; BEFORE_BUILD_FOLDER, a bench build of another
# version of the detector, is measured beside it as "before". The scans are read from
# $UNSLANT_REALSCANS (default: the shared folder beside the project, ../shared/realscans) and
# copied into $UNSLANT_BENCH_DIR (default /tmp/unslant-realscan-bench), never into the project.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-bench}
before=${2:-}
scans=${UNSLANT_REALSCANS:-$here/../../shared/realscans}
work=${UNSLANT_BENCH_DIR:-${TMPDIR:-/tmp}/unslant-realscan-bench}
jobs=${UNSLANT_BENCH_JOBS:-6}
# The detector's threads: the machine is shared, so not all of its cores by default.
threads=${UNSLANT_BENCH_THREADS:-8}

source "$here/build-bench-tools.sh" "$build"
cmake --build "$build" -j4 --target make-realscan-cases skew-detect-bench >/dev/null
bin=$build/bin

# The scans and their turned cases are made once; delete the folder to make them anew.
if [ ! -f "$work/cases/manifest.txt" ]; then
  mkdir -p "$work/scans" "$work/cases"
  cp "$scans"/pages.csv "$scans"/*.{jpg,png,tif} "$work/scans/"
  chmod -R u+w "$work/scans"
  "$bin/make-realscan-cases" "$work/scans" "$work/cases"
fi
if [ ! -f "$work/kinds/manifest.txt" ]; then
  mkdir -p "$work/kinds"
  "$bin/make-skew-pages" "$work/kinds" 42 7 real-kinds >/dev/null
fi

# Leptonica's answers do not change from run to run: made once.
if [ ! -f "$work/leptonica.txt" ]; then
  cut -d' ' -f1 "$work/cases/manifest.txt" \
    | xargs -P "$jobs" -I{} sh -c 'out=$("$0" "$1/{}"); angle=$(echo "$out" | sed -n "s/^Skew angle: *//p");
        case $out in *Refused*) v=refused ;; *) v=found ;; esac; echo "{} ${angle:-0} $v"' \
      "$bin/lept-deskew" "$work/cases" >"$work/leptonica.txt"
fi

runs=()
if [ -n "$before" ]; then
  cmake --build "$before" -j4 --target skew-detect-bench >/dev/null
  "$before/bin/skew-detect-bench" "$work/cases" "$threads" >"$work/before.txt"
  "$before/bin/skew-detect-bench" "$work/kinds" "$threads" >"$work/before-kinds.txt"
  runs+=("before=$work/before.txt")
fi
"$bin/skew-detect-bench" "$work/cases" "$threads" >"$work/after.txt"
"$bin/skew-detect-bench" "$work/kinds" "$threads" >"$work/after-kinds.txt"
runs+=("after=$work/after.txt")

python3 "$here/skew/realscans.py" "$work/leptonica.txt" "${runs[@]}"
for run in ${before:+before} after; do
  echo
  echo "### generated pages of the refused kinds: $run"
  echo
  python3 "$here/skew/summarise.py" --detect "$work/$run-kinds.txt"
  tail -n1 "$work/$run-kinds.txt"
done
