#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and runs every test.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${UNSLANT_BUILD_DIR:-$top/build}
"$top/scripts/setup.sh"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
# Every source file names its licence.
"$top/scripts/check-spdx.sh"
# Every name follows the naming rule of .clang-tidy.
"$top/scripts/check-naming.sh"
# No part of the tool includes or links what lies above it.
"$top/scripts/check-layers.sh"
# The options core once more as a Windows program, under Wine.
"$top/scripts/windows-core-test.sh"
# The Debian package, checked by lintian, appstreamcli and desktop-file-validate.
"$top/scripts/check-package.sh"
