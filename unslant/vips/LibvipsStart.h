// SPDX-License-Identifier: MIT
#pragma once

namespace unslant {

// Starts libvips without its loadable modules and without its operation cache, its messages
// captured (CaptureGlibMessages); false when it cannot start. The modules (ImageMagick, PDF,
// HEIF, JPEG XL, OpenSlide) bring in hundreds of libraries and cost more at start than a whole
// 1-bit page; the tool reads and writes only through ImageMagick, and loads that module itself when
// a file needs it.
[[nodiscard]] bool StartLibvips(const char* Argv0);

// Loads libvips' ImageMagick module, once; a module that cannot be loaded leaves its
// operations unknown, which the first of them reports.
void LoadMagickModule();

} // namespace unslant
