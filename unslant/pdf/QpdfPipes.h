// SPDX-License-Identifier: MIT
#pragma once

// qpdf pipelines that bound what a hostile stream may decode to.

#include <qpdf/Pipeline.hh>

#include <cstddef>
#include <string>

namespace unslant::pdf {

// Thrown through qpdf's decoding to stop it: not a std::exception, which qpdf would turn into
// a warning and go on decoding.
struct TStopDecoding {};

// The decoded bytes, up to Limit; past it TStopDecoding.
class TLimitedBytes : public Pipeline {
public:
  TLimitedBytes(std::string& Bytes, std::size_t Limit) :
    Pipeline("limited bytes", nullptr),
    FBytes(Bytes),
    FLimit(Limit)
  {
  }

  void write(unsigned char const* Data, size_t Length) override
  {
    if (Length > FLimit - FBytes.size()) {
      FOver = true;
      throw TStopDecoding{};
    }
    FBytes.append(reinterpret_cast<const char*>(Data), Length);
  }
  void finish() override {}
  // Whether the stream had more than Limit bytes.
  [[nodiscard]] bool Over() const { return FOver; }

private:
  std::string& FBytes;
  std::size_t FLimit;
  bool FOver = false;
};

} // namespace unslant::pdf
