// SPDX-License-Identifier: MIT
#pragma once

// The steps of a page through libvips that a run of the tool and a preview share: the page
// decoded with its skew found on the way, its facts and its turn told, the page straightened,
// the output file.

#include "Layout.h"
#include "LibraryMessages.h"
#include "OneBit.h"
#include "OutputFormat.h"
#include "PageSource.h"
#include "PageVerdict.h"
#include "SafeOutput.h"
#include "StreamedPage.h"
#include "ToolArguments.h"
#include "ToolError.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <vips/vips8>

namespace unslant {

// Runs Work, turning a libvips error into a TToolError about Path.
template <typename TWork>
auto Reporting(const char* What, const std::string& Path, TWork&& Work) -> decltype(Work())
{
  try {
    return Work();
  } catch (const vips::VError& Error) {
    throw TToolError(std::string(What) + " '" + Path + "': " + OneLine(Error.what()));
  }
}

// The page's size, pixel format and resolution on standard output.
void PrintFactsOf(const TPage& Page);

// A page decoded, and its skew when that was found on the way.
struct TLoadedPage {
  TPage Page;
  std::optional<TDetectedSkew> Skew;
  std::shared_ptr<const TBitImage> Bits;         // a 1-bit page, held packed instead of decoded
  std::shared_ptr<const TStreamedPage> Streamed; // a page decoding on a thread of its own
};

// Whether a page is decoded by TStreamedPage: integer samples, which need no scaling.
[[nodiscard]] bool Streams(const vips::VImage& Page);

// Page Index decoded from Header, its undecoded image (held nowhere else, so that a decoder
// that reports damage only when it closes can), its skew found as it decodes: a 1-bit page is
// packed as its rows arrive and detected on its bits, other pages are decoded on a thread of their
// own, reduced for detection as their rows arrive, and may be turned while they still decode. A
// page the decoder can shrink for detection itself is detected on that small copy meanwhile,
// and decoded whole only where Whole asks. Throws vips::VError.
[[nodiscard]] TLoadedPage LoadPage(const TPageSource& Source, int Index, TPage Header,
                                   const TToolArguments& Arguments, bool Whole);

// How the page is turned, -r's skew or its own, with the facts about it on standard output;
// errors as about Input.
[[nodiscard]] TPageTurn PageTurn(const TLoadedPage& Loaded, const TToolArguments& Arguments,
                                 const std::string& Input);

// The page converted to Layout and turned by SkewDeg (StraightenedImage), the way that suits
// how it was loaded. Throws vips::VError.
[[nodiscard]] vips::VImage StraightenedPage(const TLoadedPage& Loaded, const TLayout& Layout,
                                            double SkewDeg, std::uint32_t Background);

// Checks of the paths that need no image read.
void CheckPaths(const TToolArguments& Arguments, const std::string& Output);

// The output file being written: a temporary file until Commit.
class TOutput {
public:
  TOutput(const std::string& Path, const TOutputType& Type, const TSaveSettings& Settings,
          int PageCount, bool Big) :
    FPath(Path),
    FFile(Path),
    FWriter(Reporting("cannot write", Path, [&] {
      return std::make_unique<TPageWriter>(FFile.Descriptor(), Path, Type, Settings, PageCount,
                                           Big);
    }))
  {
  }

  void Add(const vips::VImage& Page)
  {
    Reporting("cannot write", FPath, [&] { FWriter->Add(Page); });
  }
  void Commit()
  {
    Reporting("cannot write", FPath, [&] { FWriter->Finish(); });
    FFile.Commit();
  }

private:
  std::string FPath;
  TSafeOutput FFile;
  std::unique_ptr<TPageWriter> FWriter;
};

} // namespace unslant
