// SPDX-License-Identifier: MIT
#pragma once

// What the writers of our own share: the rows of a libvips image taken in order as libvips
// computes them, and bytes written to the output's descriptor.

#include "Platform.h"

#include <cstddef>
#include <string>
#include <system_error>

#include <vips/vips8>

namespace unslant {

// Bytes to the open file Descriptor; a failure is a vips::VError with the system's reason.
inline void WriteBytes(int Descriptor, const char* Bytes, std::size_t Size)
{
  try {
    platform::WriteAll(Descriptor, Bytes, Size);
  } catch (const std::system_error& Failure) {
    throw vips::VError(Failure.code().message());
  }
}

inline void WriteBytes(int Descriptor, const std::string& Bytes)
{
  WriteBytes(Descriptor, Bytes.data(), Bytes.size());
}

// Computes Image and hands its rows to Sink.Take(Pixels, Stride, Top, Rows) in order, on
// libvips' write thread, then calls Sink.Finish(). A vips::VError thrown by the sink ends
// the computation and comes out here with its message.
template <typename TSink>
void SinkRows(const vips::VImage& Image, TSink& Sink)
{
  struct TState {
    TSink& Sink;
    std::string Error; // why Take failed
  } State{Sink, {}};
  const auto Take = [](VipsRegion* Region, VipsRect* Area, void* Data) -> int {
    auto& Taking = *static_cast<TState*>(Data);
    try {
      Taking.Sink.Take(VIPS_REGION_ADDR(Region, Area->left, Area->top),
                       static_cast<std::ptrdiff_t>(VIPS_REGION_LSKIP(Region)), Area->top,
                       Area->height);
      return 0;
    } catch (const vips::VError& Error) {
      Taking.Error = Error.what();
      return -1;
    }
  };
  if (vips_sink_disc(Image.get_image(), Take, &State)) {
    if (State.Error.empty())
      throw vips::VError();
    vips_error_clear();
    throw vips::VError(State.Error);
  }
  Sink.Finish();
}

} // namespace unslant
