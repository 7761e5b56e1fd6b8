#!/bin/bash
# SPDX-License-Identifier: MIT
# Multi-page TIFF benchmark: unslant on TIFF files of many small pages against `vips copy` of the
# same file to LZW TIFF, page count by page count, to show that the cost grows linearly and that a
# handful of open files is enough. Prints wall and CPU time, peak memory and the ratios to vips copy.
#
#   bench/run-multipage-bench.sh [COUNTS] [UNSLANT]
#
# COUNTS defaults to "250 500 1000 2000"; UNSLANT to build/bin/unslant beside this script's
# folder. unslant runs with at most $UNSLANT_BENCH_MAX_FILES open files (ulimit -n, default 20;
# raise it to time an unslant that keeps one file open per page). Files go to
# $UNSLANT_BENCH_DIR (default /tmp/unslant-multipage-bench) and are made once per count.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
counts=${1:-250 500 1000 2000}
unslant=${2:-$here/../build/bin/unslant}
work=${UNSLANT_BENCH_DIR:-${TMPDIR:-/tmp}/unslant-multipage-bench}
max_files=${UNSLANT_BENCH_MAX_FILES:-20}
mkdir -p "$work"

# One 340 x 440 grey page of text turned by 2.5 degrees, repeated COUNT times.
make_pages() {
  local count=$1 file=$2
  [ -f "$file" ] && return
  vips text "$work/text.v" "Scanned pages are rarely straight; the scanner glass and the paper feed both turn them a little." --width 300 --dpi 100
  vips invert "$work/text.v" "$work/inverted.v"
  vips embed "$work/inverted.v" "$work/page.v" 20 30 340 440 --extend white
  vips rotate "$work/page.v" "$work/turned.v" 2.5 --background 255
  vips crop "$work/turned.v" "$work/cropped.v" 0 0 340 440
  vips replicate "$work/cropped.v" "$work/tall.v" 1 "$count"
  vips tiffsave "$work/tall.v" "$file" --page-height 440 --compression lzw
  rm -f "$work"/*.v
}

# run NAME COMMAND...: prints "wall cpu peak_kb" of one run, or "failed".
run() {
  if /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt"; then
    awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time.txt"
  else
    echo "failed"
  fi
}

printf "%-6s %-16s %8s %8s %8s %9s %9s\n" pages tool wall_s cpu_s peak_MB x_copy_wall x_copy_cpu
for count in $counts; do
  input=$work/pages-$count.tif
  make_pages "$count" "$input"
  read -r copy_wall copy_cpu copy_peak < <(run vips copy "$input[n=-1]" "$work/copy.tif[compression=lzw,page-height=440]")
  printf "%-6s %-16s %8s %8s %8d %9s %9s\n" "$count" "vips copy" "$copy_wall" "$copy_cpu" $((copy_peak / 1024)) 1.00 1.00
  for mode in "-r 1" "detect"; do
    args=()
    [ "$mode" = "detect" ] || args=(-r 1)
    result=$(run bash -c 'ulimit -n "$0" && exec "$@"' "$max_files" "$unslant" "${args[@]}" \
      -o "$work/out.tif" "$input")
    if [ "$result" = failed ]; then
      printf "%-6s %-16s %s\n" "$count" "unslant $mode" "failed: $(head -c 200 "$work/stderr.txt")"
      continue
    fi
    read -r wall cpu peak <<<"$result"
    printf "%-6s %-16s %8s %8s %8d %9.2f %9.2f\n" "$count" "unslant $mode" "$wall" "$cpu" \
      $((peak / 1024)) "$(echo "$wall / $copy_wall" | bc -l)" "$(echo "$cpu / $copy_cpu" | bc -l)"
  done
done
