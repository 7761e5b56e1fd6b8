#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the program icon's PNG sizes and the Windows .ico from unslantgui.svg. The results are
# committed, so building never needs these tools (Debian: librsvg2-bin, imagemagick).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
# The sizes are those the build uses, from the one line "set(UNSLANT_ICON_SIZES ...)".
read -ra sizes < <(sed -n 's/^set(UNSLANT_ICON_SIZES \(.*\))$/\1/p' IconSizes.cmake)
((${#sizes[@]})) || { echo "no icon sizes in IconSizes.cmake" >&2; exit 1; }
for size in "${sizes[@]}"; do
  rsvg-convert -w "$size" -h "$size" unslantgui.svg -o "unslantgui-$size.png"
done
convert $(printf "unslantgui-%s.png " "${sizes[@]}") ../unslantgui.ico
