#!/usr/bin/env bash
# Renders the program icon's PNG sizes and the Windows .ico from unslantgui.svg. The results are
# committed, so building never needs these tools (Debian: librsvg2-bin, imagemagick).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
sizes=(16 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
  rsvg-convert -w "$size" -h "$size" unslantgui.svg -o "unslantgui-$size.png"
done
convert $(printf "unslantgui-%s.png " "${sizes[@]}") ../unslantgui.ico
