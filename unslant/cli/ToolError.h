// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>

namespace unslant {

// The input could not be read or the output could not be written: exit code 1.
class TToolError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

} // namespace unslant
