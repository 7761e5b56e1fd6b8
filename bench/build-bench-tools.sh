#!/bin/bash
# SPDX-License-Identifier: MIT
# Sourced by the benchmark scripts: configures BUILD_FOLDER for the benchmarks when it is not
# yet, and builds TARGETS in it (by default the tool, the page maker and the Leptonica peer).
# Defines write_format_copies for the format benchmarks.
#
#   source bench/build-bench-tools.sh BUILD_FOLDER [TARGETS...]

bench_build=$1
bench_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ ! -f "$bench_build/build.ninja" ] && [ ! -f "$bench_build/Makefile" ]; then
  cmake -S "$bench_top" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUNSLANT_BUILD_GUI=OFF \
    -DUNSLANT_BUILD_TESTS=OFF -DUNSLANT_BUILD_BENCH=ON >/dev/null
fi
shift
bench_targets=("$@")
[ ${#bench_targets[@]} -gt 0 ] || bench_targets=(unslant make-skew-pages lept-deskew)
cmake --build "$bench_build" -j4 --target "${bench_targets[@]}" >/dev/null

# write_format_copies SRC DIR STEM SCRATCH: the page SRC as the format benchmarks take it, in DIR:
# STEM.png, STEM.jpg (Q 85), STEM-lzw.tif, STEM.webp and, made black and white first, 1-bit
# STEM-g4.tif; SCRATCH holds the steps between.
write_format_copies() {
  local src=$1 dir=$2 stem=$3 scratch=$4
  vips copy "$src" "$dir/$stem.png"
  vips copy "$src" "$dir/$stem.jpg[Q=85]"
  vips copy "$src" "$dir/$stem-lzw.tif[compression=lzw]"
  vips copy "$src" "$dir/$stem.webp"
  vips colourspace "$src" "$scratch/grey.v" b-w
  vips relational_const "$scratch/grey.v" "$scratch/bw.v" more 140
  vips tiffsave "$scratch/bw.v" "$dir/$stem-g4.tif" --compression ccittfax4 --bitdepth 1
  rm -f "$scratch/grey.v" "$scratch/bw.v"
}
