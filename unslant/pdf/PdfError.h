// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>

namespace unslant::pdf {

// A PDF that cannot be read, straightened or written; the message says why, without the path.
class TPdfError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

} // namespace unslant::pdf
