// SPDX-License-Identifier: MIT
#pragma once

// What a route through the tool brings to the one skeleton (RunFile.h): a reader of the input's
// pages, each page's detector input, and a writer of the output. The skeleton does the rest, the
// same for every route. No image library types here.

#include "DetectionPlan.h"
#include "PixelLayout.h"
#include "Resolution.h"
#include "SaveSettings.h"
#include "ToolArguments.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace unslant {

// What a page's header tells before the page is decoded, as the output's plan needs it.
struct TPageHeader {
  TLayout Layout;
  std::uint64_t Pixels = 0;   // width × height
  std::uint64_t TagBytes = 0; // of the values a TIFF page of it keeps (TTiffPage::TagBytes)
};

// What the report says of a page once it is read.
struct TPageFacts {
  int Width = 0;
  int Height = 0;
  std::string Layout; // as Describe tells it
  TResolution Resolution;
};

// How the output file is written, decided before its first page.
struct TWritePlan {
  TOutputType Type;
  TLayout Layout; // every page's
  TSaveSettings Settings;
  int PageCount = 1;
  bool Big = false; // a BigTIFF file
};

// A failure to read the input that shows while a page is written, as its decoding goes on or
// its turn reads it: said as the input's, not the output's.
class TInputFailure : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One page of the input, from its reading to its writing.
class TRoutePage {
public:
  virtual ~TRoutePage() = default;

  [[nodiscard]] virtual TPageFacts Facts() const = 0;
  // The page's skew (DetectSkew's sign) as the run's arguments ask to detect it
  // (DetectSkewAndBeyond): found now, or while the page was read. Not asked for with -r.
  [[nodiscard]] virtual TDetectedSkew Detect() = 0;
};

// The output file, written page after page.
class TRouteOutput {
public:
  virtual ~TRouteOutput() = default;

  // Page, turned clockwise by ClockwiseDeg, as the file's next page. Throws TInputFailure where
  // what failed is the reading of the page.
  virtual void Add(TRoutePage& Page, double ClockwiseDeg) = 0;
  // Completes the file.
  virtual void Finish() = 0;
};

// The pages of one input file as a route reads them.
class TRouteInput {
public:
  virtual ~TRouteInput() = default;

  [[nodiscard]] virtual int PageCount() const = 0;
  // The directories of a TIFF file left out as thumbnails, counted from 1.
  [[nodiscard]] virtual std::vector<int> Thumbnails() const = 0;
  // Lines the report says of the file before its pages (a repair, options that do not apply).
  [[nodiscard]] virtual std::vector<std::string> Notes() const { return {}; }
  // The extension of the output type that writes the file's own format ("png", "tif", ...), or
  // empty for a format that is read but never written.
  [[nodiscard]] virtual std::string OwnExtension() const = 0;
  // Page Index (from 0) as its header tells it.
  [[nodiscard]] virtual TPageHeader Header(int Index) const = 0;
  // Page Index read as far as its detection needs, to be written after as Plan says; Plan is
  // null where nothing is written (--detect).
  [[nodiscard]] virtual std::unique_ptr<TRoutePage> Open(int Index, const TWritePlan* Plan) = 0;
  // The writer of Plan into the open file Descriptor, named Path in the libraries' messages: of
  // each page, or of the one page's preview (--preview).
  [[nodiscard]] virtual std::unique_ptr<TRouteOutput> Writer(int Descriptor,
                                                             const std::string& Path,
                                                             const TWritePlan& Plan) = 0;
};

// A way through the tool for some input files and outputs.
class TRoute {
public:
  virtual ~TRoute() = default;

  // The input of Arguments as this route reads it, for an output of Type (none with --detect);
  // none where the route leaves the file, or the output asked for, to the next route, with
  // nothing printed and nothing read but headers. The paths are checked already.
  [[nodiscard]] virtual std::unique_ptr<TRouteInput>
  Open(const TToolArguments& Arguments, const std::optional<TOutputType>& Type) = 0;
};

} // namespace unslant
