#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages of scripts/packages.txt that are missing, then configures and builds.
# Idempotent: with everything installed and built, it only runs an incremental build.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${UNSLANT_BUILD_DIR:-$top/build}

packages=()
while read -r pkg; do
  [[ -z $pkg || $pkg == \#* ]] || packages+=("$pkg")
done < "$top/scripts/packages.txt"
"$top/scripts/install-missing-packages.sh" "${packages[@]}"

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build"
