#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the options core, the tool's parts without libvips (its command line, its safe output,
# the skew detector) and their tests for Windows (MinGW-w64, static) and runs them under Wine in a
# throwaway prefix.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${UNSLANT_WIN_BUILD_DIR:-$top/build-windows}

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
    -DUNSLANT_BUILD_GUI=OFF -DUNSLANT_BUILD_TOOL=OFF
fi
test_programs=(options_test settings_test tool_portable_test tool_contract_test)
cmake --build "$build" --target "${test_programs[@]}"

export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/unslant-wine.XXXXXX)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
cleanup() { "$wineserver" -k 2>/dev/null || true; rm -rf "$WINEPREFIX"; }
trap cleanup EXIT
# One server for all test programs, started once; the prefix is made before the first test runs.
"$wineserver" -p
"$wine" wineboot --init >/dev/null 2>&1 || true

status=0
for test_program in "${test_programs[@]}"; do
  echo "== $test_program (Windows, under Wine)"
  "$wine" "$build/bin/$test_program.exe" --gtest_brief=1 || status=1
done
exit $status
