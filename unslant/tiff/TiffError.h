// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>

namespace unslant {

// What libtiff (or a codec beside it) said of a TIFF file that could not be read or written.
class TTiffError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

} // namespace unslant
