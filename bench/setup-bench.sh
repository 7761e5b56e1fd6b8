#!/bin/bash
# SPDX-License-Identifier: MIT
# Installs what the benchmarks need beyond the normal build (scripts/packages.txt): the peers
# the skew benchmark measures against, the fonts of its pages, GNU time and Python for its
# summary, libtiff's tools for the inputs of check-same-outputs.sh.
set -euo pipefail
"$(dirname "${BASH_SOURCE[0]}")/../scripts/install-missing-packages.sh" \
  libleptonica-dev imagemagick fonts-liberation fonts-urw-base35 time python3 libtiff-tools
