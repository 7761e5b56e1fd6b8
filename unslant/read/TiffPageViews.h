// SPDX-License-Identifier: MIT
#pragma once

#include "TiffDirectories.h"

#include <memory>

#include <vips/vips8>

namespace unslant {

// Page Index (from 0) of Pages as a libvips source of a one-page TIFF file, read from the one
// open file Pages holds, which the source keeps open.
[[nodiscard]] vips::VSource TiffPageView(std::shared_ptr<const TTiffDirectories> Pages, int Index);

} // namespace unslant
