// SPDX-License-Identifier: MIT
#pragma once

// A page decoded into memory on a thread of its own while the tool already works on it: a
// reduced grey copy for detection is made from the rows as they arrive, and the rotation may
// turn the rows decoded so far while the decoder goes on.

#include "Skew.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <vips/vips8>

namespace unslant {

// Decodes a page into Target (a memory image of its size, bands and format, prepared for
// writing) from the top, calling Decoded(Rows) as the first Rows rows are there; throws
// vips::VError when the page cannot be decoded whole.
using TPageDecoder =
  std::function<void(VipsImage* Target, const std::function<void(int Rows)>& Decoded)>;

class TStreamedPage {
public:
  // Starts decoding Page (a loader's image, read in sequence, 8 or 16 bits a sample), by
  // Decoder where one is given, else by the loader. With Reduction > 0 the page's pixels must
  // be what skew::ReducedGrey reads (8-bit grey or RGB, alpha or not); the copy it makes with
  // that factor is made as the rows arrive.
  TStreamedPage(vips::VImage Page, int Reduction, TPageDecoder Decoder = {});
  ~TStreamedPage();
  TStreamedPage(const TStreamedPage&) = delete;
  TStreamedPage& operator=(const TStreamedPage&) = delete;

  // The page in memory, with the loader's header and metadata; its rows are valid as
  // WaitForRows says.
  [[nodiscard]] const vips::VImage& Memory() const { return FMemory; }
  // Waits until the first Rows rows are decoded (all of them only once the decoder has
  // closed without reporting damage); false when decoding failed.
  [[nodiscard]] bool WaitForRows(int Rows) const;
  // Waits for the whole page; throws vips::VError when it could not be decoded whole.
  void WaitForAll() const;
  // The reduced copy, made on the calling thread as the rows arrive, and handed over once the
  // whole page is decoded: the page keeps none of it while it is turned and written. Once,
  // from one thread; throws as WaitForAll.
  [[nodiscard]] skew::TGreyImage TakeReduced();
  // Why decoding failed, once it has.
  [[nodiscard]] std::string Failure() const;

private:
  void Decode(vips::VImage& Page, const TPageDecoder& Decoder);
  // Decodes by the loader: the failure, empty when there is none.
  [[nodiscard]] std::string DecodeByLoader(vips::VImage& Page);
  // Waits until more than Rows rows are decoded: how many are, or -1 once decoding failed.
  [[nodiscard]] int RowsAfter(int Rows) const;
  // Rows decoded so far, or the failure that ends the decoding (empty while there is none).
  void Publish(int Rows, std::string Failure = {});

  vips::VImage FMemory;
  int FReduction;
  skew::TGreyImage FReduced;
  mutable std::mutex FLock;
  mutable std::condition_variable FChanged;
  int FRows = 0;        // rows decoded and usable
  std::string FFailure; // why decoding failed; empty while it has not
  std::thread FDecoder;
};

} // namespace unslant
