#!/bin/bash
# Installs what the benchmarks need beyond the normal build (scripts/packages.txt): the peers
# the skew benchmark measures against, the fonts of its pages, GNU time and Python for its
# summary.
set -euo pipefail
packages=(libleptonica-dev imagemagick fonts-liberation fonts-urw-base35 time python3)
missing=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
