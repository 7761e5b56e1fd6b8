# SPDX-License-Identifier: MIT
# The sizes in pixels of the program icon's PNG files, unslantgui-<size>.png: rendered by
# render-icons.sh, built into the program and installed into the icon theme.
set(UNSLANT_ICON_SIZES 16 24 32 48 64 128 256)
