#!/bin/bash
# SPDX-License-Identifier: MIT
# Sourced by the benchmark scripts: configures BUILD_FOLDER for the benchmarks when it is not
# yet, and builds the tool, the page maker and the Leptonica peer in it.
#
#   source bench/build-bench-tools.sh BUILD_FOLDER

bench_build=$1
bench_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ ! -f "$bench_build/build.ninja" ] && [ ! -f "$bench_build/Makefile" ]; then
  cmake -S "$bench_top" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUNSLANT_BUILD_GUI=OFF \
    -DUNSLANT_BUILD_TESTS=OFF -DUNSLANT_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$bench_build" -j4 --target unslant make-skew-pages lept-deskew >/dev/null
