#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package and installs it into a fresh Debian 12 made with debootstrap, then checks
# that both programs run there. Needs root and a Debian mirror; takes a few minutes.
#   scripts/check-deb-clean.sh [chroot-folder]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${UNSLANT_BUILD_DIR:-$top/build}
root=${1:-/tmp/unslant-clean-debian}

"$top/scripts/setup.sh"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/unslant-gui_*.deb)

command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y debootstrap
[[ -x $root/bin/bash ]] || debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
trap 'umount "$root/proc" 2>/dev/null || true' EXIT
cp /etc/resolv.conf "$root/etc/"
cp "$deb" "$top/examples/report-skewed.jpg" "$root/tmp/"

chroot "$root" bash -euc '
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/'"$(basename "$deb")"' >/dev/null
  unslant -o /tmp/straight.png /tmp/report-skewed.jpg | grep "Skew angle"
  status=0
  HOME=/tmp/home QT_QPA_PLATFORM=offscreen timeout 3 unslantgui || status=$?
  [ "$status" -eq 124 ] && echo "unslantgui started and kept running"
  [ "$status" -eq 124 ]'
