#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package in the build folder and checks it as a distribution would: lintian on the
# package, then the AppStream data and the desktop entry it installs. Fails on any error or warning.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${UNSLANT_BUILD_DIR:-$top/build}

rm -f "$build"/unslant-gui_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(echo "$build"/unslant-gui_*.deb)
echo "Checking $deb"

# Lintian's own note on running as root is no finding about the package.
lintian --fail-on error,warning "$deb" 2> >(grep -v "running with root privileges" >&2)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
appstreamcli validate --no-net --strict "$root"/usr/share/metainfo/*.metainfo.xml
appstreamcli validate-tree --no-net --strict "$root"

# desktop-file-validate reports warnings and hints but fails only on errors: any report fails here.
for entry in "$root"/usr/share/applications/*.desktop; do
  report=$(desktop-file-validate "$entry" 2>&1) || true
  if [[ -n $report ]]; then
    echo "$report" >&2
    exit 1
  fi
done
echo "Package checks passed: lintian, appstreamcli, desktop-file-validate"
